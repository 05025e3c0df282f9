#pragma once

#include "ui/kit/anim.h"
#include "ui/kit/style.h"

#include <QAbstractButton>

#include <functional>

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
  // Takes the focus with its ring, as the keyboard would give it: the default button of a
  // dialog that opens, so that the ring says what Enter presses. A click later leaves none.
  void takeFocusMarked();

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
  bool m_markFocus = false;
  bool m_busy = false;
  AnimatedValue m_spin;
};
