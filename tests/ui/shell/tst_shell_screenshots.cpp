// Screenshots of the whole workspace window against the test backend, wide and narrow, light
// and dark, English and Chinese, and of the connect screen; written as PNG files to
// <build>/screenshots/. Each shot is also checked for the frame's own surfaces.
#include "shell_harness.h"
#include "tests/support/screenshot_looks.h"

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/kit/style.h"
#include "ui/shell/top_bar.h"
#include "ui/shell/left_pane.h"
#include "ui/shell/session_picker.h"
#include "ui/kit/toast_host.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {
using looks::applyLook;
using looks::settle;
using looks::shotDir;

// Allows a difference of 3 in each of red, green and blue, so 250 matches 253 but not 254. Alpha
// is not compared.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}
} // namespace

// One test backend serves the workspace tests, and each row builds its own controller and window
// on top of it. Theme and language outlive a row, so each test applies its look before it creates
// widgets. The connect screen test does not use the shared backend; it sets up a local one that
// fails to start.
class TestShellScreenshots : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        AppFonts::loadAvailableFonts();
        // When this check fails, Qt Test runs none of the test functions, so they can count on a
        // started backend.
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void cleanupTestCase() { applyLook(false, QStringLiteral("en")); }

    void workspace_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        // Two themes, two languages and two window sizes give eight rows. The widths 1440 and 820
        // lie on either side of the layout breakpoint of 900.
        for (const bool dark : {false, true})
            for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
                const QString look = (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + lang;
                QTest::newRow(qPrintable(QStringLiteral("wide_") + look)) << 1440 << 900 << dark << lang;
                QTest::newRow(qPrintable(QStringLiteral("narrow_") + look)) << 820 << 760 << dark << lang;
            }
    }

    void workspace()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(dark, lang);
        // Declared before the shell and therefore destroyed after it, which matters because the
        // shell is given a plain pointer to the harness's controller.
        ShellHarness h(m_backend.url().toString());
        h.app->setLang(lang);
        h.connect();
        // The shell is built only once the connection is live, so the picture does not depend on
        // how fast the backend answers.
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, shellWaitMs);
        Shell shell(h.app.get());
        shell.resize(width, height);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        settle();
        const QImage img = shell.grab().toImage();
        // The grabbed image is measured in device pixels; dividing by the pixel ratio gives the
        // logical window size back.
        QCOMPARE(img.size() / img.devicePixelRatio(), QSize(width, height));
        const QString name = QStringLiteral("workspace_%1_%2_%3.png")
                                 .arg(width >= 900 ? QStringLiteral("wide") : QStringLiteral("narrow"),
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"), lang);
        QVERIFY(img.save(shotDir() + QLatin1Char('/') + name));
        // The top bar stands on the lowest surface; in the wide layout so does the left pane.
        QVERIFY(near(img.pixelColor(int(width * 0.45), 4), theme().lowest));
        // Uses the same 900 as the layout. In the wide case the sample lies at (10, 890), near the
        // bottom of the left pane. At 820 the pane is a drawer, so the layout flag is checked
        // instead.
        if (width >= 900)
            QVERIFY(near(img.pixelColor(10, height - 10), theme().lowest));
        else
            QCOMPARE(shell.narrow(), true);
        // In Chinese the frame's own words are translated.
        if (lang == QLatin1String("zh"))
            QVERIFY(shell.rightPane()->teamLabel() != QStringLiteral("Team  4"));
    }

    void pickerAndDrawer_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void pickerAndDrawer()
    {
        QFETCH(bool, dark);
        applyLook(dark, QStringLiteral("en"));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        {
            // The inner block destroys this wide shell before the narrow one is created on the
            // same controller.
            Shell shell(h.app.get());
            shell.resize(1440, 900);
            shell.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shell));
            SessionPicker *picker = sessionPicker(&shell, h.app.get());
            // The pointer is used below to dismiss the picker, so a null result has to end the
            // test here.
            QVERIFY(picker);
            settle();
            QVERIFY(shell.window()->grab().save(shotDir() + QStringLiteral("/picker_%1.png").arg(dark ? "dark" : "light")));
            // The picker is closed and the window left to settle before the menu opens, so that
            // the second picture shows the menu alone.
            picker->dismiss();
            settle();
            SessionList *list = shell.leftPane()->sessionList();
            // The result is checked so that a menu that did not open fails the test instead of
            // being saved as a picture without it.
            QVERIFY(list->openMenu(1));
            settle();
            QVERIFY(shell.window()->grab().save(shotDir() + QStringLiteral("/session_menu_%1.png").arg(dark ? "dark" : "light")));
        }
        Shell narrow(h.app.get());
        narrow.resize(820, 760);
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        // Below the breakpoint this opens the left drawer, as the check after settling confirms.
        narrow.toggle(true);
        settle();
        QVERIFY(narrow.leftDrawer()->isOpen());
        QCOMPARE(narrow.leftDrawer()->panelRect().width(), 320);
        QVERIFY(narrow.grab().save(shotDir() + QStringLiteral("/drawer_%1.png").arg(dark ? "dark" : "light")));
    }

    // The smaller looks of the workspace at 1024x768 (the right pane closed, as a person gives
    // the centre room there) and at 1440x900: the Locks tab, the Usage tab without plan limits,
    // the Activity toolbar, a success toast over the chat, and the session picker.
    void smallLooks_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        // Five subjects at two sizes, each repeated for every look that forEachLook supplies. The
        // row name carries only the width, which is enough to tell the two sizes apart.
        for (const QString &what : {QStringLiteral("locks"), QStringLiteral("usage"), QStringLiteral("activity"),
                                    QStringLiteral("toast"), QStringLiteral("picker")})
            for (const QSize &size : {QSize(1024, 768), QSize(1440, 900)})
                looks::forEachLook([&](bool dark, const QString &lang) {
                    QTest::newRow(qPrintable(QStringLiteral("%1_%2_%3").arg(what).arg(size.width()).arg(looks::lookName(dark, lang))))
                        << what << size << dark << lang;
                });
    }
    void smallLooks()
    {
        QFETCH(QString, what);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(dark, lang);
        ShellHarness h(m_backend.url().toString());
        // False at 1024 and true at 1440. It is written before the shell exists, so the window is
        // built with the preference already in place.
        h.prefs->setFlag(QStringLiteral("rightOpen"), size.width() >= 1440);
        h.app->setLang(lang);
        h.connect();
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, shellWaitMs);
        // The names of the looks are not all names of tabs: "locks" is found under the files tab
        // and "usage" under stats. The toast and picker looks both use the chat tab as their
        // background.
        const QString tab = what == QLatin1String("locks")      ? QStringLiteral("files")
                          : what == QLatin1String("usage")      ? QStringLiteral("stats")
                          : what == QLatin1String("activity") ? QStringLiteral("activity")
                                                               : QStringLiteral("chat");
        h.app->setTab(tab);
        Shell shell(h.app.get());
        // It is a child of the shell but also a local declared after it, so it is destroyed first
        // and leaves its parent before the shell deletes its children.
        ToastHost toasts(&shell);
        // Connected before the toast is requested further down; a signal sent earlier would reach
        // no one.
        QObject::connect(h.app.get(), &AppController::toastRequested, &toasts, &ToastHost::show);
        shell.resize(size);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // The plan usage arrives asynchronously. Waiting until it is present and no longer loading
        // keeps a half-loaded tab out of the picture.
        if (what == QLatin1String("usage"))
            QTRY_VERIFY_WITH_TIMEOUT(h.app->planUsage() && !h.app->planUsageLoading(), shellWaitMs);
        // The leading :: picks the global tr; inside a QObject class a plain tr would find
        // QObject::tr. The inner call translates the label first, which then fills {label}, as in
        // "Send: done" in English.
        if (what == QLatin1String("toast"))
            h.app->toast(::tr(QStringLiteral("{label}: done"), {{QStringLiteral("label"), ::tr(QStringLiteral("Send"))}}),
                         ToastKind::Ok);
        // Stays null for the other looks, and the checks after the picture use that to choose
        // their branch.
        SessionPicker *picker = what == QLatin1String("picker") ? sessionPicker(&shell, h.app.get()) : nullptr;
        settle();
        const QImage img = shell.grab().toImage();
        QVERIFY(img.save(shotDir() + QStringLiteral("/looks_%1_%2x%3_%4.png")
                                         .arg(what).arg(size.width()).arg(size.height()).arg(looks::lookName(dark, lang))));
        if (picker) {
            // Two sessions: the picker holds them and little more.
            QCOMPARE(picker->list()->viewport()->height(), 2 * SessionPicker::rowHeight);
            picker->dismiss();
        } else {
            // Samples the top bar at 45 percent of the width, 4 pixels down: x is 460 at 1024 and
            // 648 at 1440.
            QVERIFY(near(img.pixelColor(int(size.width() * 0.45), 4), theme().lowest));
        }
    }

    // The connect screen after a failed start, at both window sizes and in a narrow window
    // where its buttons wrap.
    void connectScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        for (const QSize &size : {QSize(1024, 768), QSize(1440, 900), QSize(360, 640)})
            looks::forEachLook([&](bool dark, const QString &lang) {
                QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(size.width()).arg(looks::lookName(dark, lang))))
                    << size << dark << lang;
            });
    }

    void connectScreen()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        applyLook(dark, lang);
        QTcpServer probe;
        // Port 0 lets the system choose a free port. The number has to be read before close(),
        // because a server that is not listening reports 0.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        // Frees the port again, so the app finds no server there that it could use in place of
        // starting its own.
        probe.close();
        // A local backend that cannot start (its folder holds no server): Retry, Settings and
        // the backend log are all offered.
        QTemporaryDir dir;
        // Both folders are declared before the preferences and the controller, so they still exist
        // while those are being destroyed.
        QTemporaryDir emptyBackend;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        // The mode, port and folder are stored before the controller is created and told to
        // connect.
        prefs.setString(QStringLiteral("mode"), QStringLiteral("local"));
        prefs.setInteger(QStringLiteral("port"), port);
        prefs.setString(QStringLiteral("backendDir"), emptyBackend.path());
        AppController app(&prefs, {});
        app.setLang(lang);
        ConnectScreen screen(&app);
        // Connected before app.connect(), so the screen follows each state change from the first
        // one on.
        QObject::connect(&app, &AppController::changed, &screen, &ConnectScreen::sync);
        screen.resize(size);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        app.connect();
        // Waits up to 30 seconds for the start to be given up and reported as failed.
        QTRY_VERIFY_WITH_TIMEOUT(app.connectFailed(), 30000);
        settle();
        const QImage img = screen.grab().toImage();
        // The corner at (5, 5) shows the screen's plain background, which is a different surface
        // from the one under the workspace's top bar.
        QVERIFY(near(img.pixelColor(5, 5), theme().surface));
        QVERIFY(img.save(shotDir() + QStringLiteral("/connect_failed_%1x%2_%3.png")
                                         .arg(size.width()).arg(size.height()).arg(looks::lookName(dark, lang))));
        for (AppButton *b : {screen.retryButton(), screen.settingsButton(), screen.backendLogButton()}) {
            QVERIFY(b->isVisible());
            // Maps the button into the screen's coordinates and requires all of it to lie inside.
            // At a width of 360 this fails if the buttons stay in one row that is too long.
            QVERIFY(screen.rect().contains(QRect(b->mapTo(&screen, QPoint(0, 0)), b->size())));
        }
        // Shutdown reports its end through a callback that writes to this local variable, so the
        // test waits for it before the controller and the folders go away.
        bool done = false;
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, shellWaitMs);
    }
};

QTEST_MAIN(TestShellScreenshots)
#include "tst_shell_screenshots.moc"
