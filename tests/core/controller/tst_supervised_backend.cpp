// The controller starting, using and stopping a backend of its own: bun dashboard/server.ts from a
// chosen backend folder, run by the supervisor.
#include "core/app_controller.h"
#include "core/backend/local_backend.h"
#include "tests/support/free_port.h"

#include "engine/plugins/settings_preferences_store.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

namespace {
constexpr int waitMs = 40000;

QString sourceDir()
{
    return qEnvironmentVariable("VELQUORA_SOURCE_DIR");
}

// The status of GET /api/broker on the port; 0 when nothing answers.
int probe(quint16 port, const QString &token = QString())
{
    QNetworkAccessManager net;
    QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1/api/broker").arg(port)));
    req.setTransferTimeout(3000);
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = net.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

struct Supervised {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;
    quint16 port = 0;

    explicit Supervised(const QString &backendDir)
    {
        // The program folder the supervisor looks for bun in: ours holds the test backend's.
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QFile::link(sourceDir() + QStringLiteral("/tests/backend/node_modules/.bin/bun"),
                    dir.filePath(QStringLiteral("bin/bun")));
        port = freeTestPort();
        prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefs->setString(QStringLiteral("backendDir"), backendDir);
        prefs->setInteger(QStringLiteral("port"), port);
        AppController::Services services;
        services.applicationDir = dir.filePath(QStringLiteral("bin"));
        app = std::make_unique<AppController>(prefs.get(), services);
    }
    bool shutdown()
    {
        bool done = false;
        app->shutdown([&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, waitMs);
    }
};
} // namespace

class TestSupervisedBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsConnectsAndStopsOnShutdown()
    {
        Supervised s(sourceDir() + QStringLiteral("/tests/backend"));
        QVERIFY(s.port != 0);
        s.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(s.app->state(), waitMs);
        QVERIFY2(s.app->backend()->status() == BackendStatus::Running, qPrintable(s.app->backend()->error()));
        QVERIFY(s.app->backend()->hasChild());
        QCOMPARE(s.app->serverUrl(), QStringLiteral("http://127.0.0.1:%1").arg(s.port));
        QCOMPARE(s.app->sid(), QStringLiteral("demo-web"));
        QVERIFY(s.app->revisions().backendLog > 0);
        QVERIFY(s.shutdown());
        QCOMPARE(s.app->backend()->status(), BackendStatus::Stopped);
        QVERIFY(!s.app->backend()->hasChild());
        QCOMPARE(probe(s.port), 0);
    }

    void folderWithoutServerFailsTheConnection()
    {
        QTemporaryDir empty;
        Supervised s(empty.path());
        s.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(s.app->connectFailed(), waitMs);
        QCOMPARE(s.app->backend()->status(), BackendStatus::Failed);
        QCOMPARE(s.app->backend()->error(), QStringLiteral("Backend folder not found (expected dashboard/server.ts)"));
        QVERIFY(!s.app->api());
        QVERIFY(!s.app->state());
        QVERIFY(s.shutdown());
    }

    void settingsRestartOnlyWhenNeeded()
    {
        Supervised s(sourceDir() + QStringLiteral("/tests/backend"));
        s.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(s.app->state(), waitMs);
        const qint64 pid = s.app->backend()->childPid();
        QVERIFY(pid > 0);

        // A new remote URL alone in local mode reconnects without touching the backend.
        bool done = false;
        s.app->saveSettings(ConnMode::Local, QStringLiteral("http://127.0.0.1:1"), QString(), s.port, false,
                            s.app->backendDir(), [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(s.app->state(), waitMs);
        QCOMPARE(s.app->backend()->childPid(), pid);

        // A new token stops the backend this application started and starts it with the token.
        done = false;
        s.app->saveSettings(ConnMode::Local, QStringLiteral("http://127.0.0.1:1"), QStringLiteral("t0ken"), s.port,
                            false, s.app->backendDir(), [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(s.app->state(), waitMs);
        QVERIFY(s.app->backend()->childPid() != pid);
        QCOMPARE(s.app->backend()->status(), BackendStatus::Running);
        QCOMPARE(probe(s.port), 401);
        QCOMPARE(probe(s.port, QStringLiteral("t0ken")), 200);
        // The token never shows in the supervisor's log.
        for (const QString &line : s.app->backend()->log())
            QVERIFY2(!line.contains(QStringLiteral("t0ken")), qPrintable(line));
        QVERIFY(s.shutdown());
        QCOMPARE(probe(s.port), 0);
    }

    void switchingToRemoteLeavesTheLocalBackendRunning()
    {
        Supervised s(sourceDir() + QStringLiteral("/tests/backend"));
        s.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(s.app->state(), waitMs);
        const qint64 pid = s.app->backend()->childPid();
        // The "remote" server is the same local one, reached by its URL.
        bool done = false;
        s.app->saveSettings(ConnMode::Remote, QStringLiteral("http://127.0.0.1:%1").arg(s.port), QString(), s.port,
                            false, s.app->backendDir(), [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(s.app->state(), waitMs);
        QCOMPARE(s.app->mode(), ConnMode::Remote);
        QCOMPARE(s.app->backend()->childPid(), pid);
        QCOMPARE(s.app->backend()->status(), BackendStatus::Running);
        // Quitting still stops the backend this application started.
        QVERIFY(s.shutdown());
        QCOMPARE(probe(s.port), 0);
    }

    // New settings saved while the backend is still starting: the start under way is stopped
    // and the backend comes up with the new port and token, and the window connects to it.
    void settingsSavedWhileStartingRestartTheStart()
    {
        Supervised s(sourceDir() + QStringLiteral("/tests/backend"));
        s.app->connect();
        QCOMPARE(s.app->backend()->status(), BackendStatus::Starting);
        const quint16 newPort = freeTestPort();
        QVERIFY(newPort != 0 && newPort != s.port);
        bool done = false;
        QVERIFY(s.app->saveSettings(ConnMode::Local, s.app->remoteUrl(), QStringLiteral("n3w-t0ken"), newPort, false,
                                    s.app->backendDir(), [&done] { done = true; }));
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(s.app->state(), waitMs);
        QVERIFY(!s.app->connectFailed());
        QCOMPARE(s.app->backend()->status(), BackendStatus::Running);
        QCOMPARE(s.app->serverUrl(), QStringLiteral("http://127.0.0.1:%1").arg(newPort));
        QCOMPARE(probe(newPort, QStringLiteral("n3w-t0ken")), 200);
        QCOMPARE(probe(newPort), 401);
        QCOMPARE(probe(s.port), 0);
        QVERIFY(s.shutdown());
        QCOMPARE(probe(newPort), 0);
    }

    // The backend this program started dies on its own: the window knows it is not live, the
    // backend is started again after a pause, and the socket follows at once.
    void backendThatDiesIsRestarted()
    {
        Supervised s(sourceDir() + QStringLiteral("/tests/backend"));
        s.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(s.app->online(), waitMs);
        const qint64 pid = s.app->backend()->childPid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(s.app->backendLoss(), AppController::BackendLoss::Restarting, waitMs);
        QVERIFY(!s.app->online());
        QVERIFY(s.app->state());  // the last state stays, marked as not live
        QTRY_VERIFY_WITH_TIMEOUT(s.app->online(), waitMs);
        // The socket may reach the new backend a moment before the supervisor's own readiness
        // probe does; the loss clears with that probe.
        QTRY_COMPARE_WITH_TIMEOUT(s.app->backendLoss(), AppController::BackendLoss::None, waitMs);
        QCOMPARE(s.app->backendRestarts(), 1);
        QVERIFY(s.app->backend()->childPid() != pid);
        QCOMPARE(s.app->backend()->status(), BackendStatus::Running);
        QCOMPARE(probe(s.port), 200);
        QVERIFY(s.shutdown());
    }

    // A backend that keeps failing is restarted a few times with growing pauses, then left
    // stopped with the reason; the person's restart starts afresh.
    void restartsGiveUpAfterAFewTries()
    {
        Supervised s(sourceDir() + QStringLiteral("/tests/backend"));
        s.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(s.app->online(), waitMs);
        const QString bun = s.dir.filePath(QStringLiteral("bin/bun"));
        // From now on every start of the backend fails at once.
        QVERIFY(QFile::remove(bun));
        QFile fake(bun);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\necho 'cannot start'\nexit 1\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QList<int> restartsSeen{s.app->backendRestarts()};
        QObject::connect(s.app.get(), &AppController::changed, [&] {
            if (restartsSeen.last() != s.app->backendRestarts())
                restartsSeen.append(s.app->backendRestarts());
        });

        QCOMPARE(::kill(pid_t(s.app->backend()->childPid()), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(s.app->backendLoss(), AppController::BackendLoss::GaveUp, 60000);
        QCOMPARE(s.app->backendRestarts(), AppController::maxBackendRestarts);
        QCOMPARE(restartsSeen, (QList<int>{0, 1, 2, 3}));
        QCOMPARE(s.app->backend()->status(), BackendStatus::Failed);
        QCOMPARE(s.app->backend()->error(), QStringLiteral("The backend exited (code 1). See the backend log."));
        QVERIFY(!s.app->online());
        // No further attempt follows on its own: attempts come only from the restart timer,
        // and none is pending.
        const auto *restart = s.app->findChild<QTimer *>(QStringLiteral("backendRestart"));
        QVERIFY(restart);
        QVERIFY(!restart->isActive());
        QVERIFY(!s.app->backend()->hasChild());

        // The person's restart, once the cause is gone.
        QVERIFY(QFile::remove(bun));
        QVERIFY(QFile::link(sourceDir() + QStringLiteral("/tests/backend/node_modules/.bin/bun"), bun));
        s.app->restartLocalBackend();
        QTRY_VERIFY_WITH_TIMEOUT(s.app->online(), waitMs);
        QCOMPARE(s.app->backendLoss(), AppController::BackendLoss::None);
        QCOMPARE(s.app->backendRestarts(), 0);
        QVERIFY(s.shutdown());
    }

    void retryWhileStartingOpensOneSocket()
    {
        Supervised s(sourceDir() + QStringLiteral("/tests/backend"));
        QSignalSpy opened(s.app.get(), &AppController::socketOpened);
        int settled = 0;
        s.app->connect([&settled] { ++settled; });
        s.app->connect([&settled] { ++settled; });  // Retry pressed while the first start still waits
        // Both connects have run their course (a socket either opens comes before its end).
        QTRY_COMPARE_WITH_TIMEOUT(settled, 2, waitMs);
        QCOMPARE(opened.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(s.app->state(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(s.app->wsStatus(), WsStatus::Live, waitMs);
        QCOMPARE(opened.count(), 1);
        // One connection's client and socket are in place; the server sees one dashboard socket.
        QNetworkAccessManager net;
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1/__control/sockets").arg(s.port)));
        QNetworkReply *reply = net.get(req);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        QCOMPARE(answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("ws")).toInt(), 1);
        QVERIFY(s.shutdown());
    }
};

QTEST_GUILESS_MAIN(TestSupervisedBackend)
#include "tst_supervised_backend.moc"
