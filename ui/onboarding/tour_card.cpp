/*
 * Lays out and paints the card of a tour step: labels and buttons inside an outline with a pointer
 * triangle and a soft shadow. setStep stores the step and the clock time, and the diamonds read
 * those fields as friends to move from the previous step to the current one. The repaints for that
 * movement come from tick, so it has to be called on each frame. The widget is larger than the
 * visible card by a margin on every side, which layout, measuring, placing and painting all count
 * in. The buttons only emit signals; changing the step is up to the receiver.
 */
#include "ui/onboarding/tour_card.h"

#include "ui/kit/spaced_label.h"

#include "core/text/i18n.h"
#include "ui/onboarding/style_tour.h"
#include "ui/kit/spaced_label.h"
#include "ui/kit/tour_icons.h"
#include "ui/kit/widgets.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int cardWidth = int(tourCardWidth);
// Length of the diamonds' movement; painting, atRest and tick all measure against it, so they
// agree on when it ends.
constexpr qint64 diamondMs = 220;

// Three passes of a box blur on the alpha of a premultiplied black image come close to a
// gaussian; the shadow is rendered once per size, pointer and theme.
void blurAlpha(QImage &img, int radius)
{
    if (radius < 1)
        return;
    const int w = img.width();
    const int h = img.height();
    // One scratch line serves both directions, so it is sized for the longer side.
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            // Addresses pixel i along the current line: o is the row in a horizontal pass and the
            // column in a vertical one. The cast needs an image with 32 bits per pixel.
            auto px = [&](int i) -> QRgb & {
                return horizontal ? reinterpret_cast<QRgb *>(img.scanLine(o))[i]
                                  : reinterpret_cast<QRgb *>(img.scanLine(i))[o];
            };
            // The pass writes into the image it reads, so the old alphas are copied first;
            // otherwise the window would average values already blurred.
            for (int i = 0; i < inner; ++i)
                line[size_t(i)] = qAlpha(px(i));
            int sum = 0;
            // Window around pixel 0, with positions outside the line taking the edge value. With
            // radius 4 that is line[0] five times plus line[1] to line[4], nine samples in all.
            for (int i = -radius; i <= radius; ++i)
                sum += line[size_t(std::clamp(i, 0, inner - 1))];
            const int span = 2 * radius + 1;
            for (int i = 0; i < inner; ++i) {
                // Here sum covers i - radius to i + radius. Colour channels of zero remain valid
                // premultiplied values at any alpha, so only the alpha has to be worked out.
                px(i) = qRgba(0, 0, 0, sum / span);
                // Slides the window by one, at a cost that does not grow with the radius. With
                // radius 4, going from pixel 0 to 1 adds line[5] and drops one copy of line[0].
                sum += line[size_t(std::min(i + radius + 1, inner - 1))];
                sum -= line[size_t(std::max(i - radius, 0))];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// A small button showing one icon glyph (the card's close control).
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(const QString &icon, QWidget *parent) : QAbstractButton(parent), glyph(TourIcons::glyph(icon))
    {
        // The hand cursor marks the bare glyph as clickable, since it has no frame until it is
        // hovered.
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = TourStyle::isDark();
        // The background shows only under the mouse, and twice as strong while pressed (0.18
        // against 0.09).
        if (underMouse())
            p.fillPath([&] {
                QPainterPath path;
                path.addRoundedRect(QRectF(rect()), 6, 6);
                return path;
            }(), TourStyle::withAlpha(TourStyle::accent(dark), isDown() ? 0.18 : 0.09));
        p.setFont(TourIcons::font(16));
        p.setPen(TourStyle::hint(dark));
        p.drawText(rect(), Qt::AlignCenter, QString(glyph));
    }
    // Painting depends on underMouse(), so entering and leaving both have to ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QChar glyph;
};

} // namespace

// The row of progress diamonds, one per step.
class TourDiamonds : public QWidget {
public:
    explicit TourDiamonds(TourCard *card) : QWidget(card), owner(card) { setMinimumHeight(12); }

    QSize sizeHint() const override
    {
        // Ten pixels per diamond and eight between them: 5 steps give 5 * 10 + 4 * 8 = 82. Before
        // the first setStep the total is 0 and counts as one.
        const int n = std::max(owner->total, 1);
        return QSize(n * 10 + (n - 1) * 8, 12);
    }
    // Lets the row shrink below its slots, 20 steps down to 120 pixels, so that a long tour does
    // not widen the card.
    QSize minimumSizeHint() const override { return QSize(std::max(owner->total, 1) * 6, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int n = owner->total;
        if (n <= 0)
            return;
        const bool dark = TourStyle::isDark();
        const QColor accent = TourStyle::accent(dark);
        // Progress is worked out from the clock on every paint, so a late or dropped frame cannot
        // distort it. After 110 of the 220 ms the curve is already at 0.875; from 220 ms on it
        // stays at 1.
        const double t = QEasingCurve(QEasingCurve::OutCubic)
                             .valueForProgress(std::clamp(double(owner->clock.now() - owner->changedAt) / diamondMs, 0.0, 1.0));
        // Eight pixels apart when there is room; closer on the long tours.
        const double slot = 10;
        // The gap turns negative when the slots do not fit: 20 steps in 120 pixels give (120 -
        // 200) / 19, about -4.2, so slots overlap while the last one still ends at the right edge.
        // A single step has no gap, which also avoids dividing by zero.
        const double gap = n > 1 ? std::min(8.0, (width() - n * slot) / double(n - 1)) : 0;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < n; ++i) {
            auto sizeAt = [&](int idx) { return i == idx ? 7.0 : 5.0; };
            // Every diamond up to the current step is filled. Going from step 1 to 2, diamond 2
            // fades in while diamond 1 stays full and shrinks from 7 to 5; going back, diamond 2
            // fades out.
            auto fillAt = [&](int idx) { return i <= idx ? 1.0 : 0.0; };
            const double s = sizeAt(owner->previous) + (sizeAt(owner->current) - sizeAt(owner->previous)) * t;
            const double f = fillAt(owner->previous) + (fillAt(owner->current) - fillAt(owner->previous)) * t;
            const QPointF c(slot / 2 + i * (slot + gap), height() / 2.0);
            // s is the side of a square standing on its corner, so centre to corner is s / √2:
            // about 4.9 for a side of 7.
            const double h = s * M_SQRT1_2;
            QPainterPath d;
            d.moveTo(c.x(), c.y() - h);
            d.lineTo(c.x() + h, c.y());
            d.lineTo(c.x(), c.y() + h);
            d.lineTo(c.x() - h, c.y());
            d.closeSubpath();
            if (f > 0)
                p.fillPath(d, TourStyle::withAlpha(accent, f));
            // The outline is drawn for unfilled diamonds too, so the steps still ahead can be
            // seen.
            p.setPen(QPen(accent, 0.8));
            p.setBrush(Qt::NoBrush);
            p.drawPath(d);
        }
    }

private:
    TourCard *owner;
};

// The step's icon inside a thin accent circle.
class TourIconBadge : public QWidget {
public:
    explicit TourIconBadge(TourCard *card) : QWidget(card), owner(card) { setFixedSize(30, 30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor accent = TourStyle::accent(TourStyle::isDark());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TourStyle::withAlpha(accent, 0.7), 0.8));
        // Half a pixel of inset keeps the 0.8 wide stroke inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setFont(TourIcons::font(16));
        p.setPen(accent);
        p.drawText(rect(), Qt::AlignCenter, QString(TourIcons::glyph(owner->icon)));
    }

private:
    TourCard *owner;
};

TourCard::TourCard(Clock &c, QWidget *parent) : QWidget(parent), clock(c)
{
    auto *col = new QVBoxLayout(this);
    // The layout's margins include the outer margin, so the contents start inside the painted card
    // and not in the room kept for shadow and pointer.
    col->setContentsMargins(margin + 18, margin + 12, margin + 18, margin + 14);
    col->setSpacing(10);

    auto *progress = new QHBoxLayout;
    progress->setSpacing(8);
    diamonds = new TourDiamonds(this);
    counter = new QLabel(this);
    QFont cf = counter->font();
    cf.setPixelSize(12);
    cf.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    counter->setFont(cf);
    close = new GlyphButton(QStringLiteral("close"), this);
    // The leading :: picks the free function; inside this class a plain tr would find QObject's.
    close->setToolTip(::tr(QStringLiteral("Skip the tour")));
    // Closing and Skip emit the same signal, so a receiver cannot tell them apart.
    connect(close, &QAbstractButton::clicked, this, &TourCard::skipRequested);
    progress->addWidget(diamonds, 1);
    progress->addWidget(counter);
    progress->addWidget(close);
    col->addLayout(progress);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    iconBadge = new TourIconBadge(this);
    title = new QLabel(this);
    QFont tf = TourStyle::titleFont(17);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    title->setFont(tf);
    title->setWordWrap(true);
    head->addWidget(iconBadge, 0, Qt::AlignTop);
    head->addWidget(title, 1);
    col->addLayout(head);

    // Line height 1.7 of the font's size: a rich-text line height would scale the font's own
    // line spacing, which is already wide for the Chinese faces, and double the pitch.
    body = new SpacedLabel(QString(), 1.7, this);
    QFont bf = TourStyle::bodyFont(13);
    bf.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    body->setFont(bf);
    col->addWidget(body);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    skip = new AppButton(::tr(QStringLiteral("Skip")), [] { return AppButtons::themeText(); }, this);
    back = new AppButton(::tr(QStringLiteral("Back")), [] { return AppButtons::themeOutlined(); }, this);
    next = new AppButton(::tr(QStringLiteral("Next")), [] { return AppButtons::themeFilled(); }, this);
    // The overlay keeps the keyboard focus so its arrows and Enter always work.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(skip), static_cast<QAbstractButton *>(back),
                               static_cast<QAbstractButton *>(next)})
        b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(skip);
    // The stretch holds Skip at the left and the other two at the right; Next keeps its place when
    // Back is hidden.
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(next);
    col->addSpacing(4);
    col->addLayout(buttons);

    connect(skip, &QAbstractButton::clicked, this, &TourCard::skipRequested);
    connect(back, &QAbstractButton::clicked, this, &TourCard::backRequested);
    connect(next, &QAbstractButton::clicked, this, &TourCard::nextRequested);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &TourCard::applyTheme);
    // Comes last because it writes to the palettes of the counter, title and body, which must
    // exist by then.
    applyTheme();
}

void TourCard::applyTheme()
{
    const bool dark = TourStyle::isDark();
    const QColor ink = TourStyle::onSurface(dark);
    QPalette pc = counter->palette();
    pc.setColor(QPalette::WindowText, TourStyle::accent(dark));
    counter->setPalette(pc);
    QPalette pt = title->palette();
    pt.setColor(QPalette::WindowText, ink);
    title->setPalette(pt);
    QPalette pb = body->palette();
    // The label palettes hold fixed colours, so they are set again at each theme change; the
    // painted parts look the theme up themselves.
    pb.setColor(QPalette::WindowText, TourStyle::withAlpha(ink, 0.82));
    pb.setColor(QPalette::Text, TourStyle::withAlpha(ink, 0.82));
    body->setPalette(pb);
    update();
}

void TourCard::setStep(int index, int count, const TourStep &step)
{
    // Must run before current and total are overwritten. With an unchanged count the diamonds move
    // from the old step; a different count means another tour, and starting at index itself shows
    // no movement. The first call, with total still 0, is such a case.
    previous = total == count ? current : index;
    current = index;
    total = count;
    changedAt = clock.now();
    icon = step.icon;
    // The index counts from 0 and the text from 1: index 2 of 5 reads "3 / 5".
    counter->setText(QString::number(index + 1) + QStringLiteral(" / ") + QString::number(count));
    title->setText(step.title);
    body->setText(step.body);
    back->setVisible(index > 0);
    // Only the label changes on the last step; the button still emits nextRequested, and the
    // receiver has to treat that as the end.
    next->setText(index + 1 >= count ? ::tr(QStringLiteral("Got it")) : ::tr(QStringLiteral("Next")));
    // The row's size hint depends on the total, so the layout has to be told to ask for it again.
    diamonds->updateGeometry();
    // Applies the new texts to the layout now rather than at the next event, so the card can be
    // measured right after this call.
    layout()->activate();
    update();
}

QString TourCard::counterText() const
{
    return counter->text();
}

QString TourCard::titleText() const
{
    return title->text();
}

void TourCard::setPointer(TourPointer side, double at)
{
    // The position runs along the card's edge, from its left for Up and Down and from its top for
    // Left and Right. Equal values return early to spare a repaint.
    if (side == pointer && qFuzzyCompare(at, pointerAt))
        return;
    pointer = side;
    pointerAt = at;
    update();
}

int TourCard::cardHeight() const
{
    // Title and body wrap, so the height follows from the width. The layout is asked at the full
    // widget width and the margin is taken off again: a total of 300 means a card of 260. The
    // current geometry plays no part, so this works before placing.
    return layout()->totalHeightForWidth(cardWidth + 2 * margin) - 2 * margin;
}

void TourCard::placeCard(const QRectF &r)
{
    // Rounds outwards to whole pixels before adding the margin: left 10.4 and width 300 become 10
    // and 301, then -10 and 341.
    const QRect g = r.toAlignedRect().adjusted(-margin, -margin, margin, margin);
    if (g != geometry())
        setGeometry(g);
}

bool TourCard::atRest() const
{
    return clock.now() - changedAt > diamondMs;
}

void TourCard::tick()
{
    // The extra 20 ms allow for a frame after the end: with frames at 216 and 232 ms, the second
    // one draws the final state.
    if (clock.now() - changedAt <= diamondMs + 20)
        diamonds->update();
}

QPainterPath TourCard::outline() const
{
    const QRectF r = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    QPainterPath card;
    card.addRoundedRect(r, 10, 10);
    QPainterPath tri;
    switch (pointer) {
    case TourPointer::Up: {
        const double x = r.left() + pointerAt;
        // The triangle's base lies one pixel inside the card so that the shapes overlap and join
        // without a seam; its tip stands 8 pixels out, well within the margin.
        tri.moveTo(x - 8, r.top() + 1);
        tri.lineTo(x, r.top() - 8);
        tri.lineTo(x + 8, r.top() + 1);
        break;
    }
    case TourPointer::Down: {
        const double x = r.left() + pointerAt;
        tri.moveTo(x - 8, r.bottom() - 1);
        tri.lineTo(x, r.bottom() + 8);
        tri.lineTo(x + 8, r.bottom() - 1);
        break;
    }
    case TourPointer::Left: {
        const double y = r.top() + pointerAt;
        tri.moveTo(r.left() + 1, y - 8);
        tri.lineTo(r.left() - 8, y);
        tri.lineTo(r.left() + 1, y + 8);
        break;
    }
    case TourPointer::Right: {
        const double y = r.top() + pointerAt;
        tri.moveTo(r.right() - 1, y - 8);
        tri.lineTo(r.right() + 8, y);
        tri.lineTo(r.right() - 1, y + 8);
        break;
    }
    }
    tri.closeSubpath();
    // Merging both shapes gives a single contour, so the stroke does not run across the triangle's
    // base.
    return card.united(tri).simplified();
}

void TourCard::paintEvent(QPaintEvent *)
{
    const bool dark = TourStyle::isDark();
    const QColor accent = TourStyle::accent(dark);
    const QPainterPath shape = outline();
    // The shadow is blurred again only when something that shapes or colours it changes; a new
    // value affecting the outline has to be added to this test and stored below.
    if (shadowFor != size() || shadowPointer != pointer || !qFuzzyCompare(shadowAt, pointerAt) || shadowDark != dark) {
        shadowCache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        shadowCache.fill(Qt::transparent);
        QPainter sp(&shadowCache);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.translate(0, 4);
        sp.fillPath(shape, TourStyle::cardShadow(dark));
        // The painter has to be finished before the blur writes to the image's scan lines
        // directly.
        sp.end();
        blurAlpha(shadowCache, 4);
        shadowFor = size();
        shadowPointer = pointer;
        shadowAt = pointerAt;
        shadowDark = dark;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(0, 0, shadowCache);
    p.fillPath(shape, TourStyle::cardBackground(dark));
    p.setPen(QPen(TourStyle::withAlpha(accent, 0.6), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // A second, fainter frame 4 pixels inside the card; its radius of 6 is the outer 10 less those
    // 4, so the corners run parallel.
    const QRectF inner = QRectF(rect()).adjusted(margin + 4, margin + 4, -margin - 4, -margin - 4);
    p.setPen(QPen(TourStyle::withAlpha(accent, 0.35), 0.6));
    p.drawRoundedRect(inner, 6, 6);
}

void TourCard::changeEvent(QEvent *e)
{
    // The colours are set on the children, not on the card, so this does not trigger itself again.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange)
        applyTheme();
    QWidget::changeEvent(e);
}

// Taps on the card itself do nothing; they must not reach the veil beneath.
void TourCard::mousePressEvent(QMouseEvent *e)
{
    e->accept();
}

void TourCard::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
}

// Qt sends a double click in place of the second press, so it needs accepting separately.
void TourCard::mouseDoubleClickEvent(QMouseEvent *e)
{
    e->accept();
}
