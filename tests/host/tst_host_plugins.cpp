#include "host/plugins/browser_url_launcher.h"
#include "host/plugins/desktop_notifications.h"
#include "host/plugins/dialog_file_picker.h"
#include "host/plugins/text_web_view.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QtTest>

// A notification service of our own on a private session bus, recording what it is asked.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        QString app;
        uint replaces;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Shown> shown;
    uint nextId = 41;
    QStringList capabilities{QStringLiteral("body")};

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &app, uint replaces, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        shown.append({app, replaces, summary, body, hints});
        return replaces ? replaces : ++nextId;
    }
};

class TestHostPlugins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void urlLauncher_allows_data();
    void urlLauncher_allows();
    void readTextFile_data();
    void readTextFile();
    void chooseFolder_answersPathOrNone_data();
    void chooseFolder_answersPathOrNone();
    void chooseSaveLocation_answersTheChosenPath();
    void webView_showsHtmlWithoutRunningScripts();
    void webView_loadsLocalFile();
    void webView_neverHandsOnTheToken_data();
    void webView_neverHandsOnTheToken();
    void notifications_withoutServiceOrTray_areOff();
    void notifications_goToTheDesktopService();
    void notifications_bodyMarkupIsEscaped_data();
    void notifications_bodyMarkupIsEscaped();

private:
    QProcess m_bus;
    QString m_busAddress;
};

void TestHostPlugins::initTestCase()
{
    // A private bus, so the test neither depends on nor disturbs the desktop's own.
    m_bus.setProgram(QStringLiteral("dbus-daemon"));
    m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    m_bus.start();
    if (!m_bus.waitForStarted())
        return;
    QTRY_VERIFY(m_bus.canReadLine());
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
}

void TestHostPlugins::cleanupTestCase()
{
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished();
    }
}

void TestHostPlugins::urlLauncher_allows_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://github.com/org/repo/pull/7" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:7900/api/fs/raw?path=a.html" << true;
    QTest::newRow("mail") << "mailto:team@example.org" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://example.org" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom handler") << "vscode://file/etc/hosts" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("http without host") << "http:///path" << false;
    QTest::newRow("empty mailto") << "mailto:" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHostPlugins::urlLauncher_allows()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(BrowserUrlLauncher::isAllowed(QUrl(url)), allowed);
}

void TestHostPlugins::readTextFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>" for no file
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::newRow("utf-8 key file") << QByteArray("-----BEGIN PRIVATE KEY-----\n密钥\n") << QStringLiteral("-----BEGIN PRIVATE KEY-----\n密钥\n") << false;
    QTest::newRow("empty file") << QByteArray() << QString() << false;
    QTest::newRow("binary file") << QByteArray("\xff\xfe\x00\x80", 4) << QString() << true;
    QTest::newRow("missing file") << QByteArray("<missing>") << QString() << true;
}

void TestHostPlugins::readTextFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(bool, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AuthKey.p8"));
    if (content != "<missing>") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const FilePicker::OpenedFile opened = DialogFilePicker::readTextFile(path);
    QCOMPARE(opened.path, path);
    QCOMPARE(opened.text, text);
    QCOMPARE(!opened.error.isEmpty(), error);
}

void TestHostPlugins::chooseFolder_answersPathOrNone_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

void TestHostPlugins::chooseFolder_answersPathOrNone()
{
    QFETCH(bool, accept);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("project")));
    QWidget window;
    DialogFilePicker picker(&window);
    std::optional<std::optional<QString>> answer;
    picker.chooseFolder(QStringLiteral("Pick a folder"), [&](std::optional<QString> path) { answer = path; });
    QFileDialog *dialog = picker.currentDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Pick a folder"));
    QVERIFY(!answer.has_value());
    const QString project = QDir(dir.path()).filePath(QStringLiteral("project"));
    dialog->setDirectory(project);
    dialog->selectFile(project);
    if (accept)
        static_cast<QDialog *>(dialog)->accept();
    else
        dialog->reject();
    QTRY_VERIFY(answer.has_value());
    if (accept) {
        QVERIFY(answer->has_value());
        QCOMPARE(QFileInfo(**answer).canonicalFilePath(), QFileInfo(project).canonicalFilePath());
        QVERIFY(QFileInfo(**answer).isAbsolute());
    } else {
        QVERIFY(!answer->has_value());
    }
}

void TestHostPlugins::chooseSaveLocation_answersTheChosenPath()
{
    QTemporaryDir dir;
    QWidget window;
    DialogFilePicker picker(&window);
    std::optional<std::optional<QString>> answer;
    picker.chooseSaveLocation(QStringLiteral("Save"), dir.filePath(QStringLiteral("report.md")),
                              [&](std::optional<QString> path) { answer = path; });
    QFileDialog *dialog = picker.currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    static_cast<QDialog *>(dialog)->accept();
    QTRY_VERIFY(answer.has_value());
    QVERIFY(answer->has_value());
    QCOMPARE(QFileInfo(**answer).fileName(), QStringLiteral("report.md"));
}

void TestHostPlugins::webView_showsHtmlWithoutRunningScripts()
{
    TextWebViewFactory factory;
    QVERIFY(!factory.supportsJavaScript());
    QWidget parent;
    WebView *view = factory.create(&parent);
    QCOMPARE(view->widget()->parent(), &parent);
    view->setJavaScriptEnabled(true);
    view->loadHtml(QStringLiteral("<h1>Report</h1><script>document.write('ran')</script><p>body</p>"),
                   QUrl(QStringLiteral("http://127.0.0.1:7900/")));
    auto *browser = static_cast<TextWebView *>(view);
    const QString shown = browser->toPlainText();
    QVERIFY(shown.contains(QLatin1String("Report")));
    QVERIFY(shown.contains(QLatin1String("body")));
    QVERIFY(!shown.contains(QLatin1String("ran")));
    QCOMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:7900/")));
}

void TestHostPlugins::webView_loadsLocalFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<p>local page</p>");
    file.close();
    TextWebViewFactory factory;
    QWidget parent;
    auto *view = static_cast<TextWebView *>(factory.create(&parent));
    view->loadUrl(QUrl::fromLocalFile(path));
    QVERIFY(view->toPlainText().contains(QLatin1String("local page")));
    view->loadUrl(QUrl(QStringLiteral("ftp://example.org/x")));
    QVERIFY(view->toPlainText().contains(QLatin1String("cannot be shown here")));
}

void TestHostPlugins::webView_neverHandsOnTheToken_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    // Resolved against a page the backend served, whose address carries the token.
    QTest::newRow("fragment keeps the base query")
        << "#usage" << "http://127.0.0.1:7900/api/fs/raw?session_id=s1&path=doc%2Fa.html#usage";
    QTest::newRow("empty link") << "" << "http://127.0.0.1:7900/api/fs/raw?session_id=s1&path=doc%2Fa.html";
    QTest::newRow("query only") << "?page=2&token=x" << "http://127.0.0.1:7900/api/fs/raw?page=2";
    QTest::newRow("relative path") << "b.html" << "http://127.0.0.1:7900/api/fs/b.html";
    QTest::newRow("same server, other path with the token")
        << "/api/fs/raw?path=x&token=s3cr%2Bet" << "http://127.0.0.1:7900/api/fs/raw?path=x";
    QTest::newRow("other server, its own token stays")
        << "https://example.org/a?token=theirs" << "https://example.org/a?token=theirs";
    QTest::newRow("other server, our token under another name")
        << "https://example.org/a?k=s3cr%2Bet&x=1" << "https://example.org/a?x=1";
    QTest::newRow("plain web address") << "https://example.org/docs" << "https://example.org/docs";
}

void TestHostPlugins::webView_neverHandsOnTheToken()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    const QUrl base(QStringLiteral("http://127.0.0.1:7900/api/fs/raw?session_id=s1&path=doc%2Fa.html&token=s3cr%2Bet"));
    const QUrl out = TextWebView::externalTarget(base, QUrl(link));
    QCOMPARE(out, QUrl(target));
    QVERIFY(!out.toString(QUrl::FullyEncoded).contains(QStringLiteral("s3cr")));

    // A notice about an address shows it without the token too.
    TextWebViewFactory factory;
    QWidget parent;
    auto *view = static_cast<TextWebView *>(factory.create(&parent));
    view->loadUrl(QUrl(QStringLiteral("ftp://127.0.0.1/x?token=s3cr%2Bet")));
    QVERIFY(!view->toHtml().contains(QStringLiteral("s3cr")));
    QVERIFY(!view->toPlainText().contains(QStringLiteral("s3cr")));
}

void TestHostPlugins::notifications_withoutServiceOrTray_areOff()
{
    if (QDBusConnection::sessionBus().isConnected()
        && QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QString::fromLatin1(DesktopNotifications::serviceName)))
        QSKIP("a desktop notification service is running here");
    DesktopNotifications notifications(nullptr);
    QCOMPARE(notifications.initialize(), false);
    QCOMPARE(notifications.route(), DesktopNotifications::Route::None);
    notifications.show(1, QStringLiteral("t"), QStringLiteral("b"), true); // dropped, no crash
}

void TestHostPlugins::notifications_goToTheDesktopService()
{
    if (m_busAddress.isEmpty())
        QSKIP("dbus-daemon is not available");
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("velquora-test"));
    QVERIFY(bus.isConnected());
    FakeNotificationServer server;
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QString::fromLatin1(DesktopNotifications::serviceName)));

    DesktopNotifications notifications(nullptr, bus);
    QVERIFY(notifications.initialize());
    QCOMPARE(notifications.route(), DesktopNotifications::Route::Service);

    notifications.show(5, QStringLiteral("Ada is waiting for your approval"), QStringLiteral("Edit · main"), true);
    QTRY_COMPARE(server.shown.size(), 1);
    QCOMPARE(server.shown.at(0).summary, QStringLiteral("Ada is waiting for your approval"));
    QCOMPARE(server.shown.at(0).body, QStringLiteral("Edit · main"));
    QCOMPARE(server.shown.at(0).replaces, 0u);
    QVERIFY(server.shown.at(0).hints.contains(QStringLiteral("sound-name")));

    // Waiting until the service's id is known, the same id replaces its notification.
    QTRY_VERIFY(notifications.knowsServiceId(5));
    notifications.show(5, QStringLiteral("again"), QStringLiteral("b"), false);
    QTRY_COMPARE(server.shown.size(), 2);
    QCOMPARE(server.shown.at(1).replaces, 42u);
    QCOMPARE(server.shown.at(1).hints.value(QStringLiteral("suppress-sound")).toBool(), true);

    notifications.show(6, QStringLiteral("other"), QStringLiteral("b"), false);
    QTRY_COMPARE(server.shown.size(), 3);
    QCOMPARE(server.shown.at(2).replaces, 0u);
    bus.unregisterService(QString::fromLatin1(DesktopNotifications::serviceName));
}

// A body goes to a service that reads markup with its markup characters written as entities, so
// a name or a link address with "<" or "&" is shown whole instead of failing to parse; a service
// that reads no markup gets the text as it is. The summary is plain text to every service.
void TestHostPlugins::notifications_bodyMarkupIsEscaped_data()
{
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("sent");
    const QString body = QStringLiteral("Ada <ada@example.org> & \"co\" asks: see <https://x.org/a?b=1&c=2> <b>now</b>'s");
    QTest::newRow("body-markup") << true << body
                                 << QStringLiteral("Ada &lt;ada@example.org&gt; &amp; &quot;co&quot; asks: see "
                                                   "&lt;https://x.org/a?b=1&amp;c=2&gt; &lt;b&gt;now&lt;/b&gt;&apos;s");
    QTest::newRow("no markup") << false << body << body;
    QTest::newRow("plain text") << true << QStringLiteral("Edit · main") << QStringLiteral("Edit · main");
}

void TestHostPlugins::notifications_bodyMarkupIsEscaped()
{
    QFETCH(bool, markup);
    QFETCH(QString, body);
    QFETCH(QString, sent);
    if (m_busAddress.isEmpty())
        QSKIP("dbus-daemon is not available");
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("velquora-markup"));
    QVERIFY(bus.isConnected());
    FakeNotificationServer server;
    if (markup)
        server.capabilities.append(QStringLiteral("body-markup"));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QString::fromLatin1(DesktopNotifications::serviceName)));
    DesktopNotifications notifications(nullptr, bus);
    QVERIFY(notifications.initialize());
    QTRY_VERIFY(notifications.bodyMarkup().has_value());
    QCOMPARE(*notifications.bodyMarkup(), markup);
    const QString title = QStringLiteral("<i>Ada</i> & co is waiting");
    notifications.show(1, title, body, false);
    QTRY_COMPARE(server.shown.size(), 1);
    QCOMPARE(server.shown.at(0).body, sent);
    QCOMPARE(server.shown.at(0).summary, title);
    bus.unregisterService(QString::fromLatin1(DesktopNotifications::serviceName));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velquora-markup"));
}

QTEST_MAIN(TestHostPlugins)
#include "tst_host_plugins.moc"
