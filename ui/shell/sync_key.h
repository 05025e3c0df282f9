#pragma once

#include <QString>
#include <QtGlobal>

// What a part of the frame was last brought up to: the controller's revisions it reads, the
// language and the theme generation. A part whose key has not changed skips its work.
struct SyncKey {
    quint64 state = ~quint64(0), connection = 0, settings = 0, ui = 0;
    QString lang;
    quint64 theme = 0;
    int extra = 0;
    bool operator==(const SyncKey &) const = default;
};
