#pragma once

#include <QPointer>

// A kit dialog deletes itself once the event loop runs after it finishes, so a test that waits for
// the end holds it by a guarded pointer and counts a dialog that is gone as finished.
template <typename Dialog> bool finishedOrGone(const QPointer<Dialog> &d)
{
    return !d || d->finished();
}
