#pragma once

#include "core/app_controller.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

// Shows the controller's toasts on its window: floating near the bottom edge, 460 wide, one at a
// time with the others queued behind it. An error stays 9 s, the other kinds 4.5 s; a toast with
// an action stays until its action is pressed or it is dismissed. No timer runs while the queue
// is empty.
class ToastHost : public QWidget
{
    Q_OBJECT

public:
    // Floats over window (which should be the root widget) and follows its size.
    explicit ToastHost(QWidget *window);

    void show(const ToastRequest &toast);
    // The toast shown now, if any, and how many wait behind it.
    bool showing() const { return m_current.has_value(); }
    const std::optional<ToastRequest> &current() const { return m_current; }
    int queued() const { return int(m_queue.size()); }
    // Presses the current toast's action (as the person would) or dismisses it.
    void triggerAction();
    void dismiss();
    bool timerActive() const { return m_timer.isActive(); }
    // The toast card itself inside this widget, which leaves room around it for the shadow.
    QRect cardRect() const;
    int timerInterval() const { return m_timer.interval(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showNext();
    void place();

    QPointer<QWidget> m_window;
    QList<ToastRequest> m_queue;
    std::optional<ToastRequest> m_current;
    QTimer m_timer;
    QLabel *m_text = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_close = nullptr;
};
