// The locks tab on a real controller connected to the test backend: what the tables show, the
// times that count down, and the requests it sends (and refuses to send).
#include "tests/support/bare_names.h"
#include "tests/ui/project/panels/panels_test_util.h"
#include "tests/support/paint_log.h"

#include "core/text/clock.h"
#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/agent_choice.h"
#include "ui/project/panels/locks_logic.h"
#include "ui/project/panels/locks_panel.h"
#include "ui/project/panels/panel_table.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace centre_test;
using namespace panels_test;

// The first tests call the pure functions behind the tab with fixed input; the others open a real
// panel on the controller, change the state through pushes or the panel's own controls, and
// compare the tables, the toasts and the bodies in the backend's request log. Backend and
// controller are shared by all test functions, while the window with the panel is made anew in
// each test that needs one, so every test relies on init() for a known state.
class TestLocksPanel : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // The panel uses the controller in here, so m_window must be destroyed before it. Its
    // declaration after this member ensures that, and cleanupTestCase() keeps the same order.
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<QWidget> m_window;

    AppController &app() { return *m_h->app; }

    LocksPanel *openPanel() { return showPanel<LocksPanel>(m_window, &app(), QSize(1000, 700)); }

    // A cell's text with its names' isolation taken out.
    static QString cellText(PanelTable *table, int row, int column)
    {
        // The value comes from the table's model and not from the screen, so it does not depend on
        // how far a column is narrowed. Both at() calls need a valid index: check the row count
        // first where a row may be missing.
        return bare(table->tableModel()->row(row).cells.at(column).text);
    }

    // Joining the labels with line breaks keeps their texts apart, so a search for a sentence
    // cannot be met by the end of one label and the start of the next.
    static QString dialogText(QWidget *dialog)
    {
        QStringList texts;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            texts.append(l->text());
        return texts.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString())); }
    void cleanupTestCase()
    {
        m_window.reset();
        m_h.reset();
    }

    void init() { QVERIFY(freshDemo(m_backend, *m_h)); }
    // Faults belong to the backend, which lives on after the test. Clearing them here, where
    // QtTest comes even after a failure, keeps one test's delay from slowing or failing the next.
    void cleanup()
    {
        m_window.reset();
        QVERIFY(m_backend.clearFaults());
    }

    void timeLeft_data()
    {
        QTest::addColumn<qint64>("left");   // expires_at minus now; LLONG_MIN: missing
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("soon");
        // The cases stand on both sides of the minute: 60 seconds left is still calm and reads "in
        // 1m 0s", 59 seconds counts as soon. From zero on, the text no longer counts and stays
        // "expired".
        QTest::newRow("61 s") << qint64(61'000) << "in 1m 1s" << false;
        QTest::newRow("one minute exactly") << qint64(60'000) << "in 1m 0s" << false;
        QTest::newRow("59 s") << qint64(59'000) << "in 59s" << true;
        QTest::newRow("now") << qint64(0) << "expired" << true;
        QTest::newRow("past") << qint64(-5'000) << "expired" << true;
        QTest::newRow("missing") << std::numeric_limits<qint64>::min() << "expired" << true;
    }
    void timeLeft()
    {
        QFETCH(qint64, left);
        QFETCH(QString, text);
        QFETCH(bool, soon);
        // A fixed time instead of the clock makes the results exact; a second passing between two
        // readings would turn "in 1m 1s" into "in 1m 0s".
        const qint64 now = 1'700'000'000'000;
        // A lock without an expiry time is passed on as 0. The marker has to be a value of its own
        // because a left of 0 already stands for a lock that expires right now.
        const qint64 expires = left == std::numeric_limits<qint64>::min() ? 0 : now + left;
        const LockTimeLeft got = lockTimeLeft(expires, now);
        QCOMPARE(got.text, text);
        QCOMPARE(got.soon, soon);
    }

    void minutesAndPatterns_data()
    {
        QTest::addColumn<QString>("minutes");
        // The marker for refusal can be -1 because no accepted number of minutes is negative.
        QTest::addColumn<double>("sent");   // -1: refused
        // Leaving the field empty is not an error: it gives 10 minutes, and so does a field of
        // blanks. A typed "0" is different and is refused.
        QTest::newRow("empty is the default") << "" << 10.0;
        QTest::newRow("blanks are the default") << "   " << 10.0;
        QTest::newRow("integer") << " 25 " << 25.0;
        QTest::newRow("decimal") << "1.5" << 1.5;
        QTest::newRow("letters") << "ten" << -1.0;
        QTest::newRow("negative") << "-5" << -1.0;
        QTest::newRow("zero") << "0" << -1.0;
        // The words "inf" and "nan" can pass as numbers when a text is converted to a double, and
        // "1e999" overflows to infinity, so checking the conversion alone is not enough; the
        // result must be finite and above zero.
        QTest::newRow("inf") << "inf" << -1.0;
        QTest::newRow("nan") << "nan" << -1.0;
        QTest::newRow("too large to be finite") << "1e999" << -1.0;
        QTest::newRow("thousands separator") << "1,000" << -1.0;
    }
    void minutesAndPatterns()
    {
        QFETCH(QString, minutes);
        QFETCH(double, sent);
        const std::optional<double> got = lockMinutes(minutes);
        // Both branches matter: a refusal must be an empty optional, not some number, since the
        // caller tells the two apart by that.
        if (sent < 0)
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(-1), sent);
        // The text splits at its four commas into five pieces; trimming turns three of them into
        // nothing, and these are dropped, which leaves the two patterns in the order typed.
        QCOMPARE(zonePatterns(QStringLiteral(" src/api/** ,, ,docs/*.md,")),
                 (QStringList{QStringLiteral("src/api/**"), QStringLiteral("docs/*.md")}));
        // Separators alone give an empty list and not a list with an empty pattern. assignZone()
        // below depends on this, as an empty list is how a zone is taken away.
        QCOMPARE(zonePatterns(QStringLiteral(" , ,")), QStringList());
    }

    // The tag removal works on the template: a path or a name holding markup is shown as it is.
    void forceUnlockTextIsPlain()
    {
        QCOMPARE(forceUnlockText(QStringLiteral("src/a.ts"), QStringLiteral("Linus")),
                 QStringLiteral("src/a.ts is held by Linus. Unlocking lets other agents edit it while the holder may "
                                "still be writing."));
        // The holder's name contains {file} itself. It must come out as typed, which fails if the
        // path is filled in by a second pass over a text that already holds the name.
        const QString odd = forceUnlockText(QStringLiteral("docs/<b>x</b>.md"), QStringLiteral("<i>{file}</i>"));
        QVERIFY2(odd.startsWith(QStringLiteral("docs/<b>x</b>.md is held by <i>{file}</i>.")), qPrintable(odd));
        // The Chinese template is checked as well, because each language has its own text from
        // which the tags are removed; the path's own <b> has to survive that.
        setAppLang(QStringLiteral("zh"));
        const QString zh = forceUnlockText(QStringLiteral("a<b>.ts"), QStringLiteral("王芳"));
        QVERIFY2(zh.contains(QStringLiteral("a<b>.ts")) && zh.contains(QStringLiteral("王芳")) && !zh.contains(QStringLiteral("<span")),
                 qPrintable(zh));
    }

    // A language switch while the tab is shown retranslates its titles, headers, buttons and
    // rows in place; switching back restores the English texts.
    void followsTheLanguage()
    {
        LocksPanel *panel = openPanel();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The lambda reads the widgets anew at each call, so the three lists taken below are
        // snapshots of the same panel. The checks address the texts by position: 1 is the file
        // header and 3 the acquire button.
        const auto shown = [panel] {
            return QStringList{panel->locksTitle(), panel->lockTable()->columns().at(LocksPanel::FileColumn).header,
                               panel->zoneTable()->columns().at(0).header, panel->acquireButton()->text(),
                               panel->assignButton()->text(), panel->noZonesNote()->text()};
        };
        const QStringList english = shown();
        QCOMPARE(english.at(3), QStringLiteral("Acquire lock"));
        QCOMPARE(english.at(1), QStringLiteral("File"));
        // The texts are read straight after the switch, without a wait, so the panel has to
        // retranslate itself within this call.
        app().setLang(QStringLiteral("zh"));
        const QStringList chinese = shown();
        // Every one of the six texts must change. One that is missing from the translations, or
        // that the panel forgets to refresh, stays English and is named in the message.
        for (int i = 0; i < english.size(); ++i)
            QVERIFY2(chinese.at(i) != english.at(i), qPrintable(english.at(i)));
        // The :: is needed: inside a QObject class, plain tr would find QObject::tr and not the
        // application's own translation function.
        QCOMPARE(chinese.at(3), ::tr(QStringLiteral("Acquire lock")));
        app().setLang(QStringLiteral("en"));
        QCOMPARE(shown(), english);
    }

    // The tables: holders by name or "Slot {id}", counts in the titles, zones in order.
    void tablesShowTheState()
    {
        // The lock added to the demo's one covers the gaps: slot 9 has no name to show, there is
        // no time of acquiring, and 30 seconds left is under the minute that turns the time amber.
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            QJsonArray locks = d.value(QStringLiteral("fileLocks")).toArray();
            locks.append(QJsonObject{{QStringLiteral("id"), 12}, {QStringLiteral("file_path"), QStringLiteral("README.md")},
                                     {QStringLiteral("held_by_slot"), 9},
                                     {QStringLiteral("expires_at"), double(currentMsSinceEpoch() + 30'000)}});
            d.insert(QStringLiteral("fileLocks"), locks);
        }));
        LocksPanel *panel = openPanel();
        PanelTable *locks = panel->lockTable();
        QCOMPARE(panel->locksTitle(), QStringLiteral("Active Locks  2"));
        QCOMPARE(panel->zonesTitle(), QStringLiteral("Ownership Zones  2"));
        QCOMPARE(locks->tableModel()->rowCount(), 2);
        QCOMPARE(cellText(locks, 0, LocksPanel::FileColumn), QStringLiteral("src/api/charge.ts"));
        QCOMPARE(cellText(locks, 0, LocksPanel::HolderColumn), QStringLiteral("Linus"));
        QCOMPARE(cellText(locks, 0, LocksPanel::AcquiredColumn), QStringLiteral("12m ago"));
        // Just the start of the text is compared, because the remaining time goes on running
        // between the push and this line.
        QVERIFY(cellText(locks, 0, LocksPanel::ExpiresColumn).startsWith(QStringLiteral("in 1")));
        QCOMPARE(locks->tableModel()->row(0).cells.at(LocksPanel::ExpiresColumn).tone, CellTone::Hint);
        QCOMPARE(cellText(locks, 1, LocksPanel::HolderColumn), QStringLiteral("Slot 9"));
        // The tone follows the same limit as timeLeft(): the added lock has at most 30 seconds
        // left and is amber, while the demo lock above has more than a minute and keeps the quiet
        // tone.
        QCOMPARE(locks->tableModel()->row(1).cells.at(LocksPanel::ExpiresColumn).tone, CellTone::Amber);
        // A missing time leaves the cell blank; it must not be read as 0, which would show an age
        // counted from 1970.
        QCOMPARE(cellText(locks, 1, LocksPanel::AcquiredColumn), QString());
        QCOMPARE(cellText(panel->zoneTable(), 1, 0), QStringLiteral("src/ui/checkout/**"));
        QCOMPARE(cellText(panel->zoneTable(), 1, 1), QStringLiteral("Grace"));
        QVERIFY(panel->noLocksNote()->isHidden());

        // Both lists are emptied while the panel is open, so the notes have to appear on a push
        // and not just when the tab is built.
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            d.insert(QStringLiteral("fileLocks"), QJsonArray());
            d.insert(QStringLiteral("fileOwnership"), QJsonArray());
        }));
        QCOMPARE(panel->locksTitle(), QStringLiteral("Active Locks  0"));
        QVERIFY(!panel->noLocksNote()->isHidden());
        QVERIFY(!panel->noZonesNote()->isHidden());
        QCOMPARE(panel->noLocksNote()->text(), QStringLiteral("No active locks"));
    }

    // In the centre of a 1024 px window beside the left pane, and of a 1440 px window between
    // both panes, every "Force unlock" stands on its card whole and neither table scrolls
    // sideways: the text columns give way first; in either language.
    void forceUnlockStaysOnTheCard_data()
    {
        // The width is that of the panel alone, what remains of the window beside its panes. Both
        // languages are tried at each width because the button's label, and with it the space it
        // needs, differs.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lang");
        QTest::newRow("1024 window en") << 749 << "en";
        QTest::newRow("1024 window zh") << 749 << "zh";
        QTest::newRow("1440 window, both panes en") << 760 << "en";
        QTest::newRow("1440 window, both panes zh") << 760 << "zh";
    }
    void forceUnlockStaysOnTheCard()
    {
        QFETCH(int, width);
        QFETCH(QString, lang);
        app().setLang(lang);
        LocksPanel *panel = showPanel<LocksPanel>(m_window, &app(), QSize(width, 768));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The layout may still have work queued after the window is exposed; the rectangles below
        // are meaningful once that is done.
        QApplication::processEvents();
        for (PanelTable *table : {panel->lockTable(), panel->zoneTable()}) {
            // This relies on the nesting of the widgets: the table's parent is expected to be a
            // viewport, and that one's parent the scroll area. If the panel is built differently
            // the cast gives null and the next check stops the test.
            auto *scroll = qobject_cast<QScrollArea *>(table->parentWidget()->parentWidget());
            QVERIFY(scroll);
            // A maximum of 0 means the bar has no range, so the content is no wider than the view.
            QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        }
        PanelTable *locks = panel->lockTable();
        auto *scroll = qobject_cast<QScrollArea *>(locks->parentWidget()->parentWidget());
        // Without a row the loop below would check nothing and still pass.
        QVERIFY(locks->tableModel()->rowCount() > 0);
        for (int row = 0; row < locks->tableModel()->rowCount(); ++row) {
            const QString text = locks->tableModel()->row(row).cells.at(LocksPanel::UnlockColumn).text;
            QCOMPARE(text, ::tr(QStringLiteral("Force unlock")));
            const QRect cell = locks->cellRect(row, LocksPanel::UnlockColumn);
            // The column must be at least as wide as the button needs for this label. This is
            // asked apart from the visibility below, since a cell squeezed too narrow could still
            // lie wholly inside the view.
            QVERIFY2(cell.width() >= PanelTable::buttonColumnWidth(text),
                     qPrintable(QStringLiteral("%1 < %2").arg(cell.width()).arg(PanelTable::buttonColumnWidth(text))));
            // The cell's rectangle is relative to the table's viewport, so it is mapped to the
            // viewport of the scroll area around it, the one that would cut the button off.
            const QRect shown(locks->viewport()->mapTo(scroll->viewport(), cell.topLeft()), cell.size());
            QVERIFY2(scroll->viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("cell %1..%2 in a viewport of %3").arg(shown.left()).arg(shown.right())
                                    .arg(scroll->viewport()->width())));
        }
        app().setLang(QStringLiteral("en"));
    }

    // A push of other sections leaves the rows alone; the tick rewrites only the times.
    void updatesInPlace()
    {
        LocksPanel *panel = openPanel();
        TableModel *model = panel->lockTable()->tableModel();
        // The model counts the changes made to its rows. Starting from zero after the panel is
        // built leaves out the filling itself.
        model->resetTouched();
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            QJsonArray messages = d.value(QStringLiteral("messages")).toArray();
            messages.append(QJsonObject{{QStringLiteral("id"), 99}, {QStringLiteral("msg_type"), QStringLiteral("chat")},
                                        {QStringLiteral("text"), QStringLiteral("hi")}});
            d.insert(QStringLiteral("messages"), messages);
        }));
        // The push went through the whole controller but changed messages alone, so a count above
        // zero would mean that the locks were written again without need.
        QCOMPARE(model->touched(), 0);
        // The row is copied before the wait so that it can be held against the same row after a
        // tick.
        const TableRow before = model->row(0);
        // The controller ticks every second while a file is locked.
        QTRY_VERIFY_WITH_TIMEOUT(model->touched() > 0, waitMs);
        const TableRow after = model->row(0);
        // The file's cell is compared as a whole, the expiry by its text: the tick may rewrite the
        // time and must leave the cells around it as they were.
        QCOMPARE(after.cells.at(LocksPanel::FileColumn), before.cells.at(LocksPanel::FileColumn));
        QVERIFY(after.cells.at(LocksPanel::ExpiresColumn).text != before.cells.at(LocksPanel::ExpiresColumn).text);
    }

    // A push that changes one lock repaints that row alone: the table neither lays out nor
    // repaints the rows that stayed the same.
    void changedLockRepaintsAlone()
    {
        // Locks without times, so that the tick has nothing to rewrite meanwhile.
        const auto locksWith = [](const QString &purpose) {
            QJsonArray locks;
            for (int i = 0; i < 4; ++i)
                locks.append(QJsonObject{{QStringLiteral("id"), 40 + i},
                                         {QStringLiteral("file_path"), QStringLiteral("src/file%1.ts").arg(i)},
                                         {QStringLiteral("held_by_slot"), 1},
                                         {QStringLiteral("purpose"), i == 2 ? purpose : QStringLiteral("Refactoring")}});
            return locks;
        };
        // The first state is pushed before the panel opens, so the push further down is the only
        // change the open table sees.
        QVERIFY(pushEdited(m_backend, app(), [&](QJsonObject &d) { d.insert(QStringLiteral("fileLocks"), locksWith("Refactoring")); }));
        LocksPanel *panel = openPanel();
        PanelTable *table = panel->lockTable();
        QCOMPARE(table->tableModel()->rowCount(), 4);
        QTRY_VERIFY(table->viewport()->isVisible());
        // The painting caused by opening the panel has to be over before the log starts, or it
        // would be taken for the result of the push.
        QCoreApplication::processEvents();
        PaintLog log(table->viewport());
        table->tableModel()->resetTouched();
        QVERIFY(pushEdited(m_backend, app(), [&](QJsonObject &d) {
            d.insert(QStringLiteral("fileLocks"), locksWith(QStringLiteral("Refactoring the parser")));
        }));
        QCOMPARE(cellText(table, 2, LocksPanel::PurposeColumn), QStringLiteral("Refactoring the parser"));
        // One touched row out of four shows that the model updated in place; a rebuilt list would
        // give more, even if the rows looked the same.
        QCOMPARE(table->tableModel()->touched(), 1);
        QTRY_VERIFY(!log.paints.isEmpty());
        // Both the row's rectangle and the logged regions are in the viewport's coordinates, so
        // they compare directly. A region that reaches beyond row 2 means that a neighbour was
        // painted too.
        const QRect row = table->visualRect(table->tableModel()->index(2));
        for (const QRegion &painted : log.paints)
            QVERIFY2(row.contains(painted.boundingRect()), "a row that did not change was painted again");
    }

    // The release names the session shown when the person confirmed, even when another one is
    // selected before the answer; a double click asks once; without a session nothing goes out.
    void forceUnlockNamesTheShownSession()
    {
        LocksPanel *panel = openPanel();
        PanelTable *table = panel->lockTable();
        QTRY_VERIFY(table->isVisible());
        // The button is drawn inside a cell and is no widget of its own, so the click has to go to
        // the table's viewport at the cell's centre.
        const QPoint button = table->cellRect(0, LocksPanel::UnlockColumn).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
        // The second click comes before the first has been answered. The row is already marked as
        // busy then, and that must keep a second question from opening.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
        QTRY_VERIFY(openDialog<ConfirmDialog>());
        QCOMPARE(openDialogCount(), 1);
        ConfirmDialog *confirm = openDialog<ConfirmDialog>();
        const QString text = bare(dialogText(confirm));
        QVERIFY2(text.contains(QStringLiteral("src/api/charge.ts is held by Linus.")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Session: demo-web")));
        // The row stays busy for as long as the question is open, not just while the request is
        // under way.
        QVERIFY(table->tableModel()->row(0).cells.at(LocksPanel::UnlockColumn).busy);
        // The session changes between question and answer. The request must still name "demo-web",
        // the session the dialog shows, or the lock id would be released in the wrong one.
        app().selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-paper"), waitMs);
        QTest::mouseClick(confirm->confirmButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/files/release")).size(), 1, waitMs);
        const QJsonObject body = bodiesOf(m_backend, QStringLiteral("/api/files/release")).first();
        QCOMPARE(body.value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        // 11 is the id of the demo's one lock. The request goes by the lock's id, not by its row
        // or path, so it stays right when rows move.
        QCOMPARE(body.value(QStringLiteral("lock_id")).toInt(), 11);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Unlock: done")), waitMs);
        // The log shows just what was asked for; reading the backend's model shows that the lock
        // is really gone there.
        QCOMPARE(m_backend.model().value(QStringLiteral("sessions")).toArray().at(0).toObject()
                     .value(QStringLiteral("fileLocks")).toArray().size(), 0);
    }

    // A cancelled confirmation sends nothing and gives the row back: its button is no longer
    // busy and asks again, and that confirmation is the one request that goes out.
    void cancelledForceUnlockFreesTheRow_data()
    {
        // Cancel and Esc leave the dialog by different ways, and each of them has to free the row.
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelledForceUnlockFreesTheRow()
    {
        QFETCH(bool, escape);
        LocksPanel *panel = openPanel();
        PanelTable *table = panel->lockTable();
        QTRY_VERIFY(table->isVisible());
        const QPoint button = table->cellRect(0, LocksPanel::UnlockColumn).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
        QTRY_VERIFY(openDialog<ConfirmDialog>());
        ConfirmDialog *confirm = openDialog<ConfirmDialog>();
        QVERIFY(table->tableModel()->row(0).cells.at(LocksPanel::UnlockColumn).busy);
        if (escape)
            QTest::keyClick(confirm, Qt::Key_Escape);
        else
            QTest::mouseClick(confirm->cancelButton, Qt::LeftButton);
        QTRY_VERIFY(!openDialog<ConfirmDialog>());
        // This is the state the second click depends on: were the row still busy, the click would
        // be ignored and no second dialog would open.
        QVERIFY(!table->tableModel()->row(0).cells.at(LocksPanel::UnlockColumn).busy);

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
        QTRY_VERIFY(openDialog<ConfirmDialog>());
        QTest::mouseClick(openDialog<ConfirmDialog>()->confirmButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Unlock: done")), waitMs);
        const QList<QJsonObject> bodies = bodiesOf(m_backend, QStringLiteral("/api/files/release"));
        // One body in all, after two questions, shows that the cancelled one sent nothing.
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(QStringLiteral("lock_id")).toInt(), 11);
    }

    void sessionlessUnlockSendsNothing()
    {
        LocksPanel *panel = openPanel();
        QVERIFY(pushEdited(m_backend, app(), [](QJsonObject &d) {
            d.remove(QStringLiteral("session"));
            d.remove(QStringLiteral("sessionId"));
        }));
        // The row is still there without a session, so row 0 is a valid argument below and the
        // refusal comes from the missing session, not from an empty table.
        QCOMPARE(panel->lockTable()->tableModel()->rowCount(), 1);
        panel->askUnlock(0);
        QVERIFY(requestsSettled(app()));
        // The refusal comes before the question, and the toast checked below tells the person why
        // nothing opened.
        QVERIFY(!openDialog<ConfirmDialog>());
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/files/release")).isEmpty());
        QVERIFY(m_h->toasts.contains(::tr(QStringLiteral("No session selected — pick one on the left or start a New Team"))));
    }

    // Input the backend cannot use is refused with a message before anything is sent.
    void acquireRefusesBadInput_data()
    {
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("toast");
        // The rows fix the order of the checks: agent first, then path, then minutes. This one
        // breaks two rules at once and must give the agent's message alone.
        QTest::newRow("no agent, even with no path") << false << "" << "10" << "Pick an agent";
        QTest::newRow("empty path") << true << "   " << "10" << "Enter the path of the file to lock";
        QTest::newRow("letters for minutes") << true << "a.ts" << "soon" << "Minutes must be a positive number";
        QTest::newRow("negative minutes") << true << "a.ts" << "-3" << "Minutes must be a positive number";
        QTest::newRow("nan minutes") << true << "a.ts" << "nan" << "Minutes must be a positive number";
    }
    void acquireRefusesBadInput()
    {
        QFETCH(bool, agent);
        QFETCH(QString, path);
        QFETCH(QString, minutes);
        QFETCH(QString, toast);
        LocksPanel *panel = openPanel();
        if (agent)
            panel->reserveAgent()->setValue(2);
        panel->pathField()->setText(path);
        panel->minutesField()->setText(minutes);
        QTest::mouseClick(panel->acquireButton(), Qt::LeftButton);
        QVERIFY(requestsSettled(app()));
        // Comparing the whole list shows that there is exactly one message; a check that went on
        // after the first fault would add another.
        QCOMPARE(m_h->toasts, QStringList{toast});
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/files/acquire")).isEmpty());
    }

    // A double click takes one lock; the fields the request used are emptied, minutes and agent stay.
    void acquireSendsOnce()
    {
        // During these 400 ms the button is busy, and the second click and the Return key fall
        // into that time. An instant answer could let them through as new requests.
        BackendFault slow;
        slow.path = QStringLiteral("/api/files/acquire");
        slow.delayMs = 400;
        QVERIFY(m_backend.setFault(slow));
        LocksPanel *panel = openPanel();
        panel->reserveAgent()->setValue(3);
        panel->pathField()->setText(QStringLiteral("  tests/cart.test.ts "));
        panel->minutesField()->setText(QStringLiteral(" 1.5 "));
        panel->purposeField()->setText(QStringLiteral(" regression "));
        QTest::mouseClick(panel->acquireButton(), Qt::LeftButton);
        QTest::mouseClick(panel->acquireButton(), Qt::LeftButton);
        // Return in the path field is another way to the same request, so it has to respect the
        // busy state just as the button does.
        QTest::keyClick(panel->pathField(), Qt::Key_Return);
        QVERIFY(panel->acquireButton()->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->acquireButton()->busy(), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/files/acquire"));
        QCOMPARE(bodies.size(), 1);
        // The whole object is compared, so a field too many fails as well. Path and purpose arrive
        // trimmed, and the text " 1.5 " arrives as the number 1.5.
        QCOMPARE(bodies.at(0), (QJsonObject{{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                                            {QStringLiteral("slot_id"), 3},
                                            {QStringLiteral("file_path"), QStringLiteral("tests/cart.test.ts")},
                                            {QStringLiteral("minutes"), 1.5},
                                            {QStringLiteral("purpose"), QStringLiteral("regression")}}));
        // The demo's lock and the new one make two rows. The table is filled from the state the
        // backend sends back, which may arrive after the button is free.
        QTRY_COMPARE_WITH_TIMEOUT(panel->lockTable()->tableModel()->rowCount(), 2, waitMs);
        QCOMPARE(cellText(panel->lockTable(), 1, LocksPanel::HolderColumn), QStringLiteral("王芳"));
        QCOMPARE(panel->pathField()->text(), QString());
        QCOMPARE(panel->purposeField()->text(), QString());
        // The minutes keep even the blanks around them: the field is left untouched, not written
        // back in a tidied form.
        QCOMPARE(panel->minutesField()->text(), QStringLiteral(" 1.5 "));
        QCOMPARE(panel->reserveAgent()->value(), std::optional<qint64>(3));
        QVERIFY(m_h->toasts.contains(QStringLiteral("Locked tests/cart.test.ts")));
    }

    // A refused request keeps what the person typed.
    void failedAcquireKeepsFields()
    {
        LocksPanel *panel = openPanel();
        // The demo state has this file locked by the agent in slot 2, so asking for it in slot 1
        // passes the panel's own checks and is turned down by the backend.
        panel->reserveAgent()->setValue(1);
        panel->pathField()->setText(QStringLiteral("src/api/charge.ts"));
        panel->acquire();
        QTRY_VERIFY_WITH_TIMEOUT(!m_h->toasts.isEmpty(), waitMs);
        QVERIFY2(m_h->toasts.last().startsWith(QStringLiteral("Acquire lock failed:")), qPrintable(m_h->toasts.last()));
        QCOMPARE(panel->pathField()->text(), QStringLiteral("src/api/charge.ts"));
    }

    void assignZone()
    {
        LocksPanel *panel = openPanel();
        QCOMPARE(panel->zoneTable()->tableModel()->rowCount(), 2);
        // A field of commas and blanks sends an empty list: the backend takes Linus's zone away.
        panel->zoneAgent()->setValue(2);
        panel->patternsField()->setText(QStringLiteral(" , ,"));
        QTest::mouseClick(panel->assignButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/files/ownership")).size(), 1, waitMs);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/files/ownership")).at(0),
                 (QJsonObject{{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                              {QStringLiteral("slot_id"), 2},
                              {QStringLiteral("patterns"), QJsonArray()}}));
        QTRY_COMPARE_WITH_TIMEOUT(panel->zoneTable()->tableModel()->rowCount(), 1, waitMs);
        // The second assignment has to wait for this, because a click on a busy button is ignored
        // and the count of two bodies below would not be reached.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->assignButton()->busy(), waitMs);
        QVERIFY(!m_h->toasts.isEmpty());
        QVERIFY2(!m_h->toasts.last().contains(QStringLiteral("failed")), qPrintable(m_h->toasts.last()));

        panel->zoneAgent()->setValue(1);
        panel->patternsField()->setText(QStringLiteral("docs/** , , README.md,"));
        QTest::mouseClick(panel->assignButton(), Qt::LeftButton);
        QTest::mouseClick(panel->assignButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->assignButton()->busy(), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/files/ownership"));
        // The first assignment made one body and the double click after it one more, so the two
        // quick clicks counted once.
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies.at(1).value(QStringLiteral("patterns")).toArray(),
                 (QJsonArray{QStringLiteral("docs/**"), QStringLiteral("README.md")}));
        QCOMPARE(bodies.at(1).value(QStringLiteral("slot_id")).toInt(), 1);
        // Each pattern has a row of its own: one zone was left after the first step, and the two
        // new patterns make three.
        QTRY_COMPARE_WITH_TIMEOUT(panel->zoneTable()->tableModel()->rowCount(), 3, waitMs);
        QCOMPARE(panel->patternsField()->text(), QString());
    }

    // Both pickers driven as the person does, by mouse and by keyboard: the chosen agent shows in
    // the picker and is the agent the request names.
    void pickedAgentIsShownAndSent_data()
    {
        QTest::addColumn<bool>("zone");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("reserve, by mouse") << false << false;
        QTest::newRow("reserve, by keyboard") << false << true;
        QTest::newRow("zone, by mouse") << true << false;
        QTest::newRow("zone, by keyboard") << true << true;
    }
    void pickedAgentIsShownAndSent()
    {
        QFETCH(bool, zone);
        QFETCH(bool, keyboard);
        LocksPanel *panel = openPanel();
        AgentChoice *choice = zone ? panel->zoneAgent() : panel->reserveAgent();
        GlassDropdownButton *button = choice->pick()->button();
        QCOMPARE(choice->pick()->buttonText(), QStringLiteral("Pick an agent"));
        if (keyboard) {
            // Keyboard focus exists in an active window alone; without this
            // QApplication::focusWidget() could be null in the steps below.
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Down);
            QVERIFY(button->openMenu());
            // The keys that follow are sent to whatever has the focus, so it must be established
            // that the focus has moved from the button into the menu.
            QVERIFY(button->openMenu()->isAncestorOf(QApplication::focusWidget()));
            // One Down leads from the first entry to the second, which is the row at index 1 that
            // the mouse branch clicks; both ways therefore expect the same agent, slot 2.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            DropdownMenu *menu = button->openMenu();
            QVERIFY(menu);
            QCOMPARE(bare(menu->rows().at(1)->item().label), QStringLiteral("Linus · Backend Engineer"));
            QTest::mouseClick(menu->rows().at(1), Qt::LeftButton, {}, menu->rows().at(1)->rect().center());
        }
        // Finishing the running animations at once spares the test a wait for the menu to close
        // before the picker is read.
        AnimationClock::instance().finishAll();
        QCOMPARE(bare(choice->pick()->buttonText()), QStringLiteral("Linus · Backend Engineer"));
        QCOMPARE(choice->value(), std::optional<qint64>(2));
        const QString path = zone ? QStringLiteral("/api/files/ownership") : QStringLiteral("/api/files/acquire");
        if (zone) {
            panel->patternsField()->setText(QStringLiteral("docs/**"));
            QTest::mouseClick(panel->assignButton(), Qt::LeftButton);
        } else {
            panel->pathField()->setText(QStringLiteral("docs/a.md"));
            QTest::mouseClick(panel->acquireButton(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, path).size(), 1, waitMs);
        QCOMPARE(bodiesOf(m_backend, path).at(0).value(QStringLiteral("slot_id")).toInt(), 2);
        // The other picker was left alone.
        AgentChoice *other = zone ? panel->reserveAgent() : panel->zoneAgent();
        QCOMPARE(other->value(), std::nullopt);
        QCOMPARE(other->pick()->buttonText(), QStringLiteral("Pick an agent"));
    }

    // Agents chosen in one session are not used for another session's requests.
    void agentChoicesBelongToTheirSession()
    {
        LocksPanel *panel = openPanel();
        panel->reserveAgent()->setValue(2);
        panel->zoneAgent()->setValue(2);
        QCOMPARE(bare(panel->reserveAgent()->pick()->buttonText()), QStringLiteral("Linus · Backend Engineer"));
        app().selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-paper"), waitMs);
        // Both choices must be gone as soon as the new session is current. A slot number such as 2
        // may exist in both sessions and mean another agent there.
        QCOMPARE(panel->reserveAgent()->value(), std::nullopt);
        QCOMPARE(panel->zoneAgent()->value(), std::nullopt);
        panel->pathField()->setText(QStringLiteral("notes.md"));
        // The path is filled in, so the missing agent is the one thing that can stop the request
        // here.
        panel->acquire();
        QVERIFY(requestsSettled(app()));
        QCOMPARE(m_h->toasts, QStringList{QStringLiteral("Pick an agent")});
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/files/acquire")).isEmpty());
    }
};

// The macro supplies main() with the QApplication that the widgets need; the .moc include below it
// is there because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLocksPanel)
#include "tst_locks_panel.moc"
