#pragma once

// Pieces of the benchmarks whose window talks to the test backend as the program does: the
// backend's model of a generated state, busy agents for its live poll, the preferences of a
// returning user, and an event loop run for a while or until something holds.

#include <QJsonObject>
#include <QString>

#include <functional>

class PreferencesStore;

// The backend's model for a state: every session listed, the selected one carrying the
// state's other sections (and `live`, the answer of its live poll), so that its /ws push is
// the state itself.
QJsonObject modelOf(const QJsonObject &state, const QJsonObject &live = {});
// Live activity of the agents 1 to `count`, all busy since a minute or more: most writing or
// thinking with a reply of a few lines (some with colour emoji), every fourth running a tool.
QJsonObject busyAgents(int count, qint64 nowMs);
// What a returning user has stored: the remote server with its token, setup and every tour done.
void storeReturningUser(PreferencesStore &prefs, const QString &serverUrl, const QString &token);
// Runs the event loop for `ms` milliseconds.
void runFor(int ms);
// Runs the event loop until `ready` holds; false when it still does not after `timeoutMs`.
bool runUntil(const std::function<bool()> &ready, int timeoutMs);
// CPU time of the whole process (every thread) so far, in milliseconds.
double processCpuMs();
