/*
 * Drives a real MainWindow through its life: the frame it opens with and saves, its colours,
 * plugins and channels, and the application library loaded into it. Tests get their window from
 * one helper, which takes the settings object holding the saved frame; the later ones hand the
 * window's engine to AppLibrary, whose run places widgets back through that engine. Channel tests
 * play the application's side on the engine's messenger and wait for the reply through the event
 * loop. One temporary folder holds the settings and preferences files, so tests are kept apart by
 * file name, except for the preferences file that the windows share.
 */
#include "engine/method_channel.h"
#include "engine/plugins/file_picker.h"
#include "engine/plugins/local_notifications.h"
#include "engine/plugins/preferences_store.h"
#include "engine/plugins/url_launcher.h"
#include "engine/plugins/web_view.h"
#include "host/app_library.h"
#include "host/fonts_channel.h"
#include "host/host_engine.h"
#include "host/main_window.h"
#include "host/plugins/register_plugins.h"
#include "host/push_bridge.h"
#include "host/window_rules.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QPointer>
#include <QSettings>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before the others, then runs the tests in the order declared
    // here. A slot ending in _data is not a test: it supplies the rows for the test of the same
    // name.
    void initTestCase();
    void noSavedFrame_usesTheSizingRule();
    void savedFrame_isRestored();
    void badSavedFrame_fallsBackToTheRule();
    void shownFrame_staysInsideTheScreen_data();
    void shownFrame_staysInsideTheScreen();
    void title_andMinimumSize();
    void background_followsLightAndDark();
    void plugins_registeredInOrderBeforeTheLibrary();
    void fontsChannel_answersOnTheEngine();
    void settingsItem_asksTheApplication();
    void close_hidesAndKeepsTheSameEngine();
    void pushBridge_followsTheWindowsEngine();
    void appLibrary_runsAndShowsItsRoot();
    void appLibrary_opensTheSocketBeforeTheRoot_data();
    void appLibrary_opensTheSocketBeforeTheRoot();
    void appLibrary_missingOrBroken_data();
    void appLibrary_missingOrBroken();
    void candidatePaths_followTheBuildTree();

private:
    std::unique_ptr<MainWindow> makeWindow(QSettings &state);
    // Shared by the whole run and removed with the test object. A test that needs a fresh start
    // must pick an ini name that no other test uses, since files written here stay for the tests
    // that follow.
    QTemporaryDir m_dir;
};

void TestMainWindow::initTestCase()
{
    // Sends QStandardPaths lookups to test locations, so that a run does not touch the user's own
    // files.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

std::unique_ptr<MainWindow> TestMainWindow::makeWindow(QSettings &state)
{
    MainWindow::Options options;
    // The window gets a pointer, not a copy: the caller's QSettings has to outlive the window. The
    // tests ensure this by declaring the settings first, as locals are destroyed in reverse order.
    options.state = &state;
    // The same file for every window made here, so a preference written by one test is still there
    // for the next unless that test rewrites the file.
    options.preferencesFile = m_dir.filePath(QStringLiteral("prefs.json"));
    return std::make_unique<MainWindow>(options);
}

void TestMainWindow::noSavedFrame_usesTheSizingRule()
{
    QSettings state(m_dir.filePath(QStringLiteral("fresh.ini")), QSettings::IniFormat);
    const auto window = makeWindow(state);
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // Read before any show(), so this is the frame the constructor chose, with no window manager
    // involved yet.
    QCOMPARE(window->geometry(), windowrules::initialFrame(screen->availableGeometry()));
}

void TestMainWindow::savedFrame_isRestored()
{
    QSettings state(m_dir.filePath(QStringLiteral("saved.ini")), QSettings::IniFormat);
    QRect moved;
    {
        // The inner block destroys the first window before the second is made, so the second can
        // take its size only from the settings.
        const auto window = makeWindow(state);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The size must stay at or above the 760x520 minimum. With 770x530 the minimum does not
        // interfere, and a smaller size would be enlarged and fail the comparison below.
        window->setGeometry(QRect(40, 30, 770, 530));
        QTRY_COMPARE(window->geometry().size(), QSize(770, 530));
        moved = window->geometry();
        // Kept as it changes, without a close or a quit.
        QTRY_VERIFY(state.contains(QLatin1String(MainWindow::frameKey)));
    }
    const auto again = makeWindow(state);
    // Only the size is compared: the platform may place a window elsewhere than asked, so the
    // position is not a dependable result.
    QCOMPARE(again->geometry().size(), moved.size());
}

void TestMainWindow::badSavedFrame_fallsBackToTheRule()
{
    QSettings state(m_dir.filePath(QStringLiteral("bad.ini")), QSettings::IniFormat);
    // The key is present but its bytes are not what saveGeometry() writes, so the restore has to
    // be seen to fail; checking only that the key exists would leave the window without the rule's
    // frame.
    state.setValue(QLatin1String(MainWindow::frameKey), QByteArrayLiteral("not a frame"));
    const auto window = makeWindow(state);
    QCOMPARE(window->geometry(), windowrules::initialFrame(QGuiApplication::primaryScreen()->availableGeometry()));
}

void TestMainWindow::shownFrame_staysInsideTheScreen_data()
{
    QTest::addColumn<QString>("saved");
    QTest::newRow("first run") << QString();
    QTest::newRow("saved past the bottom") << QStringLiteral("bottom");
    QTest::newRow("saved as large as the screen") << QStringLiteral("screen");
}

// Shown, whether from the sizing rule or from a saved frame, the window's frame with whatever
// decorations the platform puts around it lies inside the screen's available area.
void TestMainWindow::shownFrame_staysInsideTheScreen()
{
    QFETCH(QString, saved);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Each row has its own file, from "fit-.ini" for the first run to "fit-screen.ini", so a frame
    // saved by one row is not read by another.
    QSettings state(m_dir.filePath(QStringLiteral("fit-%1.ini").arg(saved)), QSettings::IniFormat);
    if (!saved.isEmpty()) {
        // A frame saved on another screen or by an earlier run: the window shown there.
        QWidget other;
        // For "bottom", the top edge is 200 pixels above the last available row and the height is
        // 530, so the lower edge lies 329 pixels below that row. For "screen", the contents alone
        // fill the area, so a title bar of, say, 30 pixels would push the frame out unless the
        // window shrinks.
        other.setGeometry(saved == QLatin1String("bottom") ? QRect(available.left() + 10, available.bottom() - 200, 770, 530)
                                                           : available);
        state.setValue(QLatin1String(MainWindow::frameKey), other.saveGeometry());
    }
    const auto window = makeWindow(state);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Lets moves and resizes still queued after the first exposure take effect before the frame is
    // measured.
    QApplication::processEvents();
    // frameGeometry() counts the platform's decorations, which geometry() leaves out; they are
    // known only once the window is shown.
    const QRect frame = window->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                                                       .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                                       .arg(available.width()).arg(available.height())));
}

void TestMainWindow::title_andMinimumSize()
{
    QSettings state(m_dir.filePath(QStringLiteral("title.ini")), QSettings::IniFormat);
    const auto window = makeWindow(state);
    // Both sides use the system's language list, so the check holds whatever language the machine
    // is set to.
    QCOMPARE(window->windowTitle(), windowrules::windowTitle(QLocale::system().uiLanguages()));
    QCOMPARE(window->minimumSize(), QSize(760, 520));
}

void TestMainWindow::background_followsLightAndDark()
{
    QSettings state(m_dir.filePath(QStringLiteral("bg.ini")), QSettings::IniFormat);
    const auto window = makeWindow(state);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The palette belongs to the whole application, so it is kept here and put back at the end;
    // the tests after this one would otherwise run with the light test palette.
    const QPalette original = QApplication::palette();

    QPalette dark = original;
    // Only the Window role changes, and that is enough to switch the background. The colour
    // expected is the window's own dark shade, not the 0x20 grey set here.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    // Polled, because the palette change may reach the window through the event loop rather than
    // within setPalette().
    QTRY_COMPARE(window->backgroundColor(), QColor(0x11, 0x13, 0x19));
    // The colour is what is painted, not only what is stored.
    const QImage shot = window->centralWidget()->grab().toImage();
    // A point one pixel in from the last column and row: at a width of 770 that is x = 768. No
    // root widget is placed in this test, so the window's background is what shows there.
    QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(0x11, 0x13, 0x19));

    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    QApplication::setPalette(light);
    QTRY_COMPARE(window->backgroundColor(), QColor(0xF6, 0xF1, 0xE7));
    QApplication::setPalette(original);
}

void TestMainWindow::plugins_registeredInOrderBeforeTheLibrary()
{
    QSettings state(m_dir.filePath(QStringLiteral("plugins.ini")), QSettings::IniFormat);
    const auto window = makeWindow(state);
    PluginRegistry *plugins = window->engine()->plugins();
    // List equality includes the order, so a plugin added, dropped or moved in the registration
    // needs the same change here. No library is run in this test: making the window is what
    // registers them.
    QCOMPARE(plugins->pluginKeys(), QStringList({
                                        QString::fromLatin1(FilePicker::pluginKey),
                                        QString::fromLatin1(LocalNotifications::pluginKey),
                                        QString::fromLatin1(PreferencesStore::pluginKey),
                                        QString::fromLatin1(UrlLauncher::pluginKey),
                                        QString::fromLatin1(WebViewFactory::pluginKey),
                                    }));
    QVERIFY(plugins->service<FilePicker>());
    QVERIFY(plugins->service<LocalNotifications>());
    QVERIFY(plugins->service<UrlLauncher>());
    QVERIFY(plugins->service<WebViewFactory>());
    PreferencesStore *prefs = plugins->service<PreferencesStore>();
    QVERIFY(prefs);
    // Goes into the shared prefs.json and stays there; the test that starts the library overwrites
    // the file for this reason.
    QVERIFY(prefs->setString(QStringLiteral("mode"), QStringLiteral("local")));
    QCOMPARE(prefs->string(QStringLiteral("mode")), std::optional<QString>(QStringLiteral("local")));
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("prefs.json"))));
    // The URL launcher refuses what is not a web or mail address.
    QVERIFY(!plugins->service<UrlLauncher>()->openExternal(QUrl(QStringLiteral("file:///etc/passwd"))));
}

void TestMainWindow::fontsChannel_answersOnTheEngine()
{
    QSettings state(m_dir.filePath(QStringLiteral("fonts.ini")), QSettings::IniFormat);
    const auto window = makeWindow(state);
    MethodChannel app(window->engine()->messenger(), QStringLiteral("velquora/fonts"));
    std::optional<MethodResponse> got;
    // The reply may come later through the event loop, so it is stored in an optional: an empty
    // one means no answer yet, which differs from an answer with an empty list.
    app.invokeMethod(QStringLiteral("families"), {}, [&](const MethodResponse &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(got->value.toStringList(), QFontDatabase::families());
}

// The Velquora menu's "Settings…" names Ctrl+, (the application binds the key itself) and, when
// chosen, asks the application for its settings over "velquora/menu".
void TestMainWindow::settingsItem_asksTheApplication()
{
    QSettings state(m_dir.filePath(QStringLiteral("settings-item.ini")), QSettings::IniFormat);
    const auto window = makeWindow(state);
    QAction *item = window->settingsAction();
    QVERIFY(item);
    // In a Qt menu, the text after the tab is shown in the shortcut column but binds nothing. The
    // empty shortcut() checked next confirms that the menu does not take the key from the
    // application.
    QCOMPARE(item->text(), QStringLiteral("Settings…\tCtrl+,"));
    QVERIFY(item->shortcut().isEmpty());
    QVERIFY(window->menuBar()->actions().first()->menu()->actions().contains(item));
    QStringList calls;
    MethodChannel app(window->engine()->messenger(), QStringLiteral("velquora/menu"));
    // The test stands in for the application here, so it also completes the call with success(),
    // leaving no caller without an answer.
    app.setMethodCallHandler([&calls](const MethodCall &call, MethodResult result) {
        calls.append(call.method);
        result.success();
    });
    item->trigger();
    QTRY_COMPARE(calls, QStringList{QStringLiteral("settings")});
}

void TestMainWindow::close_hidesAndKeepsTheSameEngine()
{
    QSettings state(m_dir.filePath(QStringLiteral("close.ini")), QSettings::IniFormat);
    const auto window = makeWindow(state);
    HostEngine *engine = window->engine();
    auto *root = new QLabel(QStringLiteral("root"));
    window->setRootWidget(root);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Closing must only hide the window. The engine and root pointers are compared afterwards to
    // show that neither was rebuilt, so the interface is still there when the window is shown
    // again.
    window->close();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->engine(), engine);
    QCOMPARE(window->rootWidget(), root);
    window->show();
    QVERIFY(window->isVisible());
    QCOMPARE(window->rootWidget(), root);
}

void TestMainWindow::pushBridge_followsTheWindowsEngine()
{
    QSettings state(m_dir.filePath(QStringLiteral("push.ini")), QSettings::IniFormat);
    auto window = makeWindow(state);
    // The bridge is one shared object, attached just by making a window; no call in this test
    // attaches it.
    QVERIFY(PushBridge::shared().attached());
    MethodChannel app(window->engine()->messenger(), QStringLiteral("velquora/push"));
    std::optional<MethodResponse> got;
    app.invokeMethod(QStringLiteral("register"), {}, [&](const MethodResponse &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->isSuccess());
    // A window that goes takes its channel with it; a later token has nowhere to go.
    window.reset();
    QVERIFY(!PushBridge::shared().attached());
    // Nothing is left to receive this one-byte token. The check is that the call returns without
    // using the channel that went with the window.
    PushBridge::shared().token(QByteArray("\x01", 1));
}

void TestMainWindow::appLibrary_runsAndShowsItsRoot()
{
    const QString binary = qEnvironmentVariable("VELQUORA_BINARY_DIR");
    QVERIFY(!binary.isEmpty());
    QSettings state(m_dir.filePath(QStringLiteral("library.ini")), QSettings::IniFormat);
    // The library really starts: point it at a server that is not there, so that it neither
    // starts a backend nor finds one that happens to run on this machine.
    {
        // Replaces the whole file, including the "local" mode an earlier test saved. It is closed
        // at the end of the block, so the contents are on disk before the window is made.
        QFile prefs(m_dir.filePath(QStringLiteral("prefs.json")));
        QVERIFY(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        prefs.write("{\"mode\": \"remote\", \"remoteUrl\": \"http://127.0.0.1:9\"}\n");
    }
    const auto window = makeWindow(state);
    // Watch the application library's question arrive on the host's fonts channel.
    int fontQuestions = 0;
    // Set before the library runs, so that its first question is counted. The handler answers
    // every message, since the root view is not placed until the answer arrives.
    window->engine()->hostMessenger()->setMessageHandler(
        QStringLiteral("velquora/fonts"), [&](const QByteArray &message, BinaryReply reply) {
            const auto call = StandardMethodCodec::decodeMethodCall(message);
            if (call && call->method == QLatin1String("families"))
                ++fontQuestions;
            reply(*StandardMethodCodec::encodeSuccessEnvelope(QStringList{QStringLiteral("Noto Sans")}));
        });
    AppLibrary library;
    // With a binary folder /b the candidates are /b/host, /b/app and /b/lib/velquora, each with
    // the library's file name. The build puts the library in the second, which is the path
    // expected below.
    const QStringList candidates = AppLibrary::candidatePaths(binary + QStringLiteral("/host"));
    QVERIFY2(library.run(candidates, window->engine()), qPrintable(library.errorText()));
    QCOMPARE(QFileInfo(library.loadedPath()).canonicalFilePath(),
             QFileInfo(binary + QStringLiteral("/app/libvelquora-app.so")).canonicalFilePath());
    // The splash stands in the window from the start; the root arrives once the library has
    // its answer about the installed fonts, and takes the splash over.
    QVERIFY(window->rootWidget());
    // A QPointer becomes null when its widget is deleted, so the later check on it proves that the
    // root view took over this very splash instead of making another.
    const QPointer<QWidget> splash = window->rootWidget()->findChild<QWidget *>(QStringLiteral("launchSplash"));
    QVERIFY(splash);
    QTRY_COMPARE(fontQuestions, 1);
    QTRY_COMPARE(window->rootWidget()->objectName(), QStringLiteral("rootView"));
    QVERIFY(splash);
    QCOMPARE(splash->parentWidget(), window->rootWidget());
    // The connect screen (remote mode, no state yet) shows once the splash's card fades.
    const auto status = [&window] {
        // Looked up afresh on each poll, as the label does not exist at first and findChild()
        // returns null until it does.
        return window->rootWidget()->findChild<QLabel *>(QStringLiteral("connectionStatus"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(status(), 10000);
    QCOMPARE(status()->text(), QStringLiteral("Connect"));
    // The menu's "Settings…" opens the application's settings window over it.
    window->show();
    window->settingsAction()->trigger();
    // The window's class lives in the loaded library, so it is recognised by its meta-object's
    // class name; renaming that class would make this poll time out. Hidden windows do not count.
    const auto settingsOpen = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && QByteArray(w->metaObject()->className()) == "SettingsWindow")
                return true;
        return false;
    };
    QTRY_VERIFY(settingsOpen());
}

void TestMainWindow::appLibrary_opensTheSocketBeforeTheRoot_data()
{
    QTest::addColumn<QByteArray>("prefsJson");
    QTest::addColumn<int>("sockets");
    QTest::newRow("remote: the socket opens at once") << QByteArray("{\"mode\": \"remote\", \"remoteUrl\": \"http://127.0.0.1:9\"}") << 1;
    // A folder that is no backend: nothing answers the probe and nothing can be started, so
    // no socket opens; the interface comes all the same.
    QTest::newRow("local, no backend: the root comes without one")
        << QByteArray("{\"mode\": \"local\", \"port\": 9, \"backendDir\": \"" + m_dir.path().toUtf8() + "\"}") << 0;
}

void TestMainWindow::appLibrary_opensTheSocketBeforeTheRoot()
{
    QFETCH(QByteArray, prefsJson);
    QFETCH(int, sockets);
    const QString binary = qEnvironmentVariable("VELQUORA_BINARY_DIR");
    QVERIFY(!binary.isEmpty());
    // A file of its own, so the rows neither read nor disturb the preferences the windows share.
    const QString prefsFile = m_dir.filePath(QStringLiteral("socket-first.json"));
    {
        QFile prefs(prefsFile);
        QVERIFY(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        prefs.write(prefsJson + '\n');
    }
    // The controller the library makes is a child of the application; an earlier start's
    // controller (and its reconnecting socket) is not this one's.
    const QObjectList before = QCoreApplication::instance()->children();
    // The socket class is the library's own: known here by its name only.
    const auto socketsNow = [&before] {
        int count = 0;
        for (QObject *child : QCoreApplication::instance()->children()) {
            if (before.contains(child))
                continue;
            // The search goes to any depth below each new child, but does not look at the child
            // itself: the socket is expected inside the controller, not directly under the
            // application.
            for (const QObject *object : child->findChildren<QObject *>())
                count += qstrcmp(object->metaObject()->className(), "DashboardSocket") == 0;
        }
        return count;
    };
    QPointer<QWidget> placed;
    QStringList placements;
    // A recorder takes the window's place: each widget the engine hands over is noted by name, and
    // a null root as an empty name. The two variables are declared before the engine so that they
    // outlive it, since the callback refers to them.
    HostEngine engine([&](QWidget *root) {
        placed = root;
        placements.append(root ? root->objectName() : QString());
    });
    QWidget host;
    // What a MainWindow sets up for itself has to be done by hand here, and before run(): the
    // library uses the plugins and the fonts channel as it starts.
    RegisterGeneratedPlugins(&engine.registry(), &host, nullptr, prefsFile);
    const auto fonts = attachFontsChannel(engine.hostMessenger());
    AppLibrary library;
    QVERIFY2(library.run(AppLibrary::candidatePaths(binary + QStringLiteral("/host")), &engine),
             qPrintable(library.errorText()));
    // The dashboard socket was opened (it connects on its own thread) by the time the start
    // hands the window over: before the interface, even before its first frame.
    QCOMPARE(socketsNow(), sockets);
    // First the splash, for the window's first frame; then the interface.
    QVERIFY(placed);
    // value(0) gives an empty string when nothing was placed, so the comparison fails cleanly
    // instead of reading past the list.
    QCOMPARE(placements.value(0), QStringLiteral("startPage"));
    QTRY_COMPARE(placements.size(), 2);
    QCOMPARE(placed->objectName(), QStringLiteral("rootView"));
    // The recorder gave the root no parent, so the test has to delete it, and does so while the
    // engine and the library are still alive.
    delete placed.data();
}

void TestMainWindow::appLibrary_missingOrBroken_data()
{
    QTest::addColumn<QString>("fileContent"); // empty: no file at all
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("preloaded");
    // Two faults, each with and without a preload, make four rows: a failed preload must lead to
    // the same error as a failed run.
    for (const bool preloaded : {false, true}) {
        const char *how = preloaded ? " (preloaded)" : "";
        QTest::addRow("missing%s", how) << QString() << QStringLiteral("was not found") << preloaded;
        QTest::addRow("not a library%s", how) << QStringLiteral("plain text") << QStringLiteral("could not be loaded")
                                               << preloaded;
    }
}

void TestMainWindow::appLibrary_missingOrBroken()
{
    QFETCH(QString, fileContent);
    QFETCH(QString, expected);
    QFETCH(bool, preloaded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(AppLibrary::fileName));
    if (!fileContent.isEmpty()) {
        // The block closes the file, so its text is written out before the loader opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContent.toUtf8());
    }
    QSettings state(m_dir.filePath(QStringLiteral("broken.ini")), QSettings::IniFormat);
    const auto window = makeWindow(state);
    AppLibrary library;
    if (preloaded)
        library.preload({path});
    QVERIFY(!library.run({path}, window->engine()));
    QVERIFY2(library.errorText().contains(expected), qPrintable(library.errorText()));
    // A failed start leaves the window empty, without even the splash that a successful run places
    // first.
    QVERIFY(!window->rootWidget());
}

void TestMainWindow::candidatePaths_followTheBuildTree()
{
    // Order matters: beside the program first, then the two neighbouring folders of the build
    // tree. The expected paths are fixed text, so the files need not exist on this machine.
    QCOMPARE(AppLibrary::candidatePaths(QStringLiteral("/opt/velquora/build/host")),
             QStringList({QStringLiteral("/opt/velquora/build/host/libvelquora-app.so"),
                          QStringLiteral("/opt/velquora/build/app/libvelquora-app.so"),
                          QStringLiteral("/opt/velquora/build/lib/velquora/libvelquora-app.so")}));
}

// The tests use widgets, palettes and screens, so they need the full application object that this
// macro creates, not the one without a GUI.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
