// The Connection section on a real controller and the test backend: the checks before saving,
// in order; the proxy saved only when it changed; a reconnection reported as it went, so that
// a wrong server address shows as a failure and can be fixed from here.
#include "tests/ui/setup/settings/settings_harness.h"

#include "core/backend/local_backend.h"
#include "ui/setup/settings/connection_checks.h"
#include "ui/setup/settings/connection_section.h"
#include "ui/setup/settings/setting_blocks.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>

// Declared before the data table first names it.
Q_DECLARE_METATYPE(ConnectionDraft)

using namespace settings_test;

namespace {
// Serves two needs below: an address where no server answers, and a port for a backend the test
// starts itself. The probing server closes on return, and 0 is returned if it could not listen.
quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// Starts from a default draft, so the address and the saved token keep their default values unless
// a row sets them afterwards.
ConnectionDraft localDraft(const QString &port, bool lan = false, const QString &token = {})
{
    ConnectionDraft d;
    d.mode = ConnMode::Local;
    d.port = port;
    d.lan = lan;
    d.token = token;
    return d;
}
} // namespace

// Saves change the mode, address and token, so each test gets its own harness and connection from
// init(). Only the backend process is shared, and it is reset every time.
class TestConnectionSettings : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_window;

    // The window owns the section, and a second call replaces both. The section works on the
    // controller of the current harness, so a test that replaces m_h does so before calling this.
    ConnectionSection *section()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        auto *s = new ConnectionSection(m_h->app.get(), m_window.get());
        s->resize(860, 660);
        m_window->show();
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }
    void init()
    {
        QVERIFY(m_backend.reset());
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        m_h->app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->state(), waitMs);
        // Emptied only after the connection is up, so that requests made while connecting do not
        // show up when a test looks at what its own save sent.
        QVERIFY(m_backend.clearLog());
    }
    void cleanup()
    {
        // The window goes first because its section still points at the harness's controller.
        m_window.reset();
        m_h.reset();
        // Put back here and not in the test that switches to Chinese, since a failing check there
        // would return before reaching its last line.
        setAppLang(QStringLiteral("en"));
    }

    void checks_data()
    {
        QTest::addColumn<ConnectionDraft>("draft");
        QTest::addColumn<QString>("problem"); // empty: accepted
        const QString port = QStringLiteral("Port 1–65535");
        const QString lan = QStringLiteral("LAN access needs an access token of at least 12 characters");
        // Spaces around the port are ignored. The rows after it mark the range: 0 and 65536 are
        // refused, 1 and 65535 accepted.
        QTest::newRow("port with spaces") << localDraft(QStringLiteral("  7901 ")) << QString();
        QTest::newRow("port 0") << localDraft(QStringLiteral("0")) << port;
        QTest::newRow("port 65536") << localDraft(QStringLiteral("65536")) << port;
        QTest::newRow("port with letters") << localDraft(QStringLiteral("79a0")) << port;
        QTest::newRow("port empty") << localDraft(QString()) << port;
        QTest::newRow("port 1") << localDraft(QStringLiteral("1")) << QString();
        QTest::newRow("port 65535") << localDraft(QStringLiteral("65535")) << QString();
        // The length counts after trimming: 15 characters typed here leave 11, one short of the
        // minimum. The 14 typed in the next row leave exactly 12 and pass.
        QTest::newRow("lan, 11 after trimming") << localDraft(QStringLiteral("7900"), true, QStringLiteral("  abcdefghijk  "))
                                                << lan;
        QTest::newRow("lan, 12") << localDraft(QStringLiteral("7900"), true, QStringLiteral(" abcdefghijkl ")) << QString();
        QTest::newRow("no lan, empty token") << localDraft(QStringLiteral("7900")) << QString();
        // The minimum length belongs to LAN access; without it a token of five characters is
        // accepted.
        QTest::newRow("no lan, short new token") << localDraft(QStringLiteral("7900"), false, QStringLiteral("short")) << QString();
        ConnectionDraft kept = localDraft(QStringLiteral("7900"), false, QStringLiteral("short"));
        kept.savedToken = QStringLiteral("short");
        QTest::newRow("saved short token stays usable") << kept << QString();
        // LAN is off and the token has 14 characters, so only the space can be the reason: the
        // check of the characters applies with or without LAN access.
        QTest::newRow("token with a space inside")
            << localDraft(QStringLiteral("7900"), false, QStringLiteral("abcdef ghijklm"))
            << QStringLiteral("The access token may contain only visible ASCII characters (no spaces).");
        // The port defaults to "x", which local mode would refuse. Each remote row that is
        // accepted therefore also shows that the hidden port field is not checked.
        const auto remote = [](const QString &url, const QString &p = QStringLiteral("x")) {
            ConnectionDraft d;
            d.mode = ConnMode::Remote;
            d.url = url;
            d.port = p;
            return d;
        };
        const QString url = QStringLiteral("http://host:port");
        QTest::newRow("remote without scheme") << remote(QStringLiteral("192.168.1.10:7900")) << url;
        QTest::newRow("remote ftp") << remote(QStringLiteral("ftp://example.org")) << url;
        QTest::newRow("remote without host") << remote(QStringLiteral("http://")) << url;
        // The address has a scheme and a host, but 70000 is above 65535, so the whole address is
        // refused with the same message.
        QTest::newRow("remote port out of range") << remote(QStringLiteral("http://example.org:70000")) << url;
        QTest::newRow("remote https, port field ignored") << remote(QStringLiteral(" https://example.org:8443 ")) << QString();
        // A remote server's token is set where that server runs: any length it uses is taken.
        const auto remoteWith = [&remote](const QString &token) {
            ConnectionDraft d = remote(QStringLiteral("http://127.0.0.1:7930"));
            d.token = token;
            return d;
        };
        QTest::newRow("remote, short token") << remoteWith(QStringLiteral("abc123")) << QString();
        QTest::newRow("remote, no token") << remoteWith(QString()) << QString();
        QTest::newRow("remote, token with a space inside")
            << remoteWith(QStringLiteral("abc 123"))
            << QStringLiteral("The access token may contain only visible ASCII characters (no spaces).");
    }
    void checks()
    {
        QFETCH(ConnectionDraft, draft);
        QFETCH(QString, problem);
        // An accepted draft yields an empty optional, which becomes the empty string that the
        // table uses for "accepted".
        QCOMPARE(connectionProblem(draft).value_or(QString()), problem);
    }

    // As the person does it: the server's address and its short token typed into the fields,
    // then "Save and reconnect" pressed. Both are stored and the app connects with them.
    void remoteServerKeepsItsShortToken()
    {
        ConnectionSection *s = section();
        QCOMPARE(s->mode(), ConnMode::Remote);
        QTRY_VERIFY(s->urlField()->isVisible());
        s->urlField()->setFocus();
        // The field already holds the saved address; selecting it makes the typed one replace it
        // instead of being added to it.
        s->urlField()->selectAll();
        QTest::keyClicks(s->urlField(), m_backend.url().toString());
        s->tokenField()->setFocus();
        QTest::keyClicks(s->tokenField(), QStringLiteral("abc123"));
        QTest::mouseClick(s->saveButton(), Qt::LeftButton);
        // The save goes on after the click returns, through the reconnection, so its results can
        // be read only once saving() is false.
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        QCOMPARE(s->errorText(), QString());
        QCOMPARE(m_h->toasts.last(), QStringLiteral("Saved — reconnected"));
        QCOMPARE(m_h->app->mode(), ConnMode::Remote);
        QCOMPARE(m_h->app->token(), QStringLiteral("abc123"));
        // Checked in both places: the controller's setting and the API client made for the new
        // connection, which is what sends the token.
        QCOMPARE(m_h->app->api()->token(), QStringLiteral("abc123"));
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->state(), waitMs);
    }

    // What a save stores of the fields the mode hides: only values their own checks accept.
    void hiddenFieldsAreStoredOnlyWhenAccepted_data()
    {
        QTest::addColumn<ConnectionDraft>("draft");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("lan");
        // The same address and the port 7900 are passed as the saved values in the test below. A
        // hidden field that fails its check falls back to them.
        const QString saved = QStringLiteral("http://saved.example:7900");
        const auto local = [](const QString &url) {
            // Port 7901 differs from the saved 7900, so the expected value shows that the visible
            // port was taken and not the fallback.
            ConnectionDraft d = localDraft(QStringLiteral("7901"));
            d.url = url;
            return d;
        };
        const auto remote = [](const QString &port, bool lan = false, const QString &token = {}) {
            ConnectionDraft d;
            d.mode = ConnMode::Remote;
            // The spaces are there on purpose: the address is expected without them in every
            // remote row.
            d.url = QStringLiteral(" https://typed.example ");
            d.port = port;
            d.lan = lan;
            d.token = token;
            return d;
        };
        QTest::newRow("local, refused address") << local(QStringLiteral("example.org:7900")) << saved << 7901 << false;
        QTest::newRow("local, ftp address") << local(QStringLiteral("ftp://example.org")) << saved << 7901 << false;
        QTest::newRow("local, accepted address")
            << local(QStringLiteral(" http://other.example:7902 ")) << "http://other.example:7902" << 7901 << false;
        // "79a0", 70000 and 0 all fail the port check and give the saved 7900, while " 7345 "
        // further down is trimmed and stored as 7345.
        QTest::newRow("remote, port with letters") << remote(QStringLiteral("79a0")) << "https://typed.example" << 7900 << false;
        QTest::newRow("remote, port 70000") << remote(QStringLiteral("70000")) << "https://typed.example" << 7900 << false;
        QTest::newRow("remote, port 0") << remote(QStringLiteral("0")) << "https://typed.example" << 7900 << false;
        QTest::newRow("remote, accepted port") << remote(QStringLiteral(" 7345 ")) << "https://typed.example" << 7345 << false;
        // LAN access is stored as off because the token has six characters and LAN needs 12. The
        // save itself is not refused, since the LAN switch is hidden in remote mode. With the 12
        // characters of the next row it is stored as on.
        QTest::newRow("remote, LAN with a short token")
            << remote(QStringLiteral("7900"), true, QStringLiteral("abc123")) << "https://typed.example" << 7900 << false;
        QTest::newRow("remote, LAN with a long token")
            << remote(QStringLiteral("7900"), true, QStringLiteral("abcdefghijkl")) << "https://typed.example" << 7900 << true;
    }
    void hiddenFieldsAreStoredOnlyWhenAccepted()
    {
        QFETCH(ConnectionDraft, draft);
        QFETCH(QString, url);
        QFETCH(int, port);
        QFETCH(bool, lan);
        const StoredConnection c = storedConnection(draft, QStringLiteral("http://saved.example:7900"), 7900);
        QCOMPARE(c.mode, draft.mode);
        QCOMPARE(c.url, url);
        QCOMPARE(c.port, port);
        QCOMPARE(c.lan, lan);
        // The token is kept, trimmed, in both modes, even in the row where it is too short for LAN
        // access.
        QCOMPARE(c.token, draft.token.trimmed());
    }

    // As reported: an address refused in remote mode, then a save in local mode. The address
    // stored stays the one saved before, and the hidden field shows it again.
    void refusedAddressIsNotStoredByALocalSave()
    {
        ConnectionSection *s = section();
        s->setReconnectTimeoutMs(15000);
        const QString good = m_backend.url().toString();
        // Without a scheme the address is refused at once, before anything is stored, but the text
        // stays in the field. Switching to local mode then hides it, and the next save must not
        // pick it up.
        s->urlField()->setText(QStringLiteral("192.168.1.10:7900"));
        s->save();
        QCOMPARE(s->errorText(), QStringLiteral("http://host:port"));
        s->setMode(ConnMode::Local);
        // The test backend's own port: local mode finds a backend answering there.
        s->portField()->setText(QString::number(m_backend.url().port()));
        s->save();
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        QCOMPARE(m_h->app->mode(), ConnMode::Local);
        QCOMPARE(m_h->app->remoteUrl(), good);
        QCOMPARE(m_h->prefs->string(QStringLiteral("remoteUrl")).value_or(QString()), good);
        // After the save the field shows what is stored, so the refused text does not come back
        // when the person returns to remote mode.
        QCOMPARE(s->urlField()->text(), good);
    }

    // A save refused or failed gives the focus back to Save, never to "Backend log" beside it:
    // Space pressed again saves again.
    void refusedSaveKeepsTheFocusOnSave_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        // The two rows cover both ways a save can end badly: a check that refuses it at once, and
        // a reconnection that fails after the values were stored. The error is compared by its
        // beginning only, because the second message goes on with details.
        QTest::newRow("port refused at once") << true << "70000" << "Port 1–65535";
        QTest::newRow("server that is not there") << false << QStringLiteral("http://127.0.0.1:%1").arg(freePort())
                                                  << "Saved, but";
    }
    void refusedSaveKeepsTheFocusOnSave()
    {
        QFETCH(bool, local);
        QFETCH(QString, value);
        QFETCH(QString, error);
        ConnectionSection *s = section();
        s->setReconnectTimeoutMs(15000);
        m_window->activateWindow();
        // Keyboard focus is only dependable in an active window, so the focus checks below wait
        // for it.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        if (local) {
            s->setMode(ConnMode::Local);
            s->portField()->setText(value);
        } else {
            s->urlField()->setText(value);
        }
        // Reached by the keyboard, as the person does: Shift+Tab from "Backend log".
        s->logButton()->setFocus();
        QTest::keyClick(s->logButton(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), s->saveButton());
        // The ring is expected because the focus came from the keyboard, and it has to be back
        // after each failed save as well.
        QVERIFY(s->saveButton()->showsFocusRing());
        // The second press is the real proof. The key goes to whatever has the focus, so if the
        // first save had left it on "Backend log", Space would open that dialog and the loop over
        // the windows would catch it.
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
            QVERIFY2(s->errorText().startsWith(error), qPrintable(s->errorText()));
            QCOMPARE(QApplication::focusWidget(), s->saveButton());
            QVERIFY(s->saveButton()->showsFocusRing());
            for (QWidget *w : QApplication::topLevelWidgets())
                QVERIFY2(!(qobject_cast<ModalDialog *>(w) && w->isVisible()), "a dialog opened");
        }
    }

    void urlMessageIsTheSameInChinese()
    {
        setAppLang(QStringLiteral("zh"));
        ConnectionDraft d;
        d.mode = ConnMode::Remote;
        d.url = QStringLiteral("example.org");
        // The message is a pattern for an address, not a sentence, so it is the same in both
        // languages.
        QCOMPARE(connectionProblem(d).value_or(QString()), QStringLiteral("http://host:port"));
    }

    // The save and log buttons sit apart by the kit's gap between buttons, never touching.
    void buttonsKeepTheirSpacing()
    {
        ConnectionSection *s = section();
        QTRY_VERIFY(s->logButton()->isVisible());
        const QRect save = s->saveButton()->geometry();
        const QRect log = s->logButton()->geometry();
        QCOMPARE(save.top(), log.top());
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A button from
        // 0 with width 100 ends at 99, and one that starts at 108 gives 108 - 99 - 1 = 8.
        QCOMPARE(log.left() - save.right() - 1, 8);
    }

    void failedCheckSavesAndPostsNothing()
    {
        ConnectionSection *s = section();
        // The proxy setting has to be loaded first. Otherwise switching it on would not be a known
        // change, and the empty request log at the end would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(s->loadedProxy().has_value(), waitMs);
        s->setMode(ConnMode::Local);
        s->portField()->setText(QStringLiteral("70000"));
        // Gives the save something to post, so that the empty log shows the failed port check
        // stopped it before the proxy was sent.
        s->setProxyOn(true);
        s->save();
        QCOMPARE(s->errorText(), QStringLiteral("Port 1–65535"));
        QVERIFY(!s->saving());
        QVERIFY(s->saveButton()->isEnabled());
        // setMode() changed only the section; the controller and the preferences follow only after
        // a save that passes its checks.
        QCOMPARE(m_h->app->mode(), ConnMode::Remote);
        QCOMPARE(m_h->prefs->string(QStringLiteral("mode")).value_or(QString()), QStringLiteral("remote"));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/proxy/save")).isEmpty());
    }

    void proxyIsSavedOnlyWhenChanged()
    {
        ConnectionSection *s = section();
        QTRY_VERIFY_WITH_TIMEOUT(s->loadedProxy().has_value(), waitMs);
        QVERIFY(s->proxyGroup()->isVisible());
        // As loaded: no proxy/save, no proxy toast, and the save reconnects.
        s->save();
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        QCOMPARE(s->errorText(), QString());
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/proxy/save")).isEmpty());
        QCOMPARE(m_h->toasts.last(), QStringLiteral("Saved — reconnected"));

        // Switched on with an empty port: refused before anything is sent.
        s->setProxyOn(true);
        // Other than the refused connection port above, this check concerns the proxy's own port
        // and applies because the proxy is on.
        s->proxyPortField()->clear();
        s->save();
        QCOMPARE(s->errorText(), QStringLiteral("Proxy port must be a whole number from 1 to 65535"));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/proxy/save")).isEmpty());

        s->proxyPortField()->setText(QStringLiteral(" 7891 "));
        s->save();
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/proxy/save"));
        // One request for three saves: the first had no change, the second was refused, and only
        // the third sends anything. Its port goes out as the number 7891, without the spaces typed
        // around it.
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(QStringLiteral("enabled")).toBool(), true);
        QCOMPARE(bodies.first().value(QStringLiteral("port")).toInt(), 7891);
    }

    void failedProxySaveKeepsTheSettings()
    {
        ConnectionSection *s = section();
        QTRY_VERIFY_WITH_TIMEOUT(s->loadedProxy().has_value(), waitMs);
        BackendFault fault;
        fault.path = QStringLiteral("/api/proxy/save");
        fault.status = 500;
        fault.body = R"({"ok":false,"error":"proxy store is read-only"})";
        QVERIFY(m_backend.setFault(fault));
        // Switching the proxy on is what makes this save send the request that the fault answers
        // with 500.
        s->setProxyOn(true);
        s->tokenField()->setText(QStringLiteral("a-new-token-1234"));
        s->save();
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        QVERIFY2(s->errorText().contains(QStringLiteral("proxy store is read-only")), qPrintable(s->errorText()));
        // The proxy is saved ahead of the connection settings, so its failure ends the save before
        // the typed token is stored and before any reconnection.
        QCOMPARE(m_h->app->token(), QString());
        QVERIFY(!m_h->toasts.contains(QStringLiteral("Saved — reconnected")));
    }

    void wrongServerIsAFailureAndCanBeFixed()
    {
        ConnectionSection *s = section();
        s->setReconnectTimeoutMs(15000);
        const QString good = m_backend.url().toString();
        // Nothing listens on this port: the reconnection fails, and says so.
        const QString wrong = QStringLiteral("http://127.0.0.1:%1").arg(freePort());
        s->urlField()->setText(wrong);
        s->save();
        // Saving starts within save() itself, and the button is disabled for as long as it lasts,
        // so the same save cannot be started twice.
        QVERIFY(s->saving());
        QVERIFY(!s->saveButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        QVERIFY2(s->errorText().startsWith(QStringLiteral("Saved, but")), qPrintable(s->errorText()));
        QVERIFY(s->errorText().contains(wrong));
        QVERIFY(!m_h->toasts.contains(QStringLiteral("Saved — reconnected")));
        // "Saved, but" is meant literally: the address that could not be reached is stored all the
        // same, and stays so until a further save replaces it.
        QCOMPARE(m_h->app->remoteUrl(), wrong);

        // The same section puts it right.
        s->urlField()->setText(QStringLiteral("  ") + good + QStringLiteral(" "));
        s->save();
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        QCOMPARE(s->errorText(), QString());
        QCOMPARE(m_h->toasts.last(), QStringLiteral("Saved — reconnected"));
        QCOMPARE(m_h->app->remoteUrl(), good);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->app->state(), waitMs);
    }

    void modeSwitchKeepsTypedValues()
    {
        ConnectionSection *s = section();
        s->setMode(ConnMode::Local);
        QVERIFY(s->portField()->isVisible());
        QVERIFY(s->lanGroup()->isVisible());
        QVERIFY(!s->urlField()->isVisible());
        s->portField()->setText(QStringLiteral("7345"));
        s->dirField()->setText(QStringLiteral("/srv/backend"));
        s->setMode(ConnMode::Remote);
        QVERIFY(!s->portField()->isVisible());
        QVERIFY(!s->lanGroup()->isVisible());
        // The log button does not belong to one mode: it stays visible after the port and LAN
        // fields have gone.
        QVERIFY(s->logButton()->isVisible());
        s->setMode(ConnMode::Local);
        QCOMPARE(s->portField()->text(), QStringLiteral("7345"));
        QCOMPARE(s->dirField()->text(), QStringLiteral("/srv/backend"));
        // Nothing was stored by switching.
        QCOMPARE(m_h->app->mode(), ConnMode::Remote);
        // Port 7345 is only typed text at this point; the controller still has its own 7900.
        QCOMPARE(m_h->app->port(), 7900);
        // The token field never shows the token.
        QCOMPARE(s->tokenField()->echoMode(), QLineEdit::Password);
    }

    void withoutConnectionTheProxyIsHiddenAndSaveStillWorks()
    {
        // Drops the connected harness that init() made and takes one on which connect() is not
        // called.
        m_h.reset();
        m_h = std::make_unique<Harness>(m_backend.url().toString());
        // Never connected: no API client, so no proxy setting.
        ConnectionSection *s = section();
        // Waits for open requests to end, so that the missing proxy setting is a final result and
        // not one that is still on its way.
        QVERIFY(harness::requestsSettled(*m_h->app));
        QVERIFY(!s->loadedProxy());
        QVERIFY(!s->proxyGroup()->isVisible());
        s->save();
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        QCOMPARE(s->errorText(), QString());
        QCOMPARE(m_h->toasts.last(), QStringLiteral("Saved — reconnected"));
        // The save made the first connection of this controller, so an API client exists now where
        // there was none before.
        QVERIFY(m_h->app->api());
    }

    void restartOfOurBackendAsksFirst()
    {
        // A backend this app starts itself, from the test backend's folder.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        const QString source = qEnvironmentVariable("VELQUORA_SOURCE_DIR");
        QVERIFY(QFile::link(source + QStringLiteral("/tests/backend/node_modules/.bin/bun"),
                            dir.filePath(QStringLiteral("bin/bun"))));
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("backendDir"), source + QStringLiteral("/tests/backend"));
        const quint16 port = freePort();
        prefs.setInteger(QStringLiteral("port"), port);
        AppController::Services services;
        // The folder given here holds the link to bun made above, and the preferences name the
        // test backend's folder. Together they let this controller start a backend process of its
        // own, which the Running status confirms.
        services.applicationDir = dir.filePath(QStringLiteral("bin"));
        AppController app(&prefs, services);
        app.connect();
        QTRY_VERIFY_WITH_TIMEOUT(app.state(), waitMs);
        QCOMPARE(app.backend()->status(), BackendStatus::Running);
        const qint64 pid = app.backend()->childPid();

        // Declared after the controller, so at the end of the test the window and the section in
        // it are destroyed first, while the controller they use still exists.
        QWidget window;
        auto *s = new ConnectionSection(&app, &window);
        window.show();
        s->tokenField()->setText(QStringLiteral("a-long-enough-token"));
        s->save();
        // The question is open as soon as save() returns. It comes before anything is stored,
        // which is what lets a refusal leave the token and the process as they were.
        ConfirmDialog *ask = openConfirm();
        QVERIFY(ask);
        QVERIFY(labelTexts(ask).join(QLatin1Char('\n')).contains(QStringLiteral("stop")));
        // Declined: nothing stored, the backend untouched.
        ask->cancelButton->click();
        QTRY_VERIFY(!s->saving());
        QCOMPARE(app.token(), QString());
        QCOMPARE(app.backend()->childPid(), pid);

        // The typed token is still in the field after declining, so the same save can be repeated
        // without entering it again.
        s->save();
        ask = openConfirm();
        QVERIFY(ask);
        ask->confirmButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!s->saving(), waitMs);
        QCOMPARE(s->errorText(), QString());
        QCOMPARE(app.token(), QStringLiteral("a-long-enough-token"));
        // A new process id shows that the backend was really restarted with the new token, not
        // merely connected to again.
        QVERIFY(app.backend()->childPid() != pid);
        QCOMPARE(app.backend()->status(), BackendStatus::Running);
        bool done = false;
        // The end of the shutdown is reported through the callback, and the test waits for it
        // before its controller and temporary folder go.
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }
};

QTEST_MAIN(TestConnectionSettings)
#include "tst_connection_settings.moc"
