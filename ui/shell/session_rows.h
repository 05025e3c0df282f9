#pragma once

// How the session list and the picker order, group and search sessions: pure functions.

#include "core/model/records.h"

#include <QColor>
#include <QList>
#include <QString>

// "active" 0, "paused" 1, "archived" 2, anything else 3.
int sessionStatusRank(const QString &status);
// The dot colour of a status: active green, paused amber, anything else grey.
QColor sessionStatusColor(const QString &status);
// A new list ordered by status rank, then by last activity, newest first.
QList<Session> sortedSessions(QList<Session> sessions);

// One row of the session list: a group heading (the status word) or a session.
struct SessionRow {
    bool heading = false;
    QString status;
    Session session;
};
// The rows of already sorted sessions: a heading wherever the status differs from the row before.
QList<SessionRow> sessionRows(const QList<Session> &sorted);

// How long ago a session was last active, as both lists show it: empty for 0, "just now" when the
// time lies ahead of this computer's clock (the backend's clock may run ahead), else timeSince.
QString sessionAge(qint64 lastActiveAt);

// The session's project folder ("project_dir"); empty when it has none or it is not a text.
QString sessionProjectDir(const Session &session);
// Whether a session matches a picker query: the query is lower-cased (not trimmed) and found in
// the lower-cased name or project folder, or in the id as it is.
bool sessionMatches(const Session &session, const QString &query);
// The sorted sessions that match the query.
QList<Session> pickerSessions(const QList<Session> &sessions, const QString &query);
