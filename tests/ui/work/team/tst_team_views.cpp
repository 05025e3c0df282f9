// The roster and the agents board on a real controller: the roster's order and rows, in-place
// updates by slot id (a push that changes one agent touches that agent only and moves no other
// card or row; an identical push and the tick touch nothing), the empty notes, the card's
// buttons going busy while their request runs, a menu acting on the slot it opened for, peers'
// summaries and the language.
#include "team_harness.h"
#include "tests/support/shown_text.h"

#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/plain_text.h"
#include "ui/work/team/agent_actions.h"
#include "ui/work/team/agent_card.h"
#include "ui/work/team/agents_panel.h"
#include "ui/work/team/team_roster.h"

#include <QScrollArea>

using namespace team_test;

namespace {

// Lists the slot ids in the order of the rows, so that a comparison checks the order as well as
// the set.
QList<qint64> idsOf(const TeamRoster &roster)
{
    QList<qint64> out;
    for (const team::RosterRow *r : roster.rows())
        out << r->slotId();
    return out;
}

// Replaces every match of "from" in a copy of the team's JSON. If "from" does not occur, the text
// comes back unchanged and the push would change nothing, so callers include a neighbouring field
// that pins down one agent and must match the spelling of mixedTeam() exactly.
QString changedTaskState(const QByteArray &team, const char *from, const char *to)
{
    return QString::fromUtf8(QByteArray(team).replace(from, to));
}

} // namespace

// One backend and one controller serve all tests; init() puts both back to the same team before
// each. A test builds its own views on app(), changes the backend's model and then looks at what
// the views made of the push.
class TestTeamViews : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Declared after the backend and so destroyed before it. It exists only between initTestCase()
    // and cleanupTestCase(), and app() may be called only in that time.
    std::unique_ptr<Harness> m_h;

    AppController &app() { return *m_h->app; }
    // Gives the backend these slots and waits, then checks that the controller holds them. False
    // means that either step failed, so callers wrap it in QVERIFY.
    bool loadTeam(const QByteArray &slots = mixedTeam())
    {
        return loadAndWait(m_backend, app(), withSlots(m_backend, slots)) && holdsTeam(app(), slots);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    void cleanupTestCase() { m_h.reset(); }

    // Runs before every test and every table row. The order matters: the log is cleared after the
    // team is loaded, so a test that counts requests sees only its own. The language is set first
    // because an earlier test may have stopped while it was Chinese.
    void init()
    {
        setAppLang(QStringLiteral("en"));
        QVERIFY(m_backend.reset());
        QVERIFY(loadTeam());
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }
    // Also runs after a failed test, so a confirmation left open, as by
    // menuActsOnTheSlotItOpenedFor(), does not reach the next one.
    void cleanup() { closeDialogs(); }

    void rosterOrderAndRows()
    {
        TeamRoster roster(&app());
        QVERIFY(qobject_cast<QScrollArea *>(roster.currentPage()));   // the rows, not an empty note
        // Connected by id, then the others, released last.
        QCOMPARE(idsOf(roster), (QList<qint64>{1, 2, 4, 5, 3, 6}));
        // row() and card() look up by slot id and not by position, so they keep working when the
        // order changes.
        team::RosterRow *ada = roster.row(1);
        QCOMPARE(ada->titleText(), shownName(QStringLiteral("Ada")) + QStringLiteral("  ") + shownName(QStringLiteral("Tech Lead")));
        // Her broker peer's summary wins over the recorded one.
        QCOMPARE(ada->subtitleText(), QStringLiteral("working · Reviewing the payment API draft before it is merged."));
        // Linus's peer has an empty summary, so his recorded one shows.
        QCOMPARE(roster.row(2)->subtitleText(), QStringLiteral("approved · Charge endpoint is idempotent; tests pass."));
        QCOMPARE(roster.row(3)->subtitleText(), QStringLiteral("working · paused"));
        QVERIFY(roster.row(6)->dimmed());
        QVERIFY(!ada->dimmed());
        QCOMPARE(roster.row(5)->titleText(), shownName(QStringLiteral("Hopper")));

        // A tap messages the agent; a released agent's row takes no tap.
        app().setTab(QStringLiteral("plan"));
        // The tab is set to "plan" first so that a tap has something to change. The released
        // agent's tap must leave it there, while Linus's tap moves to the chat with his slot id,
        // as text, for the target.
        roster.row(6)->tap();
        QCOMPARE(app().tab(), QStringLiteral("plan"));
        roster.row(2)->tap();
        QCOMPARE(app().tab(), QStringLiteral("chat"));
        QCOMPARE(app().chatTarget(), QStringLiteral("2"));
    }

    // Replaces the peers with a single entry whose id is Ada's peer_id. The row puts the task
    // state before the summary and the card shows the summary alone; Hopper gets none and his
    // card's text is empty.
    void peersSummaryShowsInRowAndCard()
    {
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("slots"), QJsonDocument::fromJson(mixedTeam()).array());
            e.insert(QStringLiteral("peers"), QJsonDocument::fromJson(
                R"([{"id":"peer-ada","summary":"Reviewing the payment API draft."}])").array());
        })));
        TeamRoster roster(&app());
        AgentsPanel panel(&app());
        QCOMPARE(roster.row(1)->subtitleText(), QStringLiteral("working · Reviewing the payment API draft."));
        QCOMPARE(panel.card(1)->summaryText(), QStringLiteral("Reviewing the payment API draft."));
        QCOMPARE(panel.card(5)->summaryText(), QString());
    }

    // Works with remembered pointers and counters: equal pointers show that a widget was kept,
    // equal build counts show that it was not even refilled.
    void onePushTouchesOneAgent()
    {
        TeamRoster roster(&app());
        AgentsPanel panel(&app());
        panel.resize(1300, 800);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QList<team::RosterRow *> rows = roster.rows();
        const QList<team::AgentCard *> cards = panel.cards();
        QList<int> rowBuilds, cardBuilds;
        for (auto *r : rows)
            rowBuilds << r->builds();
        for (auto *c : cards)
            cardBuilds << c->partBuilds();
        // Kept as pointers, so the comparison at the end also notices badges that were replaced by
        // new ones with the same text.
        const QList<PillBadge *> untouchedBadges = panel.card(2)->badges();

        // An identical push and the tick do nothing.
        const quint64 before = app().revisions().state;
        QVERIFY(m_backend.pushState());
        // The wait is needed: without a higher revision the push might not have arrived yet, and
        // the unchanged counters below would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(app().revisions().state > before, waitMs);
        // Sent by hand, so the test does not have to wait for the clock.
        Q_EMIT app().changed(Change::Tick);
        QCoreApplication::processEvents();
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i]->builds(), rowBuilds[i]);
        for (int i = 0; i < cards.size(); ++i)
            QCOMPARE(cards[i]->partBuilds(), cardBuilds[i]);

        // Hopper (slot 5) starts working: his row and card change, nothing else.
        QVERIFY(loadTeam(changedTaskState(mixedTeam(),
            R"("agent_type":"custom","status":"connected","task_state":"idle")",
            R"("agent_type":"custom","status":"connected","task_state":"working")").toUtf8()));
        // Both lists hold pointers, so this asks for the same widgets in the same order.
        QCOMPARE(roster.rows(), rows);
        QCOMPARE(panel.cards(), cards);
        // rowsCreated() counts over the roster's whole life. If it equals the number of rows, none
        // was thrown away and made again in between.
        QCOMPARE(roster.rowsCreated(), rows.size());
        QCOMPARE(panel.cardsCreated(), cards.size());
        // Exactly one more build for slot 5 and none for the others.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i]->builds(), rowBuilds[i] + (rows[i]->slotId() == 5 ? 1 : 0));
        for (int i = 0; i < cards.size(); ++i) {
            // A card counts the builds of its parts, and one change may touch several of them, so
            // the count only has to grow.
            if (cards[i]->slotId() == 5)
                QVERIFY(cards[i]->partBuilds() > cardBuilds[i]);
            else
                QCOMPARE(cards[i]->partBuilds(), cardBuilds[i]);
        }
        QCOMPARE(panel.card(2)->badges(), untouchedBadges);
        QCOMPARE(panel.card(5)->badges().first()->text(), QStringLiteral("working"));
        QCOMPARE(roster.row(5)->subtitleText(), QStringLiteral("working"));
    }

    // A push that changes only what the roster does not show (the messages) costs it nothing;
    // one that changes an agent reconciles it.
    void rosterListensOnlyToAgentsAndSession()
    {
        // The team of init() has arrived (Hopper is slot 5), so no push of it is still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(app().state()->slotById(5).has_value(), waitMs);
        TeamRoster roster(&app());
        // The counts before the push, to compare against; the roster must be built first, as
        // filling it may count as well.
        const int syncs = roster.syncs();
        const Revisions before = app().revisions();
        // Adds one message to the session and leaves the agents alone.
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &entry) {
            QJsonArray messages = entry.value(QStringLiteral("messages")).toArray();
            messages.append(QJsonObject{{QStringLiteral("id"), 990001},
                                        {QStringLiteral("from_id"), QStringLiteral("human")},
                                        {QStringLiteral("text"), QStringLiteral("hello")},
                                        {QStringLiteral("sent_at"), QStringLiteral("2024-03-05T12:00:00.000Z")}});
            entry.insert(QStringLiteral("messages"), messages);
        })));
        // Shows that the push really arrived. Only then does the unchanged sync count below mean
        // that the roster ignored it.
        QVERIFY(app().revisions().messages > before.messages);
        QCOMPARE(app().revisions().slotsPeers, before.slotsPeers);
        QCOMPARE(roster.syncs(), syncs);

        QVERIFY(loadTeam(changedTaskState(mixedTeam(),
            R"("agent_type":"custom","status":"connected","task_state":"idle")",
            R"("agent_type":"custom","status":"connected","task_state":"working")").toUtf8()));
        // Exactly one more: the roster neither misses the change nor runs twice for one push.
        QCOMPARE(roster.syncs(), syncs + 1);
        QCOMPARE(roster.row(5)->subtitleText(), QStringLiteral("working"));
    }

    // In one column a taller card would push down all cards below it; in three it would also
    // disturb its neighbours, so both layouts are tried.
    void taskStateChangeMovesNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("one column") << 420;
        QTest::newRow("three columns") << 1300;
    }
    void taskStateChangeMovesNothing()
    {
        // A card's height does not follow its task state: the "Send Back" button and a longer
        // state badge fit into room kept for them, so no other card or row moves.
        QFETCH(int, width);
        TeamRoster roster(&app());
        roster.resize(320, 600);
        roster.show();
        AgentsPanel panel(&app());
        panel.resize(width, 800);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Lets the pending layout work finish, so the rectangles remembered next are the final
        // ones.
        QCoreApplication::processEvents();
        // Keyed by slot id. An id that was not there before yields an empty rectangle on lookup,
        // so a new card or row would fail the comparison too.
        QHash<qint64, QRect> cardRects, rowRects;
        for (auto *c : panel.cards())
            cardRects.insert(c->slotId(), c->geometry());
        for (auto *r : roster.rows())
            rowRects.insert(r->slotId(), r->geometry());
        // Together with the same check after the push, this shows that the button really appeared
        // in between and that the geometry is not equal merely because nothing happened.
        QVERIFY(!panel.card(1)->button(QStringLiteral("sendback")));

        // Ada (slot 1) hands her work in for review.
        QVERIFY(loadTeam(changedTaskState(mixedTeam(), R"("agent_type":"claude","status":"connected","task_state":"working")",
                                          R"("agent_type":"claude","status":"connected","task_state":"done_pending_review")")
                             .toUtf8()));
        QCoreApplication::processEvents();
        QVERIFY(panel.card(1)->button(QStringLiteral("sendback")));
        for (auto *c : panel.cards())
            QCOMPARE(c->geometry(), cardRects.value(c->slotId()));
        for (auto *r : roster.rows())
            QCOMPARE(r->geometry(), rowRects.value(r->slotId()));
    }

    void releasedAgentMovesDown()
    {
        TeamRoster roster(&app());
        team::RosterRow *ada = roster.row(1);
        // The replaced text includes Ada's peer_id, since status and task state alone could match
        // another agent too. It runs over a line break, so the indentation has to be the same as
        // in mixedTeam().
        QVERIFY(loadTeam(changedTaskState(mixedTeam(),
            R"("status":"connected","task_state":"working",
       "peer_id":"peer-ada")", R"("status":"connected","task_state":"released",
       "peer_id":"peer-ada")").toUtf8()));
        // From 1, 2, 4, 5, 3, 6 Ada moves to the released ones at the end, where the lower id
        // comes first: 1 before 6. Her row is the same widget as before, only moved and dimmed.
        QCOMPARE(idsOf(roster), (QList<qint64>{2, 4, 5, 3, 1, 6}));
        QCOMPARE(roster.row(1), ada);
        QVERIFY(ada->dimmed());
        QCOMPARE(roster.rowsCreated(), 6);
    }

    void emptyNotes()
    {
        // A session without agents and no session at all have different notes; the first half of
        // this test has the former, the second half the latter.
        QVERIFY(loadTeam("[]"));
        TeamRoster roster(&app());
        AgentsPanel panel(&app());
        QCOMPARE(roster.currentPage(), roster.noAgentsNote());
        QCOMPARE(roster.noAgentsNote()->label()->text(), QStringLiteral("No agents yet"));
        QCOMPARE(panel.emptyNote()->label()->text(), QStringLiteral("No agents in this session"));
        // Neither view is shown: the add-agent dialog has no view to open over, and says nothing.
        roster.addButton()->click();
        panel.addButton()->click();
        // Settles the requests before looking at the toasts, so that a message from a late answer
        // would still be seen.
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_h->toasts.isEmpty());
        QVERIFY(loadAndWait(m_backend, app(), QJsonDocument::fromJson(R"({"selected":null,"brokerAlive":true,"sessions":[]})").object()));
        QCOMPARE(roster.currentPage(), roster.noSessionNote());
        QCOMPARE(roster.noSessionNote()->label()->text(), QStringLiteral("No session selected"));
    }

    // The answer is held back for 800 ms, which leaves time to look at the button while its
    // request is under way.
    void cardButtonIsBusyWhileItsRequestRuns()
    {
        BackendFault slow;
        slow.path = QStringLiteral("/api/agents/control");
        slow.delayMs = 800;
        QVERIFY(m_backend.setFault(slow));
        AgentsPanel panel(&app());
        panel.resize(1300, 800);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        AppButton *pause = panel.card(1)->button(QStringLiteral("pause"));
        QVERIFY(pause && pause->isEnabled());
        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(pause->busy());
        QVERIFY(!pause->isEnabled());
        // Tries both ways a second click can come in, by mouse and by call. Neither may send
        // anything, which the count of one request body further down confirms.
        QTest::mouseClick(pause, Qt::LeftButton);
        pause->click();
        // Other agents' buttons stay usable.
        QVERIFY(panel.card(2)->button(QStringLiteral("pause"))->isEnabled());
        // The pause button disappears once the agent is shown as paused. From here on the buttons
        // are looked up again by key, because the old pointer may no longer be valid.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.card(1)->button(QStringLiteral("pause")), waitMs); // now "Resume"
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/control")).size(), 1);
        QVERIFY(panel.card(1)->button(QStringLiteral("resume"))->isEnabled());
    }

    void cardsShowTheirAgent()
    {
        AgentsPanel panel(&app());
        panel.resize(1300, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.columns(), 3);
        team::AgentCard *grace = panel.card(4);
        QStringList badges;
        for (PillBadge *b : grace->badges())
            badges << b->text();
        // The order is task state, model, limit. Ada's list below adds the workspace and the
        // management badge between state and model.
        QCOMPARE(badges, (QStringList{"in review", "deepseek-chat", "limit reached"}));
        QStringList adaBadges;
        for (PillBadge *b : panel.card(1)->badges())
            adaBadges << b->text();
        QCOMPARE(adaBadges, (QStringList{"working", "own workspace", "managed here", "opus"}));
        // Thousands are shortened to one decimal. 51.0k + 6.0k are 57.0k of 60.0k, or 95 percent,
        // so there is a bar.
        QCOMPARE(grace->usageText(), QStringLiteral("51.0k in / 6.0k out · $0.210 · limit 60.0k"));
        QVERIFY(grace->usageBarShown());
        // Hopper used nothing: no usage line although the session has a limit.
        QCOMPARE(panel.card(5)->usageText(), QString());
        QVERIFY(!panel.card(5)->usageBarShown());
        QVERIFY(!panel.card(6)->button(QStringLiteral("release")));
        // A released agent keeps a single button, in line with the table in tst_team_rules.cpp for
        // one without a workspace.
        QCOMPARE(panel.card(6)->buttons().size(), 1);
    }

    // A card's badge tooltips show the branch, folder and limit text as written: "&" stays "&",
    // markup stays text, never a tag or an entity.
    void badgeTooltipsShowNamesAsWritten()
    {
        const QByteArray team = R"([
          {"id":1,"display_name":"Ada","agent_type":"claude","status":"connected","task_state":"working",
           "context_snapshot":{"model":"opus","approval_mode":"ask","limit_hit":"R&D budget <used up>",
             "workspace":{"path":"/home/demo/R&D shop/.worktrees/ada","branch":"agent/r&d-<fix>"}}}])";
        QVERIFY(loadTeam(team));
        AgentsPanel panel(&app());
        panel.resize(1300, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Keyed by the badge's text. A badge that is missing gives an empty tooltip on lookup and
        // so fails its comparison.
        QMap<QString, QString> tips;
        // Compares what the user gets to read and not the raw tooltip, which may hold escaped
        // characters.
        for (PillBadge *b : panel.card(1)->badges())
            tips.insert(b->text(), bare(shownText(b->toolTip())));
        QCOMPARE(tips.value(QStringLiteral("own workspace")),
                 QStringLiteral("Branch: agent/r&d-<fix>\n/home/demo/R&D shop/.worktrees/ada"));
        QCOMPARE(tips.value(QStringLiteral("managed here")), QStringLiteral("This dashboard launched and supervises the agent process"));
        QCOMPARE(tips.value(QStringLiteral("opus")), QStringLiteral("Model"));
        QCOMPARE(tips.value(QStringLiteral("limit reached")), QStringLiteral("R&D budget <used up>"));
    }

    // Takes two rows of the usage table through the controller: here the 0 comes from the
    // session's own limits. Neither the tokens nor the cost may bring up a bar or a limit in the
    // text.
    void sessionLimitOfZeroShowsNoBar()
    {
        QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
            e.insert(QStringLiteral("slots"), QJsonDocument::fromJson(
                R"([{"id":1,"input_tokens":60,"output_tokens":40},{"id":2,"cost_usd":0.5}])").array());
            e.insert(QStringLiteral("limits"), QJsonObject{{QStringLiteral("agent_tokens"), 0}});
        })));
        AgentsPanel panel(&app());
        QCOMPARE(panel.card(1)->usageText(), QStringLiteral("60 in / 40 out"));
        QVERIFY(!panel.card(1)->usageBarShown());
        QCOMPARE(panel.card(2)->usageText(), QStringLiteral("0 in / 0 out · $0.500"));
        QVERIFY(!panel.card(2)->usageBarShown());
    }

    void menuActsOnTheSlotItOpenedFor()
    {
        TeamRoster roster(&app());
        roster.resize(400, 600);
        roster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&roster));
        team::RosterRow *row = roster.row(2);
        row->openMenu();
        DropdownMenu *menu = row->menuButton()->openMenu();
        QVERIFY(menu);
        // Linus is renamed while the menu is open; the release asks about the agent shown.
        QVERIFY(loadTeam(QByteArray(mixedTeam()).replace(R"("display_name":"Linus")", R"("display_name":"Linus II")")));
        // Looks for the entry by its value, which does not depend on the language or the wording
        // of the label.
        GlassDropdownItemWidget *release = nullptr;
        for (GlassDropdownItemWidget *w : menu->rows())
            if (w->item().value.toString() == QLatin1String("release"))
                release = w;
        QVERIFY(release);
        QTest::mouseClick(release, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openConfirm(), waitMs);
        // The question mark right after the name matters: "Release Linus II?" would not contain
        // this text, so the new name fails the test.
        QVERIFY(dialogText(openConfirm()).contains(QStringLiteral("Release Linus?")));
    }

    // Space opens the row's menu, and Return does what a tap does: it goes to the chat with this
    // agent.
    void rosterWorksWithTheKeyboard()
    {
        TeamRoster roster(&app());
        roster.resize(400, 600);
        roster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&roster));
        app().setTab(QStringLiteral("plan"));
        team::RosterRow *linus = roster.row(2);
        linus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(linus, Qt::Key_Space);
        DropdownMenu *menu = linus->menuButton()->openMenu();
        QVERIFY(menu);
        // The menu has to be closed first, so that Return acts on the row and not on an entry of
        // the open menu.
        menu->dismiss();
        QTest::keyClick(linus, Qt::Key_Return);
        QCOMPARE(app().tab(), QStringLiteral("chat"));
        QCOMPARE(app().chatTarget(), QStringLiteral("2"));
    }

    // The views are built in English and must follow the switch without being built again, in both
    // directions.
    void followsTheLanguage()
    {
        TeamRoster roster(&app());
        AgentsPanel panel(&app());
        app().setLang(QStringLiteral("zh"));
        // The leading :: is needed: inside a QObject class the bare name would find QObject's own
        // tr().
        QCOMPARE(roster.row(3)->subtitleText(), ::tr(QStringLiteral("working")) + QStringLiteral(" · 已暂停"));
        QCOMPARE(panel.card(1)->button(QStringLiteral("message"))->text(), ::tr(QStringLiteral("Message")));
        // The comparison with the translation would also hold if both had stayed English; this
        // line makes sure that the label really changed.
        QVERIFY(panel.card(1)->button(QStringLiteral("message"))->text() != QStringLiteral("Message"));
        app().setLang(QStringLiteral("en"));
        QCOMPARE(panel.card(1)->button(QStringLiteral("message"))->text(), QStringLiteral("Message"));
    }
};

QTEST_MAIN(TestTeamViews)
#include "tst_team_views.moc"
