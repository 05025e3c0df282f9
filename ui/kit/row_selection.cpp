/*
 * Keeps a list scrolling while a drag is held outside its viewport, and routes shared key presses
 * to callbacks. Pointer moves store position and height and switch a timer; its ticks derive the
 * step from those stored values, so scrolling goes on while the pointer rests.
 */
#include "ui/kit/row_selection.h"

#include <algorithm>

DragScroller::DragScroller(std::function<void(int dy)> step, QObject *parent)
    : QObject(parent), m_step(std::move(step))
{
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const int dy = speed();
        if (dy == 0)
            m_timer.stop();
        else
            m_step(dy);
    });
}

void DragScroller::follow(const QPoint &pos, int viewportHeight)
{
    m_pos = pos;
    m_height = viewportHeight;
    if (speed() != 0) {
        // Starting a running timer again would restart its 30 ms wait, so frequent pointer moves
        // could hold the steps back.
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

void DragScroller::stop()
{
    m_timer.stop();
}

int DragScroller::speed() const
{
    // A few pixels a step just past the edge, faster the further beyond it.
    if (m_pos.y() < 0)
        return -std::clamp(-m_pos.y() / 2, 4, 300);
    // With height 400, y 400 gives 4, y 500 gives 50, and from y 1000 on it stays 300.
    if (m_pos.y() >= m_height)
        return std::clamp((m_pos.y() - m_height) / 2, 4, 300);
    return 0;
}

bool selectionKey(const QKeyEvent *e, bool hasSelection, const std::function<void()> &copy,
                  const std::function<void()> &selectAll, const std::function<void()> &clear)
{
    if (e->matches(QKeySequence::Copy))
        copy();
    else if (e->matches(QKeySequence::SelectAll))
        selectAll();
    else if (e->key() == Qt::Key_Escape && hasSelection)
        clear();
    else
        return false;
    return true;
}
