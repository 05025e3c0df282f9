/*
 * Turns session records into what the session list and the picker show. Sorting has to come first:
 * sessionRows() compares a session only with the one before it, so unsorted input would repeat
 * headings, and pickerSessions() filters a list that sortedSessions() has already ordered.
 */
#include "ui/shell/session_rows.h"

#include "core/text/clock.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/shell/session_status.h"

#include <QJsonValue>

#include <algorithm>

int sessionStatusRank(const QString &status)
{
    if (status == QLatin1String("active"))
        return 0;
    if (status == QLatin1String("paused"))
        return 1;
    if (status == QLatin1String("archived"))
        return 2;
    return 3;
}

QColor sessionStatusColor(const QString &status)
{
    if (status == QLatin1String("active"))
        return StatusColor::green();
    if (status == QLatin1String("paused"))
        return StatusColor::amber();
    return StatusColor::grey();
}

QList<Session> sortedSessions(QList<Session> sessions)
{
    // Stable, so sessions equal in both rank and time keep their incoming order.
    std::stable_sort(sessions.begin(), sessions.end(), [](const Session &a, const Session &b) {
        const int ra = sessionStatusRank(sessionStatus(a));
        const int rb = sessionStatusRank(sessionStatus(b));
        if (ra != rb)
            return ra < rb;
        return a.lastActiveAt() > b.lastActiveAt();
    });
    return sessions;
}

QList<SessionRow> sessionRows(const QList<Session> &sorted)
{
    QList<SessionRow> rows;
    // Room for one heading per status rank; more distinct status words than that just make the
    // list grow.
    rows.reserve(sorted.size() + 4);
    QString previous;
    bool first = true;
    for (const Session &s : sorted) {
        const QString status = sessionStatus(s);
        // The first flag is needed because a status may be an empty text, which equals the initial
        // previous and would otherwise get no heading.
        if (first || status != previous)
            rows.append(SessionRow{true, status, Session()});
        rows.append(SessionRow{false, status, s});
        previous = status;
        first = false;
    }
    return rows;
}

QString sessionAge(qint64 lastActiveAt)
{
    if (lastActiveAt != 0 && lastActiveAt > currentMsSinceEpoch())
        return ::tr(QStringLiteral("just now"));
    return timeSince(lastActiveAt);
}

QString sessionProjectDir(const Session &s)
{
    const QJsonValue v = s.json().value(QLatin1String("project_dir"));
    return v.isString() ? v.toString() : QString();
}

bool sessionMatches(const Session &session, const QString &query)
{
    if (query.isEmpty())
        return true;
    const QString q = query.toLower();
    // The tests run left to right and stop at a hit, so the folder is read from the JSON only when
    // name and id did not match.
    return session.name().toLower().contains(q) || session.id().contains(q) || sessionProjectDir(session).toLower().contains(q);
}

QList<Session> pickerSessions(const QList<Session> &sessions, const QString &query)
{
    QList<Session> out;
    for (const Session &s : sortedSessions(sessions))
        if (sessionMatches(s, query))
            out.append(s);
    return out;
}
