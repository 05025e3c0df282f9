#pragma once

#include <QPointer>
#include <QWidget>

// Keyboard focus around floating content (menus, pickers, dialogs) and around pushes that
// remove or disable controls.

// Remembers the widget that has the keyboard focus when an overlay opens and gives the focus
// back to it when the overlay closes; falls back to `fallback` when that widget has gone.
class FocusReturn {
public:
    explicit FocusReturn(QWidget *fallback = nullptr);
    // Puts the focus back; does nothing when neither widget can take it.
    void restore() const;
    QWidget *remembered() const { return m_focus; }
    void setFallback(QWidget *w) { m_fallback = w; }

private:
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_fallback;
};

// Moves the focus among the focusable descendants of `container` in tab order, wrapping at
// either end, so Tab and Shift+Tab never leave it. Answers true (the key is used up) even
// when the container holds nothing focusable.
bool cycleFocusWithin(QWidget *container, bool next);

// As cycleFocusWithin, in the order `container`'s layouts show the widgets (depth first through
// nested layouts and the layouts of the widgets they hold; a widget before what it holds)
// rather than the order they were made in: for content built piece by piece, whose new widgets
// would otherwise come last.
bool cycleFocusInLayoutOrder(QWidget *container, bool next);

// Whether the focus lies on `w` or inside it.
bool holdsFocus(const QWidget *w);

// Before a push hides, disables or deletes `leaving`: a focus inside it moves to `keeper`
// (a stable container) instead of Qt's choice, the next control in tab order.
void parkFocus(QWidget *leaving, QWidget *keeper);

// Disables or enables a control; a focused control that gets disabled hands its focus to
// `keeper` rather than to the next control in tab order. When the keeper is a plain container
// (no focus of its own) the control takes the focus back once it is enabled again, unless the
// focus moved on meanwhile.
void setEnabledKeepingFocus(QWidget *w, bool enabled, QWidget *keeper);

// Whether the focus of `w` came from the keyboard (Tab, Shift+Tab, a shortcut); a click or
// a program's setFocus does not draw a focus ring.
bool keyboardFocusReason(Qt::FocusReason reason);
