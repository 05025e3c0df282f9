#pragma once

// A real controller on the test backend, whose git endpoints run real git in temporary
// repositories, and helpers to prepare a repository, read what the backend received and find
// the dialogs a view opened.

#include "tests/support/dialog_state.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/model/dashboard_state.h"
#include "ui/kit/anim.h"
#include "ui/kit/dialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace changes_test {

using centre_test::Harness;
using centre_test::resetAndPush;
using centre_test::startConnected;
using centre_test::waitMs;
// Real git on a machine that runs other builds beside the tests can be slow; preparing and
// loading a repository gets more time than a plain request.
constexpr int gitWaitMs = 3 * waitMs;

// A fresh repository for a scope (see routes/changes.ts for the keys of spec).
inline QJsonObject setupRepo(TestBackend &backend, QJsonObject spec, std::optional<qint64> slot = std::nullopt)
{
    if (slot)
        spec.insert(QStringLiteral("slot_id"), *slot);
    return backend.control("POST", QStringLiteral("git/setup"), spec).toObject();
}

inline bool writeFiles(TestBackend &backend, const QJsonObject &files, std::optional<qint64> slot = std::nullopt)
{
    QJsonObject body{{QStringLiteral("files"), files}};
    if (slot)
        body.insert(QStringLiteral("slot_id"), *slot);
    return !backend.control("POST", QStringLiteral("git/write"), body).isUndefined();
}

inline QJsonObject inspect(TestBackend &backend, std::optional<qint64> slot = std::nullopt)
{
    QJsonObject body;
    if (slot)
        body.insert(QStringLiteral("slot_id"), *slot);
    return backend.control("POST", QStringLiteral("git/inspect"), body).toObject();
}

inline bool github(TestBackend &backend, const QJsonObject &body)
{
    return !backend.control("POST", QStringLiteral("git/github"), body).isUndefined();
}

// `n` files changed, named f01.txt … in list order; committed first, then modified.
inline QJsonObject filesSpec(int n)
{
    QJsonObject files, changes;
    for (int i = 1; i <= n; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        files.insert(name, QStringLiteral("line one\nline two\n"));
        changes.insert(name, QStringLiteral("line one\nline two changed\n"));
    }
    return {{QStringLiteral("files"), files}, {QStringLiteral("changes"), changes}};
}

// The bodies of the POST requests the backend received on one /api/ path, in order.
inline QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : backend.requestLog(path))
        if (v.toObject().value(QStringLiteral("method")).toString() == QLatin1String("POST"))
            out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

// Forgets the controller's git data and loads the scope afresh, once no poll is in flight
// (a poll that started before the repository was prepared would bring the old status).
inline bool reloadGit(AppController &app, std::optional<qint64> slot = std::nullopt)
{
    if (!QTest::qWaitFor([&] { return !app.gitLoading() && !app.prLoading(); }, gitWaitMs))
        return false;
    app.showChanges(slot);
    if (!QTest::qWaitFor([&] { return app.gitStatus().has_value() && !app.gitLoading(); }, gitWaitMs))
        return false;
    app.loadBranches();
    return true;
}

inline int fileCount(const AppController &app)
{
    return app.gitStatus() ? int(app.gitStatus()->value(QStringLiteral("files")).toArray().size()) : -1;
}

inline void settle()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().finishAll();
    }
}

} // namespace changes_test
