/*
 * Lets a test script the backend before the form opens and read afterwards which requests reached
 * it. Registry answers are installed as faults with status 200, so clearing the backend's faults
 * removes them too, and a test that needs other data serves it again. The helpers that change the
 * backend return a bool for the caller to verify.
 */
#pragma once

// The new-team tests' common ground: the registries the backend answers, finding the open
// dialogs, and reading what the backend received.

#include "tests/ui/shell/centre_harness.h"

#include "ui/kit/dialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace new_team_test {

using namespace centre_test;

inline QByteArray envelope(const QJsonValue &result)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("result"), result}}).toJson(QJsonDocument::Compact);
}

// Answers of the registries this form reads, served by the backend for one test.
inline bool serve(TestBackend &backend, const QString &path, const QJsonValue &result)
{
    // The path is given without the leading /api/, so "clis/list" answers /api/clis/list.
    BackendFault f;
    f.path = QStringLiteral("/api/") + path;
    f.status = 200;
    f.body = envelope(result);
    return backend.setFault(f);
}

// Only the second provider has an Anthropic base URL, which is why a row switched to claude drops
// the first. The order matters too: a row switched to api takes the first entry.
inline QJsonArray defaultProviders()
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("openai")}, {QStringLiteral("name"), QStringLiteral("OpenAI")},
                    {QStringLiteral("models"), QJsonArray{QStringLiteral("gpt-x")}}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("ds")}, {QStringLiteral("name"), QStringLiteral("DeepSeek")},
                    {QStringLiteral("anthropic_base_url"), QStringLiteral("https://api.deepseek.example/anthropic")},
                    {QStringLiteral("default_model"), QStringLiteral("deepseek-chat")},
                    {QStringLiteral("models"), QJsonArray{QStringLiteral("deepseek-chat")}}},
    };
}

inline QJsonArray defaultClis()
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("kimi")}, {QStringLiteral("name"), QStringLiteral("Kimi CLI")},
                    {QStringLiteral("installed"), true}, {QStringLiteral("command"), QStringLiteral("kimi")}},
    };
}

inline bool serveRegistries(TestBackend &backend, const QJsonObject &availability = {},
                            const QJsonArray &providers = defaultProviders(), const QJsonArray &clis = defaultClis())
{
    // Stops at the first answer that cannot be installed.
    return serve(backend, QStringLiteral("agents/available"), availability) && serve(backend, QStringLiteral("providers/list"), providers)
           && serve(backend, QStringLiteral("clis/list"), clis);
}

// Shapes the new-team endpoints of the backend (hosts, skills, reachable hosts, answers).
inline bool setup(TestBackend &backend, const QJsonObject &body)
{
    return !backend.control("POST", QStringLiteral("newteam/setup"), body).isUndefined();
}

template<typename T>
T *openTopLevel()
{
    T *found = nullptr;
    // Finished dialogs are skipped because they can still exist for a while; with several matches
    // the last one in the list wins.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible() && !d->finished())
            found = d;
    return found;
}

inline QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path)
{
    // One entry per logged request, in log order; here the path is the full one, with /api/.
    QList<QJsonObject> out;
    for (const QJsonValue &v : backend.requestLog(path))
        out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

} // namespace new_team_test
