/*
 * Filters the application's events to keep a mask of the mouse buttons now down, and emits
 * released() when the last one goes up. The application object must exist before the first
 * instance() call, since the constructor attaches to it.
 */
#include "ui/kit/pointer_hold.h"

#include <QCoreApplication>
#include <QMouseEvent>

PointerHold &PointerHold::instance()
{
    static PointerHold *hold = new PointerHold;
    return *hold;
}

PointerHold::PointerHold() : QObject(QCoreApplication::instance())
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool PointerHold::eventFilter(QObject *watched, QEvent *event)
{
    // A press passed on from child to parent comes by once per widget: the state is set, not
    // counted.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *e = static_cast<QMouseEvent *>(event);
        m_buttons = (e->buttons() | e->button()).toInt();
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *e = static_cast<QMouseEvent *>(event);
        // With left and right both down, letting go of left leaves right in the mask, so no signal
        // is sent yet.
        const bool was = held();
        m_buttons = (e->buttons() & ~e->button()).toInt();
        if (was && !held())
            Q_EMIT released();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
