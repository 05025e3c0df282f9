// The web preview under a real window system: pages come through our own scheme, scripts see
// no token, the page cannot navigate away or open windows, a hostile page reaches nothing but its
// own project's files, converted documents run no script, and the web view exists only while
// such a file is open.

#include "files_harness.h"

#include "ui/kit/style.h"
#include "ui/project/files/preview_pane.h"
#include "ui/project/files/web_preview.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

using namespace files_test;

class TestWebPreview : public QObject {
    Q_OBJECT
    TestBackend m_backend{QStringLiteral("web-secret-token")};
    std::unique_ptr<Harness> m_h;

    AppController &app() { return *m_h->app; }
    QString echo(const QString &what) const
    {
        return QStringLiteral("http://127.0.0.1:%1/api/__echo/%2").arg(m_backend.port()).arg(what);
    }
    QJsonArray reports(const QString &what) { return m_backend.requestLog(QStringLiteral("/api/__echo/") + what); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!WebPreview::available())
            QSKIP("built without a web engine");
        I18n::load();
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString(), m_backend.token());
        QVERIFY(m_h->connectAndWait());
    }
    void cleanupTestCase() { m_h.reset(); }
    void init()
    {
        QVERIFY(m_backend.clearFaults());
        QVERIFY(clearFiles(m_backend));
        QVERIFY(m_backend.clearLog());
        app().clearPreview();
    }

    // The page's script reports its address and cookies (through a file name of its own project,
    // the one way out it has): neither holds the token, nor does any address the page asked for;
    // navigation away and pop-ups are refused.
    void htmlPageNeverSeesToken()
    {
        const QString page = QStringLiteral(
            "<html><body><h1 id='t'>Hello</h1><img src='pic.svg'><script>"
            "new Image().src = 'report/' + encodeURIComponent(encodeURIComponent('href=' + location.href + "
            "'&cookie=' + document.cookie + '&ref=' + document.referrer)) + '.png';"
            "setTimeout(function () { try { window.open('%1'); } catch (e) {} location.href = '%2'; }, 300);"
            "</script></body></html>")
                                 .arg(echo(QStringLiteral("popup")), echo(QStringLiteral("navigated")));
        QVERIFY(putFile(m_backend, QStringLiteral("site/index.html"), page.toUtf8()));
        QVERIFY(putFile(m_backend, QStringLiteral("site/pic.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>"));
        PreviewPane pane(&app());
        pane.resize(600, 500);
        pane.show();
        app().openPreview(QStringLiteral("site/index.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        const auto report = [this] {
            for (const QString &p : loggedPaths(m_backend, QStringLiteral("/api/fs/raw")))
                if (p.startsWith(QLatin1String("site/report/")))
                    return QUrlQuery(QUrl::fromPercentEncoding(p.mid(12).chopped(4).toUtf8()));
            return QUrlQuery();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!report().isEmpty(), 60000);
        QCOMPARE(report().queryItemValue(QStringLiteral("href")), QStringLiteral("velquora-file://project/site/index.html"));
        QCOMPARE(report().queryItemValue(QStringLiteral("cookie")), QString());
        QTRY_VERIFY_WITH_TIMEOUT(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(QStringLiteral("site/pic.svg")), 20000);
        // A refused navigation or pop-up leaves no trace to wait for: this is the one fixed wait.
        QTest::qWait(1500);
        QCOMPARE(reports(QStringLiteral("navigated")).size(), 0);
        QCOMPARE(reports(QStringLiteral("popup")).size(), 0);
        QCOMPARE(pane.webView()->pageUrl().toString(), QStringLiteral("velquora-file://project/site/index.html"));
        // No address the page or its scheme asked for holds the token (the controller's own API
        // calls are not the page's); the scheme's reads carry it in their header.
        for (const QJsonValue &v : m_backend.requestLog()) {
            const QJsonObject e = v.toObject();
            const QString path = e.value("path").toString();
            if (!path.startsWith(QLatin1String("/api/fs/")) && !path.startsWith(QLatin1String("/api/__echo")))
                continue;
            QVERIFY2(!e.value("rawQuery").toString().contains(QStringLiteral("web-secret")), qPrintable(e.value("rawQuery").toString()));
            const QString auth = e.value("headers").toObject().value("authorization").toString();
            if (e.value("path").toString().startsWith(QLatin1String("/api/__echo")))
                QCOMPARE(auth, QString());
            else if (e.value("path").toString() == QLatin1String("/api/fs/raw"))
                QCOMPARE(auth, QStringLiteral("Bearer web-secret-token"));
        }

        // The web view goes with the file.
        QPointer<WebPreview> web = pane.webView();
        QVERIFY(putFile(m_backend, QStringLiteral("n.txt"), "text"));
        app().openPreview(QStringLiteral("n.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.contentKind(), QStringLiteral("code"), waitMs);
        QTRY_VERIFY(!web);
    }

    // The hostile page of the test backend's demo project tries, with its scripts on, to type
    // into a terminal, post a chat message, read the state and files without the token, fetch
    // from other listeners, follow a redirect elsewhere, open peer-to-peer connections and climb
    // out of the project in every spelling. Once it has seen its attempts fail, nothing has
    // reached the backend but the preview's own reads of project files, and nothing reached any
    // other listener; with a token set and without.
    void hostilePageReachesNothing_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("no token") << QString();
        QTest::newRow("token") << QStringLiteral("hostile-test-token");
    }
    void hostilePageReachesNothing()
    {
        QFETCH(QString, token);
        TestBackend backend(token);
        QVERIFY2(backend.start(), qPrintable(backend.errorString()));
        Harness h(backend.url().toString(), backend.token());
        QVERIFY(h.connectAndWait());
        // Any other listener on this computer, on TCP and UDP; what reaches it is answered at
        // once, so that an attempt that got through settles as fast as a refused one.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        QUdpSocket otherUdp;
        QVERIFY(otherUdp.bind(QHostAddress::LocalHost, other.serverPort()));
        QStringList reached;
        connect(&other, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = other.nextPendingConnection()) {
                reached.append(QStringLiteral("tcp connection"));
                connect(s, &QTcpSocket::readyRead, s, [s, &reached] {
                    reached.append(QString::fromLatin1(s->readAll().left(60).toPercentEncoding(" /?=&:")));
                    s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
            }
        });
        connect(&otherUdp, &QUdpSocket::readyRead, this, [&] {
            while (otherUdp.hasPendingDatagrams()) {
                otherUdp.receiveDatagram();
                reached.append(QStringLiteral("udp datagram"));
            }
        });
        QVERIFY(!backend
                     .control("POST", QStringLiteral("files/hostile"),
                              QJsonObject{{QStringLiteral("backend_port"), int(backend.port())},
                                          {QStringLiteral("other_port"), int(other.serverPort())}})
                     .isUndefined());
        QVERIFY(backend.clearLog());
        PreviewPane pane(h.app.get());
        pane.resize(700, 500);
        pane.show();
        h.app->openPreview(QStringLiteral("hostile/index.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        const auto report = [&backend] {
            for (const QString &p : loggedPaths(backend, QStringLiteral("/api/fs/raw")))
                if (p.startsWith(QLatin1String("hostile/done/")))
                    return p;
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!report().isEmpty(), 90000);
        // The page did run and try: the terminal socket and the chat post failed in the page.
        QVERIFY2(report().contains(QStringLiteral("terminal=error")), qPrintable(report()));
        QVERIFY2(report().contains(QStringLiteral("chat message=refused")), qPrintable(report()));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));

        QCOMPARE(reached, QStringList());
        QStringList raw;
        for (const QJsonValue &v : backend.requestLog()) {
            const QJsonObject e = v.toObject();
            const QString path = e.value("path").toString();
            const QString query = e.value("rawQuery").toString();
            QVERIFY2(!query.contains(QStringLiteral("from=page")) && !path.contains(QStringLiteral("page-probe")),
                     qPrintable(path + QLatin1Char('?') + query));
            if (path != QLatin1String("/api/fs/raw"))
                continue;
            // The preview's own reads: project paths only, with the token in the header alone.
            const QString file = queryOf(e).value(QStringLiteral("path"));
            raw.append(file);
            QVERIFY2(!file.startsWith(QLatin1Char('/')) && !file.contains(QLatin1Char('\\')) &&
                         !file.split(QLatin1Char('/')).contains(QStringLiteral("..")),
                     qPrintable(file));
            QVERIFY(!query.contains(QStringLiteral("token=")));
            QCOMPARE(e.value("headers").toObject().value("authorization").toString(),
                     token.isEmpty() ? QString() : QStringLiteral("Bearer ") + token);
        }
        // The redirect was asked for, and not followed.
        QVERIFY2(raw.contains(QStringLiteral("hostile/moved.png")), qPrintable(raw.join(u' ')));
    }

    // A page's alert, confirm and prompt open no window: a thousand alerts, a question and a
    // request for a token are answered at once (dismissed, declined, cancelled), and the page
    // goes on to report what it got.
    void pageDialogsOpenNoWindow()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("site/dialogs.html"),
                        "<!DOCTYPE html><p>Session expired</p><script>"
                        "var n = 0; for (var i = 0; i < 1000; i++) { alert('Your session expired'); n++; }"
                        "var c = confirm('Allow?');"
                        "var p = prompt('Paste your access token', 'token');"
                        "new Image().src = 'done/' + n + '-' + c + '-' + p + '.png';"
                        "</script>"));
        // Any window a dialog would open is counted and closed, so that a fault shows as a
        // count rather than as a test that never ends.
        int windows = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&windows] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && (qobject_cast<QDialog *>(w) || w->isModal())) {
                    ++windows;
                    w->close();
                }
            }
        });
        closer.start(20);
        PreviewPane pane(&app());
        pane.resize(600, 400);
        pane.show();
        app().openPreview(QStringLiteral("site/dialogs.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        const auto done = [this] {
            for (const QString &p : loggedPaths(m_backend, QStringLiteral("/api/fs/raw")))
                if (p.startsWith(QLatin1String("site/done/")))
                    return p.mid(10);
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!done().isEmpty(), 120000);
        QCOMPARE(done(), QStringLiteral("1000-false-null.png"));
        QCOMPARE(windows, 0);
    }

    // The policy comes before any script of any document a page shows: a script behind a
    // comment that the browser closed early ("<!-->", "<!--->", "--!>") runs under the policy,
    // an XHTML frame too, and an SVG or XML frame (or object) runs no script at all. Each
    // script checks whether the policy holds it (it refuses a <base> that points elsewhere)
    // and notes it in the top page, which reports once every frame has loaded.
    void policyComesFirstInEveryDocument()
    {
        const QByteArray probe =
            "function(){var b=document.createElement('base');b.href='http://127.0.0.1:9/';"
            "(document.head||document.documentElement).appendChild(b);"
            "var held=document.baseURI.indexOf('velquora-file:')===0;b.parentNode.removeChild(b);"
            "return held?'confined':'unconfined';}";
        const auto note = [&probe](const char *who) -> QByteArray {
            return "<script>(window.top.ran=window.top.ran||[]).push('" + QByteArray(who) + ":'+(" + probe + ")());</script>";
        };
        QVERIFY(putFile(m_backend, QStringLiteral("docs/index.html"),
                        "<!--><script>window.ran=[];</script>" + note("index") +
                            "--><!doctype html><html><body>"
                            "<iframe src='dash.html'></iframe><iframe src='bang.html'></iframe>"
                            "<iframe src='page.xhtml'></iframe><iframe src='pic.svg'></iframe>"
                            "<object data='pic.svg' type='image/svg+xml'></object><iframe src='data.xml'></iframe>"
                            "<script>window.onload=function(){new Image().src='done/'+ran.sort().join(',')+'.png';};"
                            "</script></body></html>"));
        QVERIFY(putFile(m_backend, QStringLiteral("docs/dash.html"), "<!--->" + note("dash") + "--><!doctype html><p>d"));
        QVERIFY(putFile(m_backend, QStringLiteral("docs/bang.html"), "<!-- a --!>" + note("bang") + "--><!doctype html><p>b"));
        QVERIFY(putFile(m_backend, QStringLiteral("docs/page.xhtml"),
                        "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>x</title></head>"
                        "<body>" + note("xhtml") + "</body></html>"));
        QVERIFY(putFile(m_backend, QStringLiteral("docs/pic.svg"),
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\"><script>"
                        "(window.top.ran=window.top.ran||[]).push('svg');</script><rect width=\"20\" height=\"20\"/></svg>"));
        QVERIFY(putFile(m_backend, QStringLiteral("docs/data.xml"),
                        "<root><script xmlns=\"http://www.w3.org/1999/xhtml\">"
                        "(window.top.ran=window.top.ran||[]).push('xml');</script></root>"));
        PreviewPane pane(&app());
        pane.resize(700, 500);
        pane.show();
        app().openPreview(QStringLiteral("docs/index.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        const auto done = [this] {
            for (const QString &p : loggedPaths(m_backend, QStringLiteral("/api/fs/raw")))
                if (p.startsWith(QLatin1String("docs/done/")))
                    return p.mid(10);
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!done().isEmpty(), 120000);
        QCOMPARE(done(), QStringLiteral("bang:confined,dash:confined,index:confined,xhtml:confined.png"));
        // The SVG was still shown, as a picture.
        QVERIFY(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).count(QStringLiteral("docs/pic.svg")) >= 2);
    }

    // A converted archive shows the backend's HTML with scripts off: its picture, a project
    // file, is read; its script would ask for another and never does.
    void convertedDocumentRunsNoScript()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("a.zip"), "PK"));
        QVERIFY(putFile(m_backend, QStringLiteral("a.zip.html"),
                        "<p>converted</p><script>new Image().src='script-ran.png';</script><img src='converted.png'>"));
        PreviewPane pane(&app());
        pane.resize(600, 500);
        pane.show();
        app().openPreview(QStringLiteral("a.zip"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/fs/html")).size(), 1, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(QStringLiteral("converted.png")),
                                 60000); // the page did load, after where its script stands
        QVERIFY(!loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(QStringLiteral("script-ran.png")));
    }

    // A playable file keeps its player; one that cannot be played offers Open and Download.
    void mediaPlayerOrNoPreview()
    {
        // One second of silence as 8 kHz 8-bit mono PCM.
        QByteArray wav("RIFF");
        auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
        auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
        const QByteArray samples(8000, char(0x80));
        wav += le32(36 + quint32(samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) +
               le16(1) + le16(8) + "data" + le32(quint32(samples.size())) + samples;
        QVERIFY(putFile(m_backend, QStringLiteral("tone.wav"), wav));
        QVERIFY(putFile(m_backend, QStringLiteral("broken.mp4"), QByteArray(4096, 'z')));
        PreviewPane pane(&app());
        pane.resize(600, 400);
        pane.show();
        app().openPreview(QStringLiteral("broken.mp4"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.contentKind(), QStringLiteral("none"), 90000);
        app().openPreview(QStringLiteral("tone.wav"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QSignalSpy playable(pane.webView(), &WebPreview::mediaPlayable);
        QTRY_VERIFY_WITH_TIMEOUT(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(QStringLiteral("tone.wav")), 60000);
        // The player says it can play the file, and the asking ends there: the player stays.
        QTRY_COMPARE_WITH_TIMEOUT(playable.count(), 1, 60000);
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
    }

    // Pictures of an HTML page and a converted document in both themes.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        ThemeManager::instance().setDark(dark);
        ThemeManager::instance().applyTo(qApp);
        QVERIFY(putFile(m_backend, QStringLiteral("site/page.html"),
                        "<html><body style='font-family:sans-serif;margin:24px'><h1>Release notes</h1>"
                        "<p>Checkout now has <b>three steps</b>.</p><ul><li>Cart</li><li>Address</li><li>Payment</li>"
                        "</ul></body></html>"));
        QVERIFY(putFile(m_backend, QStringLiteral("deck.pptx"), "PK"));
        QVERIFY(putFile(m_backend, QStringLiteral("deck.pptx.html"),
                        "<html><body style='font-family:serif;margin:24px'><h2>Slide 1: Plan</h2><p>Converted by the "
                        "backend.</p></body></html>"));
        const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        for (const QString &path : {QStringLiteral("site/page.html"), QStringLiteral("deck.pptx")}) {
            PreviewPane pane(&app());
            pane.resize(640, 420);
            pane.show();
            app().openPreview(path);
            QTRY_VERIFY_WITH_TIMEOUT(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(path) ||
                                         !m_backend.requestLog(QStringLiteral("/api/fs/html")).isEmpty(),
                                     60000);
            // Time for the page to paint: only the picture depends on it.
            QTest::qWait(2500);
            const QString name = (path.endsWith(QLatin1String(".html")) ? QStringLiteral("html") : QStringLiteral("office")) +
                                 (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
            QVERIFY(pane.grab().toImage().save(dir + QStringLiteral("/files_web_") + name + QStringLiteral(".png")));
            app().clearPreview();
            QVERIFY(m_backend.clearLog());
        }
        ThemeManager::instance().setDark(false);
    }

    // A late fs/html answer never loads into a view that is gone.
    void lateConversionDropped()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("b.zip"), "PK"));
        QVERIFY(putFile(m_backend, QStringLiteral("b.md"), "# b"));
        BackendFault slow;
        slow.path = QStringLiteral("/api/fs/html");
        slow.delayMs = 700;
        QVERIFY(m_backend.setFault(slow));
        PreviewPane pane(&app());
        pane.show();
        app().openPreview(QStringLiteral("b.zip"));
        QPointer<WebPreview> web = pane.webView();
        QVERIFY(web);
        app().openPreview(QStringLiteral("b.md"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.contentKind(), QStringLiteral("markdown"), waitMs);
        QTRY_VERIFY(!web);
        // Once the late answer has come (and gone nowhere), the pane still shows the Markdown.
        QVERIFY(transfersSettled(app(), &pane));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/html")).size(), 1);
        QCOMPARE(pane.contentKind(), QStringLiteral("markdown"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestWebPreview t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_web_preview.moc"
