/*
 * Implements the widgets that the settings pages are put together from. The painted ones read the
 * theme and accent colours each time they paint, so a repaint is enough after a theme change,
 * while the glyph icon stores its colour in a palette and has to set it again. A card's selection
 * is fixed when it is built, but a switch keeps its state in the button's checked flag and reports
 * changes through its row.
 */
#include "ui/setup/settings/setting_blocks.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_icons.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The listed codes lie in Unicode's private use area, so they only show as icons in the icon font.
// Each fits one 16-bit QChar. A new icon needs an entry here, or its name falls back to the
// bullet.
QChar GlyphIcon::glyph(const QString &name) {
  // Code points of the Material Icons font.
  static const QHash<QString, ushort> points{
      {QStringLiteral("palette"), 0xe40a},       {QStringLiteral("hub"), 0xe335},
      {QStringLiteral("bell"), 0xe7f4},          {QStringLiteral("lan"), 0xe875},
      {QStringLiteral("globe"), 0xe80b},         {QStringLiteral("school"), 0xe80c},
      {QStringLiteral("info"), 0xe88e},          {QStringLiteral("info_outline"), 0xe88f},
      {QStringLiteral("key"), 0xe0da},           {QStringLiteral("wifi"), 0xe63e},
      {QStringLiteral("link_off"), 0xe16f},      {QStringLiteral("copy"), 0xe14d},
      {QStringLiteral("open_in_new"), 0xe89e},   {QStringLiteral("sync"), 0xe627},
      {QStringLiteral("check_circle"), 0xe86c},  {QStringLiteral("check"), 0xe5ca},
      {QStringLiteral("computer"), 0xe30a},      {QStringLiteral("cloud"), 0xe2bd},
      {QStringLiteral("replay"), 0xe042},        {QStringLiteral("description"), 0xe873},
      {QStringLiteral("bell_ring"), 0xe7f7},     {QStringLiteral("shield"), 0xe8e8},
      {QStringLiteral("wand"), 0xe869},          {QStringLiteral("terminal"), 0xe8be},
      {QStringLiteral("settings"), 0xe8b8},      {QStringLiteral("close"), 0xe5cd},
  };
  const auto it = points.constFind(name);
  return it == points.constEnd() ? QChar(0x2022) : QChar(it.value());
}

// The box is 4 px larger than the glyph, so the default size of 18 gives a 22 by 22 label. The
// tone is kept as a function, so restyle() can ask it for a new colour after a theme change.
GlyphIcon::GlyphIcon(const QString &name, std::function<QColor()> tone, int pixelSize, QWidget *parent)
    : QLabel(QString(glyph(name)), parent), m_tone(std::move(tone)), m_size(pixelSize) {
  setTextFormat(Qt::PlainText);
  setFont(TourIcons::font(pixelSize));
  setFixedSize(pixelSize + 4, pixelSize + 4);
  setAlignment(Qt::AlignCenter);
  restyle();
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
}

// Changes only the text colour in a copy of the palette. Without a tone function the theme's icon
// colour is used.
void GlyphIcon::restyle() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, m_tone ? m_tone() : theme().icons);
  setPalette(p);
}

// The ignored horizontal policy lets the layout give any width, so a long sample cannot widen its
// card; it fades instead.
FadingSample::FadingSample(const QString &text, const QFont &font, QWidget *parent) : QWidget(parent), m_text(text) {
  setFont(font);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

// Text exactly as wide as the widget still fits and is not faded.
bool FadingSample::fadesOut() const { return QFontMetricsF(font()).horizontalAdvance(m_text) > width(); }

QSize FadingSample::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(m_text), fm.height() + 2};
}

QSize FadingSample::minimumSizeHint() const { return {0, sizeHint().height()}; }

void FadingSample::paintEvent(QPaintEvent *) {
  // The line is drawn into a layer whose right end is then made transparent step by step.
  const qreal dpr = devicePixelRatioF();
  // The layer is sized in device pixels and then told its ratio, so drawing goes on in widget
  // coordinates and stays sharp. At a ratio of 2, a 126 by 30 sample gets a 252 by 60 image.
  QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::TextAntialiasing);
    lp.setFont(font());
    lp.setPen(theme().text);
    // The rectangle is far wider than the widget, so the line is laid out whole and the layer's
    // edge does the cutting.
    lp.drawText(QRectF(0, 0, 1e5, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    if (fadesOut()) {
      // Only the mask's alpha counts: the text colour, opaque to see-through.
      QLinearGradient fade(width() - fadeWidth, 0, width(), 0);
      fade.setColorAt(0, withAlpha(theme().text, 1));
      fade.setColorAt(1, withAlpha(theme().text, 0));
      // This mode multiplies what is already in the layer by the mask's alpha. In a 126 px sample
      // the fade runs from 98 to 126, so text at 112 keeps half its opacity. It needs a layer of
      // its own: straight on the widget it would fade the background too.
      lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      lp.fillRect(QRectF(width() - fadeWidth, 0, fadeWidth, height()), fade);
    }
  }
  QPainter p(this);
  p.drawImage(0, 0, layer);
}

// Title and subtitle are passed untranslated and translated here. The bottom margin separates this
// group from the next one; a null child leaves just the heading.
SettingGroup::SettingGroup(const QString &title, const QString &subtitle, QWidget *child, QWidget *parent)
    : QWidget(parent) {
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 26);
  col->setSpacing(4);
  auto *head = new ToneLabel(::tr(title), &ToneLabel::toneText, 15, 600, this);
  head->setFont(AppFonts::title(11.5));
  col->addWidget(head);
  if (!subtitle.isEmpty())
    col->addWidget(new ToneLabel(::tr(subtitle), &ToneLabel::toneHint, 12.5, 400, this));
  col->addSpacing(8);
  if (child)
    col->addWidget(child);
}

// A tap only runs onTap and does not change m_selected, so the new choice shows once the cards are
// built again. The accessible name is copied from the content now, and later changes to the
// content's name are not followed.
ChoiceCard::ChoiceCard(bool selected, std::function<void()> onTap, QWidget *content, int width, QWidget *parent)
    : TapSurface(std::move(onTap), parent), m_selected(selected) {
  setFixedWidth(width);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(12, 12, 12, 10);
  lay->addWidget(content);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(content ? content->accessibleName() : QString());
}

void ChoiceCard::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme &t = theme();
  const QColor accent = AppColors::accent();
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(r, 10, 10);
  p.fillPath(path, m_selected ? withAlpha(accent, 0.08) : t.surface);
  // Laid over the selected wash, so a selected card also reacts to the mouse. Pressed wins over
  // hover with the stronger tint.
  if (m_hover || m_pressed)
    p.fillPath(path, withAlpha(accent, m_pressed ? 0.18 : 0.10));
  p.setPen(QPen(m_selected ? accent : t.border, m_selected ? 1.4 : 0.8));
  p.drawPath(path);
  if (m_selected)
    Ornament::paintDiamond(p, QPointF(r.right() - 11, r.top() + 11), 6, accent);
  if (showsFocusRing())
    paintFocusRing(p, r, 10);
}

SwitchButton::SwitchButton(bool on, QWidget *parent) : QAbstractButton(parent) {
  setCheckable(true);
  // Set before anyone can connect to toggled, so the starting state is not reported as a change.
  setChecked(on);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

void SwitchButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme &t = theme();
  // At the hinted size of 40 by 22 the track is 36 by 16 and the knob 12 across. The knob's left
  // edge is at 4 when off and at 24 when on, 2 px from the track's end either way.
  const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
  const double rad = track.height() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? AppColors::accent() : t.border);
  // Set before the first shape, so track and knob are dimmed together.
  if (!isEnabled())
    p.setOpacity(0.5);
  p.drawRoundedRect(track, rad, rad);
  const double d = track.height() - 4;
  const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
  p.setBrush(t.white);
  p.drawEllipse(QRectF(x, track.top() + 2, d, d));
  if (hasFocus())
    paintFocusRing(p, track.adjusted(-1, -1, 1, 1), rad + 1);
}

SwitchRow::SwitchRow(const QString &label, const QString &line, bool on, std::function<void(bool)> onToggle,
                     QWidget *parent)
    : QWidget(parent) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new ToneLabel(label, &ToneLabel::toneText, 14, 500, this));
  if (!line.isEmpty())
    texts->addWidget(new ToneLabel(line, &ToneLabel::toneHint, 12.5, 400, this));
  row->addLayout(texts, 1);
  m_switch = new SwitchButton(on, this);
  // The label is a separate widget, so the switch needs the name itself for screen readers.
  m_switch->setAccessibleName(label);
  row->addWidget(m_switch, 0, Qt::AlignVCenter);
  connect(m_switch, &QAbstractButton::toggled, this, [onToggle](bool v) {
    if (onToggle)
      onToggle(v);
  });
}

// A given style takes precedence and filled is then ignored. The style is handed on as a function,
// not as a finished value.
AppButton *settingsButton(const QString &text, bool filled, QWidget *parent, std::function<ButtonStyle()> style) {
  if (!style)
    style = filled ? std::function<ButtonStyle()>([] { return AppButtons::themeFilled(); })
                   : std::function<ButtonStyle()>([] { return AppButtons::themeOutlined(); });
  return new AppButton(text, std::move(style), parent);
}
