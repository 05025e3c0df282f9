// The workspace with the keyboard, against the test backend: the picker and the session menu
// give the focus back and keep Tab inside; a push never moves the focus; the window's keys
// reach it from a focused terminal; the pane resizer follows the pointer back from its limit;
// switching to the activity tab puts the keyboard in the first waiting approval, and it moves on
// as the approvals are answered.
#include "centre_harness.h"
#include "shell_harness.h"
#include "tests/support/screenshot_looks.h"
#include "tests/support/workspace_shell.h"

#include "core/terminal/term_session.h"
#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/dropdown.h"
#include "ui/project/files/explorer.h"
#include "ui/kit/widgets.h"
#include "ui/shell/banners.h"
#include "ui/shell/session_bar.h"
#include "ui/shell/session_centre.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"
#include "ui/shell/top_bar.h"
#include "ui/terminal/terminal_view.h"
#include "ui/shell/left_pane.h"
#include "ui/shell/session_picker.h"
#include "ui/shell/tab_strip.h"
#include "ui/work/activity/activity_panel.h"
#include "ui/work/activity/approval_cards.h"
#include "ui/work/activity/timeline_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

using centre_test::editedModel;
using centre_test::loadAndWait;

namespace {

// The keys go to the window: it must hold the keyboard, not only be drawn.
std::unique_ptr<Shell> showShell(AppController *app, int width, int height = 800)
{
    return workspace_test::showShell(app, width, height, workspace_test::Wait::Active);
}

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(k), mods);
}

// The selected session's entry with its session's "status" set.
void setStatus(QJsonObject &entry, const QString &status)
{
    QJsonObject session = entry.value(QStringLiteral("session")).toObject();
    session.insert(QStringLiteral("status"), status);
    entry.insert(QStringLiteral("session"), session);
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A closed menu fades out before it goes: run the fade to its end.
void finishMenus()
{
    AnimationClock::instance().finishAll();
    flush();
    flush();
}

void mouse(QWidget *w, QEvent::Type type, const QPointF &global)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, w->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestWorkspaceFocus : public QObject {
    Q_OBJECT

    TestBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void init()
    {
        QVERIFY(m_backend.reset());
        setAppLang(QStringLiteral("en"));
    }

    // The picker (Ctrl+K) keeps Tab inside and gives the focus back on Escape; a pick hands it
    // to the picked session's composer. The window's keys work again without a click.
    void pickerGivesFocusBackAndKeepsTab_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::newRow("escape") << false;
        QTest::newRow("enter picks") << true;
    }
    void pickerGivesFocusBackAndKeepsTab()
    {
        QFETCH(bool, pick);
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        QWidget *start = shell->topBar()->findChild<QAbstractButton *>();
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        key(Qt::Key_K, Qt::ControlModifier);
        auto *picker = shell->window()->findChild<SessionPicker *>();
        QVERIFY(picker);
        for (int i = 0; i < 4; ++i) {
            key(Qt::Key_Tab);
            QVERIFY(picker->isAncestorOf(QApplication::focusWidget()));
        }
        key(Qt::Key_Space);   // typed into the search field, never a press on a control below
        QVERIFY(shell->leftOpen());
        picker->searchField()->clear();
        key(pick ? Qt::Key_Return : Qt::Key_Escape);
        flush();
        QVERIFY(!shell->window()->findChild<SessionPicker *>());
        if (pick)
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget()->objectName(), QStringLiteral("composerInput"), shellWaitMs);
        else
            QCOMPARE(QApplication::focusWidget(), start);
        key(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!shell->leftOpen());
    }

    // However the person switches to the activity tab while approvals wait, the keyboard lands in
    // the first card, which shows its ring, and Tab walks its answers. An answered card hands the
    // keyboard to the next one, the last one to the timeline.
    void switchingToActivityFocusesTheFirstCard_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("a click on the tab") << "click";
        QTest::newRow("the tab strip's keys") << "keys";
        QTest::newRow("the banner's Review") << "review";
    }
    void switchingToActivityFocusesTheFirstCard()
    {
        QFETCH(QString, way);
        ShellHarness h(m_backend.url().toString());
        h.connect();
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            QJsonArray approvals = e.value(QStringLiteral("approvals")).toArray();
            approvals.append(QJsonObject{{"id", 32}, {"slot_id", 1}, {"tool", "Bash"}, {"title", "List"}, {"input", QJsonObject{{"command", "ls"}}}});
            e.insert(QStringLiteral("approvals"), approvals);
        })));
        h.app->setTab(QStringLiteral("chat"));
        auto shell = showShell(h.app.get(), 1440, 900);
        QVERIFY(shell);
        auto *centre = static_cast<SessionCentre *>(shell->centre());
        TabStripRow *strip = centre->tabStrip()->row();
        const int activityTab = int(centre::tabIds().indexOf(QStringLiteral("activity")));
        if (way == QLatin1String("click")) {
            QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(activityTab).center());
        } else if (way == QLatin1String("keys")) {
            strip->setFocus(Qt::TabFocusReason);
            key(Qt::Key_Home);
            for (int i = 0; i < activityTab; ++i)
                key(Qt::Key_Right);
            key(Qt::Key_Return);
        } else {
            BannerView *approvals = nullptr;
            for (BannerView *v : centre->banners()->views())
                if (v->kind() == centre::BannerKind::Approvals)
                    approvals = v;
            QVERIFY(approvals);
            approvals->buttons().first()->setFocus(Qt::TabFocusReason);
            key(Qt::Key_Return);
        }
        QCOMPARE(h.app->tab(), QStringLiteral("activity"));
        flush();
        auto *activity = qobject_cast<ActivityPanel *>(centre->tabView());
        QVERIFY(activity);
        QCOMPARE(activity->approvals()->cards().size(), 2);
        ApprovalCard *first = activity->approvals()->cards().at(0);
        ApprovalCard *second = activity->approvals()->cards().at(1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first->noteField()));
        QVERIFY(first->showsFocusRing());
        QVERIFY(!second->showsFocusRing());
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first->allowButton()));
        QVERIFY(first->showsFocusRing());
        // Answered, the first goes: the keyboard moves to the second card's note.
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(activity->approvals()->cards().size(), 1, shellWaitMs);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second->noteField()));
        QVERIFY(second->showsFocusRing());
        // The last one goes: the keyboard rests on the timeline.
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second->denyButton()));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(activity->approvals()->cards().isEmpty(), shellWaitMs);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(activity->timeline()));
    }

    // The session menu of a row gives the focus back where it was when it closes.
    void sessionMenuGivesFocusBack()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        auto *list = shell->findChild<SessionList *>();
        QVERIFY(list);
        shell->setFocus(Qt::OtherFocusReason);
        const int row = workspace_test::firstSessionRow(list);
        DropdownMenu *menu = list->openMenu(row);
        QVERIFY(menu);
        QVERIFY(menu->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), shell.get());
    }

    // A push that disables the focused button, or takes away the banner whose button has the
    // focus, leaves the focus in the centre instead of moving it to the next control.
    void pushNeverMovesFocus_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::newRow("Pause turns disabled") << "pause";
        QTest::newRow("banner goes away") << "banner";
    }
    void pushNeverMovesFocus()
    {
        QFETCH(QString, focused);
        centre_test::Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), centre_test::waitMs);
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            setStatus(e, QStringLiteral("active"));
            e.insert(QStringLiteral("qaMode"), true);
        })));
        SessionCentre centre(h.app.get());
        centre.resize(1300, 700);
        centre.show();
        centre.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&centre));
        QWidget *target = nullptr;
        if (focused == QLatin1String("pause")) {
            target = centre.bar()->button(SessionBar::Pause);
        } else {
            for (BannerView *v : centre.banners()->views())
                if (v->kind() == centre::BannerKind::QaMode)
                    target = v->buttons().first();
        }
        QVERIFY(target);
        QVERIFY(target->isEnabled());
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            setStatus(e, QStringLiteral("paused"));
            e.insert(QStringLiteral("qaMode"), false);
        })));
        flush();
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now);
        // Not handed on to another control (which would show a ring and take Space): it rests
        // on a container that Tab never stops at.
        QVERIFY2(now->focusPolicy() == Qt::NoFocus, now->metaObject()->className());
        QVERIFY(centre.isAncestorOf(now));
    }

    // From a focused terminal, Ctrl+Shift+B/J/K reach the window's actions.
    void windowKeysFromAFocusedTerminal_data()
    {
        QTest::addColumn<int>("k");
        QTest::newRow("Ctrl+Shift+B hides the sessions pane") << int(Qt::Key_B);
        QTest::newRow("Ctrl+Shift+J hides the preview pane") << int(Qt::Key_J);
        QTest::newRow("Ctrl+Shift+K opens the picker") << int(Qt::Key_K);
    }
    void windowKeysFromAFocusedTerminal()
    {
        QFETCH(int, k);
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        TermSession session(std::nullopt, QStringLiteral("t"));
        auto *term = new TerminalView(&session, shell->centre());
        term->setGeometry(10, 10, 300, 200);
        term->show();
        term->setFocus();
        QTRY_VERIFY(term->hasFocus());
        QTest::keyClick(term, Qt::Key(k), Qt::ControlModifier | Qt::ShiftModifier);
        if (k == Qt::Key_B)
            QVERIFY(!shell->leftOpen());
        else if (k == Qt::Key_J)
            QVERIFY(!shell->rightOpen());
        else
            QVERIFY(shell->window()->findChild<SessionPicker *>());
        delete term;
    }

    // A pane that stopped at its limit follows the pointer again as soon as it comes back:
    // dragged 400 right (the pane stops at 480) and 300 back, the pane is 100 wider than before.
    void resizerFollowsThePointerBackFromItsLimit()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1500);
        QVERIFY(shell);
        QCOMPARE(shell->leftWidth(), 270.0);
        Resizer *r = shell->leftResizer();
        const QPointF g = r->mapToGlobal(QPointF(2, 20));
        mouse(r, QEvent::MouseButtonPress, g);
        mouse(r, QEvent::MouseMove, g + QPointF(400, 0));
        QCOMPARE(shell->leftWidth(), 480.0);
        mouse(r, QEvent::MouseMove, g + QPointF(100, 0));
        QCOMPARE(shell->leftWidth(), 370.0);
        mouse(r, QEvent::MouseMove, g + QPointF(-300, 0));
        QCOMPARE(shell->leftWidth(), 200.0);
        mouse(r, QEvent::MouseMove, g + QPointF(-20, 0));
        QCOMPARE(shell->leftWidth(), 250.0);
        mouse(r, QEvent::MouseButtonRelease, g + QPointF(-20, 0));
        QCOMPARE(h.prefs->number(QStringLiteral("leftW")), std::optional<double>(250.0));
    }

    // The "menu open" mark follows the session when a push reorders the list.
    void menuMarkFollowsItsSession()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        SessionList list(h.app.get());
        list.resize(300, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto rowOf = [&list](const QString &id) { return workspace_test::sessionRow(&list, id); };
        const QString research = QStringLiteral("demo-paper");
        QVERIFY(rowOf(research) >= 0);
        QVERIFY(list.openMenu(rowOf(research)));
        QCOMPARE(list.menuOpenRow(), rowOf(research));
        const int before = rowOf(research);
        // The other session is archived: it moves below, and the research session moves up.
        QVERIFY(loadAndWait(m_backend, *h.app, editedModel(m_backend, [](QJsonObject &e) {
            setStatus(e, QStringLiteral("archived"));
        })));
        list.sync();
        QVERIFY(rowOf(research) != before);
        QCOMPARE(list.menuOpenRow(), rowOf(research));
    }

    // Tab reaches the session list; arrows walk the sessions over the headings, Enter opens
    // one, and the menu key or Shift+F10 opens its menu, whose closing gives the focus back to
    // the list, also after a confirmation the menu opened.
    void sessionListWithTheKeyboard()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        auto *list = shell->leftPane()->sessionList();
        QTRY_VERIFY(list->sessionModel()->rowCount() >= 3);
        shell->topBar()->leftToggle()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40 && QApplication::focusWidget() != list; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(list->showsKeyRing());
        // It arrives on the selected session.
        const SessionListModel *model = list->sessionModel();
        QCOMPARE(model->row(list->keyRow()).session.id(), *h.app->state()->sessionId());
        QStringList order;
        for (const SessionRow &r : model->rows())
            if (!r.heading)
                order.append(r.session.id());
        QVERIFY(order.size() >= 2);
        const auto onSession = [&] { return model->row(list->keyRow()).session.id(); };
        key(Qt::Key_Home);
        QCOMPARE(onSession(), order.first());
        for (qsizetype i = 1; i < order.size(); ++i) {
            key(Qt::Key_Down);
            QCOMPARE(onSession(), order.at(i));
            QVERIFY(!model->row(list->keyRow()).heading);
        }
        key(Qt::Key_Down); // stays on the last one
        QCOMPARE(onSession(), order.last());
        key(Qt::Key_Up);
        QCOMPARE(onSession(), order.at(order.size() - 2));
        QVERIFY(shell->leftPane()->grab().save(looks::shotDir() + QStringLiteral("/session_list_keyboard.png")));

        // Enter opens the session the keyboard is on.
        const QString other = order.first() == *h.app->state()->sessionId() ? order.at(1) : order.first();
        key(Qt::Key_Home);
        if (onSession() != other)
            key(Qt::Key_Down);
        QCOMPARE(onSession(), other);
        QVERIFY(m_backend.clearLog());
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state()->sessionId() == other, shellWaitMs);
        // The picked session's composer takes the keyboard; Shift+F6 goes back to the list,
        // on that session.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget()->objectName(), QStringLiteral("composerInput"), shellWaitMs);
        key(Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(onSession(), other);

        // Shift+F10 and the menu key open the menu of that row; Escape gives the focus back.
        for (const bool menuKey : {false, true}) {
            if (menuKey)
                key(Qt::Key_Menu);
            else
                key(Qt::Key_F10, Qt::ShiftModifier);
            QCOMPARE(list->menuOpenRow(), list->keyRow());
            QVERIFY(QApplication::focusWidget() != list);
            key(Qt::Key_Escape);
            finishMenus();
            QCOMPARE(list->menuOpenRow(), -1);
            QCOMPARE(QApplication::focusWidget(), list);
        }

        // An entry with a confirmation: declining it gives the focus back to the list too.
        key(Qt::Key_Menu);
        DropdownMenu *menu = nullptr;
        for (auto *m : shell->window()->findChildren<DropdownMenu *>())
            if (m->isVisible())
                menu = m;
        QVERIFY(menu);
        GlassDropdownItemWidget *relaunch = nullptr;
        for (auto *row : menu->rows())
            if (row->item().label == QLatin1String("Relaunch disconnected agents"))
                relaunch = row;
        QVERIFY(relaunch);
        relaunch->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        flush();
        QWidget *dialog = QApplication::focusWidget();
        QVERIFY(dialog && !list->isAncestorOf(dialog) && dialog != list);
        key(Qt::Key_Escape);
        flush();
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/session/relaunch")).isEmpty());
    }

    // While the backend is away nothing in the side panes that needs it can be used: the
    // session list neither opens nor shows its menus (an open one closes), the new-team and
    // new-session buttons, the session picker, the explorer and the right pane's body are
    // disabled. Coming back enables them again and leaves the focus where it is.
    void offlineDisablesTheSidePanesAndKeepsTheFocus()
    {
        ShellHarness h(m_backend.url().toString());
        h.connect();
        auto shell = showShell(h.app.get(), 1400);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(h.app->online(), shellWaitMs);
        LeftPane *left = shell->leftPane();
        SessionList *list = left->sessionList();
        const int row = workspace_test::firstSessionRow(list);
        QVERIFY(list->actionsEnabled());
        QVERIFY(left->newTeamButton()->isEnabled());
        QVERIFY(shell->topBar()->sessionButton()->isEnabled());
        QVERIFY(shell->rightPane()->currentBody()->isEnabled());
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), list);
        QVERIFY(list->openMenu(row));
        QCOMPARE(list->menuOpenRow(), row);

        QVERIFY(m_backend.refuseUpgrades(2, 403, QStringLiteral("/ws")));
        QVERIFY(m_backend.closeSockets(QStringLiteral("ws"), 1001));
        QTRY_VERIFY_WITH_TIMEOUT(!h.app->online(), shellWaitMs);
        finishMenus();
        QVERIFY(h.app->state()); // the kept state is still shown, as not live
        QVERIFY(!list->actionsEnabled());
        QCOMPARE(list->menuOpenRow(), -1);
        // The window's focus stays on the list (the platform may take the activation away
        // meanwhile; the window keeps its focus widget for when it comes back).
        QCOMPARE(shell->focusWidget(), list);
        QVERIFY(!list->openMenu(row));
        QTest::keyClick(list, Qt::Key_Menu);
        QCOMPARE(list->menuOpenRow(), -1);
        QVERIFY(!left->newTeamButton()->isEnabled());
        QVERIFY(!left->newSessionButton()->isEnabled());
        QVERIFY(!left->explorer()->isEnabled());
        QVERIFY(!shell->topBar()->sessionButton()->isEnabled());
        QVERIFY(!sessionPicker(shell.get(), h.app.get()));
        QVERIFY(!shell->rightPane()->currentBody()->isEnabled());
        QVERIFY(shell->grab().save(looks::shotDir() + QStringLiteral("/workspace_offline.png")));
        QVERIFY(m_backend.clearLog());
        const int other = [&] {
            for (int i = 0; i < list->sessionModel()->rowCount(); ++i)
                if (!list->sessionModel()->row(i).heading
                    && list->sessionModel()->row(i).session.id() != *h.app->state()->sessionId())
                    return i;
            return -1;
        }();
        QVERIFY(other >= 0);
        list->pickRow(other);
        QTest::keyClick(list, Qt::Key_Return);
        // The list still scrolls and walks with the keyboard.
        QTest::keyClick(list, Qt::Key_End);
        QVERIFY(list->keyRow() >= 0);

        QTRY_VERIFY_WITH_TIMEOUT(h.app->online(), 30000);
        flush();
        QVERIFY(list->actionsEnabled());
        QVERIFY(left->newTeamButton()->isEnabled());
        QVERIFY(left->newSessionButton()->isEnabled());
        QVERIFY(left->explorer()->isEnabled());
        QVERIFY(shell->topBar()->sessionButton()->isEnabled());
        QVERIFY(shell->rightPane()->currentBody()->isEnabled());
        QCOMPARE(shell->focusWidget(), list);
        // Nothing was asked of the backend while it was away.
        for (const QJsonValue &v : m_backend.requestLog(QStringLiteral("/api/session")))
            QVERIFY(v.toObject().value(QStringLiteral("method")).toString() != QLatin1String("POST"));
        QVERIFY(list->openMenu(row));
    }
};

QTEST_MAIN(TestWorkspaceFocus)
#include "tst_workspace_focus.moc"
