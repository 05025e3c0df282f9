// The remote access panel on a real controller and the test backend: what it shows for each
// share status, the tunnel's start and stop, links shown masked and copied whole, and a new
// token or LAN access only after the person agreed, only for a backend this app started.
#include "tests/ui/setup/settings/settings_harness.h"

#include "core/backend/local_backend.h"
#include "ui/setup/remote/access_token.h"
#include "ui/setup/remote/link_row.h"
#include "ui/setup/remote/remote_access_panel.h"
#include "ui/setup/status/command_block.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QTcpServer>

using namespace settings_test;

namespace {
// The backend is started with this token and the controller's preferences get the same one, so the
// two can connect. The tests then look for it in copied links and for its absence in shown ones.
const QString kToken = QStringLiteral("remote-panel-token-abcdef");

// Listening on port 0 lets the system choose an unused port. The server closes on return, so the
// caller can use the number but nothing holds it any more. A result of 0 means that listening
// failed.
quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}
} // namespace

// One backend and one connected controller serve every test here. init() resets the backend and
// empties its request log before each of them, and cleanup() destroys the panel together with its
// window.
class TestRemoteAccess : public QObject
{
    Q_OBJECT
    TestBackend m_backend{kToken};
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_window;

    // The window owns the panel, so the returned pointer is good until the next call or until
    // m_window is reset. A test that passes its own controller has to reset m_window itself before
    // it ends: cleanup() runs only after the test's local variables are gone, and the panel would
    // outlive its controller.
    RemoteAccessPanel *panel(AppController *app = nullptr)
    {
        m_window = std::make_unique<QWidget>();
        auto *p = new RemoteAccessPanel(app ? app : m_h->app.get(), m_window.get());
        p->resize(760, 700);
        m_window->show();
        return p;
    }
    // Changes what the backend reports as share status. An open panel learns of it with its next
    // request, so tests call this before making the panel or before pressing "check".
    bool share(const QJsonObject &o) { return !m_backend.control("POST", QStringLiteral("settings/share"), o).isUndefined(); }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        m_h->prefs->setString(QStringLiteral("token"), kToken);
        // Replaces the harness's controller with one made after the token was stored, so that it
        // starts from preferences that already hold it.
        m_h->app = std::make_unique<AppController>(m_h->prefs.get(), AppController::Services{});
        m_h->app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->state(), waitMs);
    }
    void init()
    {
        QVERIFY(m_backend.reset());
        QVERIFY(m_backend.clearLog());
    }
    void cleanup() { m_window.reset(); }
    void cleanupTestCase() { m_h.reset(); }

    void generatedTokens()
    {
        const QString alphabet = AccessToken::alphabet();
        // The 62 ASCII letters and digits less the six look-alikes tested below, l, o, I, O, 0 and
        // 1, make 56.
        QCOMPARE(alphabet.size(), 56);
        for (const QChar c : QStringLiteral("loIO01"))
            QVERIFY(!alphabet.contains(c));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString t = AccessToken::generate();
            QCOMPARE(t.size(), 28);
            for (const QChar c : t)
                QVERIFY(alphabet.contains(c));
            // typedProblem() gives an empty optional for a usable token; what the app generates
            // has to pass the same check as what a person types.
            QVERIFY(!AccessToken::typedProblem(t));
            seen.insert(t);
        }
        // With 56 choices for each of 28 characters a repeat among 50 tokens is practically
        // impossible by chance, so a smaller set means a generator that repeats itself.
        QCOMPARE(seen.size(), 50);
    }

    void typedTokens_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("usable");
        // An empty token is usable, since it stands for having none. Otherwise 12 characters is
        // the minimum: 11 fail and 12 pass. The rows with a space and with an accented letter are
        // 13 characters long, so they fail for the character and not for the length.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("11 characters") << "abcdefghijk" << false;
        QTest::newRow("12 characters") << "abcdefghijkl" << true;
        QTest::newRow("space inside") << "abcdef ghijkl" << false;
        QTest::newRow("non-ASCII") << QStringLiteral("abcdefghijklé") << false;
        QTest::newRow("symbols are visible ASCII") << "a!b#c$d%e&f(g)" << true;
    }
    void typedTokens()
    {
        QFETCH(QString, token);
        QFETCH(bool, usable);
        QCOMPARE(!AccessToken::typedProblem(token).has_value(), usable);
    }

    void masking_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("shown");
        // The mask is six dots whatever the token's length: "s3cr3t" with six characters and "abc"
        // with three look alike. Only the token's value is replaced, so a parameter before or
        // after it stays readable.
        const QString dots(6, QChar(0x2022));
        QTest::newRow("token then another parameter")
            << "http://192.168.1.5:7900/?token=s3cr3t&view=web" << "http://192.168.1.5:7900/?token=" + dots + "&view=web";
        QTest::newRow("token last") << "https://a.trycloudflare.com/?x=1&token=abc" << "https://a.trycloudflare.com/?x=1&token=" + dots;
        QTest::newRow("no token") << "http://127.0.0.1:7900/" << "http://127.0.0.1:7900/";
    }
    void masking()
    {
        QFETCH(QString, link);
        QFETCH(QString, shown);
        QCOMPARE(maskedLink(link), shown);
        LinkRow row(link);
        QCOMPARE(row.shownText(), shown);
        row.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QVERIFY(row.copied());
        QCOMPARE(row.copyButton()->text(), QStringLiteral("Copied"));
        // The "Copied" mark lapses by itself, with no further call; the button's text has to go
        // back with it.
        QTRY_VERIFY_WITH_TIMEOUT(!row.copied(), 4000);
        QCOMPARE(row.copyButton()->text(), QStringLiteral("Copy link"));
    }

    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://192.168.1.5:7900/?token=a" << true;
        QTest::newRow("https") << "https://a.trycloudflare.com/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        // The scheme is accepted here, so this row shows that a link also needs a host to be
        // opened.
        QTest::newRow("no host") << "http:///path" << false;
    }
    void onlyWebLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        // Collects the links instead of opening them. The hook is static and refers to a local
        // list, so it is taken out again right after open(), before the comparisons: a failing
        // QCOMPARE returns at once and would leave the hook pointing at a list that no longer
        // exists.
        LinkRow::setOpener([&opened](const QUrl &u) { opened << u; });
        LinkRow row(link);
        row.open();
        LinkRow::setOpener({});
        QCOMPARE(opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(opened.first().toString(), link);
    }

    void withoutConnectionSaysSo()
    {
        // This controller is made but connect() is not called on it, so the panel has nothing to
        // ask for a status.
        Harness offline(m_backend.url().toString());
        RemoteAccessPanel *p = panel(offline.app.get());
        QTRY_COMPARE(p->error(), QStringLiteral("Not connected to a backend."));
        QCOMPARE(p->shownTexts(), QStringList{QStringLiteral("Not connected to a backend.")});
        // The panel has to go before the local controller it was given, and that ends with this
        // function, earlier than cleanup().
        m_window.reset();
    }

    void noWebVersionShowsOnlyTheNote()
    {
        QVERIFY(share({{QStringLiteral("web_ready"), false}}));
        RemoteAccessPanel *p = panel();
        QTRY_VERIFY_WITH_TIMEOUT(p->shareStatus().has_value(), waitMs);
        // Comparing the whole list, not just looking for the note, shows that no other text stands
        // beside it.
        QCOMPARE(p->shownTexts(), QStringList{QStringLiteral("This build has no web version of the app.")});
        QVERIFY(p->linkRows().isEmpty());
    }

    void withoutTokenTheTunnelWaitsForStepOne()
    {
        // Both the token and cloudflared are missing, which shows their order: the token step
        // comes first, and the install step is not offered until it is done.
        QVERIFY(share({{QStringLiteral("token_set"), false}, {QStringLiteral("cloudflared"), QJsonObject{{QStringLiteral("installed"), false}}}}));
        RemoteAccessPanel *p = panel();
        QTRY_VERIFY_WITH_TIMEOUT(p->shareStatus().has_value(), waitMs);
        const QStringList texts = p->shownTexts();
        QVERIFY(texts.contains(QStringLiteral("Set an access token first (step 1).")));
        QVERIFY(!texts.contains(QStringLiteral("Install cloudflared once (free, from Cloudflare), then check again:")));
        QVERIFY(!p->button(QStringLiteral("start")));
        // A remote server's token is not this app's to change: the panel says why instead.
        QVERIFY(!p->button(QStringLiteral("token")));
        QVERIFY(!p->button(QStringLiteral("lan")));
        // The "?" makes the test fail if no reason is given: it is then looked for among the shown
        // texts and not found, while an empty fallback would hide what went wrong.
        QVERIFY(texts.contains(AccessToken::changeRefused(*m_h->app).value_or(QStringLiteral("?"))));
        // With no button to press, the method is called directly. It has to refuse by itself, with
        // the same reason, without asking for confirmation and without touching the token.
        p->makeToken();
        QCOMPARE(p->error(), AccessToken::changeRefused(*m_h->app).value_or(QString()));
        QVERIFY(!openConfirm());
        QCOMPARE(m_h->app->token(), kToken);
    }

    void cloudflaredMissingOffersTheCommandAndCheckAgain()
    {
        QVERIFY(share({{QStringLiteral("cloudflared"),
                        QJsonObject{{QStringLiteral("installed"), false}, {QStringLiteral("install"), QStringLiteral("sudo apt-get install cloudflared")}}}}));
        RemoteAccessPanel *p = panel();
        QTRY_VERIFY_WITH_TIMEOUT(p->shareStatus().has_value(), waitMs);
        const auto blocks = p->findChildren<CommandBlock *>();
        QCOMPARE(blocks.size(), 1);
        // The command is the one the backend sent, shown unchanged.
        QCOMPARE(blocks.first()->command(), QStringLiteral("sudo apt-get install cloudflared"));
        // The tool becomes available while the panel is open. The start button may appear only
        // after "check" has fetched the status again.
        QVERIFY(share({{QStringLiteral("cloudflared"), QJsonObject{{QStringLiteral("installed"), true}}}}));
        p->button(QStringLiteral("check"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(p->button(QStringLiteral("start")), waitMs);
        QVERIFY(!p->busy());
    }

    void tunnelStartsBusyAndStops()
    {
        RemoteAccessPanel *p = panel();
        QTRY_VERIFY_WITH_TIMEOUT(p->button(QStringLiteral("start")), waitMs);
        QCOMPARE(p->linkRows().size(), 1); // this computer
        // The buttons carry the icons that say what they do: a globe, a copy mark.
        QCOMPARE(p->button(QStringLiteral("start"))->iconName(), QStringLiteral("public"));
        QCOMPARE(p->linkRows().first()->copyButton()->iconName(), QStringLiteral("content_copy"));
        // The delay keeps the start request open long enough to look at the panel while it is
        // busy; without it the answer could arrive before the checks.
        BackendFault slow;
        slow.path = QStringLiteral("/api/share/start");
        slow.delayMs = 800;
        QVERIFY(m_backend.setFault(slow));
        p->button(QStringLiteral("start"))->click();
        // Busy has to hold as soon as click() returns, with no pass through the event loop, so a
        // second press finds the button disabled.
        QVERIFY(p->busy());
        AppButton *start = p->button(QStringLiteral("start"));
        QCOMPARE(start->text(), QStringLiteral("Opening the tunnel…"));
        QVERIFY(start->busy());
        QVERIFY(!start->isEnabled());
        // Copying a link needs nothing from the backend, so it stays possible while the tunnel
        // opens.
        for (LinkRow *row : p->linkRows())
            QVERIFY(row->copyButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!p->busy(), waitMs);
        QVERIFY(p->button(QStringLiteral("stop")));
        QCOMPARE(p->button(QStringLiteral("stop"))->iconName(), QStringLiteral("link_off"));
        QCOMPARE(p->linkRows().size(), 2);
        // The tunnel's link is placed ahead of the one for this computer, which makes two rows
        // while it runs and one again after the stop.
        LinkRow *tunnel = p->linkRows().first();
        QVERIFY(tunnel->shownText().startsWith(QStringLiteral("https://quiet-river-demo.trycloudflare.com/?token=••••••")));
        QVERIFY(!tunnel->shownText().contains(kToken));
        tunnel->copy();
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("token=") + kToken));
        QCOMPARE(tunnel->copyButton()->iconName(), QStringLiteral("check"));
        p->button(QStringLiteral("stop"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(p->button(QStringLiteral("start")) && !p->busy(), waitMs);
        QCOMPARE(p->linkRows().size(), 1);
    }

    void tunnelErrorIsShownAndStartOfferedAgain()
    {
        // No request fault is set here: the error is part of the share status. That is a different
        // path from the next test, where the request itself is answered with 500.
        QVERIFY(share({{QStringLiteral("tunnel_error"), QStringLiteral("cloudflared exited: no network")}}));
        RemoteAccessPanel *p = panel();
        QTRY_VERIFY_WITH_TIMEOUT(p->button(QStringLiteral("start")), waitMs);
        p->load(QStringLiteral("start"));
        QTRY_VERIFY_WITH_TIMEOUT(!p->busy(), waitMs);
        QVERIFY(p->shownTexts().contains(QStringLiteral("cloudflared exited: no network")));
        QVERIFY(p->button(QStringLiteral("start")));
        QVERIFY(p->button(QStringLiteral("start"))->isEnabled());
    }

    void failedRequestKeepsTheLastStatus()
    {
        // A good status has to arrive before the fault is set, otherwise there would be no last
        // status for the panel to keep.
        RemoteAccessPanel *p = panel();
        QTRY_VERIFY_WITH_TIMEOUT(p->shareStatus().has_value(), waitMs);
        BackendFault fault;
        fault.path = QStringLiteral("/api/share/start");
        fault.status = 500;
        fault.body = R"({"ok":false,"error":"tunnel tool crashed"})";
        QVERIFY(m_backend.setFault(fault));
        p->load(QStringLiteral("start"));
        QTRY_VERIFY_WITH_TIMEOUT(!p->busy(), waitMs);
        // The message comes from the error field of the failed answer's body, so the person sees
        // the backend's reason.
        QVERIFY2(p->error().contains(QStringLiteral("tunnel tool crashed")), qPrintable(p->error()));
        QVERIFY(p->shareStatus().has_value());
        QVERIFY(p->button(QStringLiteral("start"))->isEnabled());
        QCOMPARE(p->linkRows().size(), 1);
    }

    void lanAccessAsksThenRestartsOurBackend()
    {
        // A backend this app starts itself, without a token and without LAN access.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        // VELQUORA_SOURCE_DIR has to name the source tree. When it is unset the string is empty
        // and the paths built from it start at /tests.
        const QString source = qEnvironmentVariable("VELQUORA_SOURCE_DIR");
        QVERIFY(QFile::link(source + QStringLiteral("/tests/backend/node_modules/.bin/bun"),
                            dir.filePath(QStringLiteral("bin/bun"))));
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("backendDir"), source + QStringLiteral("/tests/backend"));
        prefs.setInteger(QStringLiteral("port"), freePort());
        AppController::Services services;
        services.applicationDir = dir.filePath(QStringLiteral("bin"));
        AppController app(&prefs, services);
        app.connect();
        QTRY_VERIFY_WITH_TIMEOUT(app.state(), waitMs);
        QVERIFY(!AccessToken::changeRefused(app));
        // Kept to prove the restart later: a different process id means a new backend process,
        // which an unchanged one could not show.
        const qint64 pid = app.backend()->childPid();

        RemoteAccessPanel *p = panel(&app);
        p->setSettleMs(50);
        QTRY_VERIFY_WITH_TIMEOUT(p->button(QStringLiteral("lan")), waitMs);
        // Both buttons are there because this app started the backend, unlike in the test with the
        // remote server above, where neither is.
        QVERIFY(p->button(QStringLiteral("token")));
        QCOMPARE(p->button(QStringLiteral("token"))->iconName(), QStringLiteral("vpn_key"));
        QCOMPARE(p->button(QStringLiteral("lan"))->iconName(), QStringLiteral("wifi"));
        QVERIFY(p->shownTexts().contains(QStringLiteral("Set an access token first (step 1).")));

        // Declining changes nothing.
        p->button(QStringLiteral("lan"))->click();
        ConfirmDialog *ask = openConfirm();
        QVERIFY(ask);
        ask->cancelButton->click();
        QTRY_VERIFY(!openConfirm());
        QVERIFY(!p->busy());
        // Still no token: one is made only after the person agrees, not when the question is
        // opened.
        QCOMPARE(app.token(), QString());
        QVERIFY(!app.lan());

        p->button(QStringLiteral("lan"))->click();
        ask = openConfirm();
        QVERIFY(ask);
        ask->confirmButton->click();
        QVERIFY(p->busy());
        // The end of the busy state is not enough on its own; the status must also carry the LAN
        // entry as a string. The optional is tested before it is read, because it may be empty
        // during the restart.
        QTRY_VERIFY_WITH_TIMEOUT(!p->busy() && p->shareStatus()
                                     && p->shareStatus()->value(QStringLiteral("lan")).isString(),
                                 waitMs);
        QVERIFY(app.lan());
        // LAN access needs a token and none was set, so agreeing once also produces one, with the
        // 28 characters that generatedTokens() checks.
        QCOMPARE(app.token().size(), 28);
        QVERIFY(app.backend()->childPid() != pid);
        QVERIFY(p->shareStatus()->value(QStringLiteral("token_set")).toBool());
        // The token travels only inside the copied link, never on screen.
        for (const QString &t : p->shownTexts())
            QVERIFY(!t.contains(app.token()));
        p->linkRows().first()->copy();
        QVERIFY(QGuiApplication::clipboard()->text().contains(app.token()));
        // Destroys the panel while the local controller it uses still exists.
        m_window.reset();
        bool done = false;
        // The shutdown reports its end through the callback. Waiting for it keeps the controller
        // and the temporary folder alive until the backend has been dealt with.
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }
};

QTEST_MAIN(TestRemoteAccess)
#include "tst_remote_access.moc"
