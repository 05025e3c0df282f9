/*
 * Reads a session's status word from its JSON, with "active" as the fallback.
 */
#include "ui/shell/session_status.h"

#include "core/model/records.h"

#include <QJsonValue>

QString sessionStatus(const Session &session)
{
    const QJsonValue v = session.json().value(QLatin1String("status"));
    if (v.isString())
        return v.toString();
    return QStringLiteral("active");
}
