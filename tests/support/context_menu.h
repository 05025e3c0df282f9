#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QString>
#include <QTimer>
#include <QWidget>

// Opens the context menu of `target` (a list's viewport, say) at `at` as a right click does, and
// triggers its action labelled `label` once the menu shows. False when no menu opened or none of
// its actions had that label.
inline bool pickFromContextMenu(QWidget *target, const QPoint &at, const QString &label)
{
    bool triggered = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (a->text() == label) {
                a->trigger();
                triggered = true;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return triggered;
}
