// Settings, drafts and the access token's storage, on a preferences file of the test's own.
#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "core/notify/secret_store.h"

#include "engine/plugins/settings_preferences_store.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A secret store of the test's own: remembers what it was given, or refuses every write.
class MemorySecretStore : public SecretStore
{
public:
    // Says yes even while refuse is set, so a controller meets the refusal as a failed write and
    // not as a store that is absent.
    bool available() const override { return true; }
    // Answers before it returns. A key that was never written is still a successful read, with
    // nullopt as its value, which keeps it apart from a stored empty string.
    void read(const QString &key, ReadDone done) override
    {
        done(true, values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt);
    }
    // Reports through done before it returns, so a test can check the outcome right after the call
    // that caused the write. A refused write leaves the earlier value under the key as it was. The
    // callback may be empty.
    void write(const QString &key, const QString &value, WriteDone done) override
    {
        if (!refuse)
            values.insert(key, value);
        if (done)
            done(!refuse);
    }
    // Succeeds for a key that isn't held, and also while refuse is set, since that flag is looked
    // at by write alone.
    void remove(const QString &key, WriteDone done) override
    {
        values.remove(key);
        if (done)
            done(true);
    }
    QHash<QString, QString> values;
    // Can be switched in the middle of a test, so one store can take a first token and turn down
    // the next.
    bool refuse = false;
};
} // namespace

// The tests share one temporary directory but name their own files in it, so a value stored by one
// isn't found by another. A controller built with empty Services has no secret store and isn't
// told the path of its preferences file. Stores and services are declared ahead of the controllers
// that point to them, so they are destroyed after them.
class TestControllerSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The name is the only thing that keeps files apart: using it twice opens the same file again,
    // which some tests do on purpose to see what was really stored.
    QString prefsPath(const QString &name) const { return m_dir.filePath(name + QStringLiteral(".json")); }

private Q_SLOTS:
    // Nothing has been stored under this name, so each value checked here is the controller's own
    // fallback.
    void firstRunDefaults()
    {
        SettingsPreferencesStore prefs(prefsPath(QStringLiteral("empty")));
        AppController app(&prefs, {});
        QCOMPARE(app.mode(), ConnMode::Local);
        QCOMPARE(app.port(), 7900);
        QCOMPARE(app.remoteUrl(), QStringLiteral("http://127.0.0.1:7900"));
        QCOMPARE(app.token(), QString());
        QCOMPARE(app.lan(), false);
        QCOMPARE(app.backendDir(), QString());
        QCOMPARE(app.themeMode(), ThemeMode::System);
        QCOMPARE(app.notificationsEnabled(), true);
        QCOMPARE(app.planMeter(), true);
        QCOMPARE(app.liveExpanded(), true);
        QCOMPARE(app.showSystem(), false);
        QCOMPARE(app.tab(), QStringLiteral("chat"));
        QCOMPARE(app.chatTarget(), QStringLiteral("all"));
        // In local mode the address is made from the port. Here it equals the default remote
        // address, so only storedValues, with its port 7911, tells the two apart.
        QCOMPARE(app.serverUrl(), QStringLiteral("http://127.0.0.1:7900"));
        // Without a stored language the system's decides: Chinese gives zh, and any other language
        // gives en.
        const QString expectedLang =
            QLocale::system().language() == QLocale::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
        QCOMPARE(appLang(), expectedLang);
        QVERIFY(!app.state());
        QVERIFY(!app.sid());
    }

    // The mode is matched exactly: a capital letter or a leading blank is enough to fall back to
    // local. Both enums travel as int and are cast at the comparison.
    void storedValues_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("expectedMode");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("expectedTheme");
        QTest::newRow("remote") << "remote" << int(ConnMode::Remote) << "dark" << int(ThemeMode::Dark);
        QTest::newRow("capital Remote is local") << "Remote" << int(ConnMode::Local) << "light" << int(ThemeMode::Light);
        QTest::newRow("padded remote is local") << " remote" << int(ConnMode::Local) << "system" << int(ThemeMode::System);
        QTest::newRow("unknown theme follows the system") << "local" << int(ConnMode::Local) << "sepia" << int(ThemeMode::System);
    }
    void storedValues()
    {
        QFETCH(QString, mode);
        QFETCH(int, expectedMode);
        QFETCH(QString, theme);
        QFETCH(int, expectedTheme);
        // The row's tag names the file, so no row reads what another has stored.
        SettingsPreferencesStore prefs(prefsPath(QString::fromLatin1(QTest::currentDataTag())));
        prefs.setString(QStringLiteral("mode"), mode);
        prefs.setString(QStringLiteral("theme"), theme);
        // A language that is neither of the two first-run choices, to show that the stored code is
        // used as it is.
        prefs.setString(QStringLiteral("lang"), QStringLiteral("fr"));
        prefs.setInteger(QStringLiteral("port"), 7911);
        prefs.setFlag(QStringLiteral("planMeter"), false);
        prefs.setString(QStringLiteral("remoteUrl"), QStringLiteral("http://10.0.0.2:7900"));
        AppController app(&prefs, {});
        QCOMPARE(int(app.mode()), expectedMode);
        QCOMPARE(int(app.themeMode()), expectedTheme);
        QCOMPARE(appLang(), QStringLiteral("fr"));
        QCOMPARE(app.port(), 7911);
        QCOMPARE(app.planMeter(), false);
        // Remote mode takes the stored address whole and ignores the stored port. Local mode
        // ignores that address and puts 7911 behind 127.0.0.1.
        QCOMPARE(app.serverUrl(), expectedMode == int(ConnMode::Remote) ? QStringLiteral("http://10.0.0.2:7900")
                                                                        : QStringLiteral("http://127.0.0.1:7911"));
    }

    void settersStoreAndNotify()
    {
        const QString path = prefsPath(QStringLiteral("setters"));
        {
            // This store and its controller live in an inner scope, so the checks after it read a
            // newly opened store and not values kept in memory.
            SettingsPreferencesStore prefs(path);
            AppController app(&prefs, {});
            QSignalSpy spy(&app, &AppController::changed);
            const quint64 before = app.revisions().settings;
            app.setTheme(ThemeMode::Dark);
            app.setLang(QStringLiteral("zh"));
            app.setShowSystem(true);
            app.setNotifications(false);
            app.setPlanMeter(false);
            // Flips the first-run value, which is true, so false is expected in the file.
            app.toggleLiveExpanded();
            app.setFont(QStringLiteral("songti"));
            app.setLatinFont(QStringLiteral("garamond"));
            // Changes are not merged: eight calls give eight signals and take the settings counter
            // from n to n + 8, while the state counter stays at 0.
            QCOMPARE(spy.count(), 8);
            QCOMPARE(app.revisions().settings, before + 8);
            QCOMPARE(app.revisions().state, quint64(0));
            // Tests for the flag and not for equality, so a setter may announce further sections
            // along with the settings.
            for (const auto &args : spy)
                QVERIFY(args.at(0).value<Changes>().testFlag(Change::Settings));
        }
        SettingsPreferencesStore prefs(path);
        QCOMPARE(prefs.string(QStringLiteral("theme")), QStringLiteral("dark"));
        QCOMPARE(prefs.string(QStringLiteral("lang")), QStringLiteral("zh"));
        QCOMPARE(prefs.flag(QStringLiteral("showSystem")), true);
        QCOMPARE(prefs.flag(QStringLiteral("notifications")), false);
        QCOMPARE(prefs.flag(QStringLiteral("planMeter")), false);
        QCOMPARE(prefs.flag(QStringLiteral("liveExpanded")), false);
        QCOMPARE(prefs.string(QStringLiteral("font")), QStringLiteral("songti"));
        QCOMPARE(prefs.string(QStringLiteral("fontLatin")), QStringLiteral("garamond"));
        AppController again(&prefs, {});
        QCOMPARE(again.themeMode(), ThemeMode::Dark);
        QCOMPARE(again.liveExpanded(), false);
        QCOMPARE(again.font(), QStringLiteral("songti"));
        // The language is held outside the controllers, so the zh chosen above would outlive them.
        setAppLang(QStringLiteral("en"));
    }

    void drafts()
    {
        const QString path = prefsPath(QStringLiteral("drafts"));
        SettingsPreferencesStore prefs(path);
        AppController app(&prefs, {});
        // nullopt means that no draft was ever saved under this key, which differs from a draft
        // saved as empty text.
        QCOMPARE(app.draft(QStringLiteral("composer:s1")), std::nullopt);
        app.saveDraft(QStringLiteral("composer:s1"), QStringLiteral("half a thought"));
        QCOMPARE(prefs.string(QStringLiteral("draft:composer:s1")), QStringLiteral("half a thought"));
        {
            // A second controller has no memory of the first, so the text it returns must come
            // from the store, under the key with "draft:" in front.
            AppController fresh(&prefs, {});
            QCOMPARE(fresh.draft(QStringLiteral("composer:s1")), QStringLiteral("half a thought"));
        }
        // Saving empty text removes the stored key instead of keeping an empty entry.
        app.saveDraft(QStringLiteral("composer:s1"), QString());
        QVERIFY(!prefs.contains(QStringLiteral("draft:composer:s1")));
        // The empty draft is still known in memory.
        QCOMPARE(app.draft(QStringLiteral("composer:s1")), QString());
    }

    // With no secret store the token has to go into the preferences file, so the controller takes
    // away the access of group and others.
    void tokenWithoutSecretStoreIsOwnerOnly()
    {
        const QString path = prefsPath(QStringLiteral("token-file"));
        SettingsPreferencesStore prefs(path);
        // Something is stored first so that there is a file whose permissions can be widened.
        prefs.setString(QStringLiteral("theme"), QStringLiteral("light"));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        AppController::Services services;
        services.prefsFilePath = path;
        AppController app(&prefs, services);
        app.saveSettings(ConnMode::Remote, QStringLiteral("http://127.0.0.1:1"), QStringLiteral("s3cret"), 7900,
                         false, QString());
        QCOMPARE(prefs.string(QStringLiteral("token")), QStringLiteral("s3cret"));
        // Only the group and other bits are compared. The file starts as 0644 in Unix terms, and
        // the 044 part must be gone once the token is in it.
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                                  | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        // Later writes keep the file private.
        app.setTheme(ThemeMode::Dark);
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // A file that became readable again is restricted at the next start.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        // No setter is called on this controller before the check, so its construction alone must
        // restrict the file.
        AppController again(&prefs, services);
        QCOMPARE(again.token(), QStringLiteral("s3cret"));
        QCOMPARE(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
        again.shutdown([] {});
        app.shutdown([] {});
    }

    void tokenGoesToSecretStore()
    {
        const QString path = prefsPath(QStringLiteral("token-secret"));
        SettingsPreferencesStore prefs(path);
        MemorySecretStore secrets;
        AppController::Services services;
        services.secrets = &secrets;
        services.prefsFilePath = path;
        AppController app(&prefs, services);
        app.saveSettings(ConnMode::Remote, QStringLiteral("http://127.0.0.1:1"), QStringLiteral("s3cret"), 7900,
                         false, QString());
        // Can be checked at once because the test's store completes the write within the call.
        QCOMPARE(secrets.values.value(QStringLiteral("token")), QStringLiteral("s3cret"));
        QVERIFY(!prefs.contains(QStringLiteral("token")));
        QVERIFY(app.tokenInSecretStore());
        // Reads the raw bytes as well: a key the store no longer lists doesn't prove that its text
        // has left the disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("s3cret"));

        // Read back through the entry point's hand-over.
        services.secretToken = secrets.values.value(QStringLiteral("token"));
        AppController again(&prefs, services);
        QCOMPARE(again.token(), QStringLiteral("s3cret"));

        // A store that refuses the write leaves the token in the private preferences file.
        secrets.refuse = true;
        app.saveSettings(ConnMode::Remote, QStringLiteral("http://127.0.0.1:1"), QStringLiteral("other"), 7900,
                         false, QString());
        QCOMPARE(prefs.string(QStringLiteral("token")), QStringLiteral("other"));
        // The same store accepted the first token, so this answer must go from true back to false
        // when a later write fails.
        QVERIFY(!app.tokenInSecretStore());
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        app.shutdown([] {});
        again.shutdown([] {});
    }

    void tokenInKeyringLeavesThePreferencesFile()
    {
        const QString path = prefsPath(QStringLiteral("token-both"));
        {
            // Leaves a plain token on disk, as a start without a secret store would, and closes
            // that store before the file is opened again.
            SettingsPreferencesStore earlier(path);
            earlier.setString(QStringLiteral("token"), QStringLiteral("plain-copy"));
        }
        SettingsPreferencesStore prefs(path);
        AppController::Services services;
        // Only the token is handed over and no secret store is set; that is enough for it to count
        // as kept there. It wins over the plain copy, which is then removed from the file.
        services.secretToken = QStringLiteral("s3cret");
        services.prefsFilePath = path;
        AppController app(&prefs, services);
        QCOMPARE(app.token(), QStringLiteral("s3cret"));
        QVERIFY(app.tokenInSecretStore());
        QVERIFY(!prefs.contains(QStringLiteral("token")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("plain-copy"));
        app.shutdown([] {});
    }

    void tokenOutsideVisibleAsciiIsRefused_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("accepted");
        // This row holds both ends of the accepted range, ! (0x21) and ~ (0x7E). The blank (0x20)
        // and the delete character (0x7F) in the rows below lie one step outside it.
        QTest::newRow("visible ASCII") << QStringLiteral("A-z_0.9~!#$%&'*+/=?^`{|}") << true;
        // Empty means no token and must pass, or settings without one could not be saved.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blank inside") << QStringLiteral("abc def") << false;
        // Whitespace at the end is refused and not quietly trimmed, here and in the ideographic
        // space row.
        QTest::newRow("trailing newline") << QStringLiteral("abc\n") << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << false;
        QTest::newRow("accented letter") << QStringLiteral("caf\u00e9") << false;
        QTest::newRow("ideographic space") << QStringLiteral("abc\u3000") << false;
        QTest::newRow("delete character") << QStringLiteral("abc\u007f") << false;
        // QString holds this character as two surrogate code units, both far above 0x7E.
        QTest::newRow("emoji") << QStringLiteral("key\U0001F511") << false;
    }
    void tokenOutsideVisibleAsciiIsRefused()
    {
        QFETCH(QString, token);
        QFETCH(bool, accepted);
        const QString path = prefsPath(QStringLiteral("token-check"));
        // All rows use the same file, so it is removed first; otherwise the port stored by an
        // accepted row would still be there when a refused row checks that none is.
        QFile::remove(path);
        SettingsPreferencesStore prefs(path);
        AppController app(&prefs, {});
        QList<ToastRequest> toasts;
        QObject::connect(&app, &AppController::toastRequested, [&](const ToastRequest &t) { toasts.append(t); });
        // The static check and saveSettings must reach the same verdict for each token.
        QCOMPARE(AppController::tokenProblem(token).has_value(), !accepted);
        // Mode and port both differ from their first-run values, so a refused save that kept part
        // of its input would show below.
        const bool saved = app.saveSettings(ConnMode::Remote, QStringLiteral("http://127.0.0.1:1"), token, 7911, false,
                                            QString());
        QCOMPARE(saved, accepted);
        if (accepted) {
            QCOMPARE(app.token(), token);
            QCOMPARE(app.port(), 7911);
            QVERIFY(toasts.isEmpty());
        } else {
            // Nothing of the refused settings is kept, and the person is told why.
            QCOMPARE(app.token(), QString());
            QCOMPARE(app.port(), 7900);
            QCOMPARE(app.mode(), ConnMode::Local);
            QVERIFY(!prefs.contains(QStringLiteral("token")));
            QVERIFY(!prefs.contains(QStringLiteral("port")));
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(toasts[0].kind, ToastKind::Error);
            QCOMPARE(toasts[0].text, QStringLiteral("The access token may contain only visible ASCII characters (no spaces)."));
        }
        app.shutdown([] {});
    }

    void uiRequests()
    {
        SettingsPreferencesStore prefs(prefsPath(QStringLiteral("ui")));
        AppController app(&prefs, {});
        QSignalSpy focus(&app, &AppController::composerFocusRequested);
        // Preview and diff exclude each other: opening one clears the other, checked in both
        // directions.
        app.openPreview(QStringLiteral("src/a.ts"), 12);
        QCOMPARE(app.previewPath(), QStringLiteral("src/a.ts"));
        QCOMPARE(app.previewLine(), 12);
        app.openDiff(QJsonObject{{QStringLiteral("path"), QStringLiteral("b.ts")}});
        QVERIFY(!app.previewPath());
        QVERIFY(app.openDiffFile());
        app.openPreview(QStringLiteral("c.ts"));
        QVERIFY(!app.openDiffFile());
        // Opening without a line clears the earlier 12 instead of carrying it over to the new
        // file.
        QCOMPARE(app.previewLine(), std::nullopt);
        app.messageSlot(3);
        QCOMPARE(app.tab(), QStringLiteral("chat"));
        // The chat target is text, so slot 3 becomes "3", beside the default "all".
        QCOMPARE(app.chatTarget(), QStringLiteral("3"));
        // Leaves the chat tab first, so that the switch back made by mention can be seen.
        app.setTab(QStringLiteral("plan"));
        app.mention(QStringLiteral("@Ada "));
        QCOMPARE(app.tab(), QStringLiteral("chat"));
        // Taking the mention also clears it, so it is inserted once.
        QCOMPARE(app.takePendingMention(), QStringLiteral("@Ada "));
        QCOMPARE(app.pendingMention(), std::nullopt);
        // One request each from messageSlot and mention; opening previews and diffs asks for no
        // focus.
        QCOMPARE(focus.count(), 2);
        app.showActivity(4);
        QCOMPARE(app.tab(), QStringLiteral("activity"));
        QCOMPARE(app.activitySlotFilter(), 4);
    }

    // The list is empty, so 5 lies past its end and -1 before its start. Neither may send a
    // notification.
    void closeTerminalOutOfRangeChangesNothing()
    {
        SettingsPreferencesStore prefs(prefsPath(QStringLiteral("terms")));
        AppController app(&prefs, {});
        QSignalSpy spy(&app, &AppController::changed);
        app.closeTerminal(5);
        app.closeTerminal(-1);
        QCOMPARE(spy.count(), 0);
        // The active index is 0 even with no terminal open, so it doesn't prove that there is one
        // to use.
        QCOMPARE(app.activeTerminal(), 0);
        // Without a session and a connection nothing opens.
        app.openTerminal();
        QVERIFY(app.terminals().isEmpty());
    }
};

// Runs the private slots as tests on a QCoreApplication, so no display is needed. A slot whose
// name ends in _data supplies the rows for the test of the same name.
QTEST_GUILESS_MAIN(TestControllerSettings)
#include "tst_controller_settings.moc"
