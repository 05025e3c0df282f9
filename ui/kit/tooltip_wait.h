#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Shows the tooltips of one widget once the pointer has rested `ms` on it, where Qt has one
// wake-up delay for the whole application: Qt's own request for the widget is dropped, and
// the widget gets the same request from this timer instead.
class ToolTipWait : public QObject {
  Q_OBJECT
public:
  ToolTipWait(QWidget *widget, int ms);
  int delayMs() const { return m_timer.interval(); }
  // The pointer rests on the widget and its tooltip is due.
  bool waiting() const { return m_timer.isActive(); }

protected:
  bool eventFilter(QObject *watched, QEvent *e) override;

private:
  void wake();
  QPointer<QWidget> m_widget;
  QTimer m_timer;
  QPoint m_pos;
  QPoint m_globalPos;
  bool m_sending = false;
};
