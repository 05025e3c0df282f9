// The frame's rules as tables: session order and groups, the picker's search, the session
// menu's enabled flags and confirmations, the connect screen's status table and the layout
// breakpoint and pane clamps.
#include "core/text/i18n.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/connection_status.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/kit/plain_text.h"
#include "tests/support/bare_names.h"
#include "ui/shell/session_menu.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Checks the shell's rules by calling plain functions with fixed input and comparing what they
// return, with no window built. Tests with many cases come in pairs: a function ending in _data
// fills a table, and the slot of the same name runs once per row and fetches the columns by name.
// Sessions are written as JSON text and turned into Session objects by the helpers below. The one
// state the tests share is the application language, because many expected values are English
// text. The two metatype declarations let the connect screen's enums be used as column types.
Q_DECLARE_METATYPE(ConnMode)
Q_DECLARE_METATYPE(BackendStatus)

namespace {
// Text that does not parse gives an empty object, so a typo in a literal shows up as a session
// without fields and not as a parse error.
Session session(const QString &json)
{
    return Session(QJsonDocument::fromJson(json.toUtf8()).object());
}

// Keeps the order of the array, which the sorting tests rely on to hand over unsorted input. Text
// that is not a JSON array gives an empty list.
QList<Session> sessions(const QString &jsonArray)
{
    QList<Session> out;
    // array() returns by value, so the loop holds its own shared copy of the data after the
    // temporary document is gone.
    for (const QJsonValue &v : QJsonDocument::fromJson(jsonArray.toUtf8()).array())
        out.append(Session(v.toObject()));
    return out;
}

// Reduces sessions to their ids, so a failed comparison of order or selection prints readable
// strings.
QStringList ids(const QList<Session> &list)
{
    QStringList out;
    for (const Session &s : list)
        out.append(s.id());
    return out;
}
} // namespace

class TestShellRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { I18n::load(); }
    // Runs before each test function and each data row, so a test that switched the language and
    // returned early cannot leave it switched for the next one.
    void init() { setAppLang(QStringLiteral("en")); }

    void sortOrder_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("expected");
        // The timestamps run against the expected order: the unknown status has the newest time,
        // 900, and still comes last, while the active session with 100 comes first. Time can
        // therefore only decide between sessions of equal status.
        QTest::newRow("status rank first") << R"([
            {"id":"x","status":"weird","last_active_at":900},
            {"id":"a","status":"archived","last_active_at":800},
            {"id":"p","status":"paused","last_active_at":700},
            {"id":"c","status":"active","last_active_at":100}])"
                                          << QStringList{"c", "p", "a", "x"};
        QTest::newRow("newest first within a status") << R"([
            {"id":"old","status":"active","last_active_at":100},
            {"id":"new","status":"active","last_active_at":300},
            {"id":"mid","status":"active","last_active_at":200}])"
                                                      << QStringList{"new", "mid", "old"};
        // Session b has no last_active_at, so its created_at of 200 is compared with the 150 of a,
        // and b comes first.
        QTest::newRow("created_at stands in for last_active_at") << R"([
            {"id":"a","status":"active","last_active_at":150},
            {"id":"b","status":"active","created_at":200}])"
                                                               << QStringList{"b", "a"};
        // Without a status, n ranks as active and goes before the paused session, although its
        // time is 1 against 900.
        QTest::newRow("missing status sorts as active") << R"([
            {"id":"p","status":"paused","last_active_at":900},
            {"id":"n","last_active_at":1}])"
                                                        << QStringList{"n", "p"};
        QTest::newRow("empty") << "[]" << QStringList{};
    }

    void sortOrder()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, expected);
        // A const copy is sorted, and the text is parsed a second time below to give an untouched
        // order to compare with.
        const QList<Session> in = sessions(input);
        QCOMPARE(ids(sortedSessions(in)), expected);
        // The input keeps its order.
        QCOMPARE(ids(in), ids(sessions(input)));
    }

    // sessionRows gets a list that is already sorted and puts a heading row before each run of one
    // status. Session n has neither status nor time: it joins the active group and stands after
    // a1, whose time is 9. Of the archived ones a3 (4) precedes a2 (3), and the unknown status
    // "waiting" gets a heading of its own at the end.
    void groups()
    {
        const auto rows = sessionRows(sortedSessions(sessions(R"([
            {"id":"w","status":"waiting","last_active_at":5},
            {"id":"a2","status":"archived","last_active_at":3},
            {"id":"n"},
            {"id":"p","status":"paused"},
            {"id":"a1","status":"active","last_active_at":9},
            {"id":"a3","status":"archived","last_active_at":4}])")));
        QStringList shape;
        // A heading becomes "#" plus its status and a session becomes its id, so one comparison
        // covers the kind, the content and the order of the rows.
        for (const SessionRow &r : rows)
            shape.append(r.heading ? QStringLiteral("#") + r.status : r.session.id());
        QCOMPARE(shape, (QStringList{"#active", "a1", "n", "#paused", "p", "#archived", "a3", "a2", "#waiting", "w"}));
    }

    void statusColours()
    {
        QCOMPARE(sessionStatusColor(QStringLiteral("active")), StatusColor::green());
        QCOMPARE(sessionStatusColor(QStringLiteral("paused")), StatusColor::amber());
        QCOMPARE(sessionStatusColor(QStringLiteral("archived")), StatusColor::grey());
        // A status outside the known three gets the same grey as an archived session.
        QCOMPARE(sessionStatusColor(QStringLiteral("other")), StatusColor::grey());
    }

    void pickerSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The input of pickerSearch() lists archived, paused, active, so this result also shows
        // that the picker sorts by itself.
        QTest::newRow("empty query lists all, sorted") << "" << QStringList{"shop-Web", "ml-2", "docs"};
        QTest::newRow("upper-case query finds the name") << "CHECKOUT" << QStringList{"shop-Web"};
        // The folder is "/home/x/Projects/ML": both it and the query have to be lower-cased for
        // "projects/ml" to be found.
        QTest::newRow("upper-case query finds the folder") << "PROJECTS/ML" << QStringList{"ml-2"};
        // Neither the name "Web Checkout" nor the folder "/home/x/shop" contains "shop-", so only
        // the id can produce this match.
        QTest::newRow("id is matched as it is") << "shop-" << QStringList{"shop-Web"};
        // The query becomes "shop-w", while the id keeps its capital as "shop-Web", so the two
        // differ at the W. Name and folder do not contain the text either.
        QTest::newRow("query lower-cased, so an id's capitals never match") << "shop-W" << QStringList{};
        QTest::newRow("upper-case letters of an id never match") << "SHOP-WEB" << QStringList{};
        QTest::newRow("not trimmed") << " checkout" << QStringList{"shop-Web"};
        // The folder of this session is "/srv/wiki" and its name is empty, which leaves the id as
        // the only possible match.
        QTest::newRow("an empty name is searched by its id") << "docs" << QStringList{"docs"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }

    void pickerSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const auto all = sessions(R"([
            {"id":"docs","name":"","status":"archived","project_dir":"/srv/wiki"},
            {"id":"ml-2","name":"Training run","status":"paused","project_dir":"/home/x/Projects/ML"},
            {"id":"shop-Web","name":"Web Checkout","status":"active","project_dir":"/home/x/shop"}])");
        QCOMPARE(ids(pickerSessions(all, query)), expected);
    }

    // Each flags string has one character per menu entry, in the order given below, with 1 for
    // enabled. A new or moved entry changes the strings of all rows.
    void menuEnabled_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("hasState");
        // Open, Pause, Resume, Relaunch, Export, Check refs, Providers, CLIs, Archive, End, Delete
        QTest::addColumn<QString>("flags");
        // Reads as Open off, because the session is already the selected one, Pause on, Resume
        // off, and the rest on.
        QTest::newRow("active, selected") << "active" << true << true << "01011111111";
        QTest::newRow("active, another") << "active" << false << true << "11011111111";
        QTest::newRow("paused") << "paused" << false << true << "10111111111";
        // Pause, Resume, Archive and End session are off for an archived session; Delete stays on,
        // as do Relaunch, Export and the three settings entries.
        QTest::newRow("archived") << "archived" << false << true << "10011111001";
        QTest::newRow("missing status counts as active") << "" << false << true << "11011111111";
        // A status that is neither active nor paused turns off both Pause and Resume, but not
        // Archive or End session as "archived" does.
        QTest::newRow("other status") << "stopped" << false << true << "10011111111";
        // The session is the selected one, as in the first row, yet Open is enabled because no
        // state is held for it.
        QTest::newRow("no state: Open always enabled") << "active" << true << false << "11011111111";
    }

    void menuEnabled()
    {
        QFETCH(QString, status);
        QFETCH(bool, selected);
        QFETCH(bool, hasState);
        QFETCH(QString, flags);
        QJsonObject o{{"id", "s1"}, {"name", "One"}};
        // An empty cell leaves the field out of the object, so that row tests a missing status and
        // not an empty string.
        if (!status.isEmpty())
            o.insert(QStringLiteral("status"), status);
        // The menu is always built for "s1". Passing "s2" as the selected id stands for another
        // session being open.
        const auto entries = sessionMenuEntries(Session(o), selected ? std::optional<QString>(QStringLiteral("s1"))
                                                                     : std::optional<QString>(QStringLiteral("s2")),
                                                hasState);
        // Checked first because the flags are compared by position.
        QCOMPARE(entries.size(), 11);
        QString got;
        for (const auto &e : entries)
            got.append(e.enabled ? QLatin1Char('1') : QLatin1Char('0'));
        QCOMPARE(got, flags);
    }

    void menuLabelsAndLooks()
    {
        // Built with no selected session at all, which std::nullopt stands for.
        const auto entries = sessionMenuEntries(session(R"({"id":"s"})"), std::nullopt, true);
        QStringList labels;
        for (const auto &e : entries)
            labels.append(e.label);
        QCOMPARE(labels, (QStringList{"Open", "Pause", "Resume", "Relaunch disconnected agents", "Export JSON",
                                      "Check references…", "Model providers…", "Agent CLIs…", "Archive",
                                      "End session", "Delete…"}));
        // The fixed positions rely on the label comparison above, which ends the test on a
        // mismatch: 4 is Export JSON, 8 Archive, 9 End session and 10 Delete….
        QVERIFY(entries[4].divider);
        QVERIFY(entries[9].danger && entries[10].danger);
        QVERIFY(!entries[8].danger && !entries[0].divider);
    }

    void confirmations_data()
    {
        // The menu key travels as an int, which needs no metatype declaration, and is cast back
        // when sessionConfirm is called.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirmLabel");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<bool>("typeToConfirm");
        QTest::addColumn<QString>("bodyPart");
        QTest::newRow("pause") << int(SessionMenuKey::Pause) << "Pause \"Shop\"?" << "Pause all" << false << false
                               << "Pauses every connected agent";
        QTest::newRow("relaunch") << int(SessionMenuKey::Relaunch) << "Relaunch agents of \"Shop\"?" << "Relaunch"
                                  << false << false << "handoff of its role";
        // The expected text runs across the place where the command is named, so it matches only
        // when the markup is gone and the words around it are intact.
        QTest::newRow("archive, tags stripped") << int(SessionMenuKey::Archive) << "Archive \"Shop\"?" << "Archive"
                                                << false << false
                                                << "(like zantrel session archive). Running agents are not stopped — "
                                                   "use End session for that.";
        QTest::newRow("end") << int(SessionMenuKey::End) << "End \"Shop\"?" << "End session" << true << false
                             << "archives the session";
        // The only row that asks for typing before confirming. Ending a session is marked as
        // dangerous too, but needs just the button.
        QTest::newRow("delete") << int(SessionMenuKey::Delete) << "Delete \"Shop\" permanently?" << "Delete forever"
                                << true << true << "This cannot be undone. Export first";
    }

    void confirmations()
    {
        QFETCH(int, key);
        QFETCH(QString, title);
        QFETCH(QString, confirmLabel);
        QFETCH(bool, danger);
        QFETCH(bool, typeToConfirm);
        QFETCH(QString, bodyPart);
        const SessionConfirm c = sessionConfirm(session(R"({"id":"s-1","name":"Shop"})"), SessionMenuKey(key));
        QCOMPARE(bare(c.title), title);
        QCOMPARE(c.confirmLabel, confirmLabel);
        QCOMPARE(c.danger, danger);
        QCOMPARE(c.typeToConfirm, typeToConfirm);
        // Only a part of the body is compared; on a failure the whole body is printed.
        QVERIFY2(c.body.contains(bodyPart), qPrintable(c.body));
        // Holds for all the rows: no body may keep an opening bracket of a tag.
        QVERIFY(!c.body.contains(QLatin1Char('<')));
    }

    // The name is present but empty, and the title has to fall back to the id "s-1" so that the
    // question still says which session is meant.
    void confirmationUsesIdForEmptyName()
    {
        const SessionConfirm c = sessionConfirm(session(R"({"id":"s-1","name":""})"), SessionMenuKey::Pause);
        QCOMPARE(bare(c.title), QStringLiteral("Pause \"s-1\"?"));
    }

    void stripTagsTable()
    {
        QCOMPARE(stripTags(QStringLiteral("a <b>bold</b> c")), QStringLiteral("a bold c"));
        QCOMPARE(stripTags(QStringLiteral("<span class=\"x\">y</span>")), QStringLiteral("y"));
        // A "<" that no ">" follows is ordinary text and has to survive.
        QCOMPARE(stripTags(QStringLiteral("1 < 2")), QStringLiteral("1 < 2"));
    }

    // The session id comes from the backend: it never chooses the folder of the export.
    void exportFileNameTable_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain id") << "demo-web" << "demo-web.json";
        // Only what follows the last separator is kept, so "../../x" becomes "x" and then
        // "x.json".
        QTest::newRow("climbs out") << "../../x" << "x.json";
        QTest::newRow("absolute") << "/etc/cron.d/job" << "job.json";
        // Backslashes count as separators on every platform, not just on Windows.
        QTest::newRow("backslashes") << "..\\..\\y" << "y.json";
        // Nothing follows the last slash, so the fixed name "session" is used, as it is for an
        // empty id.
        QTest::newRow("ends in a slash") << "a/b/" << "session.json";
        // There is no separator here, but ".." is not accepted as a name and also gives way to
        // "session".
        QTest::newRow("parent only") << ".." << "session.json";
        QTest::newRow("empty") << "" << "session.json";
    }
    void exportFileNameTable()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(exportFileName(id), name);
    }

    // Stale data is never shown as live: the banner and the top bar's word while disconnected.
    void connectionBannerTable_data()
    {
        using Loss = AppController::BackendLoss;
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("local");
        QTest::addColumn<int>("loss");
        QTest::addColumn<QString>("title");    // empty: no banner
        QTest::addColumn<bool>("restartButton");
        QTest::addColumn<QString>("word");
        QTest::newRow("live") << true << true << int(Loss::None) << "" << false << "live";
        // Differs from the next row only in "local": a restart is offered just for a backend on
        // this machine, while title and word stay the same.
        QTest::newRow("socket lost, local") << false << true << int(Loss::None)
                                            << "⚠ Disconnected from the dashboard server" << true
                                            << "disconnected · reconnecting…";
        QTest::newRow("socket lost, remote") << false << false << int(Loss::None)
                                             << "⚠ Disconnected from the dashboard server" << false
                                             << "disconnected · reconnecting…";
        // A known loss of the backend takes the place of the general "Disconnected" title.
        // Restarting and given up share the new title and differ in the word.
        QTest::newRow("backend restarting") << false << true << int(Loss::Restarting) << "⚠ The local backend stopped"
                                            << true << "backend stopped · restarting…";
        QTest::newRow("backend given up") << false << true << int(Loss::GaveUp) << "⚠ The local backend stopped" << true
                                          << "backend stopped";
    }
    void connectionBannerTable()
    {
        QFETCH(bool, online);
        QFETCH(bool, local);
        QFETCH(int, loss);
        QFETCH(QString, title);
        QFETCH(bool, restartButton);
        QFETCH(QString, word);
        centre::ConnectionFacts facts;
        facts.online = online;
        facts.local = local;
        facts.loss = AppController::BackendLoss(loss);
        // The same count is read in two ways below: "attempt 2 of 3" while restarting, and "after
        // 2 restarts" once given up.
        facts.restarts = 2;
        // Set for each row, though only the given-up banner is checked for containing it.
        facts.backendError = QStringLiteral("The backend exited (code 1). See the backend log.");
        const auto banner = centre::connectionBanner(facts);
        // An empty title in the table means that no banner may exist.
        QCOMPARE(banner.has_value(), !title.isEmpty());
        QCOMPARE(centre::connectionWord(facts), word);
        // The "live" row ends here, after its word was checked; from here on the optional can be
        // dereferenced.
        if (!banner)
            return;
        QCOMPARE(banner->title, title);
        QCOMPARE(banner->tone, centre::Tone::Red);
        QCOMPARE(banner->actions.contains(centre::BannerAction::RestartBackend), restartButton);
        if (facts.loss == AppController::BackendLoss::Restarting)
            QVERIFY2(banner->text.startsWith(QStringLiteral("Restarting it (attempt 2 of 3)…")), qPrintable(banner->text));
        if (facts.loss == AppController::BackendLoss::GaveUp)
            QVERIFY2(banner->text.contains(QStringLiteral("after 2 restarts")) && banner->text.contains(facts.backendError),
                     qPrintable(banner->text));
        QCOMPARE(centre::bannerActionLabel(centre::BannerAction::RestartBackend), QStringLiteral("Restart local backend"));
    }

    // Across these rows the spinner is the opposite of failed, Retry goes with failed, and the
    // backend log is offered exactly in local mode.
    void connectStatusTable_data()
    {
        QTest::addColumn<ConnMode>("mode");
        QTest::addColumn<bool>("connectFailed");
        QTest::addColumn<BackendStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("log");
        const auto L = ConnMode::Local;
        const auto R = ConnMode::Remote;
        QTest::newRow("local starting") << L << false << BackendStatus::Starting << "Starting local backend…" << false
                                        << true << false << true;
        // The text is the error string that connectStatusTable() passes in. It is passed for the
        // other rows too, and none of them shows it.
        QTest::newRow("local failed shows the error") << L << false << BackendStatus::Failed << "bun not found" << true
                                                      << false << true << true;
        QTest::newRow("local external") << L << false << BackendStatus::External
                                        << "Using the dashboard server already running on this port" << false << true
                                        << false << true;
        // The backend itself is running, so its text stays, but the failed connection alone is
        // enough to stop the spinner and offer Retry.
        QTest::newRow("local running, socket failed") << L << true << BackendStatus::Running << "Local backend running"
                                                      << true << false << true << true;
        QTest::newRow("local stopped") << L << false << BackendStatus::Stopped << "Local backend stopped" << false
                                       << true << false << true;
        // In remote mode the backend status does not count: Stopped gives "Connect" here and not
        // "Local backend stopped".
        QTest::newRow("remote before the first state") << R << false << BackendStatus::Stopped << "Connect" << false
                                                       << true << false << false;
        QTest::newRow("remote failed") << R << true << BackendStatus::Stopped << "Cannot reach the server" << true
                                       << false << true << false;
    }

    void connectStatusTable()
    {
        QFETCH(ConnMode, mode);
        QFETCH(bool, connectFailed);
        QFETCH(BackendStatus, status);
        QFETCH(QString, text);
        QFETCH(bool, failed);
        QFETCH(bool, spinner);
        QFETCH(bool, retry);
        QFETCH(bool, log);
        const ConnectStatus s = connectStatus(mode, connectFailed, status, QStringLiteral("bun not found"));
        QCOMPARE(s.text, text);
        QCOMPARE(s.failed, failed);
        QCOMPARE(s.spinner, spinner);
        QCOMPARE(s.retry, retry);
        QCOMPARE(s.backendLog, log);
        // Settings must be reachable in every state, so this has no column.
        QVERIFY(s.settings);
    }

    // Compares against the English text instead of a fixed Chinese one, so the translation can be
    // reworded without touching the test.
    void connectStatusTranslates()
    {
        setAppLang(QStringLiteral("zh"));
        const ConnectStatus s = connectStatus(ConnMode::Remote, true, BackendStatus::Stopped, {});
        QVERIFY(s.text != QStringLiteral("Cannot reach the server"));
        setAppLang(QStringLiteral("en"));
    }

    void layoutRules_data()
    {
        // The rows 899 and 900 pin the breakpoint from both sides: 900 itself already counts as
        // wide.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("899") << 899 << true;
        QTest::newRow("900") << 900 << false;
        QTest::newRow("400") << 400 << true;
        QTest::newRow("1600") << 1600 << false;
    }

    void layoutRules()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        QCOMPARE(ShellLayout::isNarrow(width), narrow);
    }

    // The rows give the left pane a range of 200 to 480 and the right pane 280 to 900. A width of
    // 600 is cut to 480 on the left but passes unchanged on the right.
    void clamps_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::newRow("small") << 10.0 << 200.0 << 280.0;
        QTest::newRow("inside both") << 300.0 << 300.0 << 300.0;
        QTest::newRow("above left max") << 600.0 << 480.0 << 600.0;
        QTest::newRow("huge") << 5000.0 << 480.0 << 900.0;
    }

    void clamps()
    {
        QFETCH(double, in);
        QFETCH(double, left);
        QFETCH(double, right);
        QCOMPARE(ShellLayout::clampLeft(in), left);
        QCOMPARE(ShellLayout::clampRight(in), right);
    }
};

// The .moc file has to be included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestShellRules)
#include "tst_shell_rules.moc"
