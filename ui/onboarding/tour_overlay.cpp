/*
 * Draws a veil over the window with a glowing hole around one control at a time and places the
 * step's card by it. A frame ticker calls refreshFrame, which recomputes the hole from the live
 * position of the control, so scrolling and layout changes are followed. Buttons, keys and taps
 * end in closeTour or in go, which scrolls the target into view through reveal before the step
 * changes. The glide, the fade and the breathing glow are computed from clock times, not from
 * counted frames. The closed signal comes once, from closeTour or from the destructor.
 */
#include "ui/onboarding/tour_overlay.h"

#include "ui/kit/dropdown.h"
#include "ui/kit/frame_ticker.h"
#include "ui/onboarding/style_tour.h"
#include "ui/onboarding/tour_card.h"
#include "ui/onboarding/tour_placement.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

double easeInOutCubic(double t) { return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t); }
double easeOut(double t) { return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t); }

// The standard ease-in-out of the breathing glow.
double easeInOut(double t)
{
    // Built once and kept, since it is evaluated for each painted frame. The control points (0.42,
    // 0) and (0.58, 1) flatten both ends, so the glow slows down before it turns.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(t);
}

QRectF lerp(const QRectF &a, const QRectF &b, double t)
{
    // Each edge is mixed by itself, so position and size change together, down to a zero-sized
    // rectangle when the target is gone.
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QRectF(QPointF(mix(a.left(), b.left()), mix(a.top(), b.top())),
                  QPointF(mix(a.right(), b.right()), mix(a.bottom(), b.bottom())));
}

QPainterPath rounded(const QRectF &r, double radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// A planned change of one scroll bar. The pointer is guarded because the bar can be destroyed
// while the scroll is running.
struct ScrollMove {
    QPointer<QScrollBar> bar;
    int from;
    int to;
};

// The scroll value that puts [pos, pos + extent) at alignment a of a viewport of the given
// length, when the bar is now at value.
int alignedValue(const QScrollBar *bar, int value, int pos, int extent, int viewport)
{
    // pos is measured in the viewport as scrolled now, hence the added value. With an alignment of
    // 0.5, value 100, pos 300, extent 40 and viewport 200 the result is 100 + 300 - 0.5 * 160 =
    // 320. The clamp applies near the ends of the content, where the alignment cannot be reached.
    const double want = value + pos - TourOverlay::revealAlignment * (viewport - extent);
    return std::clamp(int(std::lround(want)), bar->minimum(), bar->maximum());
}

} // namespace

TourOverlay::TourOverlay(const QList<TourStep> &list, QWidget *host, Clock &c)
    : QWidget(OverlayLayer::of(host)),
      clock(c),
      steps(list),
      ticker(new FrameTicker(this)),
      cardWidget(new TourCard(c, this)),
      window(host ? host->window() : nullptr)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("tour"));
    openedAt = clock.now();
    // The move starts at its end value, so the first step shows without a glide.
    moveStart = openedAt - moveMs;
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    // The tour is a modal entry of the window's overlay layer, above everything else.
    if (auto *layer = qobject_cast<OverlayLayer *>(parentWidget()))
        layer->addEntry(this, true);
    connect(ticker, &FrameTicker::frame, this, &TourOverlay::refreshFrame);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
    connect(cardWidget, &TourCard::nextRequested, this, [this] { go(current + 1); });
    connect(cardWidget, &TourCard::backRequested, this, [this] { go(current - 1); });
    connect(cardWidget, &TourCard::skipRequested, this, &TourOverlay::closeTour);

    auto *fade = new QGraphicsOpacityEffect(cardWidget);
    // The card starts invisible; refreshFrame raises the opacity and finally drops the effect.
    fade->setOpacity(0);
    cardWidget->setGraphicsEffect(fade);

    showStep();
    raise();
    show();
    // Read before setFocus, as afterwards it would name the tour itself; closeTour gives the focus
    // back to it.
    focusBefore = window ? window->focusWidget() : nullptr;
    setFocus(Qt::OtherFocusReason);
    ticker->start();
    refreshFrame();
    // After the first frame, bring the first control into view.
    clock.after(0, this, [this] {
        if (closedFlag || steps.isEmpty())
            return;
        if (const TourKey *k = steps.first().target)
            reveal(k->widget(), clock, this, [] {});
    });
}

TourOverlay::~TourOverlay()
{
    // A tour destroyed without closeTour, for instance together with its window, still reports its
    // end, because its controller frees the place for other tours on closed.
    if (!closedFlag) {
        closedFlag = true;
        Q_EMIT closed();
    }
}

bool TourOverlay::isAnimating() const
{
    return ticker->isRunning();
}

bool TourOverlay::atRest() const
{
    const qint64 now = clock.now();
    // The breathing glow is not counted: it goes on until the tour closes, so the overlay can be
    // at rest while its ticker still runs.
    return pendingGo < 0 && now - moveStart >= moveMs && now - openedAt >= fadeInMs && cardWidget->atRest();
}

void TourOverlay::showStep()
{
    if (steps.isEmpty())
        return;
    cardWidget->setStep(current, int(steps.size()), steps.at(current));
}

// Used before a tour to filter its steps and in each frame through rectOf. A control scrolled out
// of sight still passes, as isVisible does not depend on scroll positions; reveal brings it into
// view. The minimum of 2 pixels rules out controls squeezed to almost nothing.
bool TourOverlay::pointable(const QWidget *control, const QWidget *window)
{
    return control && window && control->isVisible() && control->window() == window && control->width() >= 2
           && control->height() >= 2;
}

std::optional<QRectF> TourOverlay::rectOf(const TourKey *key) const
{
    if (!key)
        return std::nullopt;
    QWidget *w = key->widget();
    if (!pointable(w, window))
        return std::nullopt;
    // Goes through window coordinates because the control and the overlay sit on different
    // branches of the widget tree. mapTo needs window to be an ancestor of the control, which
    // pointable has checked.
    const QPoint topLeft = mapFrom(window, w->mapTo(window, QPoint(0, 0)));
    return QRectF(QPointF(topLeft), QSizeF(w->size()));
}

QRectF TourOverlay::targetRect() const
{
    if (!steps.isEmpty()) {
        if (auto r = rectOf(steps.at(current).target))
            return *r;
    }
    // A control that went away shrinks the hole to the window's centre.
    return QRectF(QPointF(width() / 2.0, height() / 2.0), QSizeF(0, 0));
}

QRectF TourOverlay::hole() const
{
    const QRectF target = targetRect();
    const double m = easeInOutCubic(std::clamp(double(clock.now() - moveStart) / moveMs, 0.0, 1.0));
    // The glide runs from the recorded fromRect to the live target, so a target that moves
    // meanwhile is still met. Halfway from left 100 to left 300 the edge is at 200, and the margin
    // of 6 makes it 194. Without fromRect both ends are the target and nothing glides.
    return lerp(fromRect.value_or(target), target, m).adjusted(-6, -6, 6, 6);
}

void TourOverlay::refreshFrame()
{
    if (closedFlag)
        return;
    // Comes before hole(), whose fallback is the centre of the overlay, and before the card is
    // placed within size().
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    const QRectF h = hole();
    const TourCardPlacement place = placeTourCard(h, QSizeF(size()));
    cardWidget->setPointer(place.pointer, place.pointerAt);
    cardWidget->placeCard(place.rect(cardWidget->cardHeight()));
    cardWidget->tick();
    const double fade = easeOut(std::clamp(double(clock.now() - openedAt) / fadeInMs, 0.0, 1.0));
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(cardWidget->graphicsEffect())) {
        // Without the effect the card no longer has to be rendered off screen first. From then on
        // graphicsEffect() is null and this block is skipped.
        if (fade >= 1.0)
            cardWidget->setGraphicsEffect(nullptr);
        else
            effect->setOpacity(fade);
    }
    // Once the veil stands still only the breathing glow changes: repaint just its band.
    if (fade < 1.0 || h != paintedHole) {
        paintedHole = h;
        update();
    } else {
        // Covers the glow at its widest: 5 is the outward shift 3 * b + 2 at b = 1, 2.5 * 12 the
        // outermost ring at the largest sigma, and 2 a margin, 37 in all. It has to grow along
        // with those numbers in paintEvent, or stale rings stay on screen.
        const double reach = 5 + 2.5 * 12 + 2;
        update(h.adjusted(-reach, -reach, reach, reach).toAlignedRect());
    }
}

void TourOverlay::paintEvent(QPaintEvent *)
{
    const bool dark = TourStyle::isDark();
    const QColor accent = TourStyle::accent(dark);
    const double fade = easeOut(std::clamp(double(clock.now() - openedAt) / fadeInMs, 0.0, 1.0));
    const qint64 t = (clock.now() - openedAt) % (2 * breathMs);
    const double raw = double(t) / breathMs;
    // raw runs from 0 to 2 and is folded back at 1, so a breath rises and falls without a jump:
    // 0.5 and 1.5 both become 0.5.
    const double b = easeInOut(raw <= 1 ? raw : 2 - raw);
    const QRectF h = hole();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fade);

    QPainterPath veil;
    veil.addRect(QRectF(rect()));
    // Cutting the hole out of the path leaves its pixels undimmed, so the control shows as it is.
    veil = veil.subtracted(rounded(h, 10));
    p.fillPath(veil, TourStyle::veil(dark));

    // The glow: a 6-pixel band blurred outwards (its gaussian profile drawn as thin rings),
    // then a crisp line on the edge.
    const QRectF g = h.adjusted(-(3 * b + 2), -(3 * b + 2), 3 * b + 2, 3 * b + 2);
    const double sigma = 6 + 6 * b;
    const double strength = 0.35 + 0.3 * b;
    // Spreading a 6-pixel band over a gaussian lowers its height to about 6 / (sigma * sqrt(2 *
    // pi)), which offsets the growing strength: at b = 0 the peak is 0.35 * 0.40 = 0.14, at b = 1
    // it is 0.65 * 0.20 = 0.13.
    const double peak = strength * std::min(1.0, 6.0 / (sigma * 2.5066));
    p.setBrush(Qt::NoBrush);
    const int reach = int(std::ceil(2.5 * sigma));
    // One ring per pixel, 15 of them at b = 0 and 30 at b = 1. At 2.5 sigma the alpha is down to
    // about 4 percent of the peak, so the glow ends without a visible edge. The corner radius
    // grows with d to keep the rings parallel.
    for (int d = reach; d >= 1; --d) {
        const double a = peak * std::exp(-(d * d) / (2 * sigma * sigma));
        p.setPen(QPen(TourStyle::withAlpha(accent, a), 1.0));
        p.drawPath(rounded(g.adjusted(-d, -d, d, d), 10 + d));
    }
    p.setPen(QPen(TourStyle::withAlpha(accent, 0.95), 1.4));
    p.drawPath(rounded(g, 10));
}

void TourOverlay::go(int i)
{
    // Back on the first step asks for -1 and is ignored; next on the last of three steps asks for
    // 3 and closes the tour.
    if (closedFlag || i < 0)
        return;
    if (i >= steps.size()) {
        closeTour();
        return;
    }
    // A request during a running reveal is dropped, not queued, so quick key presses cannot skip a
    // step.
    if (pendingGo >= 0)
        return;
    // Recorded while current still names the old step, as the start of the glide. If that control
    // is gone, the glide starts at the centre.
    fromRect = rectOf(steps.at(current).target);
    if (!fromRect)
        fromRect = targetRect();
    // Must be set before reveal, which runs the callback at once when nothing needs scrolling; set
    // afterwards it would stay and block all later moves.
    pendingGo = i;
    const TourKey *key = steps.at(i).target;
    reveal(key ? key->widget() : nullptr, clock, this, [this, i] {
        pendingGo = -1;
        // The tour can be closed during the scroll and lives on until its deferred deletion.
        if (closedFlag)
            return;
        current = i;
        moveStart = clock.now();
        showStep();
        refreshFrame();
    });
}

void TourOverlay::closeTour()
{
    if (closedFlag)
        return;
    // Set first, so that a call leading back here returns at once and the destructor does not emit
    // closed again.
    closedFlag = true;
    ticker->stop();
    if (window)
        window->removeEventFilter(this);
    // Hidden before the focus is returned, because Qt moves the focus on its own when the focused
    // widget is hidden.
    hide();
    if (focusBefore && focusBefore->isVisible())
        focusBefore->setFocus(Qt::OtherFocusReason);
    // Nothing to give it back to (its workspace went with it): the focus leaves the closed tour.
    if (QWidget *f = QApplication::focusWidget(); f && (f == this || isAncestorOf(f)))
        f->clearFocus();
    Q_EMIT closed();
    // Deletion is deferred since this can run inside the overlay's own key handler or a signal of
    // its card.
    deleteLater();
}

void TourOverlay::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        go(current + 1);
        break;
    case Qt::Key_Left:
        go(current - 1);
        break;
    case Qt::Key_Escape:
        closeTour();
        break;
    default:
        break;
    }
    // Nothing typed while the tour runs reaches the window beneath.
    e->accept();
}

bool TourOverlay::event(QEvent *e)
{
    // Keep the keyboard focus: Tab would otherwise walk into the controls under the veil.
    if (e->type() == QEvent::KeyPress) {
        // QWidget::event turns Tab into a focus change before keyPressEvent could accept it, so
        // the test has to be here.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // The overlay's own keys win over the window's shortcuts.
        e->accept();
        // An accepted ShortcutOverride makes Qt deliver the key as a normal key press, which then
        // arrives in keyPressEvent.
        return true;
    }
    return QWidget::event(e);
}

// The veil takes every tap, the hole included: a tap anywhere moves on.
void TourOverlay::mousePressEvent(QMouseEvent *e)
{
    pressedOnVeil = e->button() == Qt::LeftButton;
    e->accept();
}

void TourOverlay::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    // Only a left press and release that both came to the overlay count, with the release inside
    // it; dragging out cancels the tap.
    if (pressedOnVeil && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        go(current + 1);
    pressedOnVeil = false;
}

bool TourOverlay::eventFilter(QObject *watched, QEvent *e)
{
    // Updates at once instead of at the next tick; the event itself still goes on to the window.
    if (watched == window && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest))
        refreshFrame();
    return QWidget::eventFilter(watched, e);
}

void TourOverlay::reveal(QWidget *control, Clock &clock, QObject *context, std::function<void()> done)
{
    std::vector<ScrollMove> moves;
    if (control) {
        // Goes up through all ancestors, so a control in nested scroll areas gets a move for each
        // area that has to scroll. The viewport test skips an area that holds the control outside
        // its scrolled part, such as a corner widget.
        for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(w);
            if (!area || !area->viewport() || !area->viewport()->isAncestorOf(control))
                continue;
            QWidget *vp = area->viewport();
            const QRect r(control->mapTo(vp, QPoint(0, 0)), control->size());
            if (QScrollBar *v = area->verticalScrollBar(); v && v->maximum() > v->minimum()) {
                const int to = alignedValue(v, v->value(), r.top(), r.height(), vp->height());
                if (to != v->value())
                    moves.push_back({v, v->value(), to});
            }
            if (QScrollBar *hbar = area->horizontalScrollBar(); hbar && hbar->maximum() > hbar->minimum()) {
                const int to = alignedValue(hbar, hbar->value(), r.left(), r.width(), vp->width());
                if (to != hbar->value())
                    moves.push_back({hbar, hbar->value(), to});
            }
        }
    }
    // Also the way out for a null control; done then runs before reveal returns.
    if (moves.empty()) {
        done();
        return;
    }
    // The scroll glides on the animation timer; the clock decides when it is over.
    auto shared = std::make_shared<std::vector<ScrollMove>>(std::move(moves));
    auto *ticker = new FrameTicker(context);
    const qint64 start = clock.now();
    QObject::connect(ticker, &FrameTicker::frame, ticker, [shared, start, &clock] {
        const double t = easeInOutCubic(std::clamp(double(clock.now() - start) / revealMs, 0.0, 1.0));
        for (const ScrollMove &m : *shared)
            if (m.bar)
                m.bar->setValue(int(std::lround(m.from + (m.to - m.from) * t)));
    });
    ticker->start();
    // Sets the exact end values, since the last frame may have come shortly before revealMs was
    // over. The ticker is stopped first so that no later frame moves the bars, and done runs last
    // because go then measures the new target at its scrolled position.
    clock.after(revealMs, context, [shared, ticker, done = std::move(done)] {
        ticker->stop();
        ticker->deleteLater();
        for (const ScrollMove &m : *shared)
            if (m.bar)
                m.bar->setValue(m.to);
        done();
    });
}
