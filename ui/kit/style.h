#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QPen>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QApplication;

// The visual vocabulary of Velquora in layers: the flat theme palette (`Theme`), the named
// tokens every view reads (`AppColors`, `Palette`, the eight status colours), component
// styles derived from them (`AppButtons`, `BadgeStyle`…) and the display fonts (`AppFonts`).
// Nothing outside ui/style* writes a colour literal.

// The eight status colours: every status meaning in the application uses exactly these.
namespace StatusColor {
QColor green();
QColor amber();
QColor red();
QColor grey();
QColor purple();
QColor blue();
QColor teal();
QColor orange();
} // namespace StatusColor

// One theme variant. Pens and brushes of the most painted colours are kept beside them so
// paint code does not rebuild them per row.
struct Theme {
  bool dark = false;
  QColor primary, accent, text, surface, onPrimary, onSecondary;
  QColor lowest, container, border, hint, icons, inputFill, error;
  QColor disabled;       // disabled text and icons
  QColor tooltipBg, tooltipText;
  QColor toastBg, toastText;
  QColor barrier;        // tint behind modal dialogs
  QColor shadow;         // menu and card shadows
  QColor selection;      // selected text background
  QColor white;          // text on coloured circles (avatars)
  QPen borderPen;
  QBrush surfaceBrush;

  static Theme light();
  static Theme dark_();
};

// The current theme and its generation: a switch bumps the generation and notifies, so that
// painted views repaint and cached layouts relayout lazily.
class ThemeManager : public QObject {
  Q_OBJECT
public:
  static ThemeManager &instance();
  const Theme &theme() const { return m_theme; }
  bool isDark() const { return m_theme.dark; }
  quint64 generation() const { return m_generation; }
  void setDark(bool dark);
  // Bumps the generation without a theme switch (fonts changed, language changed).
  void touch();
  // Applies the QPalette and the style sheet for sub-controls of stock widgets to the app.
  void applyTo(QApplication *app) const;
  // The same in two steps: the palette and fonts, then the style sheet of the sub-controls
  // (the costly part, which a frame without scroll bars, inputs or tooltips can do without).
  void applyPaletteTo(QApplication *app) const;
  void applyStyleSheetTo(QApplication *app) const;
Q_SIGNALS:
  void changed();

private:
  ThemeManager();
  Theme m_theme;
  quint64 m_generation = 1;
};

inline const Theme &theme() { return ThemeManager::instance().theme(); }
inline bool themeIsDark() { return ThemeManager::instance().isDark(); }
inline quint64 themeGeneration() { return ThemeManager::instance().generation(); }

// A colour with its opacity replaced by a (0..1).
QColor withAlpha(const QColor &c, double a);
// Linear interpolation of c toward target at fraction p.
QColor blend(const QColor &c, const QColor &target, double p);
// WCAG relative luminance of a colour, 0..1.
double relativeLuminance(const QColor &c);

namespace AppColors {
QColor accent(bool dark);
QColor accent();
QColor primary(bool dark);
QColor primary();
// Background of menus and floating cards; `isDark`, when given, decides instead of the theme.
QColor cardBackground(std::optional<bool> isDark = std::nullopt);
QColor borderColor();
} // namespace AppColors

namespace Palette {
// Colour of an agent's task state; exact, case-sensitive comparison.
QColor task(const QString &state);
// Colour of a slot by its id; any integer gives one of the ten slot colours.
QColor slot(qint64 id);
} // namespace Palette

// Button styles. A style maps the button's interaction state to its colours; painted
// buttons (`AppButton`) and the gallery read it.
struct ButtonState {
  bool hovered = false;
  bool pressed = false;
  bool focused = false;
  bool disabled = false;
};

struct ButtonLook {
  QColor foreground;
  QColor background;   // transparent for none
  QColor overlay;      // wash over the background
  QColor border;       // transparent for none
  double borderWidth = 0;
  QColor shadow;       // transparent for none
  double elevation = 0;
};

struct ButtonStyle {
  enum class Kind { Text, Outlined, OutlinedColored, Filled, Send };
  Kind kind = Kind::Text;
  QColor color;
  double fontSize = 14;
  int fontWeight = 600;
  double letterSpacing = 0.6;
  QMargins padding{14, 9, 14, 9};
  double radius = 6;
  int minWidth = 0, minHeight = 0;
  int animationMs = 160;
  ButtonLook look(const ButtonState &s) const;
};

namespace AppButtons {
ButtonStyle text(const QColor &color);
ButtonStyle outlined(const QColor &color);
// No colour gives no style: the button keeps the theme's outlined style.
std::optional<ButtonStyle> outlinedColored(std::optional<QColor> color);
ButtonStyle filled(const QColor &color);
ButtonStyle sendButton(bool dark);
QColor onSend(bool dark);
// Overlay by state: pressed 0.18, hovered or focused 0.09, else transparent.
QColor wash(const QColor &color, const ButtonState &s);
// Background by state: disabled, pressed, hovered, else the colour.
QColor fill(const QColor &color, const ButtonState &s);
// Readable foreground on a filled colour.
QColor on(const QColor &color);
// The theme's defaults: text and outlined buttons in the accent (dark) or primary (light).
ButtonStyle themeText();
ButtonStyle themeOutlined();
ButtonStyle themeFilled();
ButtonStyle dangerFilled();
// Toolbars and card headers hold rows as high as a picker: their buttons share one height there,
// whatever the style and the language's font.
inline constexpr int barHeight = 28;
ButtonStyle inBar(ButtonStyle style);
} // namespace AppButtons

// The frame and rows of the suggestion list of a text field.
struct SuggestPopupStyle {
  QColor background, border;
  double borderWidth = 0.8;
  QColor shadow;
  QColor text, muted, accent;
};
SuggestPopupStyle suggestPopupStyle(bool dark);

// Selectable display fonts.
struct AppFont {
  QString id;
  QString label;        // English source label, shown through ::tr
  QString family;       // "" for the Latin entry "same"
  QStringList fallbacks;
  QSet<QString> platforms;  // "mac", "win", "linux"
};

namespace AppFonts {
const QList<AppFont> &cjkTable();
const QList<AppFont> &latinTable();

const AppFont &current();
const AppFont &latin();
QString platform();
void setPlatform(const QString &platform);
std::optional<QSet<QString>> installed();
void setInstalled(std::optional<QSet<QString>> families);
// Fills the installed set from the font database (the families fontconfig reports) and sets
// the platform to "linux".
void loadAvailableFonts();

bool usable(const AppFont &font);
QList<AppFont> offered();
QList<AppFont> latinOffered();
void use(const std::optional<QString> &id);
void useLatin(const std::optional<QString> &id);
QString serif();
QStringList serifFallback();
// The title text style: weight 600, letter spacing 0.6, the title family with its fallbacks.
QFont title(double pointSize = 0);
// The application's body font (the title family, regular weight).
QFont body(double pixelSize);
// The monospace family "Menlo" with the fallback "monospace".
QFont mono(double pixelSize);
} // namespace AppFonts

// Metrics shared by painted controls.
namespace Metrics {
inline constexpr int radiusButton = 6;
inline constexpr int radiusCard = 10;
inline constexpr int radiusMenu = 8;
inline constexpr int radiusDialog = 12;
} // namespace Metrics

// Sets a font's size in logical pixels, fractions kept.
void setPixelSizeF(QFont &f, double px);

// A text font of the current family at a pixel size and weight, with letter spacing in px.
QFont uiFont(double pixelSize, int weight = 400, double letterSpacing = 0);
