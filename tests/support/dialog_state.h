#pragma once

#include "ui/kit/dialogs.h"

#include <QApplication>
#include <QPointer>

// A kit dialog deletes itself once the event loop runs after it finishes, so a test that waits for
// the end holds it by a guarded pointer and counts a dialog that is gone as finished.
template <typename Dialog> bool finishedOrGone(const QPointer<Dialog> &d)
{
    return !d || d->finished();
}

// The kit's dialog of that kind that is open (shown and not yet answered); null when none is.
template <typename Dialog = ModalDialog> Dialog *openDialog()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}
