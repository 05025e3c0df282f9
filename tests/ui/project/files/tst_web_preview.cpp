// The web preview under a real window system: pages come through our own scheme, scripts see
// no token, the page cannot navigate away or open windows, converted documents run no script,
// and the web view exists only while such a file is open.

#include "files_harness.h"

#include "ui/kit/style.h"
#include "ui/project/files/preview_pane.h"
#include "ui/project/files/web_preview.h"

#include <QApplication>
#include <QDir>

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

    // The page's script reports its address and cookies to the backend: neither holds the
    // token, nor does any address the page asked for; navigation away and pop-ups are refused.
    void htmlPageNeverSeesToken()
    {
        const QString page = QStringLiteral(
            "<html><body><h1 id='t'>Hello</h1><img src='pic.svg'><script>"
            "new Image().src = '%1?href=' + encodeURIComponent(location.href) + '&cookie=' + "
            "encodeURIComponent(document.cookie) + '&ref=' + encodeURIComponent(document.referrer);"
            "setTimeout(function () { try { window.open('%2'); } catch (e) {} location.href = '%3'; }, 300);"
            "</script></body></html>")
                                 .arg(echo(QStringLiteral("report")), echo(QStringLiteral("popup")),
                                      echo(QStringLiteral("navigated")));
        QVERIFY(putFile(m_backend, QStringLiteral("site/index.html"), page.toUtf8()));
        QVERIFY(putFile(m_backend, QStringLiteral("site/pic.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>"));
        PreviewPane pane(&app());
        pane.resize(600, 500);
        pane.show();
        app().openPreview(QStringLiteral("site/index.html"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QTRY_COMPARE_WITH_TIMEOUT(reports(QStringLiteral("report")).size(), 1, 60000);
        const QMap<QString, QString> q = queryOf(reports(QStringLiteral("report")).at(0).toObject());
        QCOMPARE(q.value("href"), QStringLiteral("velquora-file://project/site/index.html"));
        QCOMPARE(q.value("cookie"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(QStringLiteral("site/pic.svg")), 20000);
        QTest::qWait(1500);
        QCOMPARE(reports(QStringLiteral("navigated")).size(), 0);
        QCOMPARE(reports(QStringLiteral("popup")).size(), 0);
        QCOMPARE(pane.webView()->pageUrl().toString(), QStringLiteral("velquora-file://project/site/index.html"));
        // No address the page or its scheme asked for holds the token (the controller's own API
        // calls are not the page's); the page's own requests carry no header.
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

    // A converted archive shows the backend's HTML with scripts off.
    void convertedDocumentRunsNoScript()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("a.zip"), "PK"));
        QVERIFY(putFile(m_backend, QStringLiteral("a.zip.html"),
                        QStringLiteral("<p>converted</p><script>new Image().src='%1';</script><img src='%2'>")
                            .arg(echo(QStringLiteral("script")), echo(QStringLiteral("img")))
                            .toUtf8()));
        PreviewPane pane(&app());
        pane.resize(600, 500);
        pane.show();
        app().openPreview(QStringLiteral("a.zip"));
        QCOMPARE(pane.contentKind(), QStringLiteral("web"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/fs/html")).size(), 1, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(reports(QStringLiteral("img")).size(), 1, 60000);  // the page did load
        QTest::qWait(500);
        QCOMPARE(reports(QStringLiteral("script")).size(), 0);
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
        QTRY_VERIFY_WITH_TIMEOUT(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(QStringLiteral("tone.wav")), 60000);
        QTest::qWait(2500);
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
        QTest::qWait(1000);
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
