// The plan tab on a real controller connected to the test backend: what it shows for each
// plan shape, the agent choices, tasks of any size, and the requests it sends (and refuses to
// send).
#include "tests/ui/project/panels/panels_test_util.h"
#include "tests/support/hostile_texts.h"

#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/kit/anim.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/agent_items.h"
#include "ui/project/panels/plan_panel.h"
#include "ui/project/panels/plan_task_list.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>

using namespace centre_test;
using panels_test::showPanel;

namespace {

// Returns the body of each request logged for the path, in the order the log holds them. An entry
// whose body is not an object becomes an empty object instead of being dropped, so size() counts
// requests. The log is emptied in init(), so the count starts after the reset of the demo data.
QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : backend.requestLog(path))
        out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

// Searches the widgets of the whole application, so the dialog is found whatever its parent is. A
// dialog that has finished but is still visible counts as gone, which lets a test wait for
// !openConfirm() right after a click. It returns null while none is open, so wait for a result
// before using the pointer.
ConfirmDialog *openConfirm()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

// The same search for the text prompt. The finished() check matters where one prompt follows
// another, as in editsSendOneField(): without it the second lookup could return the first prompt
// while it is still closing.
PromptDialog *openPrompt()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<PromptDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

// Compares with the whole label held by the model, not with the shortened text the view displays,
// and returns the first match or -1. Callers check for -1 before they index with it.
int rowOf(const PlanPanel &panel, const QString &label)
{
    const auto &rows = panel.taskModel()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).label == label)
            return i;
    return -1;
}

// Builds one entry of "slots". An undefined name or role leaves its key out, while a null one is
// written as null. A default constructed QJsonValue is null, so the rows that pass `none` test a
// key that is present with a null value. An empty task state adds no key.
QJsonObject slotObj(qint64 id, const QJsonValue &name, const QJsonValue &role, const QString &taskState = {})
{
    QJsonObject o{{QStringLiteral("id"), double(id)}};
    if (!name.isUndefined())
        o.insert(QStringLiteral("display_name"), name);
    if (!role.isUndefined())
        o.insert(QStringLiteral("role"), role);
    if (!taskState.isEmpty())
        o.insert(QStringLiteral("task_state"), taskState);
    return o;
}

// Collects what a widget was asked to repaint.
struct PaintSpy : QObject {
    // The union of the regions since it was last emptied, in the coordinates of the watched
    // widget. For a list's viewport these are also the coordinates of visualRect(), so the two can
    // be compared directly.
    QRegion painted;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(e)->region();
        // Returning false passes the event on, so the watched widget still paints itself.
        return false;
    }
};

} // namespace

// One backend and one controller serve the whole run, while each test opens its own panel window.
// init() puts the shared parts back to a known state, so a test may change the language, the
// session or the model without undoing it. Most tests follow one path: edit the backend's model or
// act on the panel, wait until the controller has caught up, then compare the panel, the toasts
// and the logged request bodies.
class TestPlanPanel : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    std::unique_ptr<Harness> m_h;
    // Holds the window of the panel under test, which works on the controller inside m_h. It is
    // declared after m_h, so it is also destroyed before it if cleanupTestCase() has not run.
    std::unique_ptr<QWidget> m_window;

    AppController &app() { return *m_h->app; }

    // The pointer is for use while m_window stands; cleanup() resets that window, so a test must
    // not keep the panel beyond its own run.
    PlanPanel *openPanel() { return showPanel<PlanPanel>(m_window, &app(), QSize(900, 640)); }

    // Applies the edit to the backend's model, loads the result and waits for the controller to
    // take it over. The outcome is returned rather than checked here, because QVERIFY only leaves
    // the function it stands in: the test itself has to stop on false.
    bool loadModel(const std::function<void(QJsonObject &)> &edit)
    {
        return loadAndWait(m_backend, app(), editedModel(m_backend, edit));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
    }
    // The window goes first, since its panel uses the controller that the harness owns.
    void cleanupTestCase()
    {
        m_window.reset();
        m_h.reset();
    }

    // The order matters. The language comes first because the expected texts are English and
    // agentItems() ends in "zh". The log and the toasts are cleared last, so that what the reset
    // itself causes is not counted as the work of the test.
    void init()
    {
        setAppLang(QStringLiteral("en"));
        QVERIFY(resetAndPush(m_backend, app()));
        // Some tests leave "demo-paper" selected, so the next one must wait until the controller
        // is back on "demo-web" before it opens a panel.
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-web"), waitMs);
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
    }
    // Runs after a failed test too, so the next one does not start with an old panel or its
    // dialogs' owner still around.
    void cleanup() { m_window.reset(); }

    void agentItems_data()
    {
        QTest::addColumn<QJsonArray>("slots");
        QTest::addColumn<bool>("unassigned");
        QTest::addColumn<int>("keep");   // -1: none
        QTest::addColumn<QStringList>("labels");
        // Null, not undefined: slotObj() writes the key with a null value for it.
        const QJsonValue none;
        QTest::newRow("name and role") << QJsonArray{slotObj(1, QStringLiteral("Ada"), QStringLiteral("Lead"))}
                                       << false << -1 << QStringList{QStringLiteral("Ada · Lead")};
        QTest::newRow("no name falls back to the id")
            << QJsonArray{slotObj(7, none, none)} << false << -1 << QStringList{QStringLiteral("Slot 7")};
        // An empty role is still a role: "Bo", the separator and "" give "Bo · ". A null role, as
        // in the row below, adds no separator and leaves just "Ada".
        QTest::newRow("empty role still adds the separator")
            << QJsonArray{slotObj(2, QStringLiteral("Bo"), QStringLiteral(""))} << false << -1
            << QStringList{QStringLiteral("Bo · ")};
        QTest::newRow("unassigned first")
            << QJsonArray{slotObj(1, QStringLiteral("Ada"), none)} << true << -1
            << QStringList{QStringLiteral("unassigned"), QStringLiteral("Ada")};
        QTest::newRow("released left out")
            << QJsonArray{slotObj(1, QStringLiteral("Ada"), none), slotObj(2, QStringLiteral("Old"), none, QStringLiteral("released"))}
            << false << -1 << QStringList{QStringLiteral("Ada")};
        // The same two slots as in the row above, but with keep set to 2 the released slot 2 stays
        // in the list, at its own place after Ada.
        QTest::newRow("released kept when asked")
            << QJsonArray{slotObj(1, QStringLiteral("Ada"), none), slotObj(2, QStringLiteral("Old"), none, QStringLiteral("released"))}
            << false << 2 << QStringList{QStringLiteral("Ada"), QStringLiteral("Old")};
    }
    // Checks the agent list without panel or backend, from a state built directly out of JSON.
    // Each row runs in both languages with the same expected labels, apart from the translated
    // "unassigned" entry, so a name or "Slot 7" must not change with the language.
    void agentItems()
    {
        QFETCH(QJsonArray, slots);
        QFETCH(bool, unassigned);
        QFETCH(int, keep);
        QFETCH(QStringList, labels);
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
            setAppLang(lang);
            const DashboardState state(QJsonObject{{QStringLiteral("slots"), slots}});
            QStringList got;
            // The leading :: is needed, because inside the class the plain name means this test
            // method. A negative keep becomes nullopt, which is how the function is told that no
            // released slot is wanted.
            const auto items = ::agentItems(state, unassigned, keep < 0 ? std::nullopt : std::optional<qint64>(keep));
            for (const PickItem &i : items)
                got.append(bare(i.label));
            QStringList want = labels;
            // The unassigned entry is recognised by its invalid value, not by its wording. Its
            // wording follows the language, so the expected label is replaced by the translated
            // one. Here too :: is needed, to reach the free tr() instead of QObject::tr().
            if (unassigned) {
                QVERIFY(!items.first().value.isValid());
                want[0] = ::tr(QStringLiteral("unassigned"));
            }
            QCOMPARE(got, want);
        }
    }

    // One panel stays open through three shapes of the plan, so the test covers the change from
    // one shape to the next as well as the texts. With tasks present the empty text must be an
    // empty string.
    void planShapes()
    {
        PlanPanel *panel = openPanel();
        QCOMPARE(panel->planTitle(), QStringLiteral("Checkout rebuild"));
        QCOMPARE(panel->taskModel()->rowCount(), 5);
        QCOMPARE(panel->emptyText(), QString());

        // The outer "plan" section exists here but has no inner "plan" object, and that counts as
        // no plan at all, whatever its completion says.
        QVERIFY(loadModel([](QJsonObject &e) {
            e.insert(QStringLiteral("plan"), QJsonObject{{QStringLiteral("completion"), 10},
                                                         {QStringLiteral("items"), QJsonArray{}}});
        }));
        QCOMPARE(panel->emptyText(), QStringLiteral("No plan yet — add the first task above."));

        // With an inner "plan" object there is a plan, even without tasks: its title shows and the
        // note changes from "No plan yet" to "No tasks".
        QVERIFY(loadModel([](QJsonObject &e) {
            e.insert(QStringLiteral("plan"), QJsonObject{{QStringLiteral("plan"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Empty one")}}},
                                                         {QStringLiteral("completion"), 0},
                                                         {QStringLiteral("items"), QJsonArray{}}});
        }));
        QCOMPARE(panel->planTitle(), QStringLiteral("Empty one"));
        QCOMPARE(panel->emptyText(), QStringLiteral("No tasks"));
        QCOMPARE(panel->taskModel()->rowCount(), 0);
    }

    void statusLooks_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("label");
        QTest::newRow("pending") << "pending" << "○" << theme().hint << "pending";
        QTest::newRow("in_progress") << "in_progress" << "▶" << QColor(0xFF2E5A87) << "in progress";
        QTest::newRow("blocked") << "blocked" << "✗" << QColor(0xFFB23A2E) << "blocked";
        QTest::newRow("done") << "done" << "✓" << QColor(0xFF3E7B5C) << "done";
        // A status outside the known ones borrows the glyph of "pending" but takes the normal text
        // colour instead of the hint colour, which keeps the two apart.
        QTest::newRow("unknown") << "waiting" << "○" << theme().text << "";
    }
    void statusLooks()
    {
        QFETCH(QString, status);
        QFETCH(QString, glyph);
        QFETCH(QColor, color);
        QFETCH(QString, label);
        const TaskStatusLook look = taskStatusLook(status);
        QCOMPARE(look.glyph, glyph);
        // Comparing rgb() values leaves the alpha channel and the way the colour is stored out of
        // the comparison.
        QCOMPARE(look.color.rgb(), color.rgb());
        // The label is asked for only when the status is one of taskStatuses(). For "waiting" the
        // test puts an empty string in its place, so that row checks that the status is not in the
        // list.
        QCOMPARE(taskStatuses().contains(status) ? taskStatusLabel(status) : QString(), label);
    }

    // An agent that was released still shows in the row of a task it holds, but cannot be picked
    // for a new task. The test checks both sides with the same slot id.
    void releasedAgentStaysInItsOwnRow()
    {
        QVERIFY(loadModel([](QJsonObject &e) {
            QJsonArray slots = e.value(QStringLiteral("slots")).toArray();
            QJsonObject s = slots.at(1).toObject();
            s.insert(QStringLiteral("task_state"), QStringLiteral("released"));
            // JSON arrays and objects hand out copies, so the changed slot has to be written back
            // into the array and the array into the session object.
            slots.replace(1, s);
            e.insert(QStringLiteral("slots"), slots);
        }));
        PlanPanel *panel = openPanel();
        const qint64 released = app().state()->slots().at(1).id();
        const QString name = app().state()->slots().at(1).name();
        const int row = rowOf(*panel, QStringLiteral("Stage 2: payment API"));
        QVERIFY(row >= 0);
        QCOMPARE(panel->taskModel()->row(row).slot, std::optional<qint64>(released));
        // Only the start is compared, because a label may go on with the role, as in "Ada · Lead".
        QVERIFY(bare(panel->taskModel()->row(row).agentLabel).startsWith(name));
        bool inAddPicker = false;
        // The unassigned entry has an invalid value, which would convert to 0, so validity is
        // checked before the id is compared.
        for (const PickItem &i : ::agentItems(*app().state(), true))
            inAddPicker = inAddPicker || (i.value.isValid() && i.value.toLongLong() == released);
        QVERIFY(!inAddPicker);
    }

    // A double click, or Enter pressed while the request runs, adds one task; the text goes trimmed.
    void addSendsOnceTrimmed()
    {
        // The delay keeps the first request under way while the further click and the Enter key
        // arrive. With an immediate answer they could come after the button is free again and
        // would then test nothing.
        BackendFault slow;
        slow.path = QStringLiteral("/api/plan/add");
        slow.delayMs = 400;
        QVERIFY(m_backend.setFault(slow));
        PlanPanel *panel = openPanel();
        panel->setNewTaskAgent(2);
        panel->taskField()->setText(QStringLiteral("  Write the docs  "));
        // A double click, another click and Enter all try to add the same text; one request body
        // is expected from them.
        QTest::mouseDClick(panel->addButton(), Qt::LeftButton);
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        QTest::keyClick(panel->taskField(), Qt::Key_Return);
        QVERIFY(panel->addButton()->busy());
        // Once the button is free the answer has arrived, so the bodies can be counted without
        // missing one still under way.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->addButton()->busy(), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/plan/add"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.at(0).value(QStringLiteral("label")).toString(), QStringLiteral("Write the docs"));
        QCOMPARE(bodies.at(0).value(QStringLiteral("slot_id")).toInt(), 2);
        QCOMPARE(bodies.at(0).value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(*panel, QStringLiteral("Write the docs")) >= 0, true, waitMs);
        QCOMPARE(panel->taskField()->text(), QString());
        // A successful add empties the text but keeps the chosen agent, so several tasks can be
        // added for the same one.
        QCOMPARE(panel->chosenAgent(), std::optional<qint64>(2));
        QVERIFY(m_h->toasts.contains(QStringLiteral("Task added")));
    }

    void blankTaskSendsNothing()
    {
        PlanPanel *panel = openPanel();
        panel->taskField()->setText(QStringLiteral("   "));
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        // Waits until no request is under way before looking at the log; an empty log read too
        // early would prove nothing.
        QVERIFY(requestsSettled(app()));
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/plan/add")).isEmpty());
    }

    void failedAddKeepsText()
    {
        BackendFault fail;
        fail.path = QStringLiteral("/api/plan/add");
        fail.status = 500;
        fail.body = QByteArrayLiteral(R"({"ok":false,"error":"disk full"})");
        QVERIFY(m_backend.setFault(fail));
        PlanPanel *panel = openPanel();
        panel->taskField()->setText(QStringLiteral("Keep me"));
        panel->add();
        // The toast is the sign that the failure has reached the panel. Checking the field before
        // it would pass even if the text were lost on the answer.
        QTRY_VERIFY_WITH_TIMEOUT(!m_h->toasts.isEmpty(), waitMs);
        QVERIFY2(m_h->toasts.last().startsWith(QStringLiteral("Add task failed:")), qPrintable(m_h->toasts.last()));
        QCOMPARE(panel->taskField()->text(), QStringLiteral("Keep me"));
        QVERIFY(panel->addButton()->isEnabled());
    }

    // A push changes one task: one row reports a change, only its rectangle is
    // repainted, the field being typed in keeps its text, caret and focus, and the list keeps
    // its current row.
    void pushUpdatesInPlace()
    {
        PlanPanel *panel = openPanel();
        PaintSpy spy;
        // The spy is installed after the window is exposed and emptied once pending events have
        // run, so the first paint and the one for the new current row are not taken for the effect
        // of the push.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        panel->taskView()->viewport()->installEventFilter(&spy);
        // A field can only get the focus in an active window, so the activation comes before
        // setFocus().
        m_window->activateWindow();
        panel->taskField()->setFocus();
        QTRY_VERIFY(panel->taskField()->hasFocus());
        panel->taskField()->setText(QStringLiteral("half typed"));
        // Position 4 lies inside the ten characters of "half typed". Setting the text again would
        // move the caret to 10, so the later check would notice even a rewrite with the same text.
        panel->taskField()->setCursorPosition(4);
        panel->taskView()->setCurrentIndex(panel->taskModel()->index(3));
        QCoreApplication::processEvents();
        spy.painted = {};
        panel->taskModel()->resetTouched();
        QVERIFY(loadModel([](QJsonObject &e) {
            QJsonObject plan = e.value(QStringLiteral("plan")).toObject();
            QJsonArray items = plan.value(QStringLiteral("items")).toArray();
            // The changed task is in row 4 while row 3 is current, so a repaint of the current row
            // would also fall outside the expected rectangle.
            QJsonObject item = items.at(4).toObject();
            item.insert(QStringLiteral("status"), QStringLiteral("blocked"));
            items.replace(4, item);
            plan.insert(QStringLiteral("items"), items);
            e.insert(QStringLiteral("plan"), plan);
        }));
        QCOMPARE(panel->taskModel()->touched(), 1);
        QCOMPARE(panel->taskModel()->row(4).status, QStringLiteral("blocked"));
        const QRect changedRow = panel->taskView()->visualRect(panel->taskModel()->index(4));
        QTRY_VERIFY_WITH_TIMEOUT(!spy.painted.isEmpty(), waitMs);
        // The bounding rectangle spans everything painted, so a single strip outside row 4 makes
        // the check fail. The message gives both vertical ranges to show which rows were hit.
        QVERIFY2(changedRow.contains(spy.painted.boundingRect()),
                 qPrintable(QStringLiteral("painted y %1 h %2, row y %3 h %4")
                                .arg(spy.painted.boundingRect().y())
                                .arg(spy.painted.boundingRect().height())
                                .arg(changedRow.y())
                                .arg(changedRow.height())));
        QCOMPARE(panel->taskView()->currentIndex().row(), 3);
        QCOMPARE(panel->taskField()->text(), QStringLiteral("half typed"));
        QCOMPARE(panel->taskField()->cursorPosition(), 4);
        QVERIFY(panel->taskField()->hasFocus());
    }

    // Each edit sends only its one field; ids go back exactly as the backend sent them, so
    // "1" and "1.1" stay two tasks.
    void editsSendOneField()
    {
        PlanPanel *panel = openPanel();
        const int row = rowOf(*panel, QStringLiteral("Cart totals with tax"));
        QVERIFY(row >= 0);
        // A copy, because the model changes under the test as the edits come back. The calls below
        // keep using this copy, whose id stays valid after the label and status have changed.
        const PlanTaskRow task = panel->taskModel()->row(row);
        // Taking the agent away is sent as an explicit null in "slot_id". The key has to be there,
        // since a missing key would look like an edit that does not concern the agent.
        panel->chooseAgent(task, std::nullopt);
        panel->chooseStatus(task, QStringLiteral("blocked"));
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/plan/edit")).size(), 2, waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/plan/edit"));
        // QJsonObject::keys() is sorted, so the expected names stand in alphabetical order.
        // Comparing the whole list also catches an extra field.
        QCOMPARE(bodies.at(0).keys(), (QStringList{QStringLiteral("item_id"), QStringLiteral("session_id"), QStringLiteral("slot_id")}));
        QVERIFY(bodies.at(0).value(QStringLiteral("slot_id")).isNull());
        QCOMPARE(bodies.at(0).value(QStringLiteral("item_id")).toString(), QStringLiteral("1.1"));
        QCOMPARE(bodies.at(1).keys(), (QStringList{QStringLiteral("item_id"), QStringLiteral("session_id"), QStringLiteral("status")}));
        QTRY_COMPARE_WITH_TIMEOUT(panel->taskModel()->row(row).status, QStringLiteral("blocked"), waitMs);
        // The row above keeps its status, so the edit reached "1.1" and not its neighbour.
        QCOMPARE(panel->taskModel()->row(row - 1).status, QStringLiteral("done"));

        // The label prompt: a cancelled or emptied prompt sends nothing; a text goes trimmed.
        panel->editLabel(task);
        QTRY_VERIFY(openPrompt());
        openPrompt()->multi->setPlainText(QStringLiteral("   "));
        QTest::mouseClick(openPrompt()->okButton, Qt::LeftButton);
        // The first prompt must be gone before the next one is opened, otherwise openPrompt()
        // could not tell which of the two it found.
        QTRY_VERIFY(!openPrompt());
        panel->editLabel(task);
        QTRY_VERIFY(openPrompt());
        openPrompt()->multi->setPlainText(QStringLiteral("  Totals with VAT "));
        QTest::mouseClick(openPrompt()->okButton, Qt::LeftButton);
        // Two edits came from the agent and the status, so the third is the trimmed label. The
        // blank text confirmed before it adds nothing to the count.
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/plan/edit")).size(), 3, waitMs);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/plan/edit")).last().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Totals with VAT"));
    }

    // The agent chosen for new tasks belongs to its session.
    void agentDoesNotCarryOver()
    {
        PlanPanel *panel = openPanel();
        panel->setNewTaskAgent(1);
        app().selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-paper"), waitMs);
        QCOMPARE(panel->chosenAgent(), std::nullopt);
        // An invalid value is the one the "unassigned" entry carries, so the picker and
        // chosenAgent() agree that nobody is chosen.
        QCOMPARE(panel->agentPick()->value(), QVariant());
        panel->taskField()->setText(QStringLiteral("Read 2016 papers"));
        panel->add();
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/plan/add")).size(), 1, waitMs);
        const QJsonObject body = bodiesOf(m_backend, QStringLiteral("/api/plan/add")).first();
        QCOMPARE(body.value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-paper"));
        QVERIFY(body.value(QStringLiteral("slot_id")).isNull());
    }

    // Whatever an agent writes as a task, its row draws the start of it on its one line and the
    // delete question quotes a bounded start of it; editing it still starts from the whole task.
    void hostileTaskStaysBounded_data() { hostile::addRows(); }
    // The panel opens after the text is loaded. The model keeps the whole text, so rowOf() can
    // find the row by it, while the display role returns the shortened form that is measured here.
    void hostileTaskStaysBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, readable);
        QVERIFY(loadModel([&](QJsonObject &e) {
            QJsonObject plan = e.value(QStringLiteral("plan")).toObject();
            QJsonArray items = plan.value(QStringLiteral("items")).toArray();
            QJsonObject item = items.at(1).toObject();
            item.insert(QStringLiteral("label"), text);
            items.replace(1, item);
            plan.insert(QStringLiteral("items"), items);
            e.insert(QStringLiteral("plan"), plan);
        }));
        PlanPanel *panel = openPanel();
        PlanTaskView *view = panel->taskView();
        QTRY_VERIFY(view->isVisible());
        const int row = rowOf(*panel, text);
        QVERIFY(row >= 0);
        const QString shown = panel->taskModel()->data(panel->taskModel()->index(row), Qt::DisplayRole).toString();
        // The readable words, when they come within what a line or a quote can hold at all.
        const bool early = text.indexOf(readable) + readable.size() <= 500;
        // The readable words are demanded only if they end within the first 500 characters:
        // starting at 470 with 20 characters they end at 490 and must show, starting at 490 they
        // end at 510 and are not required.
        QVERIFY2(shown.size() <= 1001, qPrintable(QString::number(shown.size())));
        QVERIFY2(!early || shown.contains(readable), qPrintable(shown.left(200)));
        // repaint() draws at once, so the delegate has really laid out the long text before the
        // test goes on.
        view->viewport()->repaint();

        panel->askDelete(panel->taskModel()->row(row));
        QTRY_VERIFY(openConfirm());
        // Counts the dialog's labels that contain the readable words. Exactly one must quote them
        // when they come early and none otherwise, and each label has to keep its own limit.
        int quoted = 0;
        for (QLabel *label : openConfirm()->findChildren<QLabel *>()) {
            QVERIFY2(label->text().size() <= 501, qPrintable(QString::number(label->text().size())));
            quoted += label->text().contains(readable) ? 1 : 0;
        }
        QCOMPARE(quoted, early ? 1 : 0);
        QTest::mouseClick(openConfirm()->cancelButton, Qt::LeftButton);
        QTRY_VERIFY(!openConfirm());
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/plan/delete")).isEmpty());
    }

    // The delete goes to the session whose task the person confirmed, even when another is
    // selected meanwhile; without a session nothing goes out.
    void deleteNamesTheConfirmedSession()
    {
        PlanPanel *panel = openPanel();
        const int row = rowOf(*panel, QStringLiteral("Stage 3: 端到端测试"));
        QVERIFY(row >= 0);
        panel->askDelete(panel->taskModel()->row(row));
        QTRY_VERIFY(openConfirm());
        // The pointer is kept from before the switch, so the click below goes to the very dialog
        // that was opened for the "demo-web" task.
        ConfirmDialog *confirm = openConfirm();
        app().selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-paper"), waitMs);
        QTest::mouseClick(confirm->confirmButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(m_backend, QStringLiteral("/api/plan/delete")).size(), 1, waitMs);
        const QJsonObject body = bodiesOf(m_backend, QStringLiteral("/api/plan/delete")).first();
        QCOMPARE(body.value(QStringLiteral("session_id")).toString(), QStringLiteral("demo-web"));
        // The id is compared as a string, the form in which the backend sent it.
        QCOMPARE(body.value(QStringLiteral("item_id")).toString(), QStringLiteral("3"));
        QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Task deleted")), waitMs);
    }

    // The row's zones and keys reach the actions: a click on the cross asks before deleting,
    // Enter on the current row opens the edit prompt with the task's text.
    void rowZonesAndKeys()
    {
        PlanPanel *panel = openPanel();
        PlanTaskView *view = panel->taskView();
        // Row rectangles mean something only once the view is shown and laid out, so the click
        // position is computed after this wait.
        QTRY_VERIFY(view->isVisible());
        const QRect row = view->visualRect(panel->taskModel()->index(1));
        // Mouse events go to the viewport because the row rectangles are in its coordinates. The
        // position comes from the delegate's own zoneRect(), so the test follows if the zones are
        // moved.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          PlanTaskDelegate::zoneRect(row, PlanTaskDelegate::Zone::Delete).center());
        QTRY_VERIFY(openConfirm());
        QVERIFY(openConfirm()->findChildren<QLabel *>().size() > 0);
        QTest::mouseClick(openConfirm()->cancelButton, Qt::LeftButton);
        QTRY_VERIFY(!openConfirm());

        view->setFocus();
        view->setCurrentIndex(panel->taskModel()->index(2));
        // Keys go to the view itself, which holds the focus, and act on its current row, here row
        // 2.
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(openPrompt());
        QCOMPARE(openPrompt()->multi->toPlainText(), QStringLiteral("Stage 2: payment API"));
        QTest::mouseClick(openPrompt()->cancelButton, Qt::LeftButton);
        QTRY_VERIFY(!openPrompt());
        QVERIFY(requestsSettled(app()));
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/plan/delete")).isEmpty());
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/plan/edit")).isEmpty());
    }

    void deleteDeclinedOrSessionlessSendsNothing()
    {
        PlanPanel *panel = openPanel();
        // Copied while the session still exists, so the same task can be passed to askDelete()
        // after the state has lost its session.
        const PlanTaskRow task = panel->taskModel()->row(0);
        panel->askDelete(task);
        QTRY_VERIFY(openConfirm());
        QTest::mouseClick(openConfirm()->cancelButton, Qt::LeftButton);
        QTRY_VERIFY(!openConfirm());

        // A state without its session object: no confirmation, no request, the warning.
        QVERIFY(panels_test::pushEdited(m_backend, app(), [](QJsonObject &data) {
            // Both keys are removed, and the check below confirms that the state then reports no
            // session id. Without that the rest would test the ordinary case.
            data.remove(QStringLiteral("session"));
            data.remove(QStringLiteral("sessionId"));
        }));
        QCOMPARE(app().state()->sessionId(), std::nullopt);
        panel->askDelete(task);
        QVERIFY(requestsSettled(app()));
        QVERIFY(!openConfirm());
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/plan/delete")).isEmpty());
        QVERIFY(m_h->toasts.contains(::tr(QStringLiteral("No session selected — pick one on the left or start a New Team"))));
    }
};

QTEST_MAIN(TestPlanPanel)
#include "tst_plan_panel.moc"
