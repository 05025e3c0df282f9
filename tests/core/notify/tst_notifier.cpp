/*
 * Feeds Notifier hand-built dashboard states and checks which desktop notifications come out. The
 * usual path is a recording desktop, init(), a first state that only sets the baseline, then later
 * states whose new approvals, messages or awaiting flag should be shown. Two tests push JSON
 * frames through AppController instead, so its own change tracking takes part. SeenIds, the
 * bounded set of ids, is also tested directly. Expected titles and bodies depend on the names in
 * the shared state builder.
 */
#include "core/notify/notifier.h"
#include "core/app_controller.h"
#include "core/model/records.h"

#include "engine/plugins/local_notifications.h"
#include "engine/plugins/settings_preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A desktop that records what it was asked to show.
class RecordingNotifications : public LocalNotifications
{
public:
    struct Shown {
        int id;
        QString title;
        QString body;
        bool sound;
    };
    bool initialize() override { return canInit; }
    void show(int id, const QString &title, const QString &body, bool sound) override
    {
        shown.append({id, title, body, sound});
    }
    // initialize() reports this value, so a test has to change it before calling Notifier::init().
    bool canInit = true;
    QList<Shown> shown;
};

QJsonObject approval(int id, int slot, const QString &title = QStringLiteral("Run tests"))
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("slot_id"), slot}, {QStringLiteral("title"), title}};
}

QJsonObject message(int id, const QString &from, const QString &to, const QString &text,
                    const QString &type = QStringLiteral("chat"), const QJsonValue &fromSlot = QJsonValue())
{
    QJsonObject m{{QStringLiteral("id"), id},
                  {QStringLiteral("from_id"), from},
                  {QStringLiteral("to_id"), to},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("msg_type"), type}};
    // A default QJsonValue is null, and then the key is left out rather than sent as null. Such a
    // message has only from_id to name its sender, which is why "a1" appears in some expected
    // titles.
    if (!fromSlot.isNull())
        m.insert(QStringLiteral("from_slot_id"), fromSlot);
    return m;
}

// Slot 1 is named Ada, slot 2 has no name and no other slot is listed; the title tests need all
// three cases. The session name Atlas reappears in the approval bodies.
QJsonObject stateJson(const QString &sid, const QJsonArray &approvals = {}, const QJsonArray &messages = {},
                      bool awaiting = false)
{
    return QJsonObject{
        {QStringLiteral("sessionId"), sid},
        {QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), sid}, {QStringLiteral("name"), QStringLiteral("Atlas")}}},
        {QStringLiteral("slots"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("display_name"), QStringLiteral("Ada")}},
                    QJsonObject{{QStringLiteral("id"), 2}}}},
        {QStringLiteral("approvals"), approvals},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("awaitingHuman"), awaiting},
    };
}

DashboardState state(const QString &sid, const QJsonArray &approvals = {}, const QJsonArray &messages = {},
                     bool awaiting = false)
{
    return DashboardState(stateJson(sid, approvals, messages, awaiting));
}

// A controller whose desktop notifications are recorded, its preferences in a folder of their
// own; push() hands it a state frame as the dashboard socket does.
struct NotifyingController {
    NotifyingController() { app.notifier()->init(); }
    void push(const QJsonObject &data)
    {
        const QJsonObject frame{{QStringLiteral("type"), QStringLiteral("state")},
                                {QStringLiteral("data"), data}};
        app.handleSocketText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    static AppController::Services recordedBy(RecordingNotifications *desk)
    {
        AppController::Services services;
        services.notifications = desk;
        return services;
    }

    // Members are built in this order and destroyed in reverse: prefs needs the folder's path, and
    // app receives pointers to prefs and desk. With app declared earlier, it would get pointers to
    // objects not yet constructed and would outlive them at the end.
    QTemporaryDir dir;
    SettingsPreferencesStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    RecordingNotifications desk;
    AppController app{&prefs, recordedBy(&desk)};
};
} // namespace

class TestNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStateOfSessionNeverNotifies()
    {
        // The notifier is given a pointer to the desktop and shows through it in later observe()
        // calls, so desk is declared first and outlives n.
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        n.observe(state(QStringLiteral("s1"), {approval(1, 1), approval(2, 2)},
                        {message(1, QStringLiteral("a1"), QStringLiteral("human"), QStringLiteral("hi"))}, true),
                  true);
        QVERIFY(desk.shown.isEmpty());
        // A different session is a first sight again.
        n.observe(state(QStringLiteral("s2"), {approval(9, 1)}, {}, true), true);
        QVERIFY(desk.shown.isEmpty());
    }

    // Through the controller, which tells the notifier when a push left the approvals as they
    // were: a new approval is announced once, whatever else the pushes around it bring.
    void controllerAnnouncesNewApprovalsOnce()
    {
        NotifyingController c;
        // These go to "all", not "human", and the counts below expect no notification for them;
        // they only make the pushes differ.
        const QJsonObject m1 = message(1, QStringLiteral("a1"), QStringLiteral("all"), QStringLiteral("one"));
        const QJsonObject m2 = message(2, QStringLiteral("a1"), QStringLiteral("all"), QStringLiteral("two"));
        const QJsonObject m3 = message(3, QStringLiteral("a1"), QStringLiteral("all"), QStringLiteral("three"));
        c.push(stateJson(QStringLiteral("s1"), {approval(1, 1)}, {m1}));
        c.push(stateJson(QStringLiteral("s1"), {approval(1, 1)}, {m1, m2}));
        QVERIFY(c.desk.shown.isEmpty());
        c.push(stateJson(QStringLiteral("s1"), {approval(1, 1), approval(2, 2)}, {m1, m2}));
        QCOMPARE(c.desk.shown.size(), 1);
        QVERIFY(c.desk.shown.first().title.endsWith(QStringLiteral("is waiting for your approval")));
        c.push(stateJson(QStringLiteral("s1"), {approval(1, 1), approval(2, 2)}, {m1, m2, m3}));
        // The same two approvals in reverse order: the id decides what is new, not the position in
        // the list.
        c.push(stateJson(QStringLiteral("s1"), {approval(2, 2), approval(1, 1)}, {m1, m2, m3}));
        QCOMPARE(c.desk.shown.size(), 1);
    }

    void foregroundItemsStaySeen()
    {
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        n.observe(state(QStringLiteral("s1")), true);
        n.setForeground(true);
        // Arrives while the app is in front: nothing is shown, but the approval counts as seen, so
        // it stays quiet after setForeground(false) too.
        n.observe(state(QStringLiteral("s1"), {approval(1, 1)}), true);
        QVERIFY(desk.shown.isEmpty());
        n.setForeground(false);
        n.observe(state(QStringLiteral("s1"), {approval(1, 1)}), true);
        QVERIFY(desk.shown.isEmpty());
        // Off in the settings: seen, never shown later.
        n.observe(state(QStringLiteral("s1"), {approval(1, 1), approval(2, 1)}), false);
        // Approval 2 first came in while the last argument was false; passing true again must not
        // bring it up late.
        n.observe(state(QStringLiteral("s1"), {approval(1, 1), approval(2, 1)}), true);
        QVERIFY(desk.shown.isEmpty());
    }

    void approvalTitles_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // A named slot gives its name, a nameless one falls back to its number, and a slot missing
        // from the state leaves only the question mark.
        QTest::newRow("named slot") << 1 << "Ada is waiting for your approval" << "Run tests · Atlas";
        QTest::newRow("slot without a name") << 2 << "Slot 2 is waiting for your approval" << "Run tests · Atlas";
        QTest::newRow("slot the state does not list") << 4 << "? is waiting for your approval" << "Run tests · Atlas";
    }
    void approvalTitles()
    {
        QFETCH(int, slot);
        QFETCH(QString, title);
        QFETCH(QString, body);
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        // Sets the baseline. Without it, approval 7 would belong to the first state and count as
        // already seen.
        n.observe(state(QStringLiteral("s1")), true);
        n.observe(state(QStringLiteral("s1"), {approval(7, slot)}), true);
        // A failing QCOMPARE returns from the test, so shown[0] is read only when there is an
        // entry.
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown[0].title, title);
        QCOMPARE(desk.shown[0].body, body);
        QCOMPARE(desk.shown[0].sound, true);
    }

    void messages_data()
    {
        QTest::addColumn<QJsonObject>("msg");
        QTest::addColumn<QString>("title");  // empty: nothing shown
        QTest::addColumn<QString>("body");
        const QString human = QStringLiteral("human");
        // The slot wins over from_id: the title says Ada although the message also carries a1.
        QTest::newRow("from an agent slot") << message(5, QStringLiteral("a1"), human, QStringLiteral("done"), QStringLiteral("chat"), 1)
                                            << "Ada → you" << "done";
        QTest::newRow("slot id as text") << message(5, QStringLiteral("a1"), human, QStringLiteral("x"), QStringLiteral("chat"), QStringLiteral("2"))
                                         << "Slot 2 → you" << "x";
        // Slot 9 is not in the state, so the title falls back to from_id, where an approval would
        // get a question mark.
        QTest::newRow("unknown slot uses from_id") << message(5, QStringLiteral("peer-9"), human, QStringLiteral("x"), QStringLiteral("chat"), 9)
                                                   << "peer-9 → you" << "x";
        QTest::newRow("white space collapses") << message(5, QStringLiteral("a1"), human, QStringLiteral("line one\n\n\tline  two"))
                                               << "a1 → you" << "line one line two";
        // Covers the ideographic and no-break spaces, the line and paragraph separators and the
        // next-line character; each run becomes one plain space.
        QTest::newRow("unicode white space collapses")
            << message(5, QStringLiteral("a1"), human,
                       QStringLiteral("a\u3000\u3000b\u00a0c\u2028d\u2029e\u0085f"))
            << "a1 → you" << "a b c d e f";
        // From here on nothing may be shown: the sender is the person, the receiver is another
        // agent, or the type is one that does not notify.
        QTest::newRow("person to person") << message(5, human, human, QStringLiteral("note")) << "" << "";
        QTest::newRow("to another agent") << message(5, QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("x")) << "" << "";
        QTest::newRow("release message") << message(5, QStringLiteral("a1"), human, QStringLiteral("x"), QStringLiteral("release")) << "" << "";
        QTest::newRow("system message") << message(5, QStringLiteral("a1"), human, QStringLiteral("x"), QStringLiteral("system")) << "" << "";
        QTest::newRow("team change") << message(5, QStringLiteral("a1"), human, QStringLiteral("x"), QStringLiteral("team_change")) << "" << "";
    }
    void messages()
    {
        QFETCH(QJsonObject, msg);
        QFETCH(QString, title);
        QFETCH(QString, body);
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        n.observe(state(QStringLiteral("s1")), true);
        n.observe(state(QStringLiteral("s1"), {}, {msg}), true);
        if (title.isEmpty()) {
            QVERIFY(desk.shown.isEmpty());
            return;
        }
        QCOMPARE(desk.shown.size(), 1);
        QCOMPARE(desk.shown[0].title, title);
        QCOMPARE(desk.shown[0].body, body);
    }

    // A full update (no delta) brings the whole history again: the newest message, already
    // shown, is not shown again; only a newer one is.
    void messageIsNotifiedOnce()
    {
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        n.observe(state(QStringLiteral("s1")), true);
        const QJsonObject first = message(5, QStringLiteral("a1"), QStringLiteral("human"), QStringLiteral("one"));
        const QJsonObject second = message(6, QStringLiteral("a1"), QStringLiteral("human"), QStringLiteral("two"));
        n.observe(state(QStringLiteral("s1"), {}, {first}), true);
        n.observe(state(QStringLiteral("s1"), {}, {first}), true);
        QCOMPARE(desk.shown.size(), 1);
        n.observe(state(QStringLiteral("s1"), {}, {first, second}), true);
        n.observe(state(QStringLiteral("s1"), {}, {first, second}), true);
        QCOMPARE(desk.shown.size(), 2);
        QCOMPARE(desk.shown[0].body, QStringLiteral("one"));
        QCOMPARE(desk.shown[1].body, QStringLiteral("two"));
    }

    // Pushes after a first state of `history`; each push lists the message ids it holds, all of
    // them to the person. The bodies shown name the ids that were news, in order.
    void lateMessagesAreNotified_data()
    {
        QTest::addColumn<QList<int>>("history");
        QTest::addColumn<QList<QList<int>>>("pushes");
        QTest::addColumn<QStringList>("shown");
        // 3 is the baseline. 5 is shown first, then 4 although a higher id is already out, so
        // comparing with the highest id seen would not be enough.
        QTest::newRow("late message below the newest") << QList<int>{3} << QList<QList<int>>{{3, 5}, {3, 4, 5}}
                                                       << QStringList{QStringLiteral("5"), QStringLiteral("4")};
        QTest::newRow("late message below the history's newest") << QList<int>{3, 9} << QList<QList<int>>{{3, 7, 9}}
                                                                 << QStringList{QStringLiteral("7")};
        QTest::newRow("again after it was shown") << QList<int>{1} << QList<QList<int>>{{1, 3}, {1, 2, 3}, {1, 2, 3}}
                                                  << QStringList{QStringLiteral("3"), QStringLiteral("2")};
        // Even ids from 2 to 12000. Pushing them again must show nothing, even for ids no longer
        // kept one by one. The odd 11999 then falls between two known ids near the top and is the
        // only news.
        QList<int> longHistory;
        for (int id = 1; id <= 6000; ++id)
            longHistory.append(id * 2);
        QTest::newRow("history longer than the room") << longHistory
                                                      << QList<QList<int>>{longHistory, longHistory + QList<int>{11999}}
                                                      << QStringList{QStringLiteral("11999")};
    }
    void lateMessagesAreNotified()
    {
        QFETCH(QList<int>, history);
        QFETCH(QList<QList<int>>, pushes);
        QFETCH(QStringList, shown);
        // Each body is its message's id as text, so the final comparison tells exactly which
        // messages were shown and in what order.
        const auto messages = [](const QList<int> &ids) {
            QJsonArray out;
            for (int id : ids)
                out.append(message(id, QStringLiteral("a1"), QStringLiteral("human"), QString::number(id)));
            return out;
        };
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        n.observe(state(QStringLiteral("s1"), {}, messages(history)), true);
        for (const QList<int> &push : pushes)
            n.observe(state(QStringLiteral("s1"), {}, messages(push)), true);
        QStringList bodies;
        for (const auto &s : desk.shown)
            bodies.append(s.body);
        QCOMPARE(bodies, shown);
    }

    // Through the controller, whose delta for a message slipped in before the newest is a reset.
    void controllerNotifiesLateMessage()
    {
        NotifyingController c;
        const auto push = [&c](const QList<int> &ids) {
            QJsonArray list;
            for (int id : ids)
                list.append(message(id, QStringLiteral("a1"), QStringLiteral("human"), QString::number(id)));
            c.push(stateJson(QStringLiteral("s1"), {}, list));
        };
        push({1});
        push({1, 3});
        push({1, 2, 3});
        // After message 2 was slipped in, an ordinary appended message must still get through, and
        // 2 and 3 must not come back.
        push({1, 2, 3, 4});
        QStringList bodies;
        for (const auto &s : c.desk.shown)
            bodies.append(s.body);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the QCOMPARE macro.
        QCOMPARE(bodies, (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("4")}));
    }

    // The room for seen ids stays bounded; what was let go counts as seen, never as news.
    void seenIdsStayBounded()
    {
        // With room for 8, inserting 1 to 100 leaves 93 to 100 kept. The floor is the highest id
        // let go, 92, and any id at or below it counts as seen.
        SeenIds seen(8);
        for (qint64 id = 1; id <= 100; ++id)
            QVERIFY(seen.insert(id));
        QCOMPARE(seen.kept(), 8);
        QCOMPARE(seen.floor(), std::optional<qint64>(92));
        // 3 is below the floor and 100 is still kept, so neither is new; 101 is, and it pushes 93
        // out.
        QVERIFY(!seen.insert(3));
        QVERIFY(!seen.insert(100));
        QVERIFY(seen.insert(101));
        // reset() replaces the old contents, so the floor can go down again, here from 93 to 10.
        // Of these ten unsorted ids the eight highest stay, 20 to 90, while 5 and 10 are let go.
        seen.reset({50, 10, 40, 30, 20, 60, 70, 80, 90, 5});
        QCOMPARE(seen.kept(), 8);
        QCOMPARE(seen.floor(), std::optional<qint64>(10));
        QVERIFY(seen.contains(5));
        QVERIFY(seen.contains(20));
        // 25 lies above the floor and was not among the ids given, so it is unknown although
        // higher ids are kept. Inserting it makes nine, so the lowest, 20, goes and becomes the
        // floor.
        QVERIFY(!seen.contains(25));
        QVERIFY(seen.insert(25));
        QCOMPARE(seen.floor(), std::optional<qint64>(20));
    }

    void longBodyIsCut()
    {
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        n.observe(state(QStringLiteral("s1")), true);
        const QString text(300, QLatin1Char('x'));
        n.observe(state(QStringLiteral("s1"), {}, {message(1, QStringLiteral("a"), QStringLiteral("human"), text)}), true);
        QCOMPARE(desk.shown.size(), 1);
        // 300 characters become the first 220 plus one ellipsis, 221 in all. The next check pins
        // the limit: exactly 220 characters pass unchanged.
        QCOMPARE(desk.shown[0].body, QString(220, QLatin1Char('x')) + QChar(0x2026));
        QCOMPARE(Notifier::clipBody(QString(220, QLatin1Char('y'))), QString(220, QLatin1Char('y')));
    }

    void awaitingTransitions()
    {
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        n.observe(state(QStringLiteral("s1")), true);
        // The baseline is false, and only a change to true notifies: the first true does, the
        // repeated true and the false do not, and the last true does again, which makes two.
        const QList<bool> sequence = {true, true, false, true};
        for (bool awaiting : sequence)
            n.observe(state(QStringLiteral("s1"), {}, {}, awaiting), true);
        QCOMPARE(desk.shown.size(), 2);
        for (const auto &s : desk.shown) {
            QCOMPARE(s.title, QStringLiteral("Waiting for your approval"));
            QCOMPARE(s.body, QStringLiteral("Every agent is approved. Review the work, then release it or send it back."));
        }
    }

    void identifiersWrapAfterThousand()
    {
        RecordingNotifications desk;
        Notifier n(&desk);
        n.init();
        n.observe(state(QStringLiteral("s1")), true);
        QJsonArray approvals;
        for (int i = 1; i <= 1001; ++i)
            approvals.append(approval(i, 1));
        n.observe(state(QStringLiteral("s1"), approvals), true);
        QCOMPARE(desk.shown.size(), 1001);
        // The ids start over after 999: the entry at index 999 has id 999, and the 1001st
        // notification gets 0. All of them come from a single state.
        QCOMPARE(desk.shown[999].id, 999);
        QCOMPARE(desk.shown[1000].id, 0);
    }

    void failedInitShowsNothing()
    {
        RecordingNotifications desk;
        desk.canInit = false;
        Notifier n(&desk);
        n.init();
        QVERIFY(!n.ready());
        // On a working desktop the second state would notify; after a failed init() the same calls
        // must stay silent.
        n.observe(state(QStringLiteral("s1")), true);
        n.observe(state(QStringLiteral("s1"), {approval(1, 1)}), true);
        QVERIFY(desk.shown.isEmpty());
        // A notifier can be built without a desktop; init() then leaves it not ready.
        Notifier none(nullptr);
        none.init();
        QVERIFY(!none.ready());
    }
};

// This main creates a QCoreApplication only, so the tests need no display. The .moc include stays
// below the class because the generated code needs its full definition.
QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
