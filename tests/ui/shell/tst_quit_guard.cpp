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
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int waitMs = 40000;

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

QTEST_MAIN(TestQuitGuard)
#include "tst_quit_guard.moc"
