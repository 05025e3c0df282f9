// The session list, the session menu and the picker against the test backend: grouping,
// empty notes, every menu entry's request and confirmation, the export's download and the
// picker's search and Enter.
#include "shell_harness.h"
#include "tests/support/workspace_shell.h"
#include "tests/support/controller_harness.h"

#include "core/text/clock.h"
#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/plain_text.h"
#include "ui/shell/session_list_model.h"
#include "ui/kit/dialogs.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/services/shell_services.h"
#include "ui/kit/tooltip_wait.h"
#include "ui/kit/widgets.h"
#include "ui/shell/left_pane.h"
#include "ui/shell/session_picker.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QHelpEvent>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>

namespace {
// Gives most tests one window size. The tooltip test and the picker's height test call the
// workspace_test version themselves, because they need another wait mode or another size.
std::unique_ptr<Shell> showShell(AppController *app)
{
    return workspace_test::showShell(app, 1400, 860);
}

// The result counts heading rows too, so it can go straight into the model's index(), menuRect()
// and openMenu().
int rowOf(const SessionList *list, const QString &id)
{
    return workspace_test::sessionRow(list, id);
}

// Finds the question now waiting for an answer by walking the top-level widgets. Dialogs already
// answered are passed over by finished(), which also lets the loop in cleanup() end: once a dialog
// is finished, the next call no longer returns it. Null means no question is open.
ConfirmDialog *openConfirm()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

// Matches the whole label as shown, so the result depends on the language; init() sets English
// before each test. Null when the menu has no such entry, and some callers use the result without
// a check.
GlassDropdownItemWidget *entry(DropdownMenu *menu, const QString &label)
{
    for (auto *row : menu->rows())
        if (row->item().label == label)
            return row;
    return nullptr;
}

// A model of six sessions in mixed states; "s-active-new" is selected.
QJsonObject sixSessions()
{
    // The odd entries are deliberate inputs for groupsAndOrder(): "s-nostatus" has no status, an
    // empty name and just a creation time, "s-paused" has no time at all, and "s-odd" has the
    // latest time but a status outside the usual groups. They are listed out of order so that a
    // list that merely keeps the given order fails.
    return jsonObject(R"({"selected":"s-active-new","brokerAlive":true,"sessions":[
        {"session":{"id":"s-archived","name":"Old","status":"archived","last_active_at":500}},
        {"session":{"id":"s-odd","name":"Odd","status":"stopped","last_active_at":900}},
        {"session":{"id":"s-paused","name":"Paused one","status":"paused","project_dir":"/p/paused"}},
        {"session":{"id":"s-nostatus","name":"","created_at":300}},
        {"session":{"id":"s-active-old","name":"Older","status":"active","last_active_at":200}},
        {"session":{"id":"s-active-new","name":"Newest","status":"active","last_active_at":400}}]})");
}

// Keeps the POST entries of the log for one path, so a GET on the same path does not count as an
// action the user asked for.
QJsonArray posts(TestBackend &b, const QString &path)
{
    QJsonArray out;
    for (const QJsonValue &v : b.requestLog(path))
        if (v.toObject().value(QStringLiteral("method")).toString() == QStringLiteral("POST"))
            out.append(v);
    return out;
}
} // namespace

// One backend serves all the tests and is reset before each. A test then loads its state, builds
// its own ShellHarness and shell on the stack, and acts through the widgets; what was sent is read
// back from the backend's log. The slots ending in _data give the rows for the test of the same
// name.
class TestSessionList : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    // A failure here makes Qt Test skip the whole class, which is right, since nothing below can
    // run without the backend.
    void initTestCase()
    {
        I18n::load();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    // Puts back what an earlier test may have changed: the backend's state, the language (some
    // tests switch to Chinese) and the save chooser. The choosers the export tests install hold
    // references to those tests' locals, so they must not outlive them into the next test.
    void init()
    {
        QVERIFY(m_backend.reset());
        setAppLang(QStringLiteral("en"));
        ShellServices::setSaveChooser({});
    }

    // Runs after a failed test as well, where QVERIFY has returned early and may have left a
    // question open. Such a leftover would be the one openConfirm() finds in the next test.
    void cleanup()
    {
        while (ConfirmDialog *d = openConfirm())
            d->finish(QDialog::Rejected);
    }

    // A push that moves a session's activity time without changing the order keeps the rows
    // (no reset); one that changes the order gives the same rows as a fresh sort.
    void orderKeptUntilItChanges()
    {
        // Three active sessions s0, s1 and s2 with the given times. Sharing one status, they make
        // one heading at row 0 and sessions at rows 1 to 3.
        const auto sessions = [](qint64 a, qint64 b, qint64 c) {
            QList<Session> out;
            const qint64 times[] = {a, b, c};
            for (int i = 0; i < 3; ++i)
                out.append(Session(QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(i)},
                                               {QStringLiteral("status"), QStringLiteral("active")},
                                               {QStringLiteral("last_active_at"), times[i]}}));
            return out;
        };
        // Headings become "#", so the comparison covers where the heading stands as well as the
        // order of the ids.
        const auto ids = [](const SessionListModel &m) {
            QStringList out;
            for (const SessionRow &r : m.rows())
                out.append(r.heading ? QStringLiteral("#") : r.session.id());
            return out;
        };
        // The expected rows, built without the model: one heading, since there is one status, then
        // the sessions in the order of sortedSessions().
        const auto sortedIds = [](const QList<Session> &list) {
            QStringList out{QStringLiteral("#")};
            for (const Session &s : sortedSessions(list))
                out.append(s.id());
            return out;
        };
        SessionListModel model;
        model.setSessions(sessions(300, 200, 100), std::nullopt);
        QCOMPARE(ids(model), sortedIds(sessions(300, 200, 100)));
        // Taken after the first fill, so that whatever resets the fill itself caused do not count
        // below.
        const int resets = model.resetCount();
        // The first stays first with a later time: same order, no reset, the row shows the new time.
        model.setSessions(sessions(400, 200, 100), std::nullopt);
        QCOMPARE(model.resetCount(), resets);
        // Row 0 is the heading and s0 stays first, so its new time of 400 must be at row 1.
        QCOMPARE(model.row(1).session.lastActiveAt(), 400);
        // The last becomes the most recent: re-sorted.
        model.setSessions(sessions(400, 200, 500), std::nullopt);
        // The times 400, 200 and 500 put s2 first, then s0, then s1. One push that changes the
        // order costs exactly one reset.
        QCOMPARE(ids(model), sortedIds(sessions(400, 200, 500)));
        QCOMPARE(model.resetCount(), resets + 1);
        // Equal times keep the order given, as the stable sort does.
        model.setSessions(sessions(100, 100, 100), std::nullopt);
        // The model stood at s2, s0, s1 before this push. With all times at 100 it must go back to
        // s0, s1, s2, the order of the list given, and not keep its own earlier order.
        QCOMPARE(ids(model), sortedIds(sessions(100, 100, 100)));
    }

    // The age both lists show. A backend whose clock runs ahead of this computer's sends times
    // that lie in the future: such a session was active just now, never "-1591s ago".
    void ageOfLastActivity_data()
    {
        // Since 0 stands for a missing time, a session active at exactly the present moment cannot
        // be given as a row; 1 ms ahead is the nearest case.
        QTest::addColumn<qint64>("offset");  // last activity minus now, in ms; 0: no time
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("ageZh");
        // 1,591,000 ms is 1591 s, or 26 min 31 s; a plain subtraction would give the negative age.
        QTest::newRow("26 min ahead") << qint64(1'591'000) << "just now" << "刚刚";
        QTest::newRow("1 ms ahead") << qint64(1) << "just now" << "刚刚";
        QTest::newRow("no time") << qint64(0) << "" << "";
        QTest::newRow("5 s ago") << qint64(-5'000) << "5s ago" << "5秒前";
        QTest::newRow("3 h ago") << qint64(-3 * 3'600'000) << "3h ago" << "3小时前";
    }
    void ageOfLastActivity()
    {
        QFETCH(qint64, offset);
        QFETCH(QString, age);
        QFETCH(QString, ageZh);
        // A fixed present keeps the ages exact: with an offset of -5000 the session lies 5000 ms
        // back and must read "5s ago", however long the test takes.
        const qint64 now = 1'767'607'200'000;
        ClockOverride clock(now);
        // The zero offset is sent as a time of 0, not as the present time, and both models must
        // show an empty age for it.
        const QJsonObject json{{QStringLiteral("id"), QStringLiteral("s1")},
                               {QStringLiteral("status"), QStringLiteral("active")},
                               {QStringLiteral("last_active_at"), offset == 0 ? qint64(0) : now + offset}};
        SessionListModel list;
        list.setSessions({Session(json)}, std::nullopt);
        SessionPickerModel picker({Session(json)}, std::nullopt);
        // The models are filled once and read in both languages, so the age has to follow the
        // language without a new push of sessions.
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
            setAppLang(lang);
            const QString expected = lang == QLatin1String("en") ? age : ageZh;
            // The list has a heading at row 0, so its session is at row 1; the picker has no
            // headings, so the same session is at row 0.
            QCOMPARE(list.data(list.index(1), SessionListModel::TimeRole).toString(), expected);
            QCOMPARE(picker.data(picker.index(0), SessionListModel::TimeRole).toString(), expected);
        }
        setAppLang(QStringLiteral("en"));
    }

    // Whatever a push changes, the rows are those of a fresh sort; a push that changes sessions
    // without moving them updates just their rows (one dataChanged each, no reset).
    void pushesGiveTheRowsOfAFreshSort_data()
    {
        // The times meant here are those made in the test: s0 has 1000, s1 980, s2 960 and so on
        // down to s9 with 820. Whether a bump moves a session follows from these gaps of 20.
        QTest::addColumn<QList<int>>("bumped");      // sessions whose time grows by the amount
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("pauseId");        // a session that becomes paused
        QTest::addColumn<QString>("selectAfter");
        QTest::addColumn<int>("rowUpdates");          // -1: rows re-made (a reset)
        QTest::newRow("nothing") << QList<int>{} << qint64(0) << QString() << QStringLiteral("s1") << 0;
        // s2 goes from 960 to 961, still under s1 at 980, so one row is updated.
        QTest::newRow("bump in place") << QList<int>{2} << qint64(1) << QString() << QStringLiteral("s1") << 1;
        // s2 becomes 961 and s5 becomes 901; neither reaches its neighbour above, so there are two
        // separate updates.
        QTest::newRow("two bumps in place") << QList<int>{2, 5} << qint64(1) << QString() << QStringLiteral("s1") << 2;
        // s3 goes from 940 to 960 and ties with s2. The list given has s2 before s3, so s3 stays
        // below it.
        QTest::newRow("tie kept in the given order") << QList<int>{3} << qint64(20) << QString() << QStringLiteral("s1") << 1;
        // s2 goes from 960 to 980 and ties with s1. The list given has s2 before s1, so s2 now
        // comes first. A check that looks at times alone would miss this move.
        QTest::newRow("tie that the given order moves") << QList<int>{2} << qint64(20) << QString() << QStringLiteral("s1") << -1;
        // s3 reaches 965 and passes s2 at 960.
        QTest::newRow("bump past a neighbour") << QList<int>{3} << qint64(25) << QString() << QStringLiteral("s1") << -1;
        // s7 goes from 860 to 1860, above s0 at 1000.
        QTest::newRow("bump to the top") << QList<int>{7} << qint64(1000) << QString() << QStringLiteral("s1") << -1;
        // s4 leaves the active group for the paused one, where its 920 puts it above s8 at 840.
        QTest::newRow("status change") << QList<int>{} << qint64(0) << QStringLiteral("s4") << QStringLiteral("s1") << -1;
        // Two updates: s1 loses the selection and s6 gains it.
        QTest::newRow("selection moves") << QList<int>{} << qint64(0) << QString() << QStringLiteral("s6") << 2;
        // s1 goes from 980 to 982, still below s0. Three signals are expected for two rows,
        // because s1 is announced once for its time and once for losing the selection, and s6 once
        // for gaining it.
        QTest::newRow("bump and selection") << QList<int>{1} << qint64(2) << QString() << QStringLiteral("s6") << 3;
    }

    void pushesGiveTheRowsOfAFreshSort()
    {
        QFETCH(QList<int>, bumped);
        QFETCH(qint64, amount);
        QFETCH(QString, pauseId);
        QFETCH(QString, selectAfter);
        QFETCH(int, rowUpdates);
        // Ten sessions 20 apart (s0 newest), s8 and s9 paused; given in a scrambled order.
        const auto make = [&](bool after) {
            QList<Session> out;
            // The order given matters as well as the times, because it decides ties: 2 stands
            // before both 1 and 3 here.
            for (const int i : {4, 0, 9, 2, 7, 5, 1, 8, 3, 6}) {
                const QString id = QStringLiteral("s%1").arg(i);
                qint64 at = 1000 - 20 * i;
                if (after && bumped.contains(i))
                    at += amount;
                // s8 and s9 are paused in both versions; a session named by pauseId joins them
                // just in the second.
                const bool paused = i >= 8 || (after && id == pauseId);
                out.append(Session(QJsonObject{{QStringLiteral("id"), id},
                                               {QStringLiteral("name"), QStringLiteral("Session %1").arg(i)},
                                               {QStringLiteral("status"), paused ? QStringLiteral("paused") : QStringLiteral("active")},
                                               {QStringLiteral("last_active_at"), at}}));
            }
            return out;
        };
        // Turns rows into text such as "#active" and "s0@1000". The time is part of it, so a row
        // in the right place that still holds the old session fails too.
        const auto shape = [](const QList<SessionRow> &rows) {
            QStringList out;
            for (const SessionRow &r : rows)
                out.append(r.heading ? QString(QLatin1String("#") + r.status)
                                     : QString(r.session.id() + QStringLiteral("@") + QString::number(r.session.lastActiveAt())));
            return out;
        };
        SessionListModel model;
        model.setSessions(make(false), QStringLiteral("s1"));
        const int resets = model.resetCount();
        // Attached after the first fill, so it counts what the second push announces and nothing
        // else.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QList<Session> next = make(true);
        model.setSessions(next, selectAfter);
        // The fresh sort is the reference: however the model got there, by patching or by a reset,
        // its rows must equal those computed from the new list alone.
        QCOMPARE(shape(model.rows()), shape(sessionRows(sortedSessions(next))));
        // Headings are checked as well: they must report no selection, and of the sessions just
        // the one named in selectAfter may report it.
        for (int row = 0; row < model.rowCount(); ++row) {
            const SessionRow &r = model.row(row);
            QCOMPARE(model.data(model.index(row), SessionListModel::SelectedRole).toBool(),
                     !r.heading && r.session.id() == selectAfter);
        }
        // When rows move, a reset or a dataChanged signal is accepted; the rows themselves were
        // compared exactly above. For patched rows the number of signals must be exact.
        if (rowUpdates < 0) {
            QVERIFY(model.resetCount() > resets || changed.count() > 0);
        } else {
            QCOMPARE(model.resetCount(), resets);
            QCOMPARE(changed.count(), rowUpdates);
            // The first and last index of a signal must agree, so each update covers a single row
            // and views repaint no more than that.
            for (const QList<QVariant> &args : std::as_const(changed))
                QCOMPARE(args.at(0).toModelIndex(), args.at(1).toModelIndex());
        }
        // And the push after it still patches from the right places.
        QList<Session> again = next;
        // s0 gains 5000 and so has 6000. In most cases it is already on top and is patched in
        // place; after "bump to the top" it has to pass s7 at 1860 and move. Either way, wrong row
        // positions remembered from the push before would show here.
        for (Session &s : again) {
            if (s.id() == QStringLiteral("s0"))
                s = Session(QJsonObject{{QStringLiteral("id"), s.id()}, {QStringLiteral("name"), s.name()},
                                        {QStringLiteral("status"), QStringLiteral("active")},
                                        {QStringLiteral("last_active_at"), s.lastActiveAt() + 5000}});
        }
        model.setSessions(again, selectAfter);
        QCOMPARE(shape(model.rows()), shape(sessionRows(sortedSessions(again))));
    }

    // Follows the state from the backend to the rows of the real list, where the tests above fill
    // the model directly.
    void groupsAndOrder()
    {
        QVERIFY(m_backend.loadState(sixSessions()));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        waitForSessions(*h.app, 6);
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        SessionListModel *model = shell->leftPane()->sessionList()->sessionModel();
        QStringList shape;
        for (int i = 0; i < model->rowCount(); ++i)
            shape.append(model->data(model->index(i), Qt::DisplayRole).toString());
        // Under "active" come 400, then 300, then 200: a missing status counts as active, a
        // missing activity time falls back to created_at, and an empty name shows the id.
        // "stopped" comes last although its 900 is the latest time, because groups are ordered
        // before times are.
        QCOMPARE(shape, (QStringList{"active", "Newest", "s-nostatus", "Older", "paused", "Paused one", "archived",
                                     "Old", "stopped", "Odd"}));
        const int selected = rowOf(shell->leftPane()->sessionList(), QStringLiteral("s-active-new"));
        QVERIFY(model->data(model->index(selected), SessionListModel::SelectedRole).toBool());
        QCOMPARE(bare(model->data(model->index(rowOf(shell->leftPane()->sessionList(), QStringLiteral("s-paused"))),
                             Qt::ToolTipRole).toString()),
                 QStringLiteral("s-paused\n/p/paused"));
        // The group heading is the status word passed through the translation.
        setAppLang(QStringLiteral("zh"));
        // The leading :: picks the free translation function; inside a QObject class a plain tr
        // would mean QObject's own. The model is asked again after the switch and must answer in
        // the new language.
        QCOMPARE(model->data(model->index(0), Qt::DisplayRole).toString(), ::tr(QStringLiteral("active")));
    }

    // A row's tooltip (its id and folder) shows once the pointer has rested 600 ms on it; Qt's
    // own request, which comes at its application-wide delay, shows nothing.
    void rowTooltipWaitsItsOwnTime()
    {
        QVERIFY(m_backend.loadState(sixSessions()));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        waitForSessions(*h.app, 6);
        auto shell = workspace_test::showShell(h.app.get(), 1400, 860, workspace_test::Wait::Active);
        QVERIFY(shell);
        SessionList *list = shell->leftPane()->sessionList();
        // The wait object sits under the viewport, which is also where a list view gets its mouse
        // and tooltip events.
        auto *wait = list->viewport()->findChild<ToolTipWait *>();
        QVERIFY(wait);
        QCOMPARE(wait->delayMs(), 600);
        const QRect row = list->visualRect(list->sessionModel()->index(rowOf(list, QStringLiteral("s-paused"))));
        // 40 pixels in from the left and halfway down the row; the next check makes sure that this
        // point is not on the row's menu button, which is not what is tested here.
        const QPoint at(row.left() + 40, row.center().y());
        QVERIFY(!list->menuRect(rowOf(list, QStringLiteral("s-paused"))).contains(at));
        // Qt's tooltip request is made by hand. sendEvent() returns after the event has been
        // handled, so the check that follows needs no wait.
        QHelpEvent early(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &early);
        QVERIFY(!QToolTip::isVisible());
        // The pointer's move starts the wait of 600 ms. waiting() is checked at once, and
        // QTRY_VERIFY then polls for several seconds, well beyond the delay.
        QTest::mouseMove(list->viewport(), at);
        QVERIFY(wait->waiting());
        QTRY_VERIFY(QToolTip::isVisible());
        // The id, then the folder (drawn isolated, as every name the backend gives).
        const QStringList tip = QToolTip::text().split(QLatin1Char('\n'));
        QCOMPARE(tip.size(), 2);
        QCOMPARE(tip.at(0), QStringLiteral("s-paused"));
        QVERIFY2(tip.at(1).contains(QStringLiteral("/p/paused")), qPrintable(tip.at(1)));
        // The tooltip belongs to the whole application, so it is hidden here and does not stay
        // visible for later tests.
        QToolTip::hideText();
    }

    void emptyNotes_data()
    {
        QTest::addColumn<bool>("brokerAlive");
        QTest::addColumn<QString>("note");
        QTest::newRow("broker alive") << true << "No sessions yet — use + to start a team.";
        QTest::newRow("broker down") << false << "Broker is not running.";
    }

    void emptyNotes()
    {
        QFETCH(bool, brokerAlive);
        QFETCH(QString, note);
        // A null "selected" means that no session is chosen, which is the one possible value with
        // an empty list.
        QJsonObject model{{"selected", QJsonValue()}, {"brokerAlive", brokerAlive}, {"sessions", QJsonArray()}};
        QVERIFY(m_backend.loadState(model));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        auto *empty = qobject_cast<EmptyNote *>(shell->leftPane()->emptyNote());
        QVERIFY(empty);
        // Both notes come from the same label with the same empty list; brokerAlive alone decides
        // the text.
        QCOMPARE(empty->label()->text(), note);
        QVERIFY(!shell->leftPane()->sessionList()->isVisible());
    }

    void menuEntries_data()
    {
        // An empty answer means that no question is expected, and an empty body means that no
        // request may be sent.
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("answer");  // "", "yes", "no" or "enter" (Enter on the question as it opens)
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("pause confirmed") << "s-active-old" << "Pause" << "yes" << "/api/session/control"
                                         << R"({"session_id":"s-active-old","action":"pause"})";
        QTest::newRow("pause declined") << "s-active-old" << "Pause" << "no" << "/api/session/control" << "";
        QTest::newRow("pause by Enter") << "s-active-old" << "Pause" << "enter" << "/api/session/control"
                                        << R"({"session_id":"s-active-old","action":"pause"})";
        QTest::newRow("resume without asking") << "s-paused" << "Resume" << "" << "/api/session/control"
                                               << R"({"session_id":"s-paused","action":"resume"})";
        QTest::newRow("relaunch") << "s-archived" << "Relaunch disconnected agents" << "yes" << "/api/session/relaunch"
                                  << R"({"session_id":"s-archived"})";
        QTest::newRow("archive") << "s-paused" << "Archive" << "yes" << "/api/session/archive"
                                 << R"({"session_id":"s-paused"})";
        QTest::newRow("archive by Enter") << "s-paused" << "Archive" << "enter" << "/api/session/archive"
                                          << R"({"session_id":"s-paused"})";
        QTest::newRow("end") << "s-odd" << "End session" << "yes" << "/api/session/end" << R"({"session_id":"s-odd"})";
        // With the same Enter that confirms a pause or an archive, ending a session must send
        // nothing: for this question Enter does not land on the confirming answer.
        QTest::newRow("end: Enter keeps it") << "s-odd" << "End session" << "enter" << "/api/session/end" << "";
        // Opening is a plain selection: it goes to /api/session without a question and carries no
        // action.
        QTest::newRow("open selects") << "s-paused" << "Open" << "" << "/api/session" << R"({"session_id":"s-paused"})";
    }

    void menuEntries()
    {
        QFETCH(QString, session);
        QFETCH(QString, label);
        QFETCH(QString, answer);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QVERIFY(m_backend.loadState(sixSessions()));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        waitForSessions(*h.app, 6);
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        SessionList *list = shell->leftPane()->sessionList();
        // Cleared once the shell is up, so that requests made while connecting are not taken for
        // the menu's.
        QVERIFY(m_backend.clearLog());
        // Attached before the click, so that a toast raised early is not missed.
        QSignalSpy toasts(h.app.get(), &AppController::toastRequested);
        DropdownMenu *menu = list->openMenu(rowOf(list, session));
        QVERIFY(menu);
        GlassDropdownItemWidget *row = entry(menu, label);
        QVERIFY(row);
        QVERIFY(row->item().enabled);
        QTest::mouseClick(row, Qt::LeftButton);
        // For entries that ask nothing, the request below arrives without any answer given, which
        // shows that no question held it back.
        if (!answer.isEmpty()) {
            QTRY_VERIFY(openConfirm());
            ConfirmDialog *d = openConfirm();
            QVERIFY(d->findChild<QLabel *>() != nullptr);
            if (answer == QLatin1String("enter")) {
                // As a person would: Enter once the question holds the keyboard, wherever it put it.
                QTRY_COMPARE(QGuiApplication::focusWindow(), d->windowHandle());
                // The answered dialog may be deleted while the test still waits, so it is watched
                // through a QPointer: gone or finished both count as answered, and a deleted
                // dialog is not touched.
                const QPointer<ConfirmDialog> question(d);
                QTest::keyClick(d->windowHandle(), Qt::Key_Return);
                QTRY_VERIFY(!question || question->finished());
            } else if (answer == QLatin1String("yes")) {
                QTest::mouseClick(d->confirmButton, Qt::LeftButton);
            } else {
                QTest::mouseClick(d->cancelButton, Qt::LeftButton);
            }
        }
        // That something is not sent cannot be polled for. The app's requests are first allowed to
        // settle, so a late POST would be in the log when it is counted.
        if (body.isEmpty()) {
            QVERIFY(harness::requestsSettled(*h.app));
            QCOMPARE(posts(m_backend, path).size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(posts(m_backend, path).size(), 1, shellWaitMs);
        // Both sides are compared as JSON objects, so the order of the keys in the sent text does
        // not matter.
        QCOMPARE(posts(m_backend, path).at(0).toObject().value(QStringLiteral("body")).toObject(), jsonObject(qPrintable(body)));
        if (path != QLatin1String("/api/session")) {
            // The test backend does not know these endpoints: the failure toast names the label.
            QTRY_VERIFY(!toasts.isEmpty());
            const auto t = toasts.last().at(0).value<ToastRequest>();
            QVERIFY2(t.text.contains(QStringLiteral(" failed: ")), qPrintable(t.text));
        }
    }

    // Deleting asks for the session's id to be typed. This session has an empty name, so the id is
    // also what the list shows for it.
    void deleteWaitsForTheTypedId()
    {
        QVERIFY(m_backend.loadState(sixSessions()));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        waitForSessions(*h.app, 6);
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        SessionList *list = shell->leftPane()->sessionList();
        QVERIFY(m_backend.clearLog());
        DropdownMenu *menu = list->openMenu(rowOf(list, QStringLiteral("s-nostatus")));
        // The label ends in the single character "…", not in three dots; entry() compares exactly.
        QTest::mouseClick(entry(menu, QStringLiteral("Delete…")), Qt::LeftButton);
        QTRY_VERIFY(openConfirm());
        ConfirmDialog *d = openConfirm();
        QVERIFY(d->typeField);
        QVERIFY(!d->confirmButton->isEnabled());
        // A correct beginning of the id is not enough; the button must stay disabled until the
        // whole id is there.
        d->typeField->setText(QStringLiteral("s-nostat"));
        QVERIFY(!d->confirmButton->isEnabled());
        // Spaces around the id are ignored for the check, and the request below must carry the
        // bare id in "confirm", not the text as typed.
        d->typeField->setText(QStringLiteral("  s-nostatus "));
        QVERIFY(d->confirmButton->isEnabled());
        QTest::mouseClick(d->confirmButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(posts(m_backend, QStringLiteral("/api/session/delete")).size(), 1, shellWaitMs);
        QCOMPARE(posts(m_backend, QStringLiteral("/api/session/delete")).at(0).toObject().value(QStringLiteral("body")).toObject(),
                 jsonObject(R"({"session_id":"s-nostatus","confirm":"s-nostatus"})"));
    }

    void disabledEntriesDoNothing()
    {
        QVERIFY(m_backend.loadState(sixSessions()));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        waitForSessions(*h.app, 6);
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        SessionList *list = shell->leftPane()->sessionList();
        // This session is both selected and active, so opening and resuming it have no effect to
        // offer, while pausing does.
        DropdownMenu *menu = list->openMenu(rowOf(list, QStringLiteral("s-active-new")));
        QVERIFY(!entry(menu, QStringLiteral("Open"))->item().enabled);
        QVERIFY(!entry(menu, QStringLiteral("Resume"))->item().enabled);
        QVERIFY(entry(menu, QStringLiteral("Pause"))->item().enabled);
        QVERIFY(m_backend.clearLog());
        // Clicks the disabled row itself: being drawn as disabled is not enough, the click must
        // also send nothing. The requests settle first, so a late one would be counted.
        QTest::mouseClick(entry(menu, QStringLiteral("Resume")), Qt::LeftButton);
        QVERIFY(harness::requestsSettled(*h.app));
        QCOMPARE(posts(m_backend, QStringLiteral("/api/session/control")).size(), 0);
    }

    void exportIsDownloadedAndSaved()
    {
        // Uses a backend of its own that asks for a token, because the download has to carry the
        // authorization header as other requests do. The shared backend is started without one.
        TestBackend secured(QStringLiteral("s3cret-token"));
        QVERIFY2(secured.start(), qPrintable(secured.errorString()));
        // BackendFault serves here as a prepared answer: status 200 with a known body for the
        // export path, so the saved file can be compared with it.
        BackendFault answer;
        answer.path = QStringLiteral("/api/session/export");
        answer.status = 200;
        answer.body = R"({"session":{"id":"demo-web"},"messages":[1,2,3]})";
        QVERIFY(secured.setFault(answer));
        ShellHarness h(secured.url().toString(), secured.token());
        h.connect();
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        const QString target = h.dir.filePath(QStringLiteral("export.json"));
        QString suggested;
        // Stands in for the file dialog: it notes the suggested name and answers at once with a
        // path in the harness's directory, so no window opens.
        ShellServices::setSaveChooser([&](QWidget *, const QString &, const QString &name,
                                          std::function<void(const std::optional<QString> &)> done) {
            suggested = name;
            done(target);
        });
        QSignalSpy toasts(h.app.get(), &AppController::toastRequested);
        SessionList *list = shell->leftPane()->sessionList();
        DropdownMenu *menu = list->openMenu(rowOf(list, QStringLiteral("demo-web")));
        QTest::mouseClick(entry(menu, QStringLiteral("Export JSON")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), shellWaitMs);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte: the file holds the backend's answer as received, not parsed and
        // written again.
        QCOMPARE(f.readAll(), answer.body);
        // The suggested name is the session's id with ".json" added.
        QCOMPARE(suggested, QStringLiteral("demo-web.json"));
        const QJsonArray log = secured.requestLog(QStringLiteral("/api/session/export"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.at(0).toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString(),
                 QStringLiteral("Bearer s3cret-token"));
        QTRY_VERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.last().at(0).value<ToastRequest>().kind, ToastKind::Ok);
        // The text of the toast is shown on screen, so no part of the token may appear in it.
        QVERIFY(!toasts.last().at(0).value<ToastRequest>().text.contains(QStringLiteral("s3cret")));
    }

    // The answer is fetched before the user is asked where to save. With status 500 there is
    // nothing to save, so the chooser must not be called and the user gets an error toast.
    void exportFailureIsReported()
    {
        BackendFault answer;
        answer.path = QStringLiteral("/api/session/export");
        answer.status = 500;
        answer.body = R"({"ok":false,"error":"no such session"})";
        QVERIFY(m_backend.setFault(answer));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        bool asked = false;
        ShellServices::setSaveChooser([&](QWidget *, const QString &, const QString &,
                                          std::function<void(const std::optional<QString> &)> done) {
            asked = true;
            // An empty optional is the chooser's way of saying that no file was picked.
            done(std::nullopt);
        });
        QSignalSpy toasts(h.app.get(), &AppController::toastRequested);
        SessionList *list = shell->leftPane()->sessionList();
        QTest::mouseClick(entry(list->openMenu(rowOf(list, QStringLiteral("demo-web"))), QStringLiteral("Export JSON")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!toasts.isEmpty(), shellWaitMs);
        const auto t = toasts.last().at(0).value<ToastRequest>();
        QCOMPARE(t.kind, ToastKind::Error);
        QVERIFY2(t.text.startsWith(QStringLiteral("Export JSON failed: ")), qPrintable(t.text));
        // Read after the error toast has arrived, when the export has run its course, so the flag
        // is final.
        QVERIFY(!asked);
    }

    void pickerSearchAndEnter()
    {
        // No state is loaded, so the picker shows the sessions the backend has after a reset,
        // among them "demo-web" and "demo-paper".
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        QVERIFY(m_backend.clearLog());
        SessionPicker *picker = sessionPicker(shell.get(), h.app.get());
        QVERIFY(picker);
        // Focus can be checked just when the application has an active window; where the platform
        // gives it none, the last condition lets the test go on.
        QVERIFY(picker->searchField()->hasFocus() || QApplication::focusWidget() == picker->searchField()
                || !QApplication::activeWindow());
        // With no match, Enter has nothing to choose: the picker must stay open and send no
        // selection.
        QTest::keyClicks(picker->searchField(), QStringLiteral("zzz"));
        QCOMPARE(picker->pickerModel()->shown().size(), 0);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QVERIFY(picker->isVisible());
        QCOMPARE(posts(m_backend, QStringLiteral("/api/session")).size(), 0);
        picker->searchField()->clear();
        // The one match is "demo-paper", whose id does not contain these letters, so the search
        // looks at more than the id.
        QTest::keyClicks(picker->searchField(), QStringLiteral("HEAT"));
        QCOMPARE(picker->pickerModel()->shown().size(), 1);
        // Enter closes the picker and deletes it, so the pointer must not be used afterwards; the
        // QPointer becomes null when that has happened.
        QPointer<SessionPicker> guard(picker);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QTRY_VERIFY(!guard);
        QTRY_COMPARE_WITH_TIMEOUT(posts(m_backend, QStringLiteral("/api/session")).size(), 1, shellWaitMs);
        QCOMPARE(posts(m_backend, QStringLiteral("/api/session")).at(0).toObject().value(QStringLiteral("body")).toObject(),
                 jsonObject(R"({"session_id":"demo-paper"})"));
    }

    void pickerKeepsTheListItOpenedWith()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get());
        QVERIFY(shell);
        SessionPicker *picker = sessionPicker(shell.get(), h.app.get());
        QCOMPARE(picker->pickerModel()->shown().size(), 2);
        QCOMPARE(picker->pickerModel()->selected(), std::optional<QString>(QStringLiteral("demo-web")));
        // The controller receives six sessions while the picker is open. Waiting for them first
        // matters: otherwise a count of 2 might just mean that the new state had not arrived yet.
        QVERIFY(m_backend.loadState(sixSessions()));
        waitForSessions(*h.app, 6);
        QCOMPARE(picker->pickerModel()->shown().size(), 2);
        // Escape closes it.
        QPointer<SessionPicker> guard(picker);
        QTest::keyClick(picker->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!guard);
    }

    // The picker is as tall as its rows up to its most: no empty box under a few sessions, a
    // scrolling list under many. Typing shrinks it from below; the search field stays put.
    void pickerFitsItsRows_data()
    {
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("height");
        QTest::newRow("2 sessions, 1024x768") << 2 << 768;
        QTest::newRow("6 sessions, 1024x768") << 6 << 768;
        QTest::newRow("20 sessions, 1024x768") << 20 << 768;
        QTest::newRow("6 sessions, 1440x900") << 6 << 900;
        QTest::newRow("20 sessions, 1440x900") << 20 << 900;
    }
    void pickerFitsItsRows()
    {
        QFETCH(int, sessions);
        QFETCH(int, height);
        QJsonArray list;
        // The activity times grow with the index and no status is given; for this test just the
        // number of rows matters.
        for (int i = 0; i < sessions; ++i)
            list.append(QJsonObject{{QStringLiteral("session"),
                                     QJsonObject{{QStringLiteral("id"), QStringLiteral("s-%1").arg(i)},
                                                 {QStringLiteral("name"), QStringLiteral("Session %1").arg(i)},
                                                 {QStringLiteral("last_active_at"), 1000 + i}}}});
        QVERIFY(m_backend.loadState(QJsonObject{{QStringLiteral("selected"), QStringLiteral("s-0")},
                                                {QStringLiteral("brokerAlive"), true},
                                                {QStringLiteral("sessions"), list}}));
        ShellHarness h(m_backend.url().toString());
        h.connect();
        waitForSessions(*h.app, sessions);
        // The data gives the height alone; the width follows from it, 1024 for 768 and 1440
        // otherwise.
        auto shell = workspace_test::showShell(h.app.get(), height == 768 ? 1024 : 1440, height);
        QVERIFY(shell);
        SessionPicker *picker = sessionPicker(shell.get(), h.app.get());
        QVERIFY(picker);
        QApplication::processEvents();
        QListView *rows = picker->list();
        const int listed = picker->pickerModel()->rowCount();
        QCOMPARE(listed, sessions);
        // The case is chosen from the measured list rather than from the data, so the rows need no
        // expected flag. With 2 sessions that fit, for example, the viewport must be exactly two
        // row heights tall.
        if (listed * SessionPicker::rowHeight <= rows->viewport()->height()) {
            // Every row shows, and nothing but rows: no room left under the last one.
            QCOMPARE(rows->viewport()->height(), listed * SessionPicker::rowHeight);
            QVERIFY(picker->panelRect().height() < SessionPicker::maxHeight);
        } else {
            // When the rows do not fit, the panel must have used its full height before the list
            // starts to scroll.
            QCOMPARE(picker->panelRect().height(), SessionPicker::maxHeight);
            QVERIFY(rows->verticalScrollBar()->maximum() > 0);
        }
        // Both positions are taken before typing, to be compared once the list has shrunk.
        const int searchTop = picker->searchField()->mapToGlobal(QPoint(0, 0)).y();
        const int panelTop = picker->panelRect().top();
        QTest::keyClicks(picker->searchField(), QStringLiteral("zzz"));
        QCOMPARE(picker->pickerModel()->rowCount(), 0);
        // With no row left the list keeps the height of one row and does not collapse to nothing.
        QCOMPARE(rows->viewport()->height(), SessionPicker::rowHeight);
        QCOMPARE(picker->panelRect().top(), panelTop);
        QCOMPARE(picker->searchField()->mapToGlobal(QPoint(0, 0)).y(), searchTop);
        picker->searchField()->clear();
        QCOMPARE(picker->pickerModel()->rowCount(), sessions);
        picker->dismiss();
    }

    // The harness is not connected here, so there is no state to list. sessionPicker() must then
    // return null, and callers have to be ready for that.
    void pickerNeedsAState()
    {
        ShellHarness h(m_backend.url().toString());
        QWidget host;
        QVERIFY(!sessionPicker(&host, h.app.get()));
    }
};

// Makes the QApplication that widgets need and runs the slots. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSessionList)
#include "tst_session_list.moc"
