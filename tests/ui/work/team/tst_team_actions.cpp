// The agent actions and the release gate against the test backend: what each action key
// posts, the confirmations (naming the agent and the session), a prompt of spaces, a second
// press while a request runs, acting on the session taken when a dialog opened, the workspace
// actions and the release gate's list and the slot ids it sends.
#include "team_harness.h"

#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/work/team/agent_actions.h"
#include "ui/work/team/release_gate.h"

#include <QWidget>

#include <algorithm>

using namespace team_test;

// Runs each row against one test backend and one connected harness that live for the whole run, so
// a test starts from whatever init() puts back rather than from a new process. Most checks follow
// one pattern: call agentAction or gateRelease, find the dialog by searching the application's
// widgets, click, then compare the bodies the backend logged, the toasts and the controller's
// state. What happens inside the call is checked with plain compares; what needs an answer from
// the backend is waited for with the QTRY macros.
class TestTeamActions : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Created by startConnected and released in cleanupTestCase, while the backend it talks to
    // still exists.
    std::unique_ptr<Harness> m_h;
    QWidget m_context;

    AppController &app() { return *m_h->app; }

    // Returns the agent by value, as the controller holds it at the moment of the call. Neither
    // the state nor the lookup is checked, so a state must be loaded and the id must be in it;
    // with mixedTeam that means 1 to 6.
    Slot slot(qint64 id) { return *app().state()->slotById(id); }

    // Two waits in a row: the first push after loading may still carry the team from the reset, so
    // holdsTeam then compares the number of agents, their ids and their task states. Nothing else
    // is compared, so a state that differs in another field, such as a workspace, passes too.
    bool loadTeam(const QByteArray &slots = mixedTeam())
    {
        return loadAndWait(m_backend, app(), withSlots(m_backend, slots)) && holdsTeam(app(), slots);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        m_context.resize(800, 600);
        // The helpers that look for dialogs skip those that are not visible, and a child widget of
        // a hidden parent is never visible, so the parent given to the actions has to be shown
        // first.
        m_context.show();
    }
    void cleanupTestCase() { m_h.reset(); }

    // Qt Test calls this before each data row. The order matters: the log is emptied after the
    // team is loaded, so that requests made by the reset or the load do not count in tests that
    // expect exactly one body or none. Toasts go last for the same reason.
    void init()
    {
        QVERIFY(m_backend.reset());
        QVERIFY(loadTeam());
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }
    // Runs after a failed row as well. A dialog left open there would be found by the next row's
    // openConfirm, which searches every widget of the application and not just those of one test.
    void cleanup() { closeDialogs(); }

    void directActionsPost_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("action");
        QTest::newRow("pause") << "pause" << "/api/agents/control" << "pause";
        QTest::newRow("resume") << "resume" << "/api/agents/control" << "resume";
        // An empty action stands for a body without that field: these two have a path of their
        // own, while pause and resume share one path and are told apart by the field.
        QTest::newRow("bring online") << "bring-online" << "/api/agents/bring-online" << QString();
        QTest::newRow("take offline") << "take-offline" << "/api/agents/take-offline" << QString();
    }
    void directActionsPost()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(QString, action);
        bool finished = false;
        // Slot 3 is paused and disconnected in mixedTeam, and it serves all four rows. Pausing it
        // or taking it offline is therefore expected to post as well, although the agent is
        // already in that state.
        agentAction(&m_context, &app(), key, slot(3), [&finished] { finished = true; });
        QVERIFY(!openConfirm());
        QTRY_VERIFY_WITH_TIMEOUT(finished, waitMs);
        const QList<QJsonObject> bodies = bodiesOf(m_backend, path);
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies[0].value(QStringLiteral("session_id")), QJsonValue(QStringLiteral("demo-web")));
        QCOMPARE(bodies[0].value(QStringLiteral("slot_id")), QJsonValue(3));
        QCOMPARE(bodies[0].value(QStringLiteral("action")).toString(), action);
        // A missing field and an empty string both read as an empty action above. The count tells
        // them apart: session_id and slot_id make 2, the action makes 3, and an unexpected extra
        // field fails the row.
        QCOMPARE(bodies[0].size(), action.isEmpty() ? 2 : 3);
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 1, waitMs);
    }

    void secondPressWhileRunningSendsNothing()
    {
        BackendFault slow;
        slow.path = QStringLiteral("/api/agents/control");
        // The delay holds the first answer back long enough for the second press to arrive while
        // the request is still running.
        slow.delayMs = 600;
        QVERIFY(m_backend.setFault(slow));
        int finished = 0;
        agentAction(&m_context, &app(), QStringLiteral("pause"), slot(1), [&finished] { ++finished; });
        // The mark must be set by the time agentAction returns, since no event has been processed
        // yet. It is looked up by session, slot id and action key, which is why the same key for
        // slot 2 further down is not held back.
        QVERIFY(AgentActionTracker::instance().running(QStringLiteral("demo-web"), 1, QStringLiteral("pause")));
        agentAction(&m_context, &app(), QStringLiteral("pause"), slot(1), [&finished] { ++finished; });
        // The second press ends at once without a request; the first when its answer came.
        QCOMPARE(finished, 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished, 2, waitMs);
        QVERIFY(!AgentActionTracker::instance().running(QStringLiteral("demo-web"), 1, QStringLiteral("pause")));
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/control")).size(), 1);
        QCOMPARE(m_h->toasts.size(), 1);
        // Another agent's pause is its own request.
        agentAction(&m_context, &app(), QStringLiteral("pause"), slot(2));
        // The log still holds the first pause of slot 1, so a size of 2 means exactly one more
        // request for slot 2.
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/agents/control")).size(), 2, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 2, waitMs);
    }

    void localActionsMoveTheView_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tab");
        QTest::newRow("message") << "message" << "chat";
        QTest::newRow("activity") << "activity" << "activity";
        QTest::newRow("changes") << "changes" << "changes";
        QTest::newRow("terminal") << "terminal" << "terminal";
    }
    void localActionsMoveTheView()
    {
        QFETCH(QString, key);
        QFETCH(QString, tab);
        // No row expects the plan tab, so a match afterwards can only come from the action and not
        // from the tab an earlier row left behind.
        app().setTab(QStringLiteral("plan"));
        agentAction(&m_context, &app(), key, slot(1));
        QCOMPARE(app().tab(), tab);
        if (key == QLatin1String("activity"))
            QCOMPARE(app().activitySlotFilter(), std::optional<qint64>(1));
        if (key == QLatin1String("changes"))
            QCOMPARE(app().gitSlotId(), std::optional<qint64>(1));
        if (key == QLatin1String("terminal")) {
            // init() does not close terminals, so the one opened here is closed again by its index
            // to keep it out of later tests.
            QCOMPARE(app().terminals().size(), 1);
            app().closeTerminal(0);
        }
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/agents/control")).isEmpty());
    }

    void unknownKeyAndNoSessionDoNothing()
    {
        bool finished = false;
        agentAction(&m_context, &app(), QStringLiteral("launch-missiles"), slot(1), [&finished] { finished = true; });
        // The callback has to run before agentAction returns, even for a key it does not know; a
        // caller that waits for it would otherwise wait forever.
        QVERIFY(finished);
        QVERIFY(!openConfirm());
        QVERIFY(m_h->toasts.isEmpty());

        QVERIFY(loadAndWait(m_backend, app(), QJsonDocument::fromJson(R"({"selected":null,"brokerAlive":true,"sessions":[]})").object()));
        // With no session there is no agent for slot() to look up, so the Slot is built by hand
        // from a bare id. The next init() loads the team again.
        agentAction(&m_context, &app(), QStringLiteral("release"), Slot(QJsonObject{{QStringLiteral("id"), 1}}));
        QVERIFY(!openConfirm());
        QCOMPARE(m_h->toasts.size(), 1);
        QVERIFY(m_h->toasts.first().startsWith(QStringLiteral("No session selected")));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("trimmed") << "  Ada Lovelace " << "Ada Lovelace";
        // An empty expected name marks the row in which no request may go out.
        QTest::newRow("spaces only send nothing") << "   " << QString();
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        agentAction(&m_context, &app(), QStringLiteral("rename"), slot(1));
        PromptDialog *p = openPrompt();
        QVERIFY(p);
        QVERIFY(dialogText(p).contains(QStringLiteral("Rename Ada")));
        QVERIFY(dialogText(p).contains(QStringLiteral("demo-web")));
        QCOMPARE(p->line->text(), QStringLiteral("Ada"));
        p->line->setText(typed);
        p->okButton->click();
        if (sent.isEmpty()) {
            // An empty log right after the click would mean little, as a request could still be on
            // its way. Pushing a state and letting the controller's requests settle gives a wrong
            // one time to reach the log.
            QVERIFY(m_backend.pushState());
            QVERIFY(harness::requestsSettled(app()));
            QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/agents/rename")).isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/agents/rename")).size(), 1, waitMs);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/rename"))[0].value(QStringLiteral("display_name")),
                 QJsonValue(sent));
        // The new name is read from the controller's state, so this waits for the change to come
        // back from the backend and not merely for the request to be logged.
        QTRY_COMPARE_WITH_TIMEOUT(app().state()->slotById(1)->name(), sent, waitMs);
    }

    void releaseAndRemoveAskNamingAgentAndSession_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("slotId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("warning");
        QTest::newRow("release approved") << "release" << qint64(2) << "Release Linus?" << "Release"
                                          << "/api/agents/release" << false;
        QTest::newRow("release working") << "release" << qint64(1) << "Release Ada?" << "Release"
                                         << "/api/agents/release" << true;
        // Ada is working here too, yet no warning is expected: the line about an agent that is not
        // approved belongs to the release question, not to the removal. For the released Turing
        // the same key asks in the words of a permanent deletion.
        QTest::newRow("remove") << "remove" << qint64(1) << "Remove Ada?" << "Remove" << "/api/agents/remove" << false;
        QTest::newRow("remove released") << "remove" << qint64(6) << "Delete \"Turing\" permanently?" << "Delete forever"
                                         << "/api/agents/remove" << false;
    }
    void releaseAndRemoveAskNamingAgentAndSession()
    {
        QFETCH(QString, key);
        QFETCH(qint64, slotId);
        QFETCH(QString, title);
        QFETCH(QString, confirm);
        QFETCH(QString, path);
        QFETCH(bool, warning);
        // Cancel comes first and confirm second. The log must still be empty when the second
        // question opens, and one body is expected after both passes, so that body belongs to the
        // confirmed one.
        for (const bool yes : {false, true}) {
            agentAction(&m_context, &app(), key, slot(slotId));
            ConfirmDialog *d = openConfirm();
            QVERIFY(d);
            const QString text = dialogText(d);
            QVERIFY2(text.contains(title), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("demo-web")));
            QCOMPARE(text.contains(QStringLiteral("⚠ Ada is working, not approved.")), warning);
            // QLabel::text() returns the source with its tags, so a bold tag in any label fails
            // here, whether it would be rendered or shown as typed.
            QVERIFY(!text.contains(QStringLiteral("<b>")));
            QCOMPARE(d->confirmButton->text(), confirm);
            QVERIFY(m_backend.requestLog(path).isEmpty());
            (yes ? d->confirmButton : d->cancelButton)->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, path).size(), 1, waitMs);
        QCOMPARE(bodiesOf(m_backend, path)[0].value(QStringLiteral("slot_id")), QJsonValue(slotId));
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 1, waitMs);
    }

    void removeOfAReleasedAgentIsLabelledDelete()
    {
        BackendFault broken;
        broken.path = QStringLiteral("/api/agents/remove");
        broken.status = 500;
        broken.body = R"({"ok":false,"error":"disk full"})";
        QVERIFY(m_backend.setFault(broken));
        agentAction(&m_context, &app(), QStringLiteral("remove"), slot(6));
        openConfirm()->confirmButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_h->toasts.isEmpty(), waitMs);
        // Comparing the whole list also requires that the failure is told once. The first word
        // follows the agent's state: slot 6 is released, so the remove key reports a failed
        // delete, followed by the backend's own error text.
        QVERIFY2(m_h->toasts == QStringList{QStringLiteral("Delete failed: disk full")}, qPrintable(m_h->toasts.join(u'|')));
    }

    void dialogActsOnTheSessionItOpenedFor()
    {
        agentAction(&m_context, &app(), QStringLiteral("release"), slot(2));
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        // Another session is selected while the question is open.
        const quint64 before = app().revisions().state;
        app().selectSession(QStringLiteral("demo-paper"));
        // Both conditions are needed before the click: a newer state has arrived and the
        // controller names the other session. Confirming earlier could still find demo-web
        // selected, and the check of the session id would pass without testing anything.
        QTRY_VERIFY_WITH_TIMEOUT(app().revisions().state > before && app().sid() == QStringLiteral("demo-paper"), waitMs);
        d->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/agents/release")).size(), 1, waitMs);
        const QJsonObject body = bodiesOf(m_backend, QStringLiteral("/api/agents/release"))[0];
        QCOMPARE(body.value(QStringLiteral("session_id")), QJsonValue(QStringLiteral("demo-web")));
        QCOMPARE(body.value(QStringLiteral("slot_id")), QJsonValue(2));
    }

    void mergeShowsTheProjectChangesOnlyWhenItWorked_data()
    {
        QTest::addColumn<qint64>("slotId");
        QTest::addColumn<bool>("merged");
        QTest::newRow("with a workspace") << qint64(1) << true;
        // Linus has no workspace in mixedTeam. The question is asked and the request sent all the
        // same; the refusal comes from the backend, and the view must stay on the plan tab.
        QTest::newRow("without one the backend refuses") << qint64(2) << false;
    }
    void mergeShowsTheProjectChangesOnlyWhenItWorked()
    {
        QFETCH(qint64, slotId);
        QFETCH(bool, merged);
        app().setTab(QStringLiteral("plan"));
        agentAction(&m_context, &app(), QStringLiteral("merge"), slot(slotId));
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        QVERIFY(dialogText(d).contains(QStringLiteral("Merge the work of ") + slot(slotId).name() + u'?'));
        d->confirmButton->click();
        // The toast marks the end of the request. The log and the tab are read right after it
        // without another wait, so the switch to the changes tab must not come later than the
        // toast.
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 1, waitMs);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/workspace/merge")).size(), 1);
        QCOMPARE(app().tab(), merged ? QStringLiteral("changes") : QStringLiteral("plan"));
        if (merged)
            QCOMPARE(app().gitSlotId(), std::nullopt);
        else
            QVERIFY(m_h->toasts.first().startsWith(QStringLiteral("Merge failed: ")));
    }

    // loadTeam can return with a state that matches in ids and task states but lacks Ada's
    // workspace, so this test waits for the workspace itself before it acts.
    void removeWorkspaceAsksFirst()
    {
        // The team loaded for this test gives Ada a workspace; a state still on its way would
        // make the wait below pass before the request went out.
        QTRY_VERIFY_WITH_TIMEOUT(app().state()->slotById(1) && app().state()->slotById(1)->workspace(), waitMs);
        agentAction(&m_context, &app(), QStringLiteral("remove-workspace"), slot(1));
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        QVERIFY(dialogText(d).contains(QStringLiteral("Delete the workspace of Ada?")));
        QCOMPARE(d->confirmButton->text(), QStringLiteral("Delete workspace"));
        d->confirmButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!app().state()->slotById(1)->workspace(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/workspace/remove")).size(), 1, waitMs);
    }

    // The agent dialogs open for the agent and the session of the action.
    void agentDialogsOpenForTheAgent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("role") << "role" << "Change role of Linus";
        QTest::newRow("settings") << "settings" << "Settings · Linus";
        QTest::newRow("send back") << "sendback" << "Send back for revision";
    }
    void agentDialogsOpenForTheAgent()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        agentAction(&m_context, &app(), key, slot(2));
        FormDialog *d = nullptr;
        // The form need not be open when agentAction returns. The assignment sits inside the
        // awaited expression, so d holds the form from the attempt that succeeded.
        QTRY_VERIFY_WITH_TIMEOUT((d = openForm()) != nullptr, waitMs);
        QVERIFY(dialogText(d).contains(title));
        QVERIFY(dialogText(d).contains(QStringLiteral("demo-web")));
        QVERIFY(m_h->toasts.isEmpty());
        d->cancel();
        QVERIFY(d->finished());
    }

    // ---- release gate

    void gateListsExactlyWhoAndSendsTheirIds_data()
    {
        QTest::addColumn<bool>("approvedOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QList<int>>("ids");
        // Hopper is idle and Turing already released, so neither appears in the question nor in
        // the ids. The remaining four are listed in slot order with their state in words;
        // done_pending_review reads as in review.
        QTest::newRow("all") << false << "Release ALL agents?"
                             << QStringList{"• Ada — working", "• Linus — approved", "• 王芳 — working", "• Grace — in review"}
                             << QList<int>{1, 2, 3, 4};
        QTest::newRow("approved only") << true << "Release all approved agents?" << QStringList{"• Linus — approved"}
                                       << QList<int>{2};
    }
    void gateListsExactlyWhoAndSendsTheirIds()
    {
        QFETCH(bool, approvedOnly);
        QFETCH(QString, title);
        QFETCH(QStringList, listed);
        QFETCH(QList<int>, ids);
        gateRelease(&m_context, &app(), QStringLiteral("demo-web"), approvedOnly);
        ConfirmDialog *d = openConfirm();
        QVERIFY(d);
        const QString text = dialogText(d);
        QVERIFY(text.contains(title));
        QVERIFY(text.contains(QStringLiteral("demo-web")));
        for (const QString &line : listed)
            QVERIFY2(text.contains(line), qPrintable(line));
        QVERIFY(!text.contains(QStringLiteral("Hopper")));
        QVERIFY(!text.contains(QStringLiteral("Turing")));
        // Of the four listed, only Linus is approved, which leaves Ada, 王芳 and Grace as the 3. The
        // approved gate lists no one else, so it must not warn.
        QCOMPARE(text.contains(QStringLiteral("⚠ 3 of them are not approved.")), !approvedOnly);

        // Hopper starts working while the question is open: he was not confirmed, so he stays.
        QVERIFY(loadAndWait(m_backend, app(), withSlots(m_backend, QByteArray(mixedTeam()).replace(
            R"("display_name":"Hopper","agent_type":"custom","status":"connected","task_state":"idle")",
            R"("display_name":"Hopper","agent_type":"custom","status":"connected","task_state":"approved")"))));
        // Hopper is now approved and would match either gate. If the ids were worked out at the
        // click and not when the question opened, 5 would be among them and the comparison below
        // would fail.
        d->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/agents/release-all")).size(), 1, waitMs);
        const QJsonObject body = bodiesOf(m_backend, QStringLiteral("/api/agents/release-all"))[0];
        QCOMPARE(body.value(QStringLiteral("session_id")), QJsonValue(QStringLiteral("demo-web")));
        QCOMPARE(body.value(QStringLiteral("approved_only")), QJsonValue(approvedOnly));
        QJsonArray expected;
        for (int id : ids)
            expected.append(id);
        // Arrays compare element by element, so the ids must also come in slot order: 1, 2, 3, 4
        // for everyone, or just 2 for the approved.
        QCOMPARE(body.value(QStringLiteral("slot_ids")).toArray(), expected);
        QTRY_COMPARE_WITH_TIMEOUT(app().state()->slotById(ids.first())->taskState(), QStringLiteral("released"), waitMs);
        // Read after the first confirmed agent has turned released, so the state already shows the
        // effect of the request, and Hopper must still be approved in it.
        QCOMPARE(app().state()->slotById(5)->taskState(), QStringLiteral("approved"));
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts.size(), 1, waitMs);
        // That wording is kept for an answer whose released agents differ from the confirmed ones;
        // here they agree.
        QVERIFY(!m_h->toasts.first().startsWith(QStringLiteral("Released:")));
    }

    void gateWithNobodyToReleaseAsksNothing_data()
    {
        QTest::addColumn<QByteArray>("slots");
        QTest::addColumn<bool>("approvedOnly");
        // The third agent has no task_state at all and must count as nobody to release, like the
        // idle one.
        QTest::newRow("all idle or released")
            << QByteArray(R"([{"id":1,"task_state":"idle"},{"id":2,"task_state":"released"},{"id":3}])") << false;
        QTest::newRow("no approved agent") << QByteArray(R"([{"id":1,"task_state":"working"}])") << true;
        QTest::newRow("no agents") << QByteArray("[]") << false;
    }
    void gateWithNobodyToReleaseAsksNothing()
    {
        QFETCH(QByteArray, slots);
        QFETCH(bool, approvedOnly);
        QVERIFY(loadTeam(slots));
        gateRelease(&m_context, &app(), QStringLiteral("demo-web"), approvedOnly);
        QVERIFY(!openConfirm());
        // Compared without waiting, so the toast must be there when gateRelease returns; as a
        // whole list, it also rules out a second one.
        QCOMPARE(m_h->toasts, QStringList{QStringLiteral("Nothing to release")});
    }

    // The session bar's menu keeps the session each entry was made for; by the time the person
    // chooses, another session may be on screen. Its agents are not the named session's: the
    // gate lists nobody, asks nothing and says why.
    void gateForASessionNotShownAsksNothing_data()
    {
        QTest::addColumn<bool>("approvedOnly");
        QTest::newRow("all") << false;
        QTest::newRow("approved only") << true;
    }
    void gateForASessionNotShownAsksNothing()
    {
        QFETCH(bool, approvedOnly);
        // demo-web is the loaded session, so the agents on hand belong to it and not to the
        // session named here.
        gateRelease(&m_context, &app(), QStringLiteral("demo-paper"), approvedOnly);
        QVERIFY(!openConfirm());
        QCOMPARE(m_h->toasts, QStringList{QStringLiteral(
                                  "The agents of session demo-paper are not shown; open that session to release them.")});
        // The kind is kept in toastRequests. init() empties toasts but not this list, so the last
        // entry is the one to look at.
        QCOMPARE(m_h->toastRequests.last().kind, ToastKind::Warn);
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/agents/release-all")).isEmpty());
    }

    void gateCancelledSendsNothing()
    {
        gateRelease(&m_context, &app(), QStringLiteral("demo-web"), false);
        openConfirm()->cancelButton->click();
        // As in rename(), the push and the settling give a wrongly sent request time to show up
        // before the log is checked.
        QVERIFY(m_backend.pushState());
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/agents/release-all")).isEmpty());
        QVERIFY(m_h->toasts.isEmpty());
    }

    void gateSaysWhoWasReleasedWhenTheAnswerDiffers()
    {
        // A backend that released someone else than the confirmed agents.
        BackendFault other;
        other.path = QStringLiteral("/api/agents/release-all");
        other.status = 200;
        // Only Linus, slot 2, is confirmed by the approved gate, but the answer names 2 and 9.
        // Slot 2 resolves to his name; 9 is not in the team and falls back to its number, which
        // gives Linus, Slot 9.
        other.body = R"({"ok":true,"result":{"released":[2,9]}})";
        QVERIFY(m_backend.setFault(other));
        gateRelease(&m_context, &app(), QStringLiteral("demo-web"), true);
        openConfirm()->confirmButton->click();
        // U+2068 opens a directional isolate, which keeps a name's writing direction from
        // reordering the text around it. The raw toast must contain it, while the wording is
        // compared after bare() has removed it.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_h->toasts.cbegin(), m_h->toasts.cend(), [](const QString &t) { return t.contains(QChar(0x2068)) && bare(t) == QStringLiteral("Released: Linus, Slot 9"); }), waitMs);
    }

    void gateFailureSaysSo()
    {
        BackendFault broken;
        broken.path = QStringLiteral("/api/agents/release-all");
        broken.status = 500;
        broken.body = R"({"ok":false,"error":"broker down"})";
        QVERIFY(m_backend.setFault(broken));
        gateRelease(&m_context, &app(), QStringLiteral("demo-web"), true);
        openConfirm()->confirmButton->click();
        // The backend's error text is passed on, and the whole list is compared, so a success
        // toast beside the failure would not match.
        QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts, QStringList{QStringLiteral("Release failed: broker down")}, waitMs);
    }
};

// Supplies a main() that creates the application object before the test object, which the QWidget
// member needs. The moc output is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestTeamActions)
#include "tst_team_actions.moc"
