#pragma once

#include "ui/kit/anim.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/style.h"
#include "ui/kit/tap_surface.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

// One overlay layer per top-level window (the main window and each dialog). It sits above
// every other child of the window and hosts floating content: the dropdown menu with its
// barrier, the suggestion list, later the tours and drawers. Where it hosts no modal entry it
// lets the mouse through (its mask is the union of its non-modal entries).
class OverlayLayer : public QWidget {
  Q_OBJECT
public:
  static OverlayLayer *of(QWidget *anyWidgetInWindow);
  ~OverlayLayer() override;
  // Hosts `entry` (reparented into the layer). A modal entry covers the whole window and
  // takes every click; a non-modal one takes only its own rectangle.
  void addEntry(QWidget *entry, bool modal);
  QList<QWidget *> entries() const;
  // Maps a rectangle of a widget of this window into the layer's coordinates.
  QRect mapFromWidget(const QWidget *w, const QRect &r) const;

protected:
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  explicit OverlayLayer(QWidget *window);
  void sync();
  QList<QPointer<QWidget>> m_entries;
  QSet<QWidget *> m_modal;
};

struct GlassDropdownItem {
  QVariant value;
  QString label;                 // already translated
  QString icon;                  // icon name (Icons), empty for none
  std::optional<QColor> color;   // label and icon colour; destructive entries use red
  bool enabled = true;
  bool divider = false;          // a divider line stands before the entry
};

// Menu geometry as a pure function of the trigger, the overlay and the entries.
struct MenuPlacementInput {
  QRectF trigger;          // in overlay coordinates
  QSizeF overlay;
  double topInset = 0;
  int itemCount = 0;
  double itemHeight = 32;
  double menuWidth = 160;
  bool matchWidth = false;
  double requiredWidth = 36;
};

struct MenuPlacement {
  double width = 0;
  double naturalHeight = 0;
  double maxHeight = 0;
  double height = 0;       // min(natural, max)
  bool upward = false;
  bool rightAligned = false;
  double left = 0;         // panel's left edge
  double top = 0;          // panel's top edge for `height`
  double anchorY = 0;      // bottom edge when upward, top edge when downward
};

MenuPlacement placeMenu(const MenuPlacementInput &in);
// The desktop metrics are the only ones this application has.
inline bool dropdownIsDesktop() { return true; }
// Width the entries need: the widest label at 13 px, weight 600 (+20 with an icon, +14), +36.
double requiredMenuWidth(const QList<GlassDropdownItem> &items, double textScale = 1.0);

// The row of one entry, shared by the menu and the suggestion list.
class GlassDropdownItemWidget : public QWidget {
  Q_OBJECT
public:
  struct Look {
    bool dark = false;
    double fontSize = 12;
    int iconSize = 14;
    QColor accent, textColor, mutedColor;
    // The label on one line, cut with "…" to the row, instead of wrapping: for a list as wide as
    // its field that offers names (which may hold no place to wrap).
    bool oneLine = false;
  };
  GlassDropdownItemWidget(const GlassDropdownItem &item, bool selected, const Look &look,
                          std::function<void()> onTap, QWidget *parent = nullptr);
  const GlassDropdownItem &item() const { return m_item; }
  bool selected() const { return m_selected; }
  bool active() const { return m_hover && m_item.enabled; }
  // Shows that the keyboard is on this entry (a menu opened from the keyboard).
  void markKeyFocus();
  // Colours the row paints now (for tests of the hover rules).
  QColor labelColor() const;
  QColor iconColor() const;
  int heightForWidth(int w) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override;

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
  QFont labelFont() const;
  GlassDropdownItem m_item;
  bool m_selected;
  Look m_look;
  std::function<void()> m_onTap;
  bool m_hover = false;
  bool m_keyFocus = false;
  AnimatedValue m_tint;
};

class DropdownMenu;

// The trigger of every menu and picker: an icon or any child view.
class GlassDropdownButton : public TapSurface {
  Q_OBJECT
public:
  explicit GlassDropdownButton(QWidget *parent = nullptr);
  void setIcon(const QString &iconName) { m_icon = iconName; updateGeometry(); update(); }
  void setChild(QWidget *child);
  void setItems(const QList<GlassDropdownItem> &items);
  void setValue(const QVariant &v) { m_value = v; }
  // Whether `value` names a selection at all (a picker without selection marks no entry).
  void setHasValue(bool has) { m_hasValue = has; }
  void setOnChanged(std::function<void(const QVariant &)> f) { m_onChanged = std::move(f); }
  void setPadding(const QMargins &m) { m_padding = m; updateGeometry(); }
  void setTooltipText(const QString &t) { setToolTip(t); }
  void setMenuWidth(double w) { m_menuWidth = w; }
  void setItemHeight(double h) { m_itemHeight = h; }
  void setMatchWidth(bool m) { m_matchWidth = m; }
  void setEnabledFlag(bool e);
  bool tappable() const override { return m_enabled && !m_items.isEmpty(); }
  // A click opens the menu.
  void tap() override { showDropdown(); }
  const QList<GlassDropdownItem> &items() const { return m_items; }
  // Opens the menu (what a click does); nothing when not tappable. Answers the open menu.
  DropdownMenu *showDropdown();
  DropdownMenu *openMenu() const { return m_menu; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;
  void feedbackChanged() override;
  // Enter, Space and Down open the menu with the keyboard on its entries.
  void keyPressEvent(QKeyEvent *) override;

private:
  void syncLook();
  QString m_icon;
  QWidget *m_child = nullptr;
  QList<GlassDropdownItem> m_items;
  QVariant m_value;
  bool m_hasValue = true;
  std::function<void(const QVariant &)> m_onChanged;
  QMargins m_padding{8, 8, 8, 8};
  double m_menuWidth = 160, m_itemHeight = 32;
  bool m_matchWidth = false, m_enabled = true;
  AnimatedValue m_wash;
  QPointer<DropdownMenu> m_menu;
};

// The open menu: a barrier over the window holding the panel of entries.
class DropdownMenu : public QWidget {
  Q_OBJECT
public:
  DropdownMenu(OverlayLayer *layer, const MenuPlacement &place, const QList<GlassDropdownItem> &items,
               const std::optional<QVariant> &selected, std::function<void(const QVariant &)> onChosen);
  QWidget *panel() const { return m_panel; }
  QList<GlassDropdownItemWidget *> rows() const { return m_rows; }
  const MenuPlacement &placement() const { return m_place; }
  // Closes without choosing (barrier click, Escape); the focus goes back where it was.
  void dismiss();
  // Where the focus goes on closing when the widget that had it is gone (the trigger).
  void setFocusFallback(QWidget *w) { m_return.setFallback(w); }
  // Opened from the keyboard: the entry that has the focus shows it at once.
  void showKeyFocus();

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  // Tab and Shift+Tab walk the entries and never leave the open menu.
  bool focusNextPrevChild(bool next) override;

private:
  void choose(const QVariant &v);
  void applyProgress(double t);
  MenuPlacement m_place;
  QWidget *m_panel;
  QList<GlassDropdownItemWidget *> m_rows;
  std::function<void(const QVariant &)> m_onChosen;
  AnimatedValue m_t;
  bool m_closing = false;
  FocusReturn m_return;
};
