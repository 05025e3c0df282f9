/*
 * Checks the shell through which the tours see the app controller: its mode, session, tab and
 * reset request, and the way to the setup wizard. Each test builds folder, store, controller and
 * shell in that order, so they are destroyed in reverse and each goes before what it was built on.
 */
#include "core/app_controller.h"
#include "engine/plugins/settings_preferences_store.h"
#include "ui/onboarding/tour_app_shell.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestTourAppShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode points the standard locations at separate folders, away from the user's own
    // settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void readsTheController()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("preferences.json")));
        AppController app(&prefs, {});
        ControllerTourShell shell(app);
        QVERIFY(shell.isLocalMode());
        QVERIFY(!shell.hasSession()); // no state yet
        app.setTab(QStringLiteral("plan"));
        QCOMPARE(shell.currentTab(), QStringLiteral("plan"));
    }

    // The reset request is taken once, and cleared after the build that saw it.
    void resetRequestIsTakenOnce()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("preferences.json")));
        AppController app(&prefs, {});
        ControllerTourShell shell(app);
        QVERIFY(!shell.takeToursReset());
        app.setToursReset(true);
        QVERIFY(shell.takeToursReset());
        QVERIFY(!shell.takeToursReset()); // a second build before the clear does not reset again
        QVERIFY(app.toursReset());
        // The clear needs the event loop, which QTRY_VERIFY runs while it waits; directly after
        // the takes the flag is still set.
        QTRY_VERIFY(!app.toursReset());
        QVERIFY(!shell.takeToursReset());
        // Once cleared, a new request must count again, so the block on repeated takes may not
        // outlast the clear.
        app.setToursReset(true);
        QVERIFY(shell.takeToursReset());
    }

    void wizardHookOrAtOnce()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("preferences.json")));
        AppController app(&prefs, {});
        bool closed = false;
        ControllerTourShell without(app);
        without.showSetupWizard([&] { closed = true; });
        QVERIFY(closed);
        std::function<void()> pending;
        ControllerTourShell with(app, [&](std::function<void()> done) { pending = std::move(done); });
        // Reset, because the shell without a hook has already set it to true.
        closed = false;
        with.showSetupWizard([&] { closed = true; });
        QVERIFY(!closed);
        pending();
        QVERIFY(closed);
    }
};

QTEST_MAIN(TestTourAppShell)
#include "tst_tour_app_shell.moc"
