#include "ui/onboarding/splash.h"

#include "core/text/i18n.h"
#include "ui/kit/app_logo.h"
#include "ui/kit/frame_ticker.h"
#include "ui/onboarding/style_tour.h"

#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

double easeOutCubic(double t) { return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t); }
double easeInOutCubic(double t) { return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t); }
double easeInCubic(double t) { return QEasingCurve(QEasingCurve::InCubic).valueForProgress(t); }

constexpr double ringBox = 116;
constexpr double logoSize = 72;
constexpr QSizeF rulesBox(180, 12);

// The ring drawn clockwise from the top, its inner circle fading in at the end, and the
// short arc that circles while the splash waits.
void paintRing(QPainter &p, const QRectF &box, double progress, std::optional<double> wait, const QColor &accent)
{
    const QPointF c = box.center();
    const double r = std::min(box.width(), box.height()) / 2 - 1;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    if (progress > 0) {
        QPen pen(TourStyle::withAlpha(accent, 0.85), 1.0);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt's angles run counter-clockwise from three o'clock, in sixteenths of a degree.
        p.drawArc(circle, 90 * 16, -qRound(progress * 360 * 16));
    }
    if (progress > 0.7) {
        const double ri = r - 5;
        p.setPen(QPen(TourStyle::withAlpha(accent, 0.35 * (progress - 0.7) / 0.3), 0.6));
        p.drawEllipse(c, ri, ri);
    }
    if (wait) {
        QPen pen(accent, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(circle, qRound((90 - *wait * 360) * 16), -36 * 16);
    }
    p.restore();
}

void paintRules(QPainter &p, const QRectF &box, double progress, const QColor &accent)
{
    if (progress <= 0)
        return;
    const QPointF c = box.center();
    const double len = (box.width() / 2 - 12) * progress;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(accent, 0.8));
    p.drawLine(QPointF(c.x() - 10, c.y()), QPointF(c.x() - 10 - len, c.y()));
    p.drawLine(QPointF(c.x() + 10, c.y()), QPointF(c.x() + 10 + len, c.y()));
    const double h = 4 * std::min(2 * progress, 1.0);
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - h);
    diamond.lineTo(c.x() + h, c.y());
    diamond.lineTo(c.x(), c.y() + h);
    diamond.lineTo(c.x() - h, c.y());
    diamond.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(diamond, TourStyle::withAlpha(accent, 0.9));
    p.restore();
}

// The logo asset when the application ships one, else the monogram drawn in the accent.
void paintLogo(QPainter &p, const QRectF &box, const QColor &accent, const QColor &ink)
{
    const QPixmap asset = AppLogo::pixmap();
    if (!asset.isNull()) {
        p.drawPixmap(box, asset, QRectF(asset.rect()));
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = box.center();
    const double h = box.width() / 2 - 6;
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - h);
    diamond.lineTo(c.x() + h, c.y());
    diamond.lineTo(c.x(), c.y() + h);
    diamond.lineTo(c.x() - h, c.y());
    diamond.closeSubpath();
    p.setPen(QPen(accent, 1.2));
    p.drawPath(diamond);
    QFont f = TourStyle::titleFont(30);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(box.adjusted(0, -1, 0, -1), Qt::AlignCenter, QStringLiteral("V"));
    p.restore();
}

// Draws one line of text centred on x, ignoring the spacing that trails the last letter.
void drawCentred(QPainter &p, const QString &text, const QFont &font, double cx, double top)
{
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(text) - font.letterSpacing();
    p.drawText(QPointF(cx - w / 2, top + fm.ascent()), text);
}

} // namespace

// The painted title card over the wrapped view.
class SplashCard : public QWidget {
public:
    SplashCard(const SplashTimeline &timeline, QWidget *parent) : QWidget(parent), line(timeline)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        // A switch between dark and light recolours the card at once.
        connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
    }

    // One frame of the clock: while the card waits only the circling arc moves, and during the
    // intro only the band of the column; the view beneath (painted once, behind the card) is
    // repainted only where that band covers it.
    void frame()
    {
        // Nothing of the intro shows yet: the frame is the background it already painted.
        if (blank())
            return;
        switch (line.phase()) {
        case SplashTimeline::Phase::Waiting:
            update(ringRect().toAlignedRect().adjusted(-3, -3, 3, 3));
            break;
        case SplashTimeline::Phase::Intro: {
            const QRectF ring = ringRect();
            // The title drops in from 10 px below its place.
            update(QRect(0, int(ring.top()) - 4, width(), int(columnHeight()) + 10 + 8));
            break;
        }
        default:
            update();
            break;
        }
    }

    // Whether the card shows only its background: before the ring has drawn a visible part
    // of a degree, and with nothing else of the intro, the wait or the fade begun. Such a
    // frame needs no font, so the window's first frame does not wait for the title's face.
    bool blank() const
    {
        const double p = line.introValue();
        return easeInOutCubic(SplashTimeline::segment(p, 0, 0.4)) * 360 < 0.5
            && SplashTimeline::segment(p, 0.08, 0.4) <= 0 && line.outValue() <= 0 && !line.waitValue();
    }

    // The heights of the column's rows, which the letter spacing does not change.
    static double columnHeight()
    {
        const double titleH = QFontMetricsF(TourStyle::titleFont(34)).height();
        const double captionH = QFontMetricsF(TourStyle::titleFont(11.5)).height();
        return ringBox + 26 + titleH + 16 + rulesBox.height() + 14 + captionH;
    }

    // The ring's box in this widget while the card is not scaled (intro and waiting).
    QRectF ringRect() const
    {
        return QRectF(width() / 2.0 - ringBox / 2, height() / 2.0 - columnHeight() / 2, ringBox, ringBox);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = TourStyle::isDark();
        const QColor accent = TourStyle::accent(dark);
        const QColor ink = TourStyle::splashInk(dark);
        const double o = easeInCubic(line.outValue());
        const double p = line.introValue();

        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setOpacity(1 - o);
        painter.fillRect(rect(), TourStyle::splashBackground(dark));
        if (blank())
            return;

        const QString title = ::tr(QStringLiteral("Velquora"));
        const QString caption = QStringLiteral("VELQUORA");
        const double titleT = easeOutCubic(SplashTimeline::segment(p, 0.32, 0.7));
        const double captionT = easeOutCubic(SplashTimeline::segment(p, 0.68, 0.95));
        QFont titleFont = TourStyle::titleFont(34);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 16 - 10 * titleT);
        QFont captionFont = TourStyle::titleFont(11.5);
        captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 8 - 2 * captionT);
        const double titleH = QFontMetricsF(titleFont).height();
        const double total = columnHeight();

        // The content grows slightly about its centre while it fades.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(1 + 0.02 * o, 1 + 0.02 * o);
        double y = -total / 2;

        const QRectF ring(-ringBox / 2, y, ringBox, ringBox);
        paintRing(painter, ring, easeInOutCubic(SplashTimeline::segment(p, 0, 0.4)), line.waitValue(), accent);
        const double logoT = easeOutCubic(SplashTimeline::segment(p, 0.08, 0.4));
        if (logoT > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * logoT);
            const double s = logoSize * (0.9 + 0.1 * logoT);
            paintLogo(painter, QRectF(ring.center().x() - s / 2, ring.center().y() - s / 2, s, s), accent, ink);
            painter.restore();
        }
        y += ringBox + 26;

        if (titleT > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * titleT);
            painter.setPen(ink);
            drawCentred(painter, title, titleFont, 0, y + 10 * (1 - titleT));
            painter.restore();
        }
        y += titleH + 16;

        paintRules(painter, QRectF(QPointF(-rulesBox.width() / 2, y), rulesBox),
                   easeInOutCubic(SplashTimeline::segment(p, 0.56, 0.86)), accent);
        y += rulesBox.height() + 14;

        if (captionT > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * captionT);
            painter.setPen(accent);
            drawCentred(painter, caption, captionFont, 0, y);
            painter.restore();
        }
    }

    // The card swallows the pointer until the fade lets it through (then it is transparent
    // for mouse events and none arrive here).
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
    void wheelEvent(QWheelEvent *e) override { e->accept(); }

    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::PaletteChange)
            update();
        QWidget::changeEvent(e);
    }

private:
    const SplashTimeline &line;
};

LaunchSplash::LaunchSplash(QWidget *parent, Clock &clock, NotifyingFlag &flag, qint64 intro, qint64 outro,
                           qint64 maxWait)
    : QWidget(parent),
      line(new SplashTimeline(clock, intro, outro, maxWait, this)),
      ticker(new FrameTicker(this)),
      titleCard(new SplashCard(*line, this)),
      finishedFlag(flag)
{
    setObjectName(QStringLiteral("launchSplash"));
    connect(ticker, &FrameTicker::frame, titleCard, [this] {
        if (titleCard)
            titleCard->frame();
    });
    connect(line, &SplashTimeline::phaseChanged, this, &LaunchSplash::onPhase);
    connect(line, &SplashTimeline::passThroughChanged, this, [this](bool passes) {
        if (titleCard)
            titleCard->setAttribute(Qt::WA_TransparentForMouseEvents, passes);
    });
    titleCard->setGeometry(rect());
    titleCard->raise();
    line->start();
}

LaunchSplash::~LaunchSplash() = default;

NotifyingFlag &LaunchSplash::finished()
{
    static NotifyingFlag flag(false);
    return flag;
}

void LaunchSplash::setChild(QWidget *c)
{
    if (c == childView)
        return;
    if (childView)
        childView->deleteLater();
    childView = c;
    if (!c)
        return;
    c->setParent(this);
    c->setGeometry(rect());
    if (titleCard)
        titleCard->raise();
    syncChild();
}

void LaunchSplash::setReady(bool ready)
{
    // The root calls this on every change of the controller; once the splash has finished
    // nothing here can change, and repainting the whole window per push would be wasted.
    if (line->isDone())
        return;
    line->setReady(ready);
    syncChild();
}

bool LaunchSplash::isAnimating() const
{
    return ticker->isRunning();
}

QWidget *LaunchSplash::card() const
{
    return titleCard;
}

void LaunchSplash::syncChild()
{
    if (childView)
        childView->setVisible(line->isDone() || line->showsChild());
    update();
}

void LaunchSplash::onPhase(SplashTimeline::Phase phase)
{
    switch (phase) {
    case SplashTimeline::Phase::Idle:
        break;
    case SplashTimeline::Phase::Intro:
    case SplashTimeline::Phase::Waiting:
    case SplashTimeline::Phase::Fading:
        ticker->start();
        break;
    case SplashTimeline::Phase::Done:
        ticker->stop();
        if (titleCard) {
            titleCard->hide();
            titleCard->deleteLater();
            titleCard = nullptr;
        }
        finishedFlag.set(true);
        break;
    }
    if (!uncovered && (phase == SplashTimeline::Phase::Fading || phase == SplashTimeline::Phase::Done)) {
        uncovered = true;
        Q_EMIT uncovering();
    }
    syncChild();
    if (titleCard)
        titleCard->update();
}

void LaunchSplash::resizeEvent(QResizeEvent *)
{
    if (childView)
        childView->setGeometry(rect());
    if (titleCard)
        titleCard->setGeometry(rect());
}

void LaunchSplash::paintEvent(QPaintEvent *)
{
    // The plain box that stands in for the wrapped view until it may be built.
    if (childView && childView->isVisible())
        return;
    QPainter p(this);
    p.fillRect(rect(), TourStyle::splashBackground(TourStyle::isDark()));
}
