#pragma once

#include <QScrollArea>

#include <functional>

class QWheelEvent;

// A horizontal row that scrolls when its content is wider than itself (tab strips, badge rows):
// by the wheel in either direction, by Left/Right/Home/End reaching it from a focused child,
// and to any child that takes the focus. Where content is hidden a fade covers that edge, so
// the row shows that it goes on. Whenever the content fits, the offset is 0: a window that grew
// again never keeps the first entries hidden.
class ScrollRow : public QScrollArea {
  Q_OBJECT
public:
  explicit ScrollRow(QWidget *parent = nullptr);
  int offset() const;
  bool overflowsLeft() const;
  bool overflowsRight() const;
  // Scrolls by `dx` pixels (positive to the right); answers whether the offset changed.
  bool scrollBy(int dx);
  // The colour the fades melt into: the row's background (the theme's surface by default).
  void setFadeColor(std::function<QColor()> color);
  QColor fadeColor() const;
  // Chevrons on the fades where content is hidden; a click on one scrolls by most of a view.
  // For rows whose hidden part would otherwise go unnoticed (a tab strip cut between tabs).
  void setEdgeArrows(bool on);
  // The chevron of a side while it shows; null when hidden or off.
  QWidget *edgeArrow(bool left) const;

protected:
  void wheelEvent(QWheelEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void settle();
  void placeFades();
  std::function<QColor()> m_fadeColor;
  class EdgeFade *m_left;
  class EdgeFade *m_right;
  class EdgeArrow *m_leftArrow = nullptr;
  class EdgeArrow *m_rightArrow = nullptr;
};
