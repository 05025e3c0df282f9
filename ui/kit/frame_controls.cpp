/*
 * Paints the frame's small controls from the current theme. ToolIconButton turns hover, press and
 * release into one animated wash value that paintEvent reads as an opacity. ThemedLabel keeps the
 * full text apart from the text QLabel shows, cutting it anew on resize when elided, and writes
 * its tone's colour into its palette, checking it again on show and on palette changes. The logo
 * and the hairline read the theme while painting, so a theme change only needs a repaint.
 */
#include "ui/kit/frame_controls.h"

#include "ui/kit/app_logo.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

ToolIconButton::ToolIconButton(const QString &iconName, const QString &tooltip, int iconSize, int box,
                               QWidget *parent)
    : QAbstractButton(parent), m_icon(iconName), m_iconSize(iconSize), m_box(box), m_wash(this, 0)
{
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(box, box);
    // The wash runs from 0 (idle) through 1 (hover) to 2 (pressed); a release settles on whichever
    // state m_hover still reports.
    connect(this, &QAbstractButton::pressed, this, [this] { m_wash.animateTo(2, 80); });
    connect(this, &QAbstractButton::released, this, [this] { m_wash.animateTo(m_hover ? 1 : 0, 160); });
}

void ToolIconButton::setIconName(const QString &name)
{
    if (name == m_icon)
        return;
    m_icon = name;
    update();
}

void ToolIconButton::setMirrored(bool mirrored)
{
    m_mirrored = mirrored;
    update();
}

void ToolIconButton::setTint(std::optional<QColor> color)
{
    m_tint = color;
    update();
}

void ToolIconButton::enterEvent(QEnterEvent *)
{
    // Hover is recorded even when the button is disabled; only the wash is held back.
    m_hover = true;
    if (isEnabled())
        m_wash.animateTo(1, 160);
}

void ToolIconButton::leaveEvent(QEvent *)
{
    m_hover = false;
    m_wash.animateTo(0, 160);
}

void ToolIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const double w = m_wash.value();
    if (w > 0.001 && isEnabled()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Metrics::radiusButton, Metrics::radiusButton);
        // Opacity rises by 0.09 per unit of wash: 0.5 gives 0.045, hover at 1 gives 0.09 and a
        // full press at 2 gives 0.18.
        p.fillPath(path, withAlpha(t.accent, w >= 1 ? 0.09 + (w - 1) * 0.09 : 0.09 * w));
    }
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(t.accent, 0.6), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), Metrics::radiusButton, Metrics::radiusButton);
    }
    const QColor c = !isEnabled() ? t.disabled : m_tint.value_or(t.icons);
    const QPixmap pm = Icons::pixmap(m_icon, c, m_iconSize, devicePixelRatioF());
    const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    if (m_mirrored) {
        // Scaling by -1 flips about the origin, so the origin is moved to the icon's centre first
        // and back afterwards; the icon then flips in place.
        p.translate(box.center());
        p.scale(-1, 1);
        p.translate(-box.center());
    }
    p.drawPixmap(box, pm, QRectF(pm.rect()));
}

// ---- ThemedLabel ------------------------------------------------------------------------------

ThemedLabel::ThemedLabel(const QString &text, Tone tone, const QFont &font, QWidget *parent)
    : QLabel(parent), m_tone(tone), m_full(text)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    QLabel::setText(text);
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
}

void ThemedLabel::setTone(Tone tone, std::optional<QColor> fixed)
{
    if (tone == m_tone && fixed == m_fixed)
        return;
    m_tone = tone;
    m_fixed = fixed;
    restyle();
}

QColor ThemedLabel::color() const
{
    const Theme &t = theme();
    switch (m_tone) {
    case Tone::Text:
        return t.text;
    case Tone::Hint:
        return t.hint;
    case Tone::Accent:
        return t.accent;
    case Tone::Error:
        return t.error;
    case Tone::Fixed:
        return m_fixed.value_or(t.text);
    }
    return t.text;
}

void ThemedLabel::restyle()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color());
    pal.setColor(QPalette::Text, color());
    setPalette(pal);
}

void ThemedLabel::showEvent(QShowEvent *e)
{
    QLabel::showEvent(e);
    if (palette().color(QPalette::WindowText) != color())
        restyle();
}

void ThemedLabel::changeEvent(QEvent *e)
{
    QLabel::changeEvent(e);
    // restyle sets the palette, which raises this event again; the colour test ends that loop once
    // the palette already matches.
    if (e->type() == QEvent::PaletteChange && palette().color(QPalette::WindowText) != color())
        restyle();
}

void ThemedLabel::setElided(bool elided)
{
    m_elided = elided;
    // Ignored lets a layout make the label narrower or wider than its hint; the cut then follows
    // the width it gets.
    if (elided)
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    relayoutText();
}

void ThemedLabel::setFullText(const QString &text)
{
    // Compared with m_full, not text(), which may hold the cut version.
    if (text == m_full)
        return;
    m_full = text;
    relayoutText();
    // The hint comes from m_full, so it can change while the cut text on screen stays the same and
    // QLabel is not touched.
    if (m_elided)
        updateGeometry();
}

QSize ThemedLabel::minimumSizeHint() const
{
    if (m_elided)
        return {0, QLabel::minimumSizeHint().height()};
    return QLabel::minimumSizeHint();
}

QSize ThemedLabel::sizeHint() const
{
    // QLabel's own hint measures the cut text, so only its height is used when elided; otherwise a
    // label once cut could not ask for its full width back.
    const QSize hint = QLabel::sizeHint();
    if (!m_elided)
        return hint;
    // Rounded up, and a pixel over: the cut measures the text to the fraction of a pixel.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + 1;
    const int full = text + 2 * margin() + contentsMargins().left() + contentsMargins().right();
    return {full, hint.height()};
}

void ThemedLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    if (m_elided)
        relayoutText();
}

void ThemedLabel::relayoutText()
{
    const QString shown = m_elided ? elidedLine(m_full, fontMetrics(), qMax(0, width())) : m_full;
    // Skips a needless setText, and the layout update it can bring, when the cut comes out the
    // same during a resize.
    if (shown != text())
        QLabel::setText(shown);
}

// ---- LogoMark ---------------------------------------------------------------------------------

LogoMark::LogoMark(int size, bool ringed, QWidget *parent) : QWidget(parent), m_size(size), m_ringed(ringed)
{
    setFixedSize(sizeHint());
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

QSize LogoMark::sizeHint() const
{
    // The ring adds 12 pixels on each side: a 48 mark takes 72.
    const int s = m_ringed ? m_size + 24 : m_size;
    return {s, s};
}

void LogoMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const QRectF all(rect());
    if (m_ringed) {
        p.setPen(QPen(withAlpha(t.accent, 0.6), 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(all.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const QRectF box((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    const QPixmap asset = AppLogo::pixmap();
    if (!asset.isNull()) {
        p.drawPixmap(box, asset, QRectF(asset.rect()));
        return;
    }
    // No logo file ships yet: a monogram in an accent diamond, as the splash draws it.
    const QPointF c = box.center();
    // Half the diagonal, kept a twelfth of the box inside the edge so the outline fits: a 48 box
    // gives 24 - 4 = 20.
    const double h = box.width() / 2 - box.width() / 12.0;
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - h);
    diamond.lineTo(c.x() + h, c.y());
    diamond.lineTo(c.x(), c.y() + h);
    diamond.lineTo(c.x() - h, c.y());
    diamond.closeSubpath();
    // At least 1 wide; boxes over 40 get a thicker line, such as 1.2 at 48.
    p.setPen(QPen(t.accent, qMax(1.0, box.width() / 40.0)));
    p.setBrush(withAlpha(t.accent, 0.10));
    p.drawPath(diamond);
    QFont f = AppFonts::title();
    setPixelSizeF(f, box.width() * 0.42);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(f);
    p.setPen(t.text);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("V"));
}

// ---- Hairline ---------------------------------------------------------------------------------

Hairline::Hairline(Qt::Orientation o, QWidget *parent) : QWidget(parent), m_o(o)
{
    if (o == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().border);
}
