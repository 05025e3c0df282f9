// The push settings on a real controller and the test backend: the states it shows, what
// Save and the test send, the signing key read with limits and never shown or kept, and a
// status answer that never overwrites what the person typed.
#include "tests/ui/setup/settings/settings_harness.h"

#include "ui/setup/settings/push_key.h"
#include "ui/setup/settings/push_settings.h"

#include "core/notify/push_client.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/plugins/settings_preferences_store.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace settings_test;

namespace {
// A syntactically sound PKCS#8 key (a DER sequence); it signs nothing, the backend only stores it.
QByteArray fakeP8()
{
    QByteArray der("\x30\x81\x87\x02\x01\x00\x30\x13\x06\x07\x2a\x86\x48\xce\x3d\x02\x01", 17);
    der.append(QByteArray(120, '\x11'));
    return "-----BEGIN PRIVATE KEY-----\n" + der.toBase64() + "\n-----END PRIVATE KEY-----\n";
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return f.fileName();
}
} // namespace

class TestPushSettings : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_dir;

    PushSettings *view()
    {
        m_window = std::make_unique<QWidget>();
        auto *v = new PushSettings(m_h->app.get(), m_window.get());
        v->resize(760, 600);
        m_window->show();
        return v;
    }
    bool setPush(const QJsonObject &o) { return !m_backend.control("POST", QStringLiteral("settings/push"), o).isUndefined(); }
    QJsonObject backendPush() { return m_backend.control("POST", QStringLiteral("settings/read")).toObject(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void init()
    {
        QVERIFY(m_backend.reset());
        QVERIFY(m_backend.clearLog());
    }
    void cleanup()
    {
        m_window.reset();
        setAppLang(QStringLiteral("en"));
    }
    void cleanupTestCase()
    {
        m_h.reset();
    }

    void withoutConnectionShowsTheUnconfiguredState()
    {
        Harness offline(m_backend.url().toString());
        QWidget window;
        PushSettings v(offline.app.get(), &window);
        QCOMPARE(v.statusLine(), QStringLiteral("Needs an APNs key from your Apple Developer account (see below)."));
        QCOMPARE(v.keyRowText(), QStringLiteral("none"));
        QVERIFY(!v.testButton()->isEnabled());
        QCOMPARE(v.deviceLines(),
                 QStringList{QStringLiteral("None yet. Each iPhone or Mac registers itself when the app opens with push allowed.")});
        QCOMPARE(v.thisDeviceLine(), QStringLiteral("This device: not registered"));
        // The Team ID has no built-in value; the bundle id is this application's.
        QCOMPARE(v.teamField()->text(), QString());
        QCOMPARE(v.bundleField()->text(), applicationBundleId());
        v.save();
        QVERIFY(!v.success());
        QCOMPARE(v.message(), QStringLiteral("Not connected to a backend."));
    }

    // The host reports that this system has no remote notifications: the line under the devices
    // says so in the interface's language, Chinese included.
    void hostFailureIsShownInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("line");
        QTest::newRow("English") << "en" << "This device: Remote notifications are not available on this system.";
        QTest::newRow("Chinese") << "zh" << "本设备：此系统不支持远程通知。";
    }
    void hostFailureIsShownInTheInterfaceLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, line);
        // The host's end of the push channel: it takes the registration and reports the failure.
        LocalMessengerPair pipe;
        MethodChannel host(pipe.hostEnd(), QStringLiteral("velquora/push"));
        host.setMethodCallHandler([&host](const MethodCall &call, MethodResult result) {
            result.success();
            if (call.method == QLatin1String("register"))
                host.invokeMethod(QStringLiteral("error"), QStringLiteral("Remote notifications are not available on this system."));
        });
        QTemporaryDir dir;
        SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs.setString(QStringLiteral("remoteUrl"), m_backend.url().toString());
        AppController::Services services;
        services.messenger = pipe.appEnd();
        AppController app(&prefs, services);
        app.connect();
        QTRY_COMPARE_WITH_TIMEOUT(app.pushClient()->status(),
                                  std::optional<QString>(QStringLiteral("Remote notifications are not available on this system.")),
                                  waitMs);
        setAppLang(lang);
        const QString shown = [&] {
            QWidget window;
            PushSettings v(&app, &window);
            return v.thisDeviceLine();
        }();
        bool done = false;
        app.shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
        QCOMPARE(shown, line);
    }

    void configuredWithoutDevices()
    {
        QVERIFY(setPush({{QStringLiteral("configured"), true}, {QStringLiteral("team_id"), QStringLiteral("TEAM123456")}}));
        PushSettings *v = view();
        QTRY_VERIFY_WITH_TIMEOUT(v->status().has_value(), waitMs);
        QCOMPARE(v->statusLine(), QStringLiteral("APNs key set · 0 device(s) registered"));
        QCOMPARE(v->keyRowText(), QStringLiteral("saved"));
        QVERIFY(v->testButton()->isEnabled());
        QCOMPARE(v->teamField()->text(), QStringLiteral("TEAM123456"));
        QCOMPARE(v->deviceLines().size(), 1);
        QVERIFY(v->deviceLines().first().startsWith(QStringLiteral("None yet.")));
    }

    void devicesListedAndOddEntriesSkipped()
    {
        QJsonArray devices{QJsonObject{{QStringLiteral("name"), QStringLiteral("Li's iPhone")},
                                       {QStringLiteral("platform"), QStringLiteral("ios")},
                                       {QStringLiteral("env"), QStringLiteral("production")},
                                       {QStringLiteral("token"), QStringLiteral("ab12")}},
                           QStringLiteral("not an object"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Mac")}}};
        QVERIFY(setPush({{QStringLiteral("configured"), true}, {QStringLiteral("devices"), devices}}));
        PushSettings *v = view();
        QTRY_VERIFY_WITH_TIMEOUT(v->status().has_value(), waitMs);
        QCOMPARE(v->deviceLines(), (QStringList{QStringLiteral("Li's iPhone · ios · production · ab12"),
                                                QStringLiteral("Mac · — · — · —")}));
        QCOMPARE(v->statusLine(), QStringLiteral("APNs key set · 3 device(s) registered"));
    }

    void saveSendsTrimmedIdentifiersAndNoKeyWhenNonePicked()
    {
        PushSettings *v = view();
        QTRY_VERIFY_WITH_TIMEOUT(v->status().has_value(), waitMs);
        v->teamField()->setText(QStringLiteral("  TEAM123456 "));
        v->keyIdField()->setText(QStringLiteral("\tKEY1234567\n"));
        v->bundleField()->setText(QStringLiteral(" com.example.app "));
        v->save();
        QVERIFY(v->busy());
        QVERIFY(!v->saveButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!v->busy(), waitMs);
        QVERIFY(v->success());
        QCOMPARE(v->message(), QStringLiteral("Saved"));
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/push/config"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first(), (QJsonObject{{QStringLiteral("team_id"), QStringLiteral("TEAM123456")},
                                             {QStringLiteral("key_id"), QStringLiteral("KEY1234567")},
                                             {QStringLiteral("bundle_id"), QStringLiteral("com.example.app")}}));
        // The status is loaded again after the action.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/push/status")).size(), 2, waitMs);
    }

    // Save pressed from the keyboard is off while it runs; its focus waits beside it and comes
    // back, never left on "Send a test push".
    void keyboardSaveKeepsTheFocus_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("saved") << false;
        QTest::newRow("refused by the backend") << true;
    }
    void keyboardSaveKeepsTheFocus()
    {
        QFETCH(bool, refused);
        QVERIFY(setPush({{QStringLiteral("configured"), true}}));
        if (refused) {
            BackendFault fault;
            fault.path = QStringLiteral("/api/push/config");
            fault.status = 500;
            fault.body = R"({"ok":false,"error":"store is read-only"})";
            QVERIFY(m_backend.setFault(fault));
        }
        PushSettings *v = view();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(v->testButton()->isEnabled(), waitMs);
        v->testButton()->setFocus();
        QTest::keyClick(v->testButton(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), v->saveButton());
        QTest::keyClick(v->saveButton(), Qt::Key_Space);
        QVERIFY(v->busy());
        QVERIFY(QApplication::focusWidget() != v->testButton());
        QTRY_VERIFY_WITH_TIMEOUT(!v->busy(), waitMs);
        QCOMPARE(v->success(), !refused);
        QCOMPARE(QApplication::focusWidget(), v->saveButton());
        QVERIFY(v->saveButton()->showsFocusRing());
    }

    void keyFileIsCheckedSentOnceAndForgotten()
    {
        PushSettings *v = view();
        QTRY_VERIFY_WITH_TIMEOUT(v->status().has_value(), waitMs);
        const QByteArray key = fakeP8();
        v->pickKeyFile(writeFile(m_dir, QStringLiteral("AuthKey_ABC.p8"), key));
        QVERIFY(v->hasKey());
        QCOMPARE(v->keyRowText(), QStringLiteral("AuthKey_ABC.p8"));
        // The key's text is shown nowhere.
        const QString body = QString::fromLatin1(key).section(QLatin1Char('\n'), 1, 1);
        for (const QString &t : labelTexts(v))
            QVERIFY(!t.contains(body.left(16)));
        v->save();
        QTRY_VERIFY_WITH_TIMEOUT(!v->busy(), waitMs);
        QVERIFY2(v->success(), qPrintable(v->message()));
        QVERIFY(!v->hasKey());
        QVERIFY(backendPush().value(QStringLiteral("key_received")).toBool());
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/push/config")).first().value(QStringLiteral("key")).toString(),
                 QString::fromLatin1(key));
        QTRY_COMPARE_WITH_TIMEOUT(v->keyRowText(), QStringLiteral("saved"), waitMs);
        // A second Save does not send the key again.
        v->save();
        QTRY_VERIFY_WITH_TIMEOUT(!v->busy(), waitMs);
        QVERIFY(!bodiesOf(m_backend, QStringLiteral("/api/push/config")).last().contains(QStringLiteral("key")));
    }

    void unusableKeyFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString notKey = QStringLiteral("This file is not an APNs key (.p8): expected a PEM private key");
        QTest::newRow("too large") << QByteArray(PushKey::maxBytes + 1, 'A') << QStringLiteral("big.p8 is too large for an APNs key");
        QTest::newRow("not PEM") << QByteArray("hello world") << notKey;
        QTest::newRow("certificate, not a key")
            << QByteArray("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n") << notKey;
        QTest::newRow("not base64") << QByteArray("-----BEGIN PRIVATE KEY-----\n$$$$\n-----END PRIVATE KEY-----\n") << notKey;
        QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe-----BEGIN PRIVATE KEY-----") << notKey;
    }
    void unusableKeyFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        PushSettings *v = view();
        v->pickKeyFile(writeFile(m_dir, QStringLiteral("big.p8"), bytes));
        QVERIFY(!v->hasKey());
        QCOMPARE(v->message(), message);
        QVERIFY(!v->success());
        QCOMPARE(v->keyRowText(), QStringLiteral("none"));
    }

    void plainHttpElsewhereIsExposed_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("exposed");
        QTest::newRow("loopback http") << "http://127.0.0.1:7900" << false;
        QTest::newRow("localhost") << "http://localhost:7900" << false;
        QTest::newRow("ipv6 loopback") << "http://[::1]:7900" << false;
        QTest::newRow("lan http") << "http://192.168.1.10:7900" << true;
        QTest::newRow("named host http") << "http://team.example.org" << true;
        QTest::newRow("https anywhere") << "https://team.example.org" << false;
    }
    void plainHttpElsewhereIsExposed()
    {
        QFETCH(QString, server);
        QFETCH(bool, exposed);
        QCOMPARE(PushKey::exposedOnTheWire(QUrl(server)), exposed);
    }

    void keyToAPlainHttpServerElsewhereAsksFirst()
    {
        // An address in a documentation range: never reached, but the client exists at once.
        Harness far(QStringLiteral("http://192.0.2.10:7900"));
        far.app->connect();
        QVERIFY(far.app->api());
        QWidget window;
        auto *v = new PushSettings(far.app.get(), &window);
        window.show();
        v->pickKeyFile(writeFile(m_dir, QStringLiteral("AuthKey_FAR.p8"), fakeP8()));
        QVERIFY(v->hasKey());
        v->save();
        ConfirmDialog *ask = openConfirm();
        QVERIFY(ask);
        QVERIFY(labelTexts(ask).join(QLatin1Char(' ')).contains(QStringLiteral("http://192.0.2.10:7900")));
        ask->cancelButton->click();
        QTRY_VERIFY(!openConfirm());
        // Declined: nothing in flight, the key still held for a later, safer save.
        QVERIFY(!v->busy());
        QVERIFY(v->hasKey());
    }

    void statusNeverOverwritesTyping()
    {
        QVERIFY(setPush({{QStringLiteral("team_id"), QStringLiteral("FROMSERVER")}, {QStringLiteral("key_id"), QStringLiteral("K1")}}));
        PushSettings *v = view();
        QTRY_VERIFY_WITH_TIMEOUT(v->status().has_value(), waitMs);
        QCOMPARE(v->teamField()->text(), QStringLiteral("FROMSERVER"));
        // The person types; a status answer arrives meanwhile.
        v->teamField()->setFocus();
        QTest::keyClicks(v->teamField(), QStringLiteral("X"));
        QVERIFY(setPush({{QStringLiteral("team_id"), QStringLiteral("CHANGED"), }, {QStringLiteral("key_id"), QStringLiteral("K2")}}));
        const int before = m_backend.requestLog(QStringLiteral("/api/push/status")).size();
        v->load();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requestLog(QStringLiteral("/api/push/status")).size(), before + 1, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(v->keyIdField()->text(), QStringLiteral("K2"), waitMs);
        QCOMPARE(v->teamField()->text(), QStringLiteral("FROMSERVERX"));
        QVERIFY(!v->busy());
    }

    void testAfterSaveReplacesTheMessage()
    {
        QVERIFY(setPush({{QStringLiteral("configured"), true}}));
        PushSettings *v = view();
        QTRY_VERIFY_WITH_TIMEOUT(v->testButton()->isEnabled(), waitMs);
        v->sendTest();
        QTRY_VERIFY_WITH_TIMEOUT(!v->busy(), waitMs);
        QCOMPARE(v->message(), QStringLiteral("Sent — check your devices"));
        QVERIFY(v->success());
        BackendFault fault;
        fault.path = QStringLiteral("/api/push/test");
        fault.status = 502;
        fault.body = R"({"ok":false,"error":"APNs refused the key"})";
        QVERIFY(m_backend.setFault(fault));
        QTRY_VERIFY_WITH_TIMEOUT(v->testButton()->isEnabled(), waitMs);
        v->sendTest();
        QTRY_VERIFY_WITH_TIMEOUT(!v->busy(), waitMs);
        QVERIFY(!v->success());
        QVERIFY2(v->message().contains(QStringLiteral("APNs refused the key")), qPrintable(v->message()));
    }
};

QTEST_MAIN(TestPushSettings)
#include "tst_push_settings.moc"
