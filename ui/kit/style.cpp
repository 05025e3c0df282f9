/*
 * Defines the light and dark themes and what is derived from them: the application palette and
 * style sheet, button looks, popup colours and the display fonts. ThemeManager holds the current
 * theme; setDark swaps it, bumps the generation, restyles the application and then emits changed,
 * so listeners read the new state. Button styles are plain values that carry a colour, which
 * look() turns into colours for one interaction state. The font choice is kept apart in one shared
 * state, set by use and useLatin and read by title and body; choosing a font notifies nobody, so
 * callers follow it with touch().
 */
#include "ui/kit/style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Literals are 0xAARRGGBB. fromRgba keeps the alpha byte, which the QColor constructor taking a
// QRgb ignores.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

} // namespace

namespace StatusColor {
QColor green() { return argb(0xFF3E7B5C); }
QColor amber() { return argb(0xFFA9782B); }
QColor red() { return argb(0xFFB23A2E); }
QColor grey() { return argb(0xFF857D6E); }
QColor purple() { return argb(0xFF7A4E7E); }
QColor blue() { return argb(0xFF2E5A87); }
QColor teal() { return argb(0xFF3A7F7A); }
QColor orange() { return argb(0xFFB0602F); }
} // namespace StatusColor

// Order matters inside: disabled and selection are computed from text and accent, and the pen and
// brush copy border and surface, so those four have to be set first. A colour changed later on a
// finished Theme does not reach these copies.
Theme Theme::light() {
  Theme t;
  t.dark = false;
  t.primary = argb(0xFF1F3A5F);
  t.accent = argb(0xFFA8864A);
  t.text = argb(0xFF1C2230);
  t.surface = argb(0xFFFFFDF8);
  t.onPrimary = argb(0xFFFFFDF8);
  t.onSecondary = argb(0xFF1C2230);
  t.lowest = argb(0xFFF6F1E7);
  t.container = argb(0xFFEFE8DA);
  t.border = argb(0xFFE2D6BE);
  t.hint = argb(0xFF7A715F);
  t.icons = argb(0xFF4A4F5C);
  t.inputFill = argb(0xFFFFFEFB);
  t.error = argb(0xFFB23A2E);
  t.disabled = withAlpha(t.text, 0.38);
  t.tooltipBg = argb(0xFF1C2230);
  t.tooltipText = argb(0xFFF3ECDD);
  t.toastBg = argb(0xFF1C2230);
  t.toastText = argb(0xFFF3ECDD);
  t.barrier = withAlpha(argb(0xFF000000), 0.06);
  t.shadow = withAlpha(argb(0xFF5A4520), 0.14);
  t.selection = withAlpha(t.accent, 0.30);
  t.white = argb(0xFFFFFFFF);
  t.borderPen = QPen(t.border, 1);
  t.surfaceBrush = QBrush(t.surface);
  return t;
}

// The underscore keeps the function apart from the field `dark`, since a class cannot have both
// under one name. The flag set here is what setDark compares with, so it must agree with the
// variant.
Theme Theme::dark_() {
  Theme t;
  t.dark = true;
  t.primary = argb(0xFFC9A96E);
  t.accent = argb(0xFFC9A96E);
  t.text = argb(0xFFECE5D6);
  t.surface = argb(0xFF181B23);
  t.onPrimary = argb(0xFF1C2230);
  t.onSecondary = argb(0xFF1C2230);
  t.lowest = argb(0xFF111319);
  t.container = argb(0xFF20232C);
  t.border = argb(0xFF3A3528);
  t.hint = argb(0xFF9C9383);
  t.icons = argb(0xFFCFC6B4);
  t.inputFill = argb(0xFF14171E);
  t.error = argb(0xFFB23A2E);
  t.disabled = withAlpha(t.text, 0.38);
  t.tooltipBg = argb(0xFF2A261D);
  t.tooltipText = argb(0xFFF3ECDD);
  t.toastBg = argb(0xFF242018);
  t.toastText = argb(0xFFF3ECDD);
  t.barrier = withAlpha(argb(0xFF000000), 0.25);
  t.shadow = withAlpha(argb(0xFF000000), 0.5);
  t.selection = withAlpha(t.accent, 0.35);
  t.white = argb(0xFFFFFFFF);
  t.borderPen = QPen(t.border, 1);
  t.surfaceBrush = QBrush(t.surface);
  return t;
}

ThemeManager &ThemeManager::instance() {
  static ThemeManager m;
  return m;
}

// Starts in the light theme without touching the application. As setDark(false) then returns
// early, a program that stays light has to call applyTo itself to get the palette, font and style
// sheet.
ThemeManager::ThemeManager() : m_theme(Theme::light()) {
  // Agents and the person write "Menlo" for code; Linux has no such family, so it falls
  // through to the installed monospace faces.
  QFont::insertSubstitutions(QStringLiteral("Menlo"),
                             {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
                              QStringLiteral("monospace")});
}

void ThemeManager::setDark(bool dark) {
  if (dark == m_theme.dark)
    return;
  // The theme and generation change before the application is restyled, and `changed` comes last.
  // A listener that asks for theme() or generation() therefore gets the new values, and colours it
  // sets on its own widgets are not undone by the new style sheet.
  m_theme = dark ? Theme::dark_() : Theme::light();
  ++m_generation;
  // The cast gives null when there is no application object or it is not a QApplication; the theme
  // still switches and listeners are still told.
  if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
    applyTo(app);
  Q_EMIT changed();
}

// Restyles nothing by itself: after a font change the application font stays as it was until
// applyPaletteTo runs again.
void ThemeManager::touch() {
  ++m_generation;
  Q_EMIT changed();
}

void ThemeManager::applyTo(QApplication *app) const {
  applyPaletteTo(app);
  applyStyleSheetTo(app);
}

void ThemeManager::applyPaletteTo(QApplication *app) const {
  const Theme &t = m_theme;
  QPalette p;
  p.setColor(QPalette::Window, t.surface);
  p.setColor(QPalette::WindowText, t.text);
  p.setColor(QPalette::Base, t.inputFill);
  // The disabled alternate base stays the platform's: it tells the desktop's scheme (SystemScheme).
  p.setColor(QPalette::Active, QPalette::AlternateBase, t.lowest);
  p.setColor(QPalette::Inactive, QPalette::AlternateBase, t.lowest);
  p.setColor(QPalette::Text, t.text);
  p.setColor(QPalette::PlaceholderText, withAlpha(t.hint, 0.8));
  p.setColor(QPalette::Button, t.container);
  p.setColor(QPalette::ButtonText, t.text);
  p.setColor(QPalette::BrightText, t.white);
  p.setColor(QPalette::Highlight, t.selection);
  p.setColor(QPalette::HighlightedText, t.text);
  p.setColor(QPalette::ToolTipBase, t.tooltipBg);
  p.setColor(QPalette::ToolTipText, t.tooltipText);
  p.setColor(QPalette::Link, t.primary);
  p.setColor(QPalette::Mid, t.border);
  p.setColor(QPalette::Midlight, t.border);
  p.setColor(QPalette::Dark, t.border);
  p.setColor(QPalette::Light, t.surface);
  p.setColor(QPalette::Shadow, t.shadow);
  // setColor without a group writes all groups, the disabled one included. These three overrides
  // must follow the calls above, or disabled text would get the normal text colour back.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, t.disabled);
  // A new application palette is propagated to the widgets, so an equal one is not set again.
  if (app->palette() != p)
    app->setPalette(p);
  QToolTip::setPalette(p);
  const QFont body = AppFonts::body(13);
  app->setFont(body);
  // The platform gives menu bars and menus fonts of their own, which the application font does
  // not replace: the window's menus follow the theme's font too.
  for (const char *cls : {"QMenuBar", "QMenu"})
    QApplication::setFont(body, cls);
}

void ThemeManager::applyStyleSheetTo(QApplication *app) const {
  const Theme &t = m_theme;
  // Sub-controls only: scroll bars, inputs' focus ring, tooltips. Views paint the rest.
  const auto css = [](const QColor &c) { return c.name(QColor::HexArgb); };
  // The arguments fill %1 to %10 by position, so a new colour goes at the end or shifts the
  // numbers. %10 is read as a two-digit marker, not as %1 and a zero. HexArgb keeps the alpha: the
  // light accent at 0.35 becomes #59a8864a, where the default name() would give the opaque colour.
  const QString sheet =
      QStringLiteral("QScrollBar:vertical{background:transparent;width:8px;margin:0;}"
                     "QScrollBar:horizontal{background:transparent;height:8px;margin:0;}"
                     "QScrollBar::handle{background:%1;border-radius:3px;min-height:24px;min-width:24px;margin:1px;}"
                     "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;}"
                     "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"
                     "QToolTip{background:%2;color:%3;border:none;border-radius:4px;padding:4px 7px;}"
                     "QLineEdit,QPlainTextEdit,QTextEdit{background:%4;color:%5;border:0.8px solid %6;"
                     "border-radius:6px;padding:5px 8px;selection-background-color:%7;}"
                     "QLineEdit:focus,QPlainTextEdit:focus,QTextEdit:focus{border:1.2px solid %8;}"
                     "QLineEdit:disabled{color:%9;}"
                     // The platform draws an unticked box's border from the window colour, which
                     // leaves it nearly invisible on dark surfaces: it takes the hint colour.
                     "QCheckBox::indicator:unchecked{width:11px;height:11px;border:1.5px solid %10;"
                     "border-radius:3px;background:%4;}"
                     "QCheckBox::indicator:unchecked:hover{border-color:%8;}"
                     "QCheckBox::indicator:unchecked:disabled{border-color:%9;}"
                     // Read-only text that a painted block frames (the backend log) is no input.
                     "QPlainTextEdit[monoBlock=\"true\"],QPlainTextEdit[monoBlock=\"true\"]:focus"
                     "{background:transparent;border:none;padding:0;}")
          .arg(css(withAlpha(t.accent, 0.35)), css(t.tooltipBg), css(t.tooltipText), css(t.inputFill),
               css(t.text), css(t.border), css(t.selection), css(t.accent), css(t.disabled), css(t.hint));
  // A new sheet polishes every widget anew, and the style sheet's polish puts back the palette
  // each widget had at its last polish: palettes set since (a view's own colours after the
  // last switch) would fall back to the old theme's. The sheet is set only when it differs,
  // before views restyle on `changed`.
  if (app->styleSheet() != sheet)
    app->setStyleSheet(sheet);
}

// The clamp keeps the value inside the 0..1 range that setAlphaF accepts. The old alpha is
// dropped, not multiplied: 0.38 replaced by 0.3 gives 0.3.
QColor withAlpha(const QColor &c, double a) {
  QColor r = c;
  r.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
  return r;
}

// Alpha is mixed along with the channels, so blending an opaque colour toward opaque black or
// white stays opaque. p is not clamped; callers keep it within 0..1. Example: 0xFF1F3A5F toward
// black at 0.18 takes the channels 31, 58, 95 to roughly 25, 48, 78.
QColor blend(const QColor &c, const QColor &target, double p) {
  const auto mix = [p](double a, double b) { return a + (b - a) * p; };
  QColor r;
  r.setRgbF(float(mix(c.redF(), target.redF())), float(mix(c.greenF(), target.greenF())),
            float(mix(c.blueF(), target.blueF())), float(mix(c.alphaF(), target.alphaF())));
  return r;
}

// Each channel is first turned from its sRGB encoding into linear light, with a straight segment
// near black and a power curve above it. The weights add up to 1, so black gives 0 and white gives
// 1. Alpha is ignored: a translucent colour counts as if opaque.
double relativeLuminance(const QColor &c) {
  const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

namespace AppColors {
// The accent and primary literals here repeat those in Theme::light and Theme::dark_, which lets a
// caller ask for either variant whatever the current theme is. A change in one place has to be
// made in the other too.
QColor accent(bool dark) { return dark ? argb(0xFFC9A96E) : argb(0xFFA8864A); }
QColor accent() { return accent(themeIsDark()); }
QColor primary(bool dark) { return dark ? argb(0xFFC9A96E) : argb(0xFF1F3A5F); }
QColor primary() { return primary(themeIsDark()); }
QColor cardBackground(std::optional<bool> isDark) {
  return isDark.value_or(themeIsDark()) ? argb(0xFF181B23) : argb(0xFFFFFDF8);
}
// Does not follow the theme: it is the dark theme's border value in both, and suggestPopupStyle
// uses it for its dark variant only.
QColor borderColor() { return argb(0xFF3A3528); }
} // namespace AppColors

namespace Palette {
// An empty or unknown state, or one in different case, falls through to grey.
QColor task(const QString &state) {
  if (state == QLatin1String("working"))
    return StatusColor::blue();
  if (state == QLatin1String("done_pending_review"))
    return StatusColor::purple();
  if (state == QLatin1String("addressing_feedback"))
    return StatusColor::orange();
  if (state == QLatin1String("approved"))
    return StatusColor::green();
  return StatusColor::grey();
}

// Ids that differ by ten share a colour, as do an id and its negative. Example: -13 % 10 is -3 in
// C++, which becomes index 3, the same as for 13. The remainder lies within -9..9, so negating it
// cannot overflow and the index stays inside the table.
QColor slot(qint64 id) {
  static const quint32 colours[10] = {0xFF2E5A87, 0xFF7A4E7E, 0xFF3E7B5C, 0xFFB0602F, 0xFF3A7F7A,
                                      0xFF9C4A5B, 0xFFA9782B, 0xFF5B4E8C, 0xFF4A6E8F, 0xFFB23A2E};
  // Remainder first, then the sign: no absolute value of the smallest integer is taken.
  int i = int(id % 10);
  if (i < 0)
    i = -i;
  return argb(colours[i]);
}
} // namespace Palette

// ---- buttons ---------------------------------------------------------------------------

namespace AppButtons {

namespace {
QColor hoverBorder() { return argb(0xFFA8864A); }
} // namespace

// Pressed wins over hovered and focused, as a pressed button is usually hovered too. The disabled
// flag is not looked at here; look() tests it before calling.
QColor wash(const QColor &color, const ButtonState &s) {
  if (s.pressed)
    return withAlpha(color, 0.18);
  if (s.hovered || s.focused)
    return withAlpha(color, 0.09);
  return Qt::transparent;
}

// The tests run from strongest to weakest: a disabled button ignores the pointer, and pressing
// darkens even while hovered. Focus alone leaves the fill unchanged.
QColor fill(const QColor &color, const ButtonState &s) {
  if (s.disabled)
    return withAlpha(color, 0.35);
  if (s.pressed)
    return blend(color, argb(0xFF000000), 0.18);
  if (s.hovered)
    return blend(color, argb(0xFFFFFFFF), 0.10);
  return color;
}

QColor on(const QColor &color) { return relativeLuminance(color) > 0.4 ? argb(0xFF1C2230) : argb(0xFFFFFDF8); }

QColor onSend(bool dark) { return dark ? argb(0xFF1C2230) : argb(0xFFFFFDF8); }

ButtonStyle text(const QColor &color) {
  ButtonStyle s;
  s.kind = ButtonStyle::Kind::Text;
  s.color = color;
  s.letterSpacing = 0.6;
  s.padding = QMargins(14, 9, 14, 9);
  return s;
}

ButtonStyle outlined(const QColor &color) {
  ButtonStyle s;
  s.kind = ButtonStyle::Kind::Outlined;
  s.color = color;
  s.letterSpacing = 0.8;
  s.padding = QMargins(22, 13, 22, 13);
  return s;
}

// Differs from outlined() in the kind alone, yet look() then washes with the button's own colour
// instead of gold and keeps the border in that colour on hover.
std::optional<ButtonStyle> outlinedColored(std::optional<QColor> color) {
  if (!color)
    return std::nullopt;
  ButtonStyle s = outlined(*color);
  s.kind = ButtonStyle::Kind::OutlinedColored;
  return s;
}

ButtonStyle filled(const QColor &color) {
  ButtonStyle s;
  s.kind = ButtonStyle::Kind::Filled;
  s.color = color;
  s.letterSpacing = 0.8;
  s.padding = QMargins(22, 13, 22, 13);
  return s;
}

ButtonStyle sendButton(bool dark) {
  ButtonStyle s;
  s.kind = ButtonStyle::Kind::Send;
  // This colour also tells look() which variant it has, so the dark literal must stay equal to the
  // one compared there.
  s.color = dark ? argb(0xFFC9A96E) : argb(0xFF1F3A5F);
  s.minWidth = 44;
  s.minHeight = 44;
  s.padding = QMargins(10, 10, 10, 10);
  s.animationMs = 0;
  return s;
}

// The theme helpers copy a colour at the time of the call. A style kept across a theme switch
// holds the old colour until it is built again, while look() reads theme().disabled afresh.
ButtonStyle themeText() { return text(themeIsDark() ? theme().accent : theme().primary); }
ButtonStyle themeOutlined() { return outlined(themeIsDark() ? theme().accent : theme().primary); }
ButtonStyle themeFilled() { return filled(theme().primary); }
ButtonStyle dangerFilled() { return filled(theme().error); }

// Works on a copy of a finished style. Vertical padding goes to zero so that barHeight, not font
// and padding, sets the height. Letter spacing is only ever lowered: 0.8 from outlined or filled
// becomes 0.6, and a smaller value stays.
ButtonStyle inBar(ButtonStyle style) {
  style.fontSize = 13;
  style.letterSpacing = std::min(style.letterSpacing, 0.6);
  style.padding = QMargins(12, 0, 12, 0);
  style.minHeight = barHeight;
  return style;
}

} // namespace AppButtons

ButtonLook ButtonStyle::look(const ButtonState &s) const {
  ButtonLook l;
  // A default QColor is invalid rather than transparent, so the four optional colours are set
  // first; the cases below then assign just what their kind uses. Border width and elevation are
  // already zero.
  l.background = Qt::transparent;
  l.overlay = Qt::transparent;
  l.border = Qt::transparent;
  l.shadow = Qt::transparent;
  switch (kind) {
  // A disabled button takes the theme's disabled colour, never a faded copy of its own: a
  // faded green Resume would still read as "go".
  case Kind::Text:
    l.foreground = s.disabled ? theme().disabled : color;
    l.overlay = s.disabled ? QColor(Qt::transparent) : AppButtons::wash(argb(0xFFA8864A), s);
    break;
  case Kind::Outlined:
    l.foreground = s.disabled ? theme().disabled : color;
    l.overlay = s.disabled ? QColor(Qt::transparent) : AppButtons::wash(argb(0xFFA8864A), s);
    // The gold hover border also holds while the button is pressed under the pointer; otherwise
    // the border is the button's own colour, fainter when disabled.
    l.border = s.hovered && !s.disabled ? AppButtons::hoverBorder() : withAlpha(color, s.disabled ? 0.25 : 0.6);
    l.borderWidth = 1;
    break;
  case Kind::OutlinedColored:
    l.foreground = s.disabled ? theme().disabled : color;
    l.overlay = s.disabled ? QColor(Qt::transparent) : AppButtons::wash(color, s);
    // The disabled colour already has an alpha of 0.38, which withAlpha replaces, so the border
    // ends at 0.3 and not at the product of the two.
    l.border = s.disabled ? withAlpha(theme().disabled, 0.3) : withAlpha(color, 0.75);
    l.borderWidth = 1;
    break;
  case Kind::Filled:
    // Judged from the base colour, not from the filled one, so the text does not flip between dark
    // and light when hovering or pressing shifts the background.
    l.foreground = AppButtons::on(color);
    if (s.disabled)
      l.foreground = withAlpha(l.foreground, 0.7);
    l.background = AppButtons::fill(color, s);
    l.shadow = withAlpha(color, 0.35);
    // Only a hovered button is raised; pressing drops it back to 0. The shadow colour is set
    // regardless, so painters go by the elevation.
    l.elevation = (s.hovered && !s.pressed && !s.disabled) ? 2 : 0;
    break;
  case Kind::Send: {
    // The style has no theme flag, so the variant is recognised by the gold that sendButton(true)
    // sets. Any other colour gets the light variant's foreground.
    const bool dark = color == argb(0xFFC9A96E);
    l.foreground = AppButtons::onSend(dark);
    if (s.disabled) {
      l.foreground = withAlpha(l.foreground, 0.7);
      l.background = withAlpha(color, 0.35);
    } else if (s.pressed) {
      l.background = blend(color, argb(0xFF000000), 0.18);
    } else if (s.hovered) {
      l.background = blend(color, argb(0xFFFFFFFF), 0.12);
    } else {
      l.background = color;
    }
    break;
  }
  }
  return l;
}

// Depends on the argument and not on the current theme, so either variant can be asked for at any
// time.
SuggestPopupStyle suggestPopupStyle(bool dark) {
  SuggestPopupStyle s;
  if (dark) {
    s.background = AppColors::cardBackground(true);
    s.border = AppColors::borderColor();
    s.borderWidth = 0.8;
    s.shadow = withAlpha(argb(0xFF000000), 0.45);
    s.text = argb(0xFFFFFFFF);
    s.muted = withAlpha(argb(0xFFFFFFFF), 0.7);
  } else {
    s.background = argb(0xFFFFFFFF);
    s.border = withAlpha(argb(0xFF000000), 0.10);
    s.borderWidth = 0.6;
    s.shadow = withAlpha(argb(0xFF000000), 0.15);
    s.text = withAlpha(argb(0xFF000000), 0.87);
    s.muted = withAlpha(argb(0xFF000000), 0.87);
  }
  s.accent = AppColors::primary(dark);
  return s;
}

// ---- fonts -----------------------------------------------------------------------------

namespace AppFonts {

namespace {

QStringList serifList() {
  return {QStringLiteral("Songti SC"), QStringLiteral("STSong"), QStringLiteral("SimSun"),
          QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"), QStringLiteral("serif")};
}
QStringList sansList() {
  return {QStringLiteral("PingFang SC"), QStringLiteral("Heiti SC"), QStringLiteral("Microsoft YaHei"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")};
}
// The faces of the same style come first and the serif list after them, since families are tried
// in order: another kaiti is preferred over a song face.
QStringList kaitiList() {
  return QStringList{QStringLiteral("STKaiti"), QStringLiteral("KaiTi")} + serifList();
}
QStringList fangsongList() { return QStringList{QStringLiteral("FangSong")} + serifList(); }

// The label comes as a QString because it holds Chinese characters, which fromLatin1 would garble;
// id, family and platform are plain ASCII.
AppFont cjk(const char *id, const QString &label, const char *family, QStringList fb, const char *platform) {
  return AppFont{QString::fromLatin1(id), label, QString::fromLatin1(family), std::move(fb),
                 {QString::fromLatin1(platform)}};
}

// The family serves as the label too. No fallbacks are stored, because serifFallback continues
// with the chosen CJK font and its list.
AppFont lat(const char *id, const char *family, QSet<QString> platforms) {
  const QString f = QString::fromLatin1(family);
  return AppFont{QString::fromLatin1(id), f, f, {}, std::move(platforms)};
}

// Shared by all font functions and not locked. An unset `installed` means the families are
// unknown, which is different from none being there. Both indexes start at 0, so until use() runs
// the current font is "songti", even with the platform at "linux".
struct FontState {
  QString platform = QStringLiteral("linux");
  std::optional<QSet<QString>> installed;
  int current = 0;  // index into the CJK table
  int latin = 0;    // index into the Latin table
};

FontState &state() {
  static FontState s;
  return s;
}

// latinTable copies these strings when it is first called, so it must not be called from the
// static initialisers of another source file, where they may not exist yet. The name linux_ avoids
// `linux`, which GCC predefines as a macro in its GNU modes.
const QString mac = QStringLiteral("mac");
const QString win = QStringLiteral("win");
const QString linux_ = QStringLiteral("linux");

} // namespace

// Ids must be unique, since use() finds the row by id. Order counts as well: the first usable row
// of a platform is its default, so on Linux "noto-serif" goes before "noto-sans". Labels may
// repeat across platforms because usable() filters by platform.
const QList<AppFont> &cjkTable() {
  static const QList<AppFont> table = {
      cjk("songti", QStringLiteral("Songti (宋体)"), "Songti SC", serifList(), "mac"),
      cjk("heiti", QStringLiteral("Heiti (黑体)"), "PingFang SC", sansList(), "mac"),
      cjk("kaiti", QStringLiteral("Kaiti (楷体)"), "Kaiti SC", kaitiList(), "mac"),
      cjk("fangsong", QStringLiteral("Fangsong (仿宋)"), "STFangsong", fangsongList(), "mac"),
      cjk("yuanti", QStringLiteral("Yuanti (圆体)"), "Yuanti SC", sansList(), "mac"),
      cjk("lanting", QStringLiteral("Lantinghei (兰亭黑)"), "Lantinghei SC", sansList(), "mac"),
      cjk("libian", QStringLiteral("Libian (隶变)"), "Libian SC", serifList(), "mac"),
      cjk("weibei", QStringLiteral("Weibei (魏碑)"), "Weibei SC", serifList(), "mac"),
      cjk("xingkai", QStringLiteral("Xingkai (行楷)"), "Xingkai SC", serifList(), "mac"),
      cjk("hannotate", QStringLiteral("Hannotate (手札)"), "Hannotate SC", sansList(), "mac"),
      cjk("win-simsun", QStringLiteral("Songti (宋体)"), "SimSun", serifList(), "win"),
      cjk("win-yahei", QStringLiteral("YaHei (雅黑)"), "Microsoft YaHei", sansList(), "win"),
      cjk("win-kaiti", QStringLiteral("Kaiti (楷体)"), "KaiTi", serifList(), "win"),
      cjk("noto-serif", QStringLiteral("Noto Serif CJK"), "Noto Serif CJK SC", serifList(), "linux"),
      cjk("noto-sans", QStringLiteral("Noto Sans CJK"), "Noto Sans CJK SC", sansList(), "linux"),
  };
  return table;
}

// "same" has to stay at index 0, the initial value of FontState::latin, and keep its id, which
// usable, useLatin, serif and serifFallback test for. Its family is empty, so code that needs a
// family must check the id first.
const QList<AppFont> &latinTable() {
  static const QList<AppFont> table = {
      AppFont{QStringLiteral("same"), QStringLiteral("Same as Chinese"), QString(), {}, {mac, win, linux_}},
      lat("baskerville", "Baskerville", {mac}),
      lat("hoefler", "Hoefler Text", {mac}),
      lat("palatino", "Palatino", {mac}),
      lat("georgia", "Georgia", {mac, win}),
      lat("didot", "Didot", {mac}),
      lat("iowan", "Iowan Old Style", {mac}),
      lat("charter", "Charter", {mac}),
      lat("times", "Times New Roman", {mac, win}),
      lat("optima", "Optima", {mac}),
      lat("gill", "Gill Sans", {mac}),
      lat("avenir", "Avenir Next", {mac}),
      lat("helvetica", "Helvetica Neue", {mac}),
      lat("win-palatino", "Palatino Linotype", {win}),
      lat("win-cambria", "Cambria", {win}),
      lat("win-segoe", "Segoe UI", {win}),
      // The serif and sans faces that Linux desktops commonly carry.
      lat("linux-dejavu-serif", "DejaVu Serif", {linux_}),
      lat("linux-noto-serif", "Noto Serif", {linux_}),
      lat("linux-liberation-serif", "Liberation Serif", {linux_}),
      lat("linux-dejavu-sans", "DejaVu Sans", {linux_}),
      lat("linux-noto-sans", "Noto Sans", {linux_}),
  };
  return table;
}

// The reference points into a static table and stays valid, but a later use() does not change what
// it refers to.
const AppFont &current() { return cjkTable().at(state().current); }
const AppFont &latin() { return latinTable().at(state().latin); }
QString platform() { return state().platform; }
void setPlatform(const QString &p) { state().platform = p; }
std::optional<QSet<QString>> installed() { return state().installed; }
// An empty set is stored as unknown. Otherwise usable() would reject every font except "same";
// with unknown families it goes by the platform alone.
void setInstalled(std::optional<QSet<QString>> families) {
  if (families && families->isEmpty())
    families.reset();
  state().installed = std::move(families);
}

// Needs a running GUI application for the font database. It leaves the chosen indexes alone, so
// use() and useLatin() have to run afterwards for the choice to respect what is installed.
void loadAvailableFonts() {
  setPlatform(linux_);
  // Kept in a local so that begin() and end() below come from the same list.
  const QStringList fams = QFontDatabase::families();
  setInstalled(QSet<QString>(fams.begin(), fams.end()));
}

// The installed test is an exact match on the font's own family; an installed fallback does not
// make it usable. On Linux "noto-sans" needs "Noto Sans CJK SC" itself.
bool usable(const AppFont &font) {
  if (font.id == QLatin1String("same"))
    return true;
  if (!font.platforms.contains(state().platform))
    return false;
  if (state().installed)
    return state().installed->contains(font.family);
  return true;
}

// Can be empty, for example on Linux without the two Noto CJK families; use() handles that.
// latinOffered always has at least "same".
QList<AppFont> offered() {
  QList<AppFont> out;
  for (const AppFont &f : cjkTable())
    if (usable(f))
      out.append(f);
  return out;
}

QList<AppFont> latinOffered() {
  QList<AppFont> out;
  for (const AppFont &f : latinTable())
    if (usable(f))
      out.append(f);
  return out;
}

void use(const std::optional<QString> &id) {
  const QList<AppFont> off = offered();
  // With nothing offered the whole table is searched, so a saved id is still honoured and text is
  // drawn through its fallbacks. A missing or unknown id takes the first candidate: with just
  // "Noto Sans CJK SC" installed on Linux, "songti" ends as "noto-sans".
  const QList<AppFont> &cands = off.isEmpty() ? cjkTable() : off;
  QString pick = cands.first().id;
  if (id)
    for (const AppFont &f : cands)
      if (f.id == *id) {
        pick = f.id;
        break;
      }
  // The position in the offered list is not the position in the table: "noto-serif" can be first
  // among the candidates but has index 13 here. Hence the lookup by id.
  for (int i = 0; i < cjkTable().size(); ++i)
    if (cjkTable().at(i).id == pick)
      state().current = i;
}

// Unlike use(), an id that is missing, unknown or not offered goes back to "same" and not to the
// first usable face.
void useLatin(const std::optional<QString> &id) {
  QString pick = QStringLiteral("same");
  if (id)
    for (const AppFont &f : latinOffered())
      if (f.id == *id) {
        pick = f.id;
        break;
      }
  for (int i = 0; i < latinTable().size(); ++i)
    if (latinTable().at(i).id == pick)
      state().latin = i;
}

// A chosen Latin face leads the family list, so Latin letters come from it, and characters it
// lacks fall through to the CJK family that serifFallback puts next.
QString serif() {
  return latin().id != QLatin1String("same") ? latin().family : current().family;
}

// With Georgia over Songti the full list is Georgia, Songti SC, then the Songti fallbacks. With
// "same" the CJK family already leads, so it is not added here.
QStringList serifFallback() {
  QStringList out;
  if (latin().id != QLatin1String("same"))
    out.append(current().family);
  out += current().fallbacks;
  return out;
}

// A size of zero or less keeps the size a default QFont has, the application font's.
QFont title(double pixelSize) {
  QFont f;
  f.setFamilies(QStringList{serif()} + serifFallback());
  f.setWeight(QFont::DemiBold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  if (pixelSize > 0)
    setPixelSizeF(f, pixelSize);
  return f;
}

QFont body(double pixelSize) {
  QFont f;
  f.setFamilies(QStringList{serif()} + serifFallback());
  setPixelSizeF(f, pixelSize);
  return f;
}

QFont mono(double pixelSize) {
  QFont f;
  f.setFamilies({QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  f.setStyleHint(QFont::Monospace);
  setPixelSizeF(f, pixelSize);
  return f;
}

} // namespace AppFonts

// QFont::setPixelSize takes whole numbers, hence points: 13 px becomes 9.75 pt and 12.5 px becomes
// 9.375 pt. The floor of 1 pt is there because setPointSizeF rejects sizes of zero or below.
void setPixelSizeF(QFont &f, double px) {
  // Point sizes keep fractional sizes (12.5, 13.5); 0.75 pt per logical pixel at 96 dpi.
  f.setPointSizeF(qMax(1.0, px * 0.75));
}

// The weight is passed on unchecked and must be one that QFont accepts, such as 400 or 600. Zero
// spacing leaves the font's default spacing untouched.
QFont uiFont(double pixelSize, int weight, double letterSpacing) {
  QFont f = AppFonts::body(pixelSize);
  f.setWeight(QFont::Weight(weight));
  if (letterSpacing != 0)
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}
