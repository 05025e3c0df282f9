#pragma once

#include "core/app_controller.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// Where a toast card of a size goes in a window's area: centred near the bottom edge unless it
// would cover one of the rectangles to keep clear (text fields, the composer); then just above
// the highest of those it would cover, again while it covers another. With no free place up to
// the top it keeps at least off the field being typed in (focused), at the bottom or the top.
QRect placeToastCard(const QRect &area, QSize card, int edgeMargin, const QList<QRect> &keepClear,
                     const std::optional<QRect> &focused);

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

    // Toasts keep off this widget as they keep off text fields (a box around a field with its
    // buttons, such as the composer).
    static void keepClear(QWidget *widget);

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
    // The rectangles in the window that the card keeps off, and the focused one among them.
    QList<QRect> keepClearRects(std::optional<QRect> *focused) const;

    QPointer<QWidget> m_window;
    QList<ToastRequest> m_queue;
    std::optional<ToastRequest> m_current;
    QTimer m_timer;
    QLabel *m_text = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_close = nullptr;
};
