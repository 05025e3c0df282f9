/*
 * Swallows mouse presses on guarded controls until they have stood still for the double-click
 * interval. guard() filters a control and its ancestors, because a move or show of any of them can
 * shift the control in its window. Those events lead to recheckPlaces(), which compares positions
 * and restarts the interval kept in m_since. All controls of one guard share that interval, so one
 * moving holds back the others too.
 */
#include "ui/kit/press_guard.h"

#include "ui/kit/clock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QWidget>

#include <limits>

namespace {
const Clock *g_clock = nullptr;

const Clock &guardClock() { return g_clock ? *g_clock : Clock::system(); }

bool activates(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        return true;
    default:
        return false;
    }
}
} // namespace

// Far enough in the past that a new guard is already settled; halved because subtracting the full
// minimum from the clock's time would overflow.
PressGuard::PressGuard(QObject *parent) : QObject(parent), m_since(std::numeric_limits<qint64>::min() / 2) {}

qint64 PressGuard::intervalMs() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

void PressGuard::setClock(const Clock *c) { g_clock = c; }

void PressGuard::guard(QWidget *control)
{
    if (!control || m_controls.contains(control))
        return;
    m_controls.append(control);
    watchUpTo(control);
    // A control already on screen has its place noted without a restart; a hidden one gets its
    // place when it is shown.
    if (control->isVisible())
        m_places.insert(control, control->mapTo(control->window(), QPoint(0, 0)));
    // The key is a raw pointer, so a stale entry could be taken for a later widget at the same
    // address.
    connect(control, &QObject::destroyed, this, [this, control] { m_places.remove(control); });
}

void PressGuard::watchUpTo(QWidget *control)
{
    // Up to the window: a widget not yet placed in its window is one for now, and hears when
    // it is given a parent. (The window moving on the screen moves nothing under the pointer:
    // places are taken within it.)
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (m_watched.contains(w))
            continue;
        m_watched.insert(w);
        w->installEventFilter(this);
        connect(w, &QObject::destroyed, this, [this, w] { m_watched.remove(w); });
    }
}

bool PressGuard::settled() const { return guardClock().now() - m_since >= intervalMs(); }

void PressGuard::restart() { m_since = guardClock().now(); }

void PressGuard::recheckPlaces()
{
    for (const QPointer<QWidget> &c : std::as_const(m_controls)) {
        if (!c || !c->isVisible())
            continue;
        const QPoint at = c->mapTo(c->window(), QPoint(0, 0));
        const auto known = m_places.constFind(c);
        // An unknown place counts as a move, so a control seen for the first time starts the
        // interval.
        if (known == m_places.constEnd() || *known != at) {
            m_places.insert(c, at);
            restart();
        }
    }
}

bool PressGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Only the controls' own presses: the ancestors pass theirs.
        if (!settled() && m_controls.contains(qobject_cast<QWidget *>(watched))) {
            ++m_ignored;
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Only auto-repeats are dropped; the first key press goes through even while the guard is
        // unsettled.
        if (static_cast<QKeyEvent *>(event)->isAutoRepeat() && activates(static_cast<QKeyEvent *>(event))
            && m_controls.contains(qobject_cast<QWidget *>(watched)))
            return true;
        break;
    case QEvent::Show:
        restart();
        recheckPlaces();
        break;
    case QEvent::Move:
        recheckPlaces();
        break;
    case QEvent::ParentChange:
        // A new parent brings ancestors that are not watched yet; watchUpTo() skips those that
        // are.
        for (const QPointer<QWidget> &c : std::as_const(m_controls))
            if (c)
                watchUpTo(c);
        recheckPlaces();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
