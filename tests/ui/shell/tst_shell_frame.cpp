// The workspace frame against the test backend: the breakpoint, the pane resizers and their
// stored widths, the toggles and drawers, the shortcuts, the right pane's tab and reopen rules
// and the top bar.
#include "shell_harness.h"
#include "tests/support/workspace_shell.h"

#include "core/text/i18n.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/kit/frame_controls.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/terminal/terminal_view.h"
#include "core/terminal/term_session.h"
#include "ui/shell/top_bar.h"
#include "ui/kit/widgets.h"
#include "ui/work/team/team_roster.h"
#include "ui/shell/left_pane.h"
#include "ui/shell/session_picker.h"

#include <QApplication>
#include <QMouseEvent>

namespace {
// Sends a press, four moves and a release straight to the widget with sendEvent, so each is
// handled before the next is built and no hit test is involved. A positive dx drags to the right.
// The path is fixed in global coordinates, and each event's local point is worked out afresh,
// because a resizer can move under the pointer while its pane changes width.
void drag(QWidget *w, double dx)
{
    const QPointF local(2, 20);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // Several moves, as a hand would make them.
    for (int i = 1; i <= 4; ++i) {
        // With dx = 700 the moves land at 175, 350, 525 and 700 from the press point. dx is a
        // double, so the division keeps its fraction.
        const QPointF g = global + QPointF(dx * i / 4, 0);
        QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    const QPointF end = global + QPointF(dx, 0);
    // The button that caused the release is the left one, while the set of buttons still held is
    // already empty, which is how Qt reports a real release.
    QMouseEvent release(QEvent::MouseButtonRelease, w->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Keys go to the widget that has the focus, as they would from a keyboard, and to the shell itself
// when nothing in the application has it.
void ctrl(QWidget *shell, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : shell;
    QTest::keyClick(target, key, Qt::ControlModifier);
}

using workspace_test::sessionRow;
using workspace_test::showShell;
} // namespace

// One backend serves every test function and is reset before each, while each test builds its own
// harness and shell. In the tests the shell is declared after the harness, so it is destroyed
// first, while the app object it was built on still exists.
class TestShellFrame : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    // Runs once before all tests. If the backend does not start, the failure here makes Qt Test
    // skip the rest, and the backend's own error text is what gets reported.
    void initTestCase()
    {
        I18n::load();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    // Runs before each test function and each data row. The language is set again because
    // teamTabLabel switches it to Chinese and would otherwise leave that to the tests after it.
    void init()
    {
        QVERIFY(m_backend.reset());
        setAppLang(QStringLiteral("en"));
    }

    // The two rows sit on either side of the breakpoint, so moving the limit by a single pixel
    // fails one of them.
    void breakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("899 is narrow") << 899 << true;
        QTest::newRow("900 is wide") << 900 << false;
    }

    void breakpoint()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), width);
        QVERIFY(shell);
        QCOMPARE(shell->narrow(), narrow);
        // Wide: both panes beside the centre. Narrow: the centre alone, the panes in drawers.
        QCOMPARE(shell->leftPane()->isVisible(), !narrow);
        QCOMPARE(shell->rightPane()->isVisible(), !narrow);
        // The pane is the same object in both modes; only its parent chain changes. Being a
        // descendant of the drawer is what marks the narrow layout, whether or not the drawer is
        // open.
        QCOMPARE(shell->leftDrawer()->isAncestorOf(shell->leftPane()), narrow);
        QCOMPARE(shell->rightDrawer()->isAncestorOf(shell->rightPane()), narrow);
        QCOMPARE(shell->topBar()->productName()->isVisible(), !narrow);
        QCOMPARE(shell->topBar()->liveShown(), !narrow);
        // At 900 the centre gets 900 - 270 - 400 - 10 = 220 pixels; at 899 it takes the whole 899.
        QCOMPARE(shell->centre()->width(), narrow ? width : width - 270 - 400 - 10);
    }

    void leftResizerStopsAt480AndStoresIt()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1500);
        QVERIFY(shell);
        // The drag goes far past the limit on purpose, so the result shows the clamp and not the
        // distance. Going back, 480 - 1000 would be negative, and the width stops at 200.
        drag(shell->leftResizer(), 700);
        QCOMPARE(shell->leftWidth(), 480.0);
        QCOMPARE(shell->leftPane()->width(), 480);
        // The preference is read as an optional, so the comparison also fails when nothing was
        // stored under the key.
        QCOMPARE(h.prefs->number(QStringLiteral("leftW")), std::optional<double>(480.0));
        drag(shell->leftResizer(), -1000);
        QCOMPARE(shell->leftWidth(), 200.0);
        QCOMPARE(h.prefs->number(QStringLiteral("leftW")), std::optional<double>(200.0));
    }

    void rightResizerShrinksTo280()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1600);
        QVERIFY(shell);
        // The right pane grows when its resizer moves left: from 400, a drag of -120 gives 520.
        // Then 520 - 900 would be -380, and the width stops at 280.
        drag(shell->rightResizer(), -120);
        QCOMPARE(shell->rightWidth(), 520.0);
        drag(shell->rightResizer(), 900);
        QCOMPARE(shell->rightWidth(), 280.0);
        QCOMPARE(shell->rightPane()->width(), 280);
        QCOMPARE(h.prefs->number(QStringLiteral("rightW")), std::optional<double>(280.0));
    }

    void storedWidthsAndFlagsAreReadAsStored()
    {
        ShellHarness h(m_backend.url().toString());
        // The preferences are written before the shell is built, so it has them to start from. The
        // half pixel shows that the width is kept as a double and not rounded on reading.
        h.prefs->setNumber(QStringLiteral("leftW"), 333.5);
        h.prefs->setNumber(QStringLiteral("rightW"), 1000);  // stored values are not clamped again
        h.prefs->setFlag(QStringLiteral("leftOpen"), false);
        h.connect();
        auto shell = showShell(h.app.get(), 1800);
        QVERIFY(shell);
        QCOMPARE(shell->leftWidth(), 333.5);
        QCOMPARE(shell->rightWidth(), 1000.0);
        QVERIFY(!shell->leftOpen());
        QVERIFY(!shell->leftPane()->isVisible());
        // The window is 1800 wide and the left pane is closed, which leaves room for the full 1000
        // pixels.
        QCOMPARE(shell->rightPane()->width(), 1000);
    }

    // In the wide layout a toggle changes both the open flag and its stored copy, in both
    // directions, and the shortcut and the top bar button lead to the same result.
    void wideToggleFlipsAndStores()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        ctrl(shell.get(), Qt::Key_B);
        QVERIFY(!shell->leftOpen());
        QVERIFY(!shell->leftPane()->isVisible());
        QCOMPARE(h.prefs->flag(QStringLiteral("leftOpen")), std::optional<bool>(false));
        click(shell->topBar()->leftToggle());
        QVERIFY(shell->leftOpen());
        QCOMPARE(h.prefs->flag(QStringLiteral("leftOpen")), std::optional<bool>(true));
        ctrl(shell.get(), Qt::Key_J);
        QVERIFY(!shell->rightOpen());
        QCOMPARE(h.prefs->flag(QStringLiteral("rightOpen")), std::optional<bool>(false));
    }

    // In the narrow layout the same shortcuts open a drawer and leave the open flags and the
    // preferences alone. A stored value here would alter the wide layout the next time it is
    // shown.
    void narrowShortcutsOpenDrawers()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 800);
        QVERIFY(shell);
        ctrl(shell.get(), Qt::Key_B);
        QVERIFY(shell->leftDrawer()->isOpen());
        QVERIFY(shell->leftPane()->isVisible());
        QVERIFY(shell->leftOpen());
        // The check is for the key being absent, which is stricter than checking its value:
        // storing an unchanged "true" would fail too.
        QVERIFY(!h.prefs->contains(QStringLiteral("leftOpen")));
        shell->leftDrawer()->close();
        ctrl(shell.get(), Qt::Key_J);
        QVERIFY(shell->rightDrawer()->isOpen());
        QVERIFY(!h.prefs->contains(QStringLiteral("rightOpen")));
        // Widening the window brings the panes back beside the centre, as the flags say.
        shell->resize(1400, 800);
        // Lets pending resize and layout events run before the geometry mode is checked.
        QApplication::processEvents();
        QVERIFY(!shell->narrow());
        // The right drawer was still open when the window grew, so it has to go away through the
        // change of layout alone.
        QVERIFY(!shell->rightDrawer()->isVisible());
        QVERIFY(shell->leftPane()->isVisible() && shell->rightPane()->isVisible());
    }

    // Ctrl+B means something to a program in a terminal, so the frame must not take it while a
    // terminal view has the focus. The second half sends the same key to the shell to show that
    // the shortcut itself still works.
    void aFocusedTerminalKeepsItsKeys()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        // The session lives on the stack and the view keeps working with it, while the view's
        // parent is the centre, which outlives this local. That is why the view is deleted by hand
        // at the end.
        TermSession session(std::nullopt, QStringLiteral("t"));
        auto *term = new TerminalView(&session, shell->centre());
        term->setGeometry(10, 10, 300, 200);
        term->show();
        term->setFocus();
        // Focus may arrive only after the event loop has run, so this waits; a key sent earlier
        // would not test the focused case.
        QTRY_VERIFY(term->hasFocus());
        QTest::keyClick(term, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(shell->leftOpen());
        QVERIFY(!h.prefs->contains(QStringLiteral("leftOpen")));
        // Elsewhere in the frame the same keys act.
        shell->setFocus();
        QTest::keyClick(shell.get(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!shell->leftOpen());
        // Must come before the end of the function: the session, declared after the shell, is
        // destroyed first, and a view left to its parent would outlive it.
        delete term;
    }

    void ctrlKOpensThePicker()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        // No picker exists until it is first asked for, so the one found after Ctrl+K was made by
        // the shortcut.
        QVERIFY(!shell->window()->findChild<SessionPicker *>());
        ctrl(shell.get(), Qt::Key_K);
        auto *picker = shell->window()->findChild<SessionPicker *>();
        QVERIFY(picker);
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->pickerModel()->shown().size(), 2);
        QCOMPARE(picker->panelRect().width(), 560);
        picker->dismiss();
        // The top bar's session button opens it as well.
        QTest::mouseClick(shell->topBar()->sessionButton(), Qt::LeftButton);
        // The picker is looked up again on every retry instead of reusing the earlier pointer, so
        // the check holds whether dismissing hid the first picker or destroyed it.
        QTRY_VERIFY(shell->window()->findChild<SessionPicker *>() && shell->window()->findChild<SessionPicker *>()->isVisible());
    }

    // The wide row runs the same steps without a drawer, to show that picking a session there
    // leaves the left pane in place.
    void pickingInTheDrawerClosesIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 800;
        QTest::newRow("wide") << 1400;
    }

    void pickingInTheDrawerClosesIt()
    {
        QFETCH(int, width);
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), width);
        QVERIFY(shell);
        // The argument chooses the side: true is the left pane, false the right. In the narrow
        // layout this opens the drawer that the pick has to close.
        if (shell->narrow())
            shell->toggle(true);
        SessionList *list = shell->leftPane()->sessionList();
        const int row = sessionRow(list, QStringLiteral("demo-paper"));
        QVERIFY(row >= 0);
        QVERIFY(m_backend.clearLog());
        list->pickRow(row);
        // The drawer must be closed as soon as pickRow returns, while the change of session is
        // waited for, since it goes through the backend.
        QCOMPARE(shell->leftDrawer()->isOpen(), false);
        QTRY_COMPARE_WITH_TIMEOUT(h.app->sid(), std::optional<QString>(QStringLiteral("demo-paper")), shellWaitMs);
        if (!shell->narrow())
            QVERIFY(shell->leftPane()->isVisible());
    }

    void theRosterIsBuiltWhenItsTabIsFirstShown()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        RightPane *pane = shell->rightPane();
        QCOMPARE(pane->tab(), QStringLiteral("preview"));
        // A hidden tab costs nothing at the start.
        QVERIFY(!pane->teamBody());
        QVERIFY(shell->findChildren<TeamRoster *>().isEmpty());
        click(pane->tabWidget(QStringLiteral("team")));
        QCOMPARE(pane->tab(), QStringLiteral("team"));
        // A QPointer turns null when its widget is destroyed, so the later checks can tell a
        // roster that was kept and hidden from one that was deleted and built anew.
        QPointer<QWidget> roster = pane->teamBody();
        QVERIFY(qobject_cast<TeamRoster *>(roster.data()));
        QCOMPARE(pane->currentBody(), roster.data());
        QVERIFY(roster->isVisible());
        // Once built it stays: leaving the tab and coming back shows the same roster.
        click(pane->tabWidget(QStringLiteral("preview")));
        QVERIFY(pane->currentBody() != roster.data());
        QVERIFY(roster && !roster->isVisible());
        click(pane->tabWidget(QStringLiteral("team")));
        QCOMPARE(pane->currentBody(), roster.data());
        QCOMPARE(shell->findChildren<TeamRoster *>().size(), 1);
    }

    // An open preview holds the right pane on its own tab: the click on "team" has no effect until
    // the preview is cleared, after which the same click works.
    void previewKeepsThePreviewTab()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        h.app->openPreview(QStringLiteral("src/app.ts"));
        click(shell->rightPane()->tabWidget(QStringLiteral("team")));
        QCOMPARE(shell->rightTab(), QStringLiteral("preview"));
        h.app->clearPreview();
        click(shell->rightPane()->tabWidget(QStringLiteral("team")));
        QCOMPARE(shell->rightTab(), QStringLiteral("team"));
        QCOMPARE(shell->rightPane()->tab(), QStringLiteral("team"));
        // A state push keeps "team" once nothing asks for the preview.
        const quint64 before = h.app->revisions().state;
        QVERIFY(m_backend.pushState());
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().state > before, shellWaitMs);
        QCOMPARE(shell->rightTab(), QStringLiteral("team"));
    }

    // Opening the pane for a diff is temporary: it shows the pane but leaves the stored flag at
    // false. It happens once for a given open diff, so a user who hides the pane again is not
    // overruled by a repeat of the same path.
    void aNewDiffReopensTheRightPane()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        {
            // The inner block destroys the first shell before the second is built on the same app,
            // so the second can learn the flag only from the preferences.
            auto shell = showShell(h.app.get(), 1400);
            QVERIFY(shell);
            shell->toggle(false);
            QVERIFY(!shell->rightOpen());
            h.app->openDiff(jsonObject(R"({"path":"src/a.ts","status":"modified"})"));
            QVERIFY(shell->rightOpen());
            QVERIFY(shell->rightPane()->isVisible());
            QCOMPARE(h.prefs->flag(QStringLiteral("rightOpen")), std::optional<bool>(false));
            // Hidden again while the same diff stays open: asking for it again leaves it hidden.
            shell->toggle(false);
            h.app->openDiff(jsonObject(R"({"path":"src/a.ts","status":"modified"})"));
            QVERIFY(!shell->rightOpen());
            // Closing the diff forgets it, so the same path reopens the pane later.
            h.app->closeDiff();
            h.app->openDiff(jsonObject(R"({"path":"src/a.ts","status":"modified"})"));
            QVERIFY(shell->rightOpen());
            // A preview path never reopens a closed pane.
            h.app->closeDiff();
            // The pane is open again from the diff above, so it has to be hidden before the
            // preview can be tested against a closed pane.
            shell->toggle(false);
            h.app->openPreview(QStringLiteral("README.md"));
            QVERIFY(!shell->rightOpen());
        }
        // The reopening was not stored: a new shell starts with the stored flag.
        auto next = showShell(h.app.get(), 1400);
        QVERIFY(next);
        QVERIFY(!next->rightOpen());
    }

    void teamTabLabel()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        // The expected count comes from the app's state, and the check for more than zero keeps
        // the label test from passing on an empty team.
        const int live = int(h.app->state()->liveSlots().size());
        QVERIFY(live > 0);
        QCOMPARE(shell->rightPane()->teamLabel(), QStringLiteral("Team  ") + QString::number(live));
        // Released agents do not count; the count follows the next push.
        h.app->selectSession(QStringLiteral("demo-paper"));
        QTRY_COMPARE_WITH_TIMEOUT(h.app->sid(), std::optional<QString>(QStringLiteral("demo-paper")), shellWaitMs);
        QCOMPARE(shell->rightPane()->teamLabel(), QStringLiteral("Team  1"));
        setAppLang(QStringLiteral("zh"));
        // The leading :: picks the global tr function; inside a QObject class a plain tr would
        // find the static member of QObject instead. The label is compared straight after the
        // language change, with no push in between.
        QCOMPARE(shell->rightPane()->teamLabel(), ::tr(QStringLiteral("Team")) + QStringLiteral("  1"));
        // Proves that the Chinese text differs from the English one. Without it, a missing
        // translation would let the line above pass with an unchanged label.
        QVERIFY(::tr(QStringLiteral("Team")) != QStringLiteral("Team"));
    }

    void topBar()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        // The bar shows the connection status, so the socket has to be live before "live" and the
        // green dot can be expected.
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, shellWaitMs);
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        TopBar *bar = shell->topBar();
        QCOMPARE(bar->sessionButton()->name(), shownName(h.app->state()->session()->name()));
        QCOMPARE(bar->sessionButton()->dotColor(), StatusColor::green());
        // Counted from the same slots the bar is given, so the expected text follows the backend's
        // data instead of a fixed number.
        int online = 0;
        for (const Slot &s : h.app->state()->slots())
            online += s.online() ? 1 : 0;
        QCOMPARE(bar->onlineText(), QStringLiteral("%1 online").arg(online));
        QVERIFY(bar->onlineShown());
        QCOMPARE(bar->liveText(), QStringLiteral("live"));
        QCOMPARE(bar->brokerColor(), StatusColor::green());
        QVERIFY(bar->brokerLabelShown());
        // isVisibleTo asks whether the button would show if the bar did, so a hidden parent cannot
        // make this check pass by accident.
        QVERIFY(!bar->logButton()->isVisibleTo(bar));  // remote mode
        QVERIFY(bar->leftToggle()->toolTip().contains(QStringLiteral("Ctrl+B")));
        QVERIFY(bar->rightToggle()->toolTip().contains(QStringLiteral("Ctrl+J")));

        // No session and a dead broker: "No session selected", a red dot, no online count.
        QJsonObject model = m_backend.model();
        // An id that matches no session leaves the app with a state but without a current session,
        // which is the case the checks below need.
        model.insert(QStringLiteral("selected"), QStringLiteral("no-such-session"));
        model.insert(QStringLiteral("brokerAlive"), false);
        QVERIFY(m_backend.loadState(model));
        // The state pointer is tested first because the condition is evaluated repeatedly while
        // the new state is on its way.
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state() && !h.app->state()->session(), shellWaitMs);
        QCOMPARE(bar->sessionButton()->name(), QStringLiteral("No session selected"));
        QCOMPARE(bar->brokerColor(), StatusColor::red());
        QVERIFY(!bar->onlineShown());
        QCOMPARE(shell->rightPane()->teamLabel(), QStringLiteral("Team  0"));
    }

    // Two cases without a session, in order: with the broker running the centre shows the welcome
    // view, and once the broker is reported dead the note takes its place. The same local model is
    // edited twice, so the second load still has no session.
    void welcomeOrBrokerNoteWithoutSession()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        QJsonObject model = m_backend.model();
        model.insert(QStringLiteral("selected"), QStringLiteral("no-such-session"));
        QVERIFY(m_backend.loadState(model));
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state() && !h.app->state()->session(), shellWaitMs);
        auto *welcome = shell->centre()->findChild<WelcomeView *>();
        QVERIFY(welcome);
        QTRY_VERIFY(welcome->isVisible());
        model.insert(QStringLiteral("brokerAlive"), false);
        QVERIFY(m_backend.loadState(model));
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state() && !h.app->state()->brokerAlive(), shellWaitMs);
        QVERIFY(!welcome->isVisible());
        // The centre may hold several notes, hidden ones among them, so the search asks for one
        // that is both visible and carries this exact text.
        bool noteShown = false;
        for (auto *note : shell->centre()->findChildren<EmptyNote *>())
            if (note->isVisible() && note->label()->text() == QStringLiteral("Broker is not running."))
                noteShown = true;
        QVERIFY(noteShown);
    }

    // A push that changes nothing must update the views in place. A model reset would make an
    // attached Qt view drop its selection and current item, so the reset count must stay the same,
    // and the left pane must still be the same object.
    void viewsStayAliveAcrossPushes()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        SessionList *list = shell->leftPane()->sessionList();
        const int resets = list->sessionModel()->resetCount();
        QWidget *left = shell->leftPane();
        const quint64 rev = h.app->revisions().state;
        QVERIFY(m_backend.pushState());
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().state > rev, shellWaitMs);
        QCOMPARE(shell->leftPane(), left);
        QCOMPARE(list->sessionModel()->resetCount(), resets);
    }
};

// Supplies a main that creates a QApplication, which widgets need, and runs the test slots. The
// class is declared in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestShellFrame)
#include "tst_shell_frame.moc"
