// Quitting waits for the controller's shutdown: a backend this application started is stopped
// before the application is let go.
#include "core/app_controller.h"
#include "core/backend/local_backend.h"
#include "ui/shell/quit_guard.h"
#include "tests/support/free_port.h"

#include "engine/plugins/settings_preferences_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int waitMs = 40000;

// Whether a terminate signal sent to the process still waits to be delivered.
bool terminatePending(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            if (ok && (mask & (1ull << (SIGTERM - 1))))
                return true;
        }
    }
    return false;
}

// This test program run again as the child of terminationSignals: a guard watching the
// signals, then an event loop that either answers or is blocked for good.
int childMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QuitGuard guard(nullptr);
    guard.watchTerminationSignals(unsigned(qEnvironmentVariableIntValue("QUIT_GUARD_TAKEN_WITHIN_S")));
    const bool blocked = qEnvironmentVariable("QUIT_GUARD_CHILD") == QLatin1String("blocked");
    QTimer::singleShot(0, [blocked] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        while (blocked)
            ::pause();
    });
    app.exec();
    // Ended through the loop, which took the signal: nothing may still be set to end it.
    return ::alarm(0) == 0 ? 0 : 3;
}

bool answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}
} // namespace

class TestQuitGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitWaitsForTheBackendToStop()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        const QString source = qEnvironmentVariable("VELQUORA_SOURCE_DIR");
        QVERIFY(QFile::link(source + QStringLiteral("/tests/backend/node_modules/.bin/bun"),
                            dir.filePath(QStringLiteral("bin/bun"))));
        const quint16 port = freeTestPort();
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("backendDir"), source + QStringLiteral("/tests/backend"));
        prefs.setInteger(QStringLiteral("port"), port);
        AppController::Services services;
        services.applicationDir = dir.filePath(QStringLiteral("bin"));
        AppController app(&prefs, services);
        app.connect();
        QTRY_VERIFY_WITH_TIMEOUT(app.state(), waitMs);
        QCOMPARE(app.backend()->status(), BackendStatus::Running);

        int quits = 0;
        QuitGuard guard(&app, [&quits] { ++quits; });
        QEvent quit(QEvent::Quit);
        // The filter takes the request: the application does not see it yet.
        QVERIFY(QCoreApplication::sendEvent(qApp, &quit));
        QVERIFY(guard.shuttingDown());
        QCOMPARE(quits, 0);
        // A second request while shutting down starts nothing new.
        QEvent again(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &again);
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, waitMs);
        QVERIFY(guard.finished());
        QCOMPARE(app.backend()->status(), BackendStatus::Stopped);
        QVERIFY(!answers(port));
        QVERIFY(app.isShutDown());
    }

    // A logout sends SIGTERM: the program ends even while its event loop does not answer.
    void terminationSignals_data()
    {
        QTest::addColumn<QString>("loop");
        QTest::addColumn<int>("takenWithinS");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("frozen loop: the first signal ends it once not taken")
            << QStringLiteral("blocked") << 1 << 1 << 128 + SIGTERM;
        QTest::newRow("frozen loop: a second signal ends it at once")
            << QStringLiteral("blocked") << 600 << 2 << 128 + SIGTERM;
        QTest::newRow("answering loop: the guarded quit, nothing left pending")
            << QStringLiteral("free") << 600 << 1 << 0;
    }
    void terminationSignals()
    {
        QFETCH(QString, loop);
        QFETCH(int, takenWithinS);
        QFETCH(int, sent);
        QFETCH(int, exitCode);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUIT_GUARD_CHILD"), loop);
        env.insert(QStringLiteral("QUIT_GUARD_TAKEN_WITHIN_S"), QString::number(takenWithinS));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(waitMs));
        while (!child.readAllStandardOutput().contains("ready"))
            QVERIFY(child.waitForReadyRead(waitMs));
        for (int i = 0; i < sent; ++i) {
            // Two signals sent at once may arrive as one: the next goes once this one is in.
            QTRY_VERIFY_WITH_TIMEOUT(!terminatePending(child.processId()), waitMs);
            QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        }
        QVERIFY(child.waitForFinished(waitMs));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
    }

    void withoutControllerQuitGoesThrough()
    {
        int quits = 0;
        // Without a controller the guard lets the request through on the next turn.
        QuitGuard none(nullptr, [&quits] { ++quits; });
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QTRY_COMPARE(quits, 1);
        QVERIFY(none.finished());
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("QUIT_GUARD_CHILD"))
        return childMain(argc, argv);
    QApplication app(argc, argv);
    TestQuitGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_quit_guard.moc"
