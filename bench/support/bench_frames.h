#pragma once

// Small pieces the state benchmarks share: socket frames of a state, a state grown by some
// messages, and this process's resident memory.

#include <QJsonObject>
#include <QString>

// The text frame the backend pushes for a state.
QString stateFrame(const QJsonObject &data);
// The state with `extra` more messages, each a copy of the last one with the next id.
QJsonObject withMoreMessages(QJsonObject data, int extra);
// Resident memory of this process in MB (0 where /proc cannot be read).
double residentMb();
