#pragma once

#include <QRect>
#include <QScrollArea>
#include <QWidget>

// Whether a widget inside a scroll area shows whole in its viewport: what the person can see
// without scrolling.
inline bool inSight(const QScrollArea *scroll, const QWidget *w)
{
    if (!scroll || !w || !w->isVisible() || !scroll->viewport()->isAncestorOf(w))
        return false;
    const QRect at(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
    return scroll->viewport()->rect().contains(at);
}
