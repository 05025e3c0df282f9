// The activity tab against the test backend: polls that append rows, the empty note, the
// step count, follow-newest and its button, the slot filter mirrored with the controller,
// agent headers and "Agent settings".
#include "activity_fixtures.h"
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/widgets.h"
#include "ui/work/activity/activity_panel.h"
#include "ui/work/activity/approval_area.h"
#include "ui/work/activity/approval_cards.h"
#include "ui/work/activity/timeline_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QtTest>

using namespace centre_test;
using namespace activity_test;

namespace {

// Searches every widget of the application, so the caller need not know the dialog's parent.
// Hidden and finished dialogs are passed over, and null means that none is open yet, which lets a
// test poll for it.
FormDialog *openFormDialog()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<FormDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}
// The task state is the one field tests vary: "released" makes an agent that no longer counts as
// live.
QJsonObject slotJson(qint64 id, const QString &name, const QString &taskState = QStringLiteral("working"))
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("display_name"), name}, {QStringLiteral("role"), QStringLiteral("Builder")},
            {QStringLiteral("agent_type"), QStringLiteral("claude")}, {QStringLiteral("status"), QStringLiteral("connected")},
            {QStringLiteral("task_state"), taskState}};
}
} // namespace

// All tests share one backend and one connected controller, and each builds its own panel on top.
// Data takes one path: a test puts a session or entries into the backend, the controller picks
// them up, and the panel shows them. A test therefore waits for the controller or the panel after
// each change to the backend, while a change made on the controller or the panel itself is checked
// at once.
class TestActivityPanel : public QObject {
    Q_OBJECT
    TestBackend m_backend;
    // Stays null until initTestCase has connected, so app() may only be used after that.
    std::unique_ptr<Harness> m_h;
    // Counts the sessions loaded so far and makes their ids differ: act-1, act-2 and so on.
    int m_session = 0;

    AppController &app() { return *m_h->app; }

    // A session of its own for each test, so that the controller's log starts empty.
    bool loadSession(const QList<ActivityEntry> &entries, const QJsonArray &slots = {})
    {
        const QString id = QStringLiteral("act-%1").arg(++m_session);
        // An empty slots array means the three default agents, so a session without agents cannot
        // be made through this helper.
        QJsonObject session{{QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Activity")}}},
                            {QStringLiteral("slots"), slots.isEmpty() ? QJsonArray{slotJson(1, "Ada"), slotJson(2, "Grace"), slotJson(3, "Linus")} : slots},
                            {QStringLiteral("activity"), toArray(entries)},
                            {QStringLiteral("approvals"), QJsonArray()}};
        const QJsonObject model{{QStringLiteral("selected"), id}, {QStringLiteral("brokerAlive"), true},
                                {QStringLiteral("sessions"), QJsonArray{session}}};
        if (!loadAndWait(m_backend, app(), model))
            return false;
        // The loaded state alone is not enough: the controller must have switched to the new
        // session before a panel is built on it.
        return QTest::qWaitFor([&] { return app().sid() == id; }, waitMs);
    }

    // Returns once the backend has taken the entries, which is before the panel has them. Follow
    // it with waitForEntries or another wait, or the checks may run against the old rows.
    bool append(const QList<ActivityEntry> &entries)
    {
        const QJsonValue r = m_backend.control("POST", QStringLiteral("activity/append"), QJsonObject{{QStringLiteral("entries"), toArray(entries)}});
        if (!r.isObject())
            qWarning("append failed: %s", qPrintable(m_backend.errorString()));
        return r.isObject();
    }

    // Waits for exactly n entries in the panel's model. That counts results joined to a call and
    // entries hidden by a filter, but no agent headers, so n is neither the row count nor the
    // number on the step label.
    bool waitForEntries(ActivityPanel &panel, int n)
    {
        return QTest::qWaitFor([&] { return panel.timeline()->model().entries().size() == n; }, waitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fills m_h as well as starting the backend, so the line after it depends on its success.
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        app().setTab(QStringLiteral("activity"));
    }
    // Drops the controller while the backend member still exists.
    void cleanupTestCase() { m_h.reset(); }

    // Runs before each test and each data row. A failed check leaves its test function at once and
    // skips any clean-up at its end, so language, filter and toasts are reset here and not left to
    // the tests.
    void init()
    {
        setAppLang(QStringLiteral("en"));
        app().setActivitySlotFilter(std::nullopt);
        m_h->toasts.clear();
    }

    // The note depends on the log being empty, not on the list being empty: a filter that hides
    // every entry must leave the timeline in place.
    void emptyLogShowsTheNote()
    {
        QVERIFY(loadSession({}));
        ActivityPanel panel(&app());
        panel.resize(800, 600);
        panel.show();
        QVERIFY(panel.emptyNote()->isVisible());
        QVERIFY(!panel.timeline()->isVisible());
        QCOMPARE(panel.emptyNote()->label()->text(),
                 QStringLiteral("No activity yet. Steps appear here as agents think, read, edit and run commands.\n\n"
                                "Claude and Codex agents report every step; Gemini reports its tool calls."));
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("0 steps"));
        // The first entries replace the note with the timeline.
        QVERIFY(append({entry(1, "status", 1, "Plan published")}));
        // The entry arrives with a later poll. Once the timeline shows, the note and the count
        // must already agree with it.
        QTRY_VERIFY_WITH_TIMEOUT(panel.timeline()->isVisible(), waitMs);
        QVERIFY(!panel.emptyNote()->isVisible());
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("1 step"));
        // All filtered out: an empty list, no note.
        panel.setSlotFilter(2);
        QVERIFY(panel.timeline()->isVisible());
        QVERIFY(!panel.emptyNote()->isVisible());
        // The only entry belongs to agent 1, so a filter on agent 2 leaves nothing to count.
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("0 steps"));
    }

    void pollsAppendRowsAndGroupAcrossPolls()
    {
        // The call is loaded without its result, so that the result can arrive on its own in a
        // later poll.
        QVERIFY(loadSession({entry(1, "tool_call", 1, "Read a.ts", callData("Read", "tu_a", {{"file_path", "a.ts"}})),
                             entry(2, "thinking", 1, "", {}, QStringLiteral("hmm"))}));
        ActivityPanel panel(&app());
        panel.resize(800, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(waitForEntries(panel, 2));
        // A copy and not a reference, because the model's rows change with the next poll and the
        // old value is needed for the comparison.
        const TimelineRow firstRow = panel.timeline()->model().rows().first();
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("2 steps"));
        // The result comes in a later poll and joins its call; nothing is rebuilt.
        QVERIFY(append({entry(3, "tool_result", 1, "r", resultData("tu_a", true), QStringLiteral("ENOENT")),
                        entry(4, "status", 2, "Grace joined")}));
        QVERIFY(waitForEntries(panel, 4));
        const auto &rows = panel.timeline()->model().rows();
        // Four entries give five rows: the result adds none because it joins its call through
        // tu_a, and each of the two agents adds a header.
        QCOMPARE(rows.size(), 5);   // H1, call, thinking, H2, status
        QCOMPARE(rows.first().entry, firstRow.entry);
        // The call itself carries no error; it comes from the joined result, which was made with
        // is_error true.
        QVERIFY(panel.timeline()->model().stepError(0));
        // The call, the thinking and the status count. The joined result and the two headers do
        // not.
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("3 steps"));
        // Thinking off: the count drops by the thinking entries.
        panel.thinkingBox()->setChecked(false);
        // Left are the call and the status.
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("2 steps"));
        // Team traffic is off by default.
        QJsonObject teamCall = callData("Grep", "tu_t");
        // The flag sits in the entry's data beside the tool name, and it is what marks the call as
        // team traffic.
        teamCall.insert(QStringLiteral("team"), true);
        QVERIFY(append({entry(5, "tool_call", 1, "team", teamCall)}));
        // The hidden call still enters the model, so the wait is for five entries although the
        // count stays at two.
        QVERIFY(waitForEntries(panel, 5));
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("2 steps"));
        panel.teamBox()->setChecked(true);
        // The call, the status and the team call; thinking is still switched off.
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("3 steps"));
    }

    void followsNewestUnlessScrolledUp()
    {
        // 400 entries are far more than a panel 500 px high can show, so there is room to scroll
        // up by 300 px later.
        QVERIFY(loadSession(mixedEntries(1, 400)));
        ActivityPanel panel(&app());
        panel.resize(800, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(waitForEntries(panel, 400));
        TimelineView *view = panel.timeline();
        // The first build jumps to the end.
        QVERIFY(view->atEnd());
        QVERIFY(!panel.showNewest());
        // At the end, new steps keep it there.
        QVERIFY(append(mixedEntries(401, 20)));
        // Entry 401 is the result of call 400, so this append also joins a result to a call from
        // the earlier batch.
        QVERIFY(waitForEntries(panel, 420));
        QVERIFY(view->atEnd());
        QVERIFY(!panel.showNewest());
        // Scrolled up by more than 80 px: the place stays, the button shows.
        view->setScrollOffset(view->scrollOffset() - 300);
        // Read back after the scroll and not computed, so the comparison uses the offset the view
        // really took.
        const long long place = view->scrollOffset();
        QVERIFY(append(mixedEntries(421, 20)));
        QVERIFY(waitForEntries(panel, 440));
        // New rows go in below the place being read, so the same offset must still hold after the
        // poll.
        QCOMPARE(view->scrollOffset(), place);
        QVERIFY(panel.showNewest());
        QVERIFY(panel.newestButton()->isVisible());
        QCOMPARE(panel.newestButton()->text(), QStringLiteral("Newest steps ↓"));
        // The click is delivered before this line returns, so the jump to the end and the hidden
        // button are checked without a wait.
        QTest::mouseClick(panel.newestButton(), Qt::LeftButton);
        QVERIFY(view->atEnd());
        QVERIFY(!panel.showNewest());
        QVERIFY(!panel.newestButton()->isVisible());
        // Scrolling back near the end by hand hides it too.
        view->setScrollOffset(view->scrollOffset() - 300);
        // The button must be up again before the next step can show that scrolling alone hides it.
        QVERIFY(append(mixedEntries(441, 5)));
        QVERIFY(waitForEntries(panel, 445));
        QVERIFY(panel.showNewest());
        // 10000 px is meant to exceed the 300 px scrolled up plus the height of five new entries,
        // so it reaches the end from any row height in use.
        view->setScrollOffset(view->scrollOffset() + 10000);
        QVERIFY(!panel.showNewest());
    }

    void expansionSurvivesPolls()
    {
        // A single command gives two rows: the agent's header at 0 and the command at 1.
        QVERIFY(loadSession({entry(1, "command", 1, "bun test", {{"exit_code", 1}}, QStringLiteral("1 failed"))}));
        ActivityPanel panel(&app());
        panel.resize(800, 500);
        panel.show();
        QVERIFY(waitForEntries(panel, 1));
        // The argument is a row number, hence 1 for the command under its header.
        panel.timeline()->setExpanded(1, true);
        QVERIFY(append(mixedEntries(2, 30)));
        QVERIFY(waitForEntries(panel, 31));
        // Polls append below, so row 1 is still the command. An expansion lost in an update, or
        // moved to another row, would fail here.
        QVERIFY(panel.timeline()->isExpanded(1));
    }

    // The two filters are not plain mirrors. An agent set on the controller reaches the panel, a
    // cleared controller filter does not, and clearing the panel's filter clears the controller's
    // too.
    void slotFilterFollowsTheController()
    {
        QVERIFY(loadSession({entry(1, "status", 1, "a"), entry(2, "status", 3, "c")}));
        ActivityPanel panel(&app());
        panel.show();
        QVERIFY(waitForEntries(panel, 2));
        QCOMPARE(panel.timeline()->model().shownSteps(), 2);
        // Another view asks for agent 3 while the tab is shown.
        app().showActivity(3);
        // Checked without a wait: the panel takes the filter over during the call, and the model
        // and the agent picker follow with it.
        QCOMPARE(panel.filter().slot, std::optional<qint64>(3));
        QCOMPARE(panel.timeline()->model().shownSteps(), 1);
        QCOMPARE(panel.agentPick()->value().toLongLong(), 3);
        // A cleared controller filter does not clear the view's.
        app().setActivitySlotFilter(std::nullopt);
        // From here the two differ: the controller has no filter and the panel still has agent 3.
        QCOMPARE(panel.filter().slot, std::optional<qint64>(3));
        // Choosing "all agents" clears both.
        app().setActivitySlotFilter(3);
        // The line before set the controller to 3 again; without that there would be nothing for
        // this call to clear there.
        panel.setSlotFilter(std::nullopt);
        QVERIFY(!app().activitySlotFilter());
        QCOMPARE(panel.timeline()->model().shownSteps(), 2);
    }

    void agentHeadersNameTheAgents()
    {
        // entryJson writes slot_id for any number, even 0, so the key is removed by hand to get an
        // entry without an agent.
        QJsonObject noSlot = entryJson(5, "status", 0, "who?");
        noSlot.remove(QStringLiteral("slot_id"));
        QVERIFY(loadSession({entry(1, "status", 1, "a"), entry(2, "status", 1, "a"), entry(3, "status", 2, "b"), entry(4, "status", 1, "a"),
                             ActivityEntry(noSlot)}));
        ActivityPanel panel(&app());
        panel.resize(800, 600);
        panel.show();
        QVERIFY(waitForEntries(panel, 5));
        QStringList headers;
        const auto &rows = panel.timeline()->model().rows();
        // Collects the header rows in order; the text comes from the row's layout, so it is what
        // the view would draw.
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].type == TimelineRow::Type::Header)
                headers.append(panel.timeline()->rowLayout(i).plainText);
        // A header starts each run of one agent. Slots 1, 1, 2, 1 and none give four: the second
        // entry shares Ada's first header, and Ada gets another after Grace.
        QCOMPARE(headers, (QStringList{"Ada · Builder", "Grace · Builder", "Ada · Builder", "?"}));
    }

    void agentSettingsPicksAnAgent()
    {
        // With both agents released there is no live one to fall back on, so the result is null
        // and the button can only show a toast.
        QVERIFY(loadSession({}, {slotJson(1, "Ada", "released"), slotJson(2, "Grace", "released")}));
        ActivityPanel panel(&app());
        QVERIFY(!settingsAgent(app().state().get(), std::nullopt));
        panel.openAgentSettings();
        // init emptied the list, so the last toast is one from this test.
        QCOMPARE(m_h->toasts.last(), QStringLiteral("No agent selected"));
        // A filtered agent counts even when released; without a filter the first live one.
        QCOMPARE(settingsAgent(app().state().get(), 2)->id(), 2);
        // The panel made for the first session stays alive and must go by the new session when its
        // settings are opened below.
        QVERIFY(loadSession({}, {slotJson(1, "Ada", "released"), slotJson(2, "Grace")}));
        // Ada comes first but is released, so she is passed over.
        QCOMPARE(settingsAgent(app().state().get(), std::nullopt)->id(), 2);
        // No agent has id 7. An unknown filter falls back to the first live agent, as if there
        // were no filter.
        QCOMPARE(settingsAgent(app().state().get(), 7)->id(), 2);

        // The button opens the settings of that agent.
        panel.show();
        panel.openAgentSettings();
        FormDialog *d = nullptr;
        // Polls until the dialog is visible. A timeout leaves the test here, so d is not null
        // further down.
        QTRY_VERIFY_WITH_TIMEOUT((d = openFormDialog()) != nullptr, waitMs);
        QStringList texts;
        for (QLabel *l : d->findChildren<QLabel *>())
            texts << bare(l->text());
        QVERIFY2(texts.contains(QStringLiteral("Settings · Grace")), qPrintable(texts.join(QLatin1Char('|'))));
        // Closes the dialog, so that it does not stay open for the tests that follow.
        d->finish(0);
    }

    // The toolbar's "Agent settings" is a toolbar button: as high as the row's other controls,
    // in either language (a full-size button made the bar taller than its row).
    void settingsButtonFitsTheToolbar_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void settingsButtonFitsTheToolbar()
    {
        QFETCH(QString, lang);
        QVERIFY(loadSession({}));
        // Set before the panel is built, so its first layout already uses this language's text.
        app().setLang(lang);
        ActivityPanel panel(&app());
        panel.resize(1024, 600);
        panel.show();
        // Sizes are read below, and they are only final once the window has been shown and laid
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        AppButton *settings = panel.settingsButton();
        QCOMPARE(settings->height(), AppButtons::barHeight);
        // Allows 2 px over the picker's height.
        QVERIFY2(settings->height() <= panel.agentPick()->height() + 2,
                 qPrintable(QStringLiteral("%1 > pick %2").arg(settings->height()).arg(panel.agentPick()->height())));
        // The button is neither squeezed, which would cut its text, nor stretched to fill the bar.
        QCOMPARE(settings->width(), settings->sizeHint().width());
        app().setLang(QStringLiteral("en"));
    }

    void followsTheLanguage()
    {
        QVERIFY(loadSession({entry(1, "status", 1, "a"), entry(2, "status", 1, "b")}));
        ActivityPanel panel(&app());
        panel.show();
        QVERIFY(waitForEntries(panel, 2));
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("2 steps"));
        // The panel stays open over the switch; its texts must change in place, without being
        // built again.
        app().setLang(QStringLiteral("zh"));
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("2 步"));
        QCOMPARE(panel.newestButton()->text(), QStringLiteral("最新步骤 ↓"));
        // The leading colons are needed: inside a QObject class a plain tr finds QObject::tr,
        // which does not take a QString. The expected text is looked up while Chinese is set.
        QCOMPARE(panel.settingsButton()->text(), ::tr(QStringLiteral("Agent settings")));
        app().setLang(QStringLiteral("en"));
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("2 steps"));
    }

    void approvalsSitAboveTheTimeline()
    {
        QVERIFY(loadSession({entry(1, "status", 1, "a")}));
        ActivityPanel panel(&app());
        panel.resize(800, 600);
        panel.show();
        QVERIFY(panel.approvals()->cards().isEmpty());
        // Edits the model the backend already holds, so the session keeps its id and the open
        // panel gets the approval as an update. JSON objects and arrays are copies here, so each
        // level must be written back into the one above it.
        QJsonObject model = m_backend.model();
        QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
        QJsonObject s = sessions.at(0).toObject();
        s.insert(QStringLiteral("approvals"), QJsonArray{QJsonObject{{"id", 5}, {"slot_id", 1}, {"tool", "Bash"}, {"title", "ls"},
                                                                     {"input", QJsonObject{{"command", "ls"}}}}});
        sessions.replace(0, s);
        model.insert(QStringLiteral("sessions"), sessions);
        QVERIFY(loadAndWait(m_backend, app(), model));
        QCOMPARE(panel.approvals()->cards().size(), 1);
        QVERIFY(panel.approvals()->isVisible());
        // The two widgets may have different parents, so both positions are mapped to the panel
        // before they are compared.
        QVERIFY(panel.approvals()->mapTo(&panel, QPoint(0, 0)).y() < panel.timeline()->mapTo(&panel, QPoint(0, 0)).y());
    }

    // Every card shows whole, its answers in view, whatever the window's height: a long tool
    // input scrolls inside its card. A small card keeps its own height, without a gap under it.
    void approvalCardsShowWhole_data()
    {
        QTest::addColumn<int>("lines");   // lines of the file a card would write; 0: a one-line command
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("height");
        QTest::newRow("long diff, short window") << 200 << 1 << 560;
        QTest::newRow("long diff, tall window") << 200 << 1 << 1200;
        QTest::newRow("two long diffs") << 120 << 2 << 800;
        QTest::newRow("small card, tall window") << 0 << 1 << 1200;
        QTest::newRow("two small cards") << 0 << 2 << 900;
    }

    void approvalCardsShowWhole()
    {
        QFETCH(int, lines);
        QFETCH(int, cards);
        QFETCH(int, height);
        QVERIFY(loadSession({entry(1, "status", 1, "a")}));
        QStringList content;
        for (int i = 0; i < lines; ++i)
            content.append(QStringLiteral("line %1 of the generated fixture").arg(i + 1));
        QJsonArray approvals;
        for (int i = 0; i < cards; ++i) {
            // Lines above 0 give a file to write, whose content makes a long input; 0 gives a
            // command of one line.
            const QJsonObject input = lines > 0 ? QJsonObject{{"file_path", QStringLiteral("src/gen_%1.ts").arg(i)}, {"content", content.join('\n')}}
                                                : QJsonObject{{"command", "ls -la"}};
            // The ids must differ, 70 and 71 for two cards, as each approval is to get a card of
            // its own.
            approvals.append(QJsonObject{{"id", 70 + i}, {"slot_id", 1}, {"tool", lines > 0 ? "Write" : "Bash"}, {"title", "step"}, {"input", input}});
        }
        QJsonObject model = m_backend.model();
        QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
        QJsonObject s = sessions.at(0).toObject();
        s.insert(QStringLiteral("approvals"), approvals);
        sessions.replace(0, s);
        model.insert(QStringLiteral("sessions"), sessions);
        // The approvals are in place before the panel exists, so its first layout has to deal with
        // the cards.
        QVERIFY(loadAndWait(m_backend, app(), model));

        ActivityPanel panel(&app());
        panel.resize(900, height);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.approvals()->cards().size(), cards);
        // Lets pending layout requests run, since the card heights may still change after the
        // first show.
        QApplication::processEvents();
        QScrollArea *area = panel.approvalsArea();
        const QRect viewport = area->viewport()->rect();
        for (ApprovalCard *card : panel.approvals()->cards()) {
            // Two cards need not fit together, so each is scrolled into view in turn. With margins
            // of 0 the area scrolls no further than needed.
            area->ensureWidgetVisible(card, 0, 0);
            QApplication::processEvents();
            const QRect cardRect(card->mapTo(area->viewport(), QPoint(0, 0)), card->size());
            // Holds only if the card is no taller than the viewport. The card's position was
            // mapped to the viewport, so both rectangles have the same origin.
            QVERIFY2(viewport.contains(cardRect), qPrintable(QStringLiteral("card %1 in a viewport of %2").arg(cardRect.height()).arg(viewport.height())));
            // The casts give the list one element type for both buttons.
            for (QWidget *answer : {static_cast<QWidget *>(card->denyButton()), static_cast<QWidget *>(card->allowButton())})
                QVERIFY(viewport.contains(QRect(answer->mapTo(area->viewport(), QPoint(0, 0)), answer->size())));
            // The frame is the visible part and the view the whole input. A shorter frame means
            // there is something to scroll; for a small card the two heights must be equal.
            if (lines > 0)
                QVERIFY2(card->inputFrame()->height() < card->inputView()->height(), "the long input scrolls inside its card");
            else
                QCOMPARE(card->inputFrame()->height(), card->inputView()->height());
        }
        // The timeline keeps its room under the cards.
        QWidget *timelineRoom = panel.timeline()->parentWidget();
        // However tall the cards are, at least 120 px must be left for the timeline's parent
        // widget.
        QVERIFY2(timelineRoom->height() >= 120, qPrintable(QString::number(timelineRoom->height())));
        if (lines == 0) {
            // Small cards: the area is exactly as tall as they are.
            const QMargins m = panel.approvals()->layout()->contentsMargins();
            ApprovalCard *last = panel.approvals()->cards().last();
            // QRect::bottom() is y + height - 1, so 1 is added: a card at y 10 with height 100 has
            // bottom 109 and ends at 110. With the lower margin that must be the area's height, or
            // there is a gap or a cut.
            QCOMPARE(last->geometry().bottom() + 1 + m.bottom(), area->height());
            // The card has just the height its width asks for and takes none of the spare room of
            // a tall window.
            QCOMPARE(last->height(), last->heightForWidth(last->width()));
        }
    }
};

// The test class is declared in a .cpp file, so its moc code has to be included below for Q_OBJECT
// to link.
QTEST_MAIN(TestActivityPanel)
#include "tst_activity_panel.moc"
