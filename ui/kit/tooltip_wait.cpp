#include "ui/kit/tooltip_wait.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>

ToolTipWait::ToolTipWait(QWidget *widget, int ms) : QObject(widget), m_widget(widget) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(ms);
  connect(&m_timer, &QTimer::timeout, this, &ToolTipWait::wake);
  widget->installEventFilter(this);
}

bool ToolTipWait::eventFilter(QObject *watched, QEvent *e) {
  if (watched != m_widget)
    return false;
  switch (e->type()) {
  case QEvent::MouseMove: {
    const auto *me = static_cast<QMouseEvent *>(e);
    // As Qt does: every move starts the rest again; a held button shows nothing.
    if (me->buttons() == Qt::NoButton) {
      m_pos = me->position().toPoint();
      m_globalPos = me->globalPosition().toPoint();
      m_timer.start();
    } else {
      m_timer.stop();
    }
    break;
  }
  case QEvent::Leave:
  case QEvent::Hide:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
    m_timer.stop();
    break;
  case QEvent::ToolTip:
    return !m_sending;
  default:
    break;
  }
  return false;
}

void ToolTipWait::wake() {
  // Qt shows a tooltip only in the active window (or where a window asks for them always).
  if (!m_widget || !m_widget->isVisible() ||
      !(m_widget->isActiveWindow() || m_widget->window()->testAttribute(Qt::WA_AlwaysShowToolTips)))
    return;
  QHelpEvent request(QEvent::ToolTip, m_pos, m_globalPos);
  m_sending = true;
  QCoreApplication::sendEvent(m_widget, &request);
  m_sending = false;
}
