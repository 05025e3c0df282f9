#pragma once

// Reads every getter of every record of a state once (and of the records built from the
// controller's own polls, over the same objects), folding the results into a checksum so
// the compiler cannot drop the reads. Shared by the decode benchmark and the fuzz target.

#include <QtGlobal>

class DashboardState;
class QJsonObject;

quint64 readEveryGetter(const DashboardState &state);
// Builds every kind of record over one object and reads all of its getters.
quint64 readEveryRecordKind(const QJsonObject &object);
