/*
 * Builds activity entries as JSON first and wraps them in ActivityEntry second, so a test can
 * still alter the object in between. The data helpers fill the data object of a call and of its
 * result, and the two belong together through an equal tool_use_id. Lists of entries turn back
 * into an array for a session or an append request.
 */
#pragma once

// Activity entries and approvals as the backend sends them, for the activity tests, the
// screenshots and the benchmark.

#include "core/model/records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace activity_test {

inline QJsonObject entryJson(qint64 id, const QString &kind, qint64 slot, const QString &title,
                             const QJsonObject &data = {}, const QJsonValue &detail = QJsonValue(QJsonValue::Undefined))
{
    // The time grows by one second per id, so entries made with rising ids are also in time order.
    QJsonObject o{{QStringLiteral("kind"), kind}, {QStringLiteral("slot_id"), slot}, {QStringLiteral("title"), title},
                  {QStringLiteral("ts"), 1765900000000LL + id * 1000}, {QStringLiteral("data"), data}};
    // An id of 0 or less leaves the key out, which gives an entry without an id.
    if (id > 0)
        o.insert(QStringLiteral("id"), id);
    // Undefined means no detail key at all; a null value passed in is still written as null.
    if (!detail.isUndefined())
        o.insert(QStringLiteral("detail"), detail);
    return o;
}

inline ActivityEntry entry(qint64 id, const QString &kind, qint64 slot, const QString &title, const QJsonObject &data = {},
                           const QJsonValue &detail = QJsonValue(QJsonValue::Undefined))
{
    return ActivityEntry(entryJson(id, kind, slot, title, data, detail));
}

inline QJsonObject callData(const QString &tool, const QString &useId, const QJsonObject &input = {})
{
    return {{QStringLiteral("tool"), tool}, {QStringLiteral("tool_use_id"), useId}, {QStringLiteral("input"), input}};
}

inline QJsonObject resultData(const QString &useId, bool isError = false)
{
    return {{QStringLiteral("tool_use_id"), useId}, {QStringLiteral("is_error"), isError}};
}

// A mixed page of entries as agents produce them: thinking, calls with their results, commands,
// text and file changes, spread over three agents.
inline QList<ActivityEntry> mixedEntries(qint64 firstId, int count)
{
    // The id alone decides kind and agent, so two calls with adjoining ranges give the same
    // entries as one call over both.
    QList<ActivityEntry> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qint64 id = firstId + i;
        // The agent changes at multiples of 7: ids 1 to 6 give slot 1, 7 to 13 slot 2, 14 to 20
        // slot 3, and 21 is slot 1 again.
        const qint64 slot = 1 + (id / 7) % 3;
        // A result follows its call directly, so it names the id before its own: 9 % 7 is 2, and
        // entry 9 answers tu_8. A range that starts on such an id has a result whose call is not
        // in the list.
        const QString use = QStringLiteral("tu_%1").arg(id - 1);
        switch (id % 7) {
        case 0: out.append(entry(id, QStringLiteral("thinking"), slot, QString(), {}, QStringLiteral("Considering the next step for item %1").arg(id))); break;
        case 1: out.append(entry(id, QStringLiteral("tool_call"), slot, QStringLiteral("Read src/file_%1.ts").arg(id),
                                 callData(QStringLiteral("Read"), QStringLiteral("tu_%1").arg(id), {{QStringLiteral("file_path"), QStringLiteral("src/file.ts")}})));
            break;
        case 2: out.append(entry(id, QStringLiteral("tool_result"), slot, QStringLiteral("Result"), resultData(use), QStringLiteral("export const x = %1;").arg(id))); break;
        case 3: out.append(entry(id, QStringLiteral("command"), slot, QStringLiteral("bun test"), {{QStringLiteral("exit_code"), int(id % 2)}}, QStringLiteral("ok"))); break;
        case 4: out.append(entry(id, QStringLiteral("text"), slot, QString(), {}, QStringLiteral("Done with **step %1**.").arg(id))); break;
        case 5: out.append(entry(id, QStringLiteral("tool_call"), slot, QStringLiteral("Edit src/a.ts"),
                                 callData(QStringLiteral("Edit"), QStringLiteral("tu_%1").arg(id),
                                          {{QStringLiteral("file_path"), QStringLiteral("src/a.ts")}, {QStringLiteral("old_string"), QStringLiteral("a\nb")},
                                           {QStringLiteral("new_string"), QStringLiteral("a\nc")}})));
            break;
        default: out.append(entry(id, QStringLiteral("status"), slot, QStringLiteral("Checkpoint %1").arg(id))); break;
        }
    }
    return out;
}

inline QJsonArray toArray(const QList<ActivityEntry> &entries)
{
    QJsonArray a;
    for (const ActivityEntry &e : entries)
        a.append(e.json());
    return a;
}

} // namespace activity_test
