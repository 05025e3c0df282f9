// The root view over a controller connected to our test backend.
#include "core/app_controller.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/root_view.h"
#include "ui/shell/shell.h"
#include "ui/onboarding/splash.h"
#include "ui/onboarding/tour_card.h"
#include "ui/onboarding/tour_overlay.h"
#include "ui/kit/style.h"
#include "ui/kit/toast_host.h"

#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_backend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStackedWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int waitMs = 20000;

// The pages of the root's page stack as they are painted, with the time since the log began.
struct PaintLog : QObject {
    QWidget *stack;
    QElapsedTimer clock;
    QList<QPair<QObject *, QString>> pages;
    explicit PaintLog(QWidget *pages) : stack(pages)
    {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint)
            return false;
        // The page this paint belongs to: the ancestor right under the stack.
        while (o && o->parent() != stack)
            o = o->parent();
        if (o) {
            const QString name = QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ')
                + QString::number(clock.elapsed()) + QStringLiteral(" ms");
            if (pages.isEmpty() || pages.last().first != o)
                pages.append({o, name});
        }
        return false;
    }
    bool seen(QObject *page) const
    {
        for (const auto &p : pages)
            if (p.first == page)
                return true;
        return false;
    }
    void clear()
    {
        pages.clear();
        clock.restart();
    }
};
} // namespace

class TestRootView : public QObject
{
    Q_OBJECT

    TestBackend m_backend;
    QTemporaryDir m_probeDir;

    QByteArray probed() const
    {
        QFile f(m_probeDir.filePath(QStringLiteral("probe.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The start-up probe reads its variable once per process, at its first use.
        qputenv("VELQUORA_LAUNCH_PROBE", m_probeDir.filePath(QStringLiteral("probe.txt")).toLocal8Bit());
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    // The probe marks the workspace's first frame on screen: the workspace is built and painted
    // under the splash's card once the state is there, and none of those frames counts; the
    // first frame painted once the card begins to fade does.
    void probeMarksTheWorkspaceOnceUncovered()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs.setString(QStringLiteral("remoteUrl"), m_backend.url().toString());
        AppController app(&prefs, {});
        ManualClock clock;
        auto *splash = new LaunchSplash(nullptr, clock);
        RootView root(&app, nullptr, splash);
        root.resize(1000, 700);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        app.connect();
        QTRY_VERIFY_WITH_TIMEOUT(app.state() != nullptr, waitMs);
        QVERIFY(splash->covers());
        // Under the card the workspace is there and paints.
        QTRY_VERIFY_WITH_TIMEOUT(root.findChild<Shell *>() && root.findChild<Shell *>()->isVisible(), waitMs);
        Shell *shell = root.findChild<Shell *>();
        bool painted = false;
        struct PaintSeen : QObject {
            bool *flag;
            explicit PaintSeen(bool *f) : flag(f) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    *flag = true;
                return false;
            }
        } spy(&painted);
        shell->installEventFilter(&spy);
        shell->update();
        QTRY_VERIFY(painted);
        QCoreApplication::processEvents();
        QVERIFY2(!probed().contains("workspace_painted"), probed().constData());
        QVERIFY(splash->covers());
        // The card's intro ends and it fades: the next frame of the workspace is on screen.
        for (int step = 0; step < 400 && splash->covers(); ++step)
            clock.advance(16);
        QVERIFY(!splash->covers());
        QTRY_VERIFY_WITH_TIMEOUT(probed().contains("workspace_painted"), waitMs);
        shell->removeEventFilter(&spy);
    }

    void showsTheConnection()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs.setString(QStringLiteral("remoteUrl"), m_backend.url().toString());
        AppController app(&prefs, {});
        RootView root(&app);
        root.resize(1000, 700);
        root.show();
        // Before the first state, while the splash's card hides everything, a blank page stands
        // for the connect screen, which is not made yet.
        QVERIFY(root.splash()->covers());
        QVERIFY(!root.findChild<ConnectScreen *>());
        QVERIFY(root.currentPage());
        QVERIFY(!root.shell());
        // In remote mode the splash never waits for the connection: once its card begins to
        // fade without a state, the connect screen is there.
        QVERIFY(root.ready());
        QTRY_VERIFY_WITH_TIMEOUT(!root.splash()->covers(), waitMs);
        QVERIFY(root.findChild<ConnectScreen *>());
        QCOMPARE(root.currentPage(), static_cast<QWidget *>(root.connectScreen()));
        QCOMPARE(root.statusText(), QStringLiteral("Connect"));
        app.connect();
        // The first state brings the workspace.
        QTRY_VERIFY_WITH_TIMEOUT(root.shell() != nullptr, waitMs);
        QCOMPARE(root.currentPage(), static_cast<QWidget *>(root.shell()));
        // Connecting anew drops the state: the connect screen comes back until the next state,
        // and then a new workspace starts.
        QPointer<Shell> first = root.shell();
        app.connect();
        QCOMPARE(root.currentPage(), static_cast<QWidget *>(root.connectScreen()));
        QTRY_VERIFY_WITH_TIMEOUT(root.shell() != nullptr, waitMs);
        QTRY_VERIFY(!first);
        app.toast(QStringLiteral("Hello"), ToastKind::Ok);
        QVERIFY(root.toastHost()->showing());
        QCOMPARE(root.toastHost()->current()->text, QStringLiteral("Hello"));
        bool done = false;
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }

    // "Restart local backend" connects anew: the window goes from the workspace straight to the
    // connect screen (or to the next workspace when it comes first) and never to an empty page,
    // neither as the page shown nor as a frame painted.
    void restartShowsTheConnectScreenAtOnce()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("mode"), QStringLiteral("local"));
        prefs.setInteger(QStringLiteral("port"), m_backend.port());
        for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
            prefs.setFlag(QStringLiteral("tour_shown_") + id, true);
        prefs.setFlag(QStringLiteral("setup_done_v1"), true);
        AppController app(&prefs, {});
        RootView root(&app);
        root.resize(1024, 768);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        app.connect();
        QTRY_VERIFY_WITH_TIMEOUT(root.shell() != nullptr, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!root.splash()->covers(), waitMs);
        auto *pages = qobject_cast<QStackedWidget *>(root.currentPage()->parentWidget());
        QVERIFY(pages);
        for (int round = 0; round < 2; ++round) {
            QPointer<Shell> before = root.shell();
            PaintLog painted(pages);
            QTRY_VERIFY_WITH_TIMEOUT(painted.seen(before), waitMs);
            painted.clear();
            // Every page made current on the way, even for a moment.
            QList<QPointer<QWidget>> current;
            const auto watch = QObject::connect(pages, &QStackedWidget::currentChanged, pages,
                                                [&](int i) { current.append(pages->widget(i)); });
            app.restartLocalBackend();
            QCOMPARE(root.currentPage(), static_cast<QWidget *>(root.connectScreen()));
            QTRY_VERIFY_WITH_TIMEOUT(root.shell() != nullptr && root.shell() != before.data(), waitMs);
            QTRY_VERIFY_WITH_TIMEOUT(painted.seen(root.shell()), waitMs);
            QObject::disconnect(watch);
            QVERIFY(!current.isEmpty());
            QCOMPARE(current.first().data(), static_cast<QWidget *>(root.connectScreen()));
            for (const QPointer<QWidget> &w : current)
                QVERIFY2(w == root.connectScreen() || w == root.shell(),
                         w ? w->metaObject()->className() : "a page already gone");
            for (const auto &p : painted.pages)
                QVERIFY2(p.first == root.connectScreen() || p.first == root.shell(), qPrintable(p.second));
        }
        bool done = false;
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }

    // A tour explains the workspace it runs in: when that workspace goes (a restart, a new
    // connection) its card goes with it, the focus does not stay on it, and the tour, not seen
    // through, is not marked and plays again in the next workspace.
    void tourGoesWithItsWorkspace_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("restart local backend") << true;
        QTest::newRow("connect anew") << false;
    }

    void tourGoesWithItsWorkspace()
    {
        QFETCH(bool, restart);
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("mode"), restart ? QStringLiteral("local") : QStringLiteral("remote"));
        prefs.setInteger(QStringLiteral("port"), m_backend.port());
        prefs.setString(QStringLiteral("remoteUrl"), m_backend.url().toString());
        prefs.setFlag(QStringLiteral("setup_done_v1"), true);
        AppController app(&prefs, {});
        RootView root(&app);
        root.resize(1400, 900);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        app.connect();
        QTRY_VERIFY_WITH_TIMEOUT(root.shell() != nullptr && root.shell()->tours(), waitMs);
        QPointer<Shell> before = root.shell();
        QTRY_VERIFY_WITH_TIMEOUT(before->tours()->overlay() && before->tours()->overlay()->isVisible(), waitMs);
        QPointer<TourOverlay> tour = before->tours()->overlay();
        QTRY_VERIFY(tour->hasFocus());
        const QString home = TourController::prefKey(QStringLiteral("home"));

        if (restart)
            app.restartLocalBackend();
        else
            app.connect();
        QVERIFY(root.currentPage() != before.data());
        for (TourOverlay *o : root.findChildren<TourOverlay *>())
            QVERIFY(!o->isVisible() && !o->card()->isVisible());
        QVERIFY(!prefs.flag(home).value_or(false));
        const auto focusAway = [&] {
            QWidget *f = QApplication::focusWidget();
            return !f || (f->isVisible() && f != tour.data() && !(before && before->isAncestorOf(f)));
        };
        QVERIFY(focusAway());
        QTRY_VERIFY(!tour);

        // The next workspace shows the tour again, the only one on screen.
        QTRY_VERIFY_WITH_TIMEOUT(root.shell() != nullptr && root.shell() != before.data(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(root.shell()->tours()->overlay() && root.shell()->tours()->overlay()->isVisible(),
                                 waitMs);
        int visible = 0;
        for (TourOverlay *o : root.findChildren<TourOverlay *>())
            visible += o->isVisible() ? 1 : 0;
        QCOMPARE(visible, 1);
        QTest::keyClick(root.shell()->tours()->overlay(), Qt::Key_Escape);
        QVERIFY(prefs.flag(home).value_or(false));
        bool done = false;
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }

    void failedBackendIsShown()
    {
        QTemporaryDir dir;
        QTemporaryDir empty;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("backendDir"), empty.path());
        prefs.setInteger(QStringLiteral("port"), 1);
        AppController app(&prefs, {});
        RootView root(&app);
        QVERIFY(!root.ready());
        app.connect();
        QTRY_VERIFY_WITH_TIMEOUT(app.connectFailed(), waitMs);
        QVERIFY(root.ready());
        // The card fades once the root is ready and its intro is over; the failure shows then.
        QTRY_VERIFY_WITH_TIMEOUT(!root.splash()->covers(), waitMs);
        QCOMPARE(root.currentPage(), static_cast<QWidget *>(root.connectScreen()));
        QCOMPARE(root.statusText(), app.backend()->error());
        QVERIFY(root.connectScreen()->shown().failed);
        QVERIFY(root.connectScreen()->shown().retry);
        bool done = false;
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }

    // The start shows the splash from the window's first frame; the root view built later takes
    // that splash over (its intro goes on where it was) instead of starting one of its own.
    void takesOverTheShownSplash()
    {
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs.setString(QStringLiteral("remoteUrl"), m_backend.url().toString());
        AppController app(&prefs, {});
        auto *start = new QWidget;
        auto *splash = new LaunchSplash(start);
        start->resize(800, 600);
        start->show();
        QVERIFY(QTest::qWaitForWindowExposed(start));
        const SplashTimeline *timeline = &splash->timeline();
        const auto phase = timeline->phase();

        RootView root(&app, nullptr, splash);
        QCOMPARE(root.splash(), splash);
        QCOMPARE(splash->parentWidget(), static_cast<QWidget *>(&root));
        QCOMPARE(&root.splash()->timeline(), timeline);
        QCOMPARE(timeline->phase(), phase);
        QPointer<LaunchSplash> kept(splash);
        delete start;
        QVERIFY(kept);
        root.resize(800, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->geometry(), root.rect());
        // It wraps the root's pages as its own would.
        QCOMPARE(splash->child(), root.currentPage()->parentWidget());
    }

    void themeFollowsTheSetting_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << int(ThemeMode::Dark) << true;
        QTest::newRow("light") << int(ThemeMode::Light) << false;
    }
    void themeFollowsTheSetting()
    {
        QFETCH(int, mode);
        QFETCH(bool, dark);
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        AppController app(&prefs, {});
        RootView root(&app);
        root.resize(600, 400);
        root.show();
        app.setTheme(dark ? ThemeMode::Light : ThemeMode::Dark);
        const quint64 generation = themeGeneration();
        app.setTheme(ThemeMode(mode));
        QCOMPARE(themeIsDark(), dark);
        QVERIFY(themeGeneration() > generation);
        QCOMPARE(QApplication::palette().color(QPalette::Window), theme().surface);
        QCOMPARE(theme().surface.rgba(), dark ? 0xFF181B23u : 0xFFFFFDF8u);
        // A setting that changes no look leaves the theme's generation alone.
        const quint64 settled = themeGeneration();
        app.setShowSystem(true);
        QCOMPARE(themeGeneration(), settled);
    }
};

QTEST_MAIN(TestRootView)
#include "tst_root_view.moc"
