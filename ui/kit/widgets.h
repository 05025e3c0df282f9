#pragma once

#include "ui/kit/anim.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class GlassDropdownButton;
class TourKey;

// Small painted controls that every screen reuses. Each reads the style tokens when it paints
// and repaints when the theme generation changes; none talks to the controller.

// A widget that repaints on every theme switch.
class ThemedWidget : public QWidget {
  Q_OBJECT
public:
  explicit ThemedWidget(QWidget *parent = nullptr);
};

// ---- pure helpers (tested as tables) ---------------------------------------------------

// Initials of a name: whole user-perceived characters, upper case; "?" for none.
QString initials(const QString &name);
// The corner glyph of an agent type; empty for an unknown type.
QString agentGlyph(const QString &agentType);

struct UsageLevel {
  double value = 0;           // clamped 0..100; non-finite input gives 0 (NaN, -inf) or 100 (+inf)
  enum class Tone { Accent, Amber, Red } tone = Tone::Accent;
  QString tooltip;            // rounded percent (halves upward) and "%"
};
UsageLevel usageLevel(double percent);

// ---- controls --------------------------------------------------------------------------

// Paints the keyboard-focus ring of a painted control: the accent, 1.5 wide, inside `r`.
void paintFocusRing(QPainter &p, const QRectF &r, double radius);

// A painted surface that runs a callback on a left click (press and release inside), and
// tracks hover and press for its feedback while it has a callback. With a callback it takes
// the keyboard focus too and runs it on Enter or Space.
class TapSurface : public ThemedWidget {
  Q_OBJECT
public:
  explicit TapSurface(std::function<void()> onTap, QWidget *parent = nullptr);
  bool tappable() const { return bool(m_onTap); }
  // Focus from the keyboard shows a ring; a click leaves none.
  bool showsFocusRing() const { return m_keyFocus && hasFocus(); }

protected:
  void enterEvent(QEnterEvent *) override;
  void leaveEvent(QEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void focusInEvent(QFocusEvent *) override;
  void focusOutEvent(QFocusEvent *) override;

  std::function<void()> m_onTap;
  bool m_hover = false, m_pressed = false, m_keyFocus = false;
};

class PillBadge : public TapSurface {
  Q_OBJECT
public:
  PillBadge(const QString &text, const QColor &color, const QString &tooltip = {},
         std::function<void()> onTap = {}, QWidget *parent = nullptr);
  QString text() const { return m_text; }
  QColor color() const { return m_color; }
  void setText(const QString &text);
  void setColor(const QColor &color);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Text colour of a badge: in the dark theme blended 45 % toward white.
  static QColor readable(const QColor &color, bool dark);

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QString m_text;
  QColor m_color;
};

class Avatar : public ThemedWidget {
  Q_OBJECT
public:
  Avatar(const QString &name, const QColor &color, double size = 32, const QString &agentType = {},
         std::optional<QColor> status = std::nullopt, QWidget *parent = nullptr);
  // The avatar of a slot: its slot colour and its agent type ("claude" when missing).
  static Avatar *slot(const QString &name, qint64 slotId, const std::optional<QString> &agentType,
                      double size = 32, std::optional<QColor> status = std::nullopt, QWidget *parent = nullptr);
  QString initialsText() const { return initials(m_name); }
  QString glyph() const { return agentGlyph(m_agentType); }
  void setStatus(std::optional<QColor> status);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QString m_name;
  QColor m_color;
  double m_size;
  QString m_agentType;
  std::optional<QColor> m_status;
};

class HumanAvatar : public ThemedWidget {
  Q_OBJECT
public:
  explicit HumanAvatar(QWidget *parent = nullptr);
  QSize sizeHint() const override { return {32, 32}; }

protected:
  void paintEvent(QPaintEvent *) override;
};

class Dot : public ThemedWidget {
  Q_OBJECT
public:
  Dot(const QColor &color, double size = 8, QWidget *parent = nullptr);
  void setColor(const QColor &c);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QColor m_color;
  double m_size;
};

class Ornament : public ThemedWidget {
  Q_OBJECT
public:
  // An empty colour means the theme's accent, followed across theme switches.
  Ornament(double size = 5, const QColor &color = {}, double rule = 0, QWidget *parent = nullptr);
  QSize sizeHint() const override;
  static void paintDiamond(QPainter &p, QPointF centre, double size, const QColor &color);

protected:
  void paintEvent(QPaintEvent *) override;

private:
  double m_size, m_rule;
  QColor m_color;
};

// A transparent clickable surface around a child: accent washes on hover and press.
class HoverInk : public TapSurface {
  Q_OBJECT
public:
  HoverInk(QWidget *child, std::function<void()> onTap = {}, double radius = 6, QWidget *parent = nullptr);
  bool hovered() const { return m_hover; }

protected:
  void paintEvent(QPaintEvent *) override;

private:
  double m_radius;
};

class UsageBar : public ThemedWidget {
  Q_OBJECT
public:
  explicit UsageBar(double percent, QWidget *parent = nullptr);
  void setPercent(double percent);
  UsageLevel level() const { return m_level; }
  QSize sizeHint() const override { return {120, 4}; }

protected:
  void paintEvent(QPaintEvent *) override;

private:
  UsageLevel m_level;
};

// A titled card: ornament, title and an optional trailing view above a bordered body.
class CardBox : public ThemedWidget {
  Q_OBJECT
public:
  // `tourKey`, when given, marks this card for the onboarding tours.
  CardBox(const QString &title, QWidget *trailing, QWidget *body, const QMargins &padding = {14, 12, 14, 12},
          TourKey *tourKey = nullptr, QWidget *parent = nullptr);
  QWidget *body() const { return m_body; }

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QWidget *m_header;
  QWidget *m_body;
};

class EmptyNote : public ThemedWidget {
  Q_OBJECT
public:
  explicit EmptyNote(const QString &text, QWidget *action = nullptr, QWidget *parent = nullptr);
  QLabel *label() const { return m_label; }

private:
  QLabel *m_label;
};

// A selectable monospace block on the highest container colour.
class MonoBlock : public QLabel {
  Q_OBJECT
public:
  explicit MonoBlock(const QString &text, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *) override;
  void changeEvent(QEvent *) override;

private:
  void restyle();
  std::optional<QColor> m_color;
};

// A clickable row with hover and press feedback in the accent.
class Pressable : public ThemedWidget {
  Q_OBJECT
public:
  Pressable(QWidget *content, std::function<void()> onTap, const QMargins &padding = {8, 4, 8, 4},
            double radius = 6, QWidget *parent = nullptr);
  bool hovered() const { return m_hover; }
  bool pressed() const { return m_pressed; }
  bool showsFocusRing() const { return m_keyFocus && hasFocus(); }

protected:
  void paintEvent(QPaintEvent *) override;
  void enterEvent(QEnterEvent *) override;
  void leaveEvent(QEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void focusInEvent(QFocusEvent *) override;
  void focusOutEvent(QFocusEvent *) override;

private:
  void sync();
  std::function<void()> m_onTap;
  double m_radius;
  bool m_hover = false, m_pressed = false, m_keyFocus = false;
  AnimatedValue m_fill;    // 0 none, 1 hovered, 2 pressed
  AnimatedValue m_scale;   // 1 .. 0.97
};

// A button painted from an `AppButtons` style; the style is read at paint time so that it
// follows theme switches.
class AppButton : public QAbstractButton {
  Q_OBJECT
public:
  AppButton(const QString &text, std::function<ButtonStyle()> style, QWidget *parent = nullptr);
  void setIconName(const QString &name) { m_icon = name; updateGeometry(); update(); }
  QString iconName() const { return m_icon; }
  void setBusy(bool busy);
  bool busy() const { return m_busy; }
  void setStyleFn(std::function<ButtonStyle()> style) { m_style = std::move(style); update(); }
  QSize sizeHint() const override;
  // Focus from the keyboard shows a ring, on filled buttons too; a click leaves none.
  bool showsFocusRing() const { return m_keyFocus && hasFocus(); }

  // Paints a button of a style in a state; also used by the gallery.
  static void paint(QPainter &p, const QRectF &r, const ButtonStyle &style, const ButtonState &state,
                    const QString &text, const QString &iconName = {}, bool busy = false, double phase = 0);
  static QSize sizeFor(const ButtonStyle &style, const QString &text, bool hasIcon);

protected:
  void paintEvent(QPaintEvent *) override;
  void enterEvent(QEnterEvent *) override;
  void leaveEvent(QEvent *) override;
  void focusInEvent(QFocusEvent *) override;
  void focusOutEvent(QFocusEvent *) override;
  void keyPressEvent(QKeyEvent *) override;

private:
  std::function<ButtonStyle()> m_style;
  QString m_icon;
  bool m_hover = false;
  bool m_keyFocus = false;
  bool m_busy = false;
  AnimatedValue m_spin;
};

// ---- pick ------------------------------------------------------------------------------

struct PickItem {
  QVariant value;   // an invalid QVariant is "none"
  QString label;
};

// A compact drop-down field over (value, label) pairs; its menu is the overlay dropdown.
class Pick : public QWidget {
  Q_OBJECT
public:
  Pick(const QVariant &value, const QList<PickItem> &items, std::function<void(const QVariant &)> onChanged = {},
       const QString &hint = {}, const QVariantList &dividers = {},
       std::function<std::optional<QString>(const QVariant &)> labelOf = {}, QWidget *parent = nullptr);
  // Index of the first item whose value equals `value`, or -1.
  static int selectedIndex(const QList<PickItem> &items, const QVariant &value);
  QString buttonText() const;
  bool hasSelection() const { return selectedIndex(m_items, m_value) >= 0; }
  bool isPickEnabled() const { return bool(m_onChanged); }
  void setValue(const QVariant &value);
  // Replaces the choices in place (the button, its focus and its place in the Tab order stay).
  void setItems(const QList<PickItem> &items);
  QList<PickItem> items() const { return m_items; }
  QVariant value() const { return m_value; }
  GlassDropdownButton *button() const { return m_button; }
  // The width at which the face shows the longest of its labels (and the hint) whole.
  int wholeWidth() const;
  // The width the face gives its text now; a longer label is elided.
  int textRoom() const;

private:
  void rebuild();
  QVariant m_value;
  QList<PickItem> m_items;
  std::function<void(const QVariant &)> m_onChanged;
  QString m_hint;
  QVariantList m_dividers;
  std::function<std::optional<QString>(const QVariant &)> m_labelOf;
  GlassDropdownButton *m_button = nullptr;
  class PickFace *m_face = nullptr;
};

// A child (in practice a Pick) in a thin bordered box.
QWidget *boxed(QWidget *child, QWidget *parent = nullptr);

// The face of a boxed Pick painted where a list paints its rows (the plan's task pickers): the
// same thin box, text and chevron, so that a card shows one kind of drop-down. `rect` is the
// box; a hovered face draws its box in the accent.
void paintPickFace(QPainter &p, const QRectF &rect, const QString &text, bool hasSelection, bool enabled, bool hovered);

// The badge of a task state: its label, its palette colour, "task_state: …" as tooltip.
PillBadge *taskBadge(const QString &state, QWidget *parent = nullptr);
// "online" in green for "connected", else "offline" in grey.
PillBadge *connBadge(const std::optional<QString> &status, QWidget *parent = nullptr);
