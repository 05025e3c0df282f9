// The timeline's rows: grouping of results under their calls over the whole log (also across
// polls), the visibility rules in their order, agent headers, counts, and appends that touch
// only what they add.
#include "activity_fixtures.h"
#include "ui/work/activity/timeline_model.h"

#include <QtTest>

using namespace activity_test;

namespace {
// Rows as "H<slot>" for a header and the entry id for a step.
QStringList shape(const TimelineModel &m)
{
    // A row holds an index into entries(), not an id, so the id is looked up. The H prefix keeps
    // the header of slot 1 apart from the entry with id 1.
    QStringList out;
    for (const TimelineRow &r : m.rows())
        out.append(r.type == TimelineRow::Type::Header ? QStringLiteral("H%1").arg(r.slotId)
                                                       : QString::number(m.entries()[r.entry].id()));
    return out;
}

// The use text is what a result must repeat to be grouped under this call. The team key is left
// out unless asked for, so an ordinary call has no such key at all.
ActivityEntry call(qint64 id, const QString &use, qint64 slot = 1, bool team = false)
{
    QJsonObject data = callData(QStringLiteral("Grep"), use);
    if (team)
        data.insert(QStringLiteral("team"), true);
    return entry(id, QStringLiteral("tool_call"), slot, QStringLiteral("call"), data);
}

// The error flag comes before the slot here, unlike in call(), where the slot comes first.
ActivityEntry result(qint64 id, const QString &use, bool error = false, qint64 slot = 1)
{
    return entry(id, QStringLiteral("tool_result"), slot, QStringLiteral("result"), resultData(use, error), QStringLiteral("out"));
}
} // namespace

// The tests load a log with reset(), grow it with append() or narrow it with setFilter(), then
// compare the rows through shape(). Three numberings meet here: entry ids, which shape() prints;
// positions in the log, which stepError() and resultsOf() take and return; and row positions,
// which count headers too and are used by changedRows and firstNewRow.
class TestTimelineModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultsGroupUnderCallsAcrossPolls()
    {
        TimelineModel m;
        m.reset({call(1, QStringLiteral("a")), entry(2, QStringLiteral("status"), 1, QStringLiteral("s"))});
        QCOMPARE(shape(m), (QStringList{"H1", "1", "2"}));
        QVERIFY(!m.stepError(0));
        // The result arrives in a later poll: no row of its own, the call's step changes.
        const auto u = m.append({result(3, QStringLiteral("a"), true)});
        QVERIFY(!u.rebuilt);
        // Row 0 is the header, so the call with log position 0 is row 1.
        QCOMPARE(u.changedRows, QList<int>{1});
        QCOMPARE(shape(m), (QStringList{"H1", "1", "2"}));
        // The result with id 3 is the third entry of the log, hence position 2.
        QCOMPARE(m.resultsOf(0), QList<int>{2});
        QVERIFY(m.stepError(0));
        // A grouped result is no step of its own: three entries, two steps.
        QCOMPARE(m.shownSteps(), 2);
        // A second result joins in log order.
        m.append({result(4, QStringLiteral("a"))});
        QCOMPARE(m.resultsOf(0), (QList<int>{2, 3}));
    }

    void loneResultsAndLateCalls()
    {
        TimelineModel m;
        // Neither result has a call in the log, so both get a row, and the second shows its own
        // error.
        m.reset({result(1, QStringLiteral("x")), result(2, QStringLiteral("y"), true)});
        QCOMPARE(shape(m), (QStringList{"H1", "1", "2"}));
        QVERIFY(m.stepError(1));
        // A call that claims a result shown on its own takes it in: rows are built again.
        const auto u = m.append({call(3, QStringLiteral("x"))});
        QVERIFY(u.rebuilt);
        // Entry 1 loses its row to the call with id 3, which stands at its own place in the log,
        // after entry 2.
        QCOMPARE(shape(m), (QStringList{"H1", "2", "3"}));
        // The call is at log position 2 and its result at 0: a result may come before its call.
        QCOMPARE(m.resultsOf(2), QList<int>{0});
        // A result whose id is not a text never groups.
        TimelineModel n;
        // Both entries carry the same number 7, so a comparison of the raw values would match
        // them; they must still keep separate rows.
        ActivityEntry numeric = entry(5, QStringLiteral("tool_result"), 1, QStringLiteral("r"), {{QStringLiteral("tool_use_id"), 7}});
        n.reset({entry(4, QStringLiteral("tool_call"), 1, QStringLiteral("c"), {{QStringLiteral("tool_use_id"), 7}}), numeric});
        QCOMPARE(shape(n), (QStringList{"H1", "4", "5"}));
    }

    void visibility_data()
    {
        QTest::addColumn<QJsonObject>("entryJson");
        QTest::addColumn<QVariant>("slot");
        QTest::addColumn<bool>("team");
        QTest::addColumn<bool>("thinking");
        QTest::addColumn<bool>("visible");
        const QJsonObject teamData{{QStringLiteral("team"), true}};
        // An invalid QVariant stands for no slot filter, which differs from QVariant(0), a filter
        // on slot 0.
        const QVariant all;
        QTest::newRow("plain status") << entryJson(1, "status", 2, "s") << all << false << true << true;
        QTest::newRow("other agent") << entryJson(1, "status", 2, "s") << QVariant(3) << true << true << false;
        QTest::newRow("same agent") << entryJson(1, "status", 3, "s") << QVariant(3) << false << true << true;
        QTest::newRow("missing slot is 0") << QJsonObject{{"kind", "status"}} << QVariant(0) << false << true << true;
        QTest::newRow("thinking off") << entryJson(1, "thinking", 2, "t") << all << false << false << false;
        // Turning team on does not bring back an entry that the thinking switch hides.
        QTest::newRow("thinking off wins over team on") << entryJson(1, "thinking", 2, "t") << all << true << false << false;
        QTest::newRow("team call hidden") << entryJson(1, "tool_call", 2, "c", teamData) << all << false << true << false;
        QTest::newRow("team result hidden") << entryJson(1, "tool_result", 2, "c", teamData) << all << false << true << false;
        QTest::newRow("team call shown with team on") << entryJson(1, "tool_call", 2, "c", teamData) << all << true << true << true;
        // The team switch hides calls and results; a text entry with the same mark stays.
        QTest::newRow("team text stays") << entryJson(1, "text", 2, "c", teamData) << all << false << true << true;
        // Only the JSON value true marks a team entry; the text "true" does not, so the call stays
        // visible.
        QTest::newRow("team as text is not true") << entryJson(1, "tool_call", 2, "c", {{"team", "true"}}) << all << false << true << true;
        // Team is on here, so it is the slot alone, 2 against 5, that hides the entry.
        QTest::newRow("slot before team") << entryJson(1, "tool_call", 2, "c", teamData) << QVariant(5) << true << true << false;
    }

    void visibility()
    {
        QFETCH(QJsonObject, entryJson);
        QFETCH(QVariant, slot);
        QFETCH(bool, team);
        QFETCH(bool, thinking);
        QFETCH(bool, visible);
        TimelineFilter f;
        // Left unset, the filter's slot lets every agent through.
        if (slot.isValid())
            f.slot = slot.toLongLong();
        f.showTeam = team;
        f.showThinking = thinking;
        QCOMPARE(entryVisible(ActivityEntry(entryJson), f), visible);
    }

    void teamCallsHideTheirResults()
    {
        TimelineModel m;
        // The result carries no team mark itself; it disappears because the call it belongs to is
        // hidden, instead of turning up as a lone result.
        m.reset({call(1, QStringLiteral("t"), 1, true), result(2, QStringLiteral("t")), entry(3, QStringLiteral("text"), 1, QString(), {{QStringLiteral("team"), true}})});
        QCOMPARE(shape(m), (QStringList{"H1", "3"}));
        TimelineFilter f;
        f.showTeam = true;
        // Filtering drops rows but not entries, so the call comes back with its result still at
        // log position 1.
        m.setFilter(f);
        QCOMPARE(shape(m), (QStringList{"H1", "1", "3"}));
        QCOMPARE(m.resultsOf(0), QList<int>{1});
    }

    void headersAndCounts()
    {
        TimelineModel m;
        // With the key removed, not merely set to 0, the entry must still come under a header for
        // slot 0.
        QJsonObject noSlot = entryJson(5, "status", 0, "no slot");
        noSlot.remove(QStringLiteral("slot_id"));
        m.reset({entry(1, "status", 1, "a"), entry(2, "status", 1, "a"), entry(3, "status", 2, "b"), entry(4, "status", 1, "a"),
                 ActivityEntry(noSlot)});
        // A header is put in wherever the slot differs from that of the step before, so agent 1
        // gets a second one after agent 2.
        QCOMPARE(shape(m), (QStringList{"H1", "1", "2", "H2", "3", "H1", "4", "H0", "5"}));
        // Headers are not counted: nine rows, five steps.
        QCOMPARE(m.shownSteps(), 5);
        // Hiding agent 2 joins the two runs of agent 1 under one header.
        TimelineFilter f;
        f.slot = 1;
        m.setFilter(f);
        QCOMPARE(shape(m), (QStringList{"H1", "1", "2", "4"}));
        QCOMPARE(m.shownSteps(), 3);
        // No entry has slot 9, so not even a header may remain.
        f.slot = 9;
        m.setFilter(f);
        QCOMPARE(m.shownSteps(), 0);
        QVERIFY(m.rows().isEmpty());
    }

    void thinkingFilterDropsCount()
    {
        TimelineModel m;
        // One thinking entry has only a body and the other only a title; both count while shown,
        // and both go when the filter is set.
        m.reset({entry(1, "thinking", 1, "", {}, QStringLiteral("hm")), entry(2, "status", 1, "s"), entry(3, "thinking", 1, "t")});
        QCOMPARE(m.shownSteps(), 3);
        TimelineFilter f;
        f.showThinking = false;
        m.setFilter(f);
        QCOMPARE(m.shownSteps(), 1);
    }

    void commandErrors_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<bool>("error");
        QTest::newRow("no exit code") << QJsonObject() << false;
        QTest::newRow("exit 0") << QJsonObject{{"exit_code", 0}} << false;
        QTest::newRow("exit 2") << QJsonObject{{"exit_code", 2}} << true;
        // A null exit code is not the same as a missing one: the key is there and its value is not
        // 0, so the step is an error.
        QTest::newRow("exit null is present") << QJsonObject{{"exit_code", QJsonValue::Null}} << true;
    }

    void commandErrors()
    {
        QFETCH(QJsonObject, data);
        QFETCH(bool, error);
        TimelineModel m;
        m.reset({entry(1, "command", 1, "make", data)});
        QCOMPARE(m.stepError(0), error);
    }

    void failedCallIsRed()
    {
        TimelineModel m;
        QJsonObject data = callData(QStringLiteral("Bash"), QStringLiteral("z"));
        // The call's own status is enough to mark the step as an error, with no result in the log.
        data.insert(QStringLiteral("status"), QStringLiteral("failed"));
        m.reset({entry(1, "tool_call", 1, "c", data)});
        QVERIFY(m.stepError(0));
    }

    void appendTouchesOnlyWhatItAdds()
    {
        TimelineModel m;
        m.reset(mixedEntries(1, 3000));
        // Rows count from 0, so the old row count is also the index of the first row added.
        const int rowsBefore = int(m.rows().size());
        const auto u = m.append(mixedEntries(3001, 50));
        QVERIFY(!u.rebuilt);
        QCOMPARE(u.firstNewRow, rowsBefore);
        // A result changes the row of one call, so 50 new entries can change at most 50 older
        // rows.
        QVERIFY(u.changedRows.size() <= 50);
        // Rows before the page are unchanged.
        TimelineModel fresh;
        // Loading all 3050 entries at once is the yardstick: growing the log in pages must end in
        // the same rows, headers included.
        fresh.reset(mixedEntries(1, 3050));
        QCOMPARE(shape(m), shape(fresh));
    }
};

// The model is tested without widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestTimelineModel)
#include "tst_timeline_model.moc"
