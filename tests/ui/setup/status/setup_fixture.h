#pragma once

// Shapes the test backend's setup answers: the tools list, a whole status answer, a tool's
// test answer. Tool entries are built from a compact description so that tables stay short.
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonObject>

namespace setup_test {

inline bool setTools(TestBackend &b, const QJsonValue &tools)
{
    return !b.control("POST", QStringLiteral("setup/tools"), QJsonObject{{QStringLiteral("tools"), tools}})
                .isUndefined();
}

inline bool setStatusAnswer(TestBackend &b, const QJsonValue &answer)
{
    return !b.control("POST", QStringLiteral("setup/answer"), QJsonObject{{QStringLiteral("answer"), answer}})
                .isUndefined();
}

inline bool setTestAnswer(TestBackend &b, const QString &id, const QJsonValue &answer)
{
    return !b.control("POST", QStringLiteral("setup/test"),
                      QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("answer"), answer}})
                .isUndefined();
}

// One tool entry; extra keys are merged over the required ones.
inline QJsonObject toolEntry(const QString &id, const QJsonObject &extra = {})
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), QString(id.left(1).toUpper() + id.mid(1)));
    o.insert(QStringLiteral("command"), id);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace setup_test
