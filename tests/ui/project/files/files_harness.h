#pragma once

// A real controller connected to the test backend, with helpers that write files into the
// backend's fixture project and read what the backend was asked.

#include "tests/support/controller_harness.h"
#include "ui/project/files/file_fetch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace files_test {

using harness::waitMs;

// What a check that nothing was fetched waits for, instead of a fixed time: no request of the
// controller's client in flight, and every file fetch below `root` ended. A fetch made by then
// has been answered (or cancelled, and then nothing listens to its answer).
inline bool transfersSettled(AppController &app, QObject *root)
{
    return harness::requestsSettled(app) && QTest::qWaitFor([root] {
        const QList<FileFetch *> fetches = root->findChildren<FileFetch *>();
        return std::all_of(fetches.cbegin(), fetches.cend(), [](const FileFetch *f) { return f->isFinished(); });
    }, waitMs);
}

// Runs the zero timers set so far: one set now fires after them.
inline bool runZeroTimers()
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    return QTest::qWaitFor([&ran] { return ran; }, waitMs);
}

struct Harness : harness::Harness {
    explicit Harness(const QString &serverUrl, const QString &token = QString())
        : harness::Harness(serverUrl, options(token))
    {
    }
    // Connected once the state, its session and the API client are there.
    bool connectAndWait()
    {
        app->connect();
        return QTest::qWaitFor([this] { return app->state() && app->sid() && app->api(); }, waitMs);
    }

private:
    static harness::HarnessOptions options(const QString &token)
    {
        harness::HarnessOptions opts;
        opts.token = token;
        return opts;
    }
};

inline bool putFile(TestBackend &b, const QString &path, const QByteArray &bytes, int repeat = 1,
                    const QString &session = QString(), const QString &slot = QString())
{
    QJsonObject body{{QStringLiteral("path"), path},
                     {QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())},
                     {QStringLiteral("repeat"), repeat}};
    if (!session.isEmpty())
        body.insert(QStringLiteral("session"), session);
    if (!slot.isEmpty())
        body.insert(QStringLiteral("slot"), slot);
    return !b.control("POST", QStringLiteral("files/put"), body).isUndefined();
}

inline bool makeFolder(TestBackend &b, const QString &path, const QString &session = QString())
{
    QJsonObject body{{QStringLiteral("path"), path}};
    if (!session.isEmpty())
        body.insert(QStringLiteral("session"), session);
    return !b.control("POST", QStringLiteral("files/mkdir"), body).isUndefined();
}

inline bool clearFiles(TestBackend &b)
{
    return !b.control("POST", QStringLiteral("files/clear"), QJsonObject()).isUndefined();
}

// The query of a logged request as a map (last value wins).
inline QMap<QString, QString> queryOf(const QJsonObject &entry)
{
    QMap<QString, QString> m;
    const QUrlQuery q(entry.value(QStringLiteral("rawQuery")).toString());
    for (const auto &item : q.queryItems(QUrl::FullyDecoded))
        m.insert(item.first, item.second);
    return m;
}

inline QStringList loggedPaths(TestBackend &b, const QString &endpoint, const QString &key = QStringLiteral("path"))
{
    QStringList out;
    for (const QJsonValue &v : b.requestLog(endpoint))
        out.append(queryOf(v.toObject()).value(key));
    return out;
}

} // namespace files_test
