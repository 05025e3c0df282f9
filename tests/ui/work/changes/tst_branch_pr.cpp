// The branch menu, the pull-request control and its form on a real controller and the test
// backend's real git: menu states, switching and creating branches, push and pull against a
// real remote, the form's fields and what it sends, and which addresses are opened.
#include "tests/ui/work/changes/changes_harness.h"

#include "tests/support/bare_names.h"
#include "tests/support/dialog_state.h"

#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/widgets.h"
#include "ui/work/changes/branch_menu.h"
#include "ui/work/changes/git_action.h"
#include "ui/work/changes/pr_button.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace changes_test;

namespace {
// The pointer leads into the list that was passed in, so it lives no longer than that list. With a
// temporary, as in itemLabelled(menu.items(), …)->value, it may be used within the same statement
// but not kept. Returns null when no label matches, and of equal labels the first one wins.
const GlassDropdownItem *itemLabelled(const QList<GlassDropdownItem> &items, const QString &label)
{
    for (const GlassDropdownItem &it : items)
        if (bare(it.label) == label)
            return &it;
    return nullptr;
}

// Keeps the menu's order, so a comparison with a QStringList checks the order of the entries as
// well as their presence.
QStringList labelsOf(const QList<GlassDropdownItem> &items)
{
    QStringList out;
    for (const GlassDropdownItem &it : items)
        out.append(bare(it.label));
    return out;
}
} // namespace

// Runs the branch menu and the pull-request button against one backend and one controller that
// live for the whole class. init() brings both back to a known state before a test and cleanup()
// closes what a test left open. A test prepares its repository with loadRepo(), builds the widgets
// it needs, and then checks three sides: what they show, what the backend received and what the
// repository holds.
class TestBranchPr : public QObject
{
    Q_OBJECT
    TestBackend m_backend;
    // Filled by startConnected() in initTestCase() and null before that, so app() may be used just
    // between initTestCase() and cleanupTestCase(). Being declared after m_backend, it would also
    // be destroyed before it.
    std::unique_ptr<Harness> m_h;
    // The addresses handed to the opener set in initTestCase(), in order. Tests count them to tell
    // whether a web page would have been opened.
    QList<QUrl> m_opened;
    AppController &app() { return *m_h->app; }

    // Prepares a repository and returns true once the controller shows exactly that repository.
    // The order matters: the backend's repository is replaced first, then the controller forgets
    // its old data and loads the scope, and finally its branches are compared with the backend's.
    // A false result means that a step failed or ran out of time.
    bool loadRepo(const QJsonObject &spec, std::optional<qint64> slot = std::nullopt)
    {
        if (setupRepo(m_backend, spec, slot).isEmpty())
            return false;
        if (!reloadGit(app(), slot))
            return false;
        // A poll sent before the repository changed may have answered first: wait for the
        // branches the repository has now, not for any branches at all.
        QueryList q{{QStringLiteral("session_id"), app().sid().value_or(QString())}};
        if (slot)
            q.append({QStringLiteral("slot_id"), QString::number(*slot)});
        // Asks the backend directly, past the controller, to have an independent value to wait
        // for. The query names the same session and slot as the controller's scope, as another
        // folder would have other branches and the wait would run out.
        const QJsonValue now = m_backend.get(QStringLiteral("/api/git/branches"), q).result();
        if (!now.isObject())
            return false;
        // Compares the whole object, so a late answer about the previous repository does not end
        // the wait unless it is identical. The pull request must have finished loading too,
        // because PrButton depends on it.
        return QTest::qWaitFor([&] { return app().branches() == now.toObject() && !app().prLoading(); }, gitWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The opener captures this object, so cleanupTestCase() replaces it with an empty one
        // before the object goes away.
        GitActions::setWebOpener([this](const QUrl &u) { m_opened.append(u); });
        QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
        // The tests expect this tab: while it is shown, polling keeps the branches loaded.
        // failedActionDoesNotReload leaves it for a while and returns to it.
        app().setTab(QStringLiteral("changes"));
    }
    void cleanupTestCase()
    {
        GitActions::setWebOpener({});
        m_h.reset();
    }
    void init()
    {
        // chipStates changes the language, and a test that fails returns from the middle of its
        // body. Setting English here keeps the texts expected by the next test right in either
        // case.
        setAppLang(QStringLiteral("en"));
        QVERIFY(resetAndPush(m_backend, app()));
        // Emptied after the reset, so that toasts raised by the reset itself do not count. Several
        // tests look at the number of toasts or at the last one.
        m_h->toasts.clear();
        m_opened.clear();
    }
    void cleanup()
    {
        // A failed check leaves the test at once, possibly with a dialog still open, and the next
        // test's openDialog() could then find the wrong one. The loop relies on finish(0) taking
        // the dialog out of what openDialog() returns.
        while (ConfirmDialog *d = openDialog<ConfirmDialog>())
            d->finish(0);
        while (PromptDialog *d = openDialog<PromptDialog>())
            d->finish(0);
        while (FormDialog *d = openDialog<FormDialog>())
            d->finish(0);
        // A fault set by one test must not answer the requests of the next. This also covers a
        // fault for which no number of uses was given.
        QVERIFY(m_backend.clearFaults());
    }

    void withoutRemote()
    {
        QVERIFY(loadRepo({{QStringLiteral("branches"), QJsonArray{QStringLiteral("dev")}}}));
        BranchMenu menu(&app(), QString());
        PrButton pr(&app(), false);
        QCOMPARE(menu.nameText(), QStringLiteral("main"));
        QCOMPARE(menu.countsText(), QString());
        const auto items = menu.items();
        // The branches come first, followed by the actions. The current branch is listed too, but
        // disabled and with a check mark, so it tells where one is without offering a pointless
        // switch.
        QCOMPARE(labelsOf(items), (QStringList{QStringLiteral("dev"), QStringLiteral("main"), QStringLiteral("New branch…"),
                                               QStringLiteral("Pull (fast-forward only)"), QStringLiteral("Push")}));
        QVERIFY(itemLabelled(items, QStringLiteral("dev"))->enabled);
        QVERIFY(!itemLabelled(items, QStringLiteral("main"))->enabled);
        QCOMPARE(itemLabelled(items, QStringLiteral("main"))->icon, QStringLiteral("check"));
        QVERIFY(itemLabelled(items, QStringLiteral("New branch…"))->enabled);
        QVERIFY(itemLabelled(items, QStringLiteral("Pull (fast-forward only)"))->divider);
        // Without a remote there is nowhere to pull from or push to, so both actions are listed
        // but disabled. For the same reason the pull-request button shows nothing and takes up no
        // width.
        QVERIFY(!itemLabelled(items, QStringLiteral("Pull (fast-forward only)"))->enabled);
        QVERIFY(!itemLabelled(items, QStringLiteral("Push"))->enabled);
        QCOMPARE(pr.shown(), PrButton::Shown::Nothing);
        QCOMPARE(pr.width(), 0);
    }

    void remoteWithoutUpstream()
    {
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}}));
        BranchMenu menu(&app(), QString());
        // The remote exists but the branch has no counterpart there. "not pushed" replaces the
        // counts, Pull has no source and is disabled, while Push is offered because it can make
        // the first copy.
        QCOMPARE(menu.countsText(), QStringLiteral("not pushed"));
        QVERIFY(!itemLabelled(menu.items(), QStringLiteral("Pull (fast-forward only)"))->enabled);
        QVERIFY(itemLabelled(menu.items(), QStringLiteral("Push"))->enabled);
        PrButton pr(&app(), false);
        QCOMPARE(pr.shown(), PrButton::Shown::Create);
        QCOMPARE(pr.label(), QStringLiteral("Create PR"));
    }

    void aheadAndBehind_data()
    {
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("behind");
        QTest::addColumn<QString>("text");
        QTest::newRow("ahead 2") << 2 << 0 << "↑2";
        // The behind part brings its own leading space even when it stands alone. Joined to the
        // ahead part this gives the third row: "↑2" and " ↓3" make "↑2 ↓3".
        QTest::newRow("behind 3") << 0 << 3 << " ↓3";
        QTest::newRow("both") << 2 << 3 << "↑2 ↓3";
        QTest::newRow("even") << 0 << 0 << "";
    }
    void aheadAndBehind()
    {
        QFETCH(int, ahead);
        QFETCH(int, behind);
        QFETCH(QString, text);
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}, {QStringLiteral("upstream"), true},
                          {QStringLiteral("ahead"), ahead}, {QStringLiteral("behind"), behind}}));
        BranchMenu menu(&app(), QString());
        QCOMPARE(menu.countsText(), text);
        // Having an upstream is enough for Pull to be enabled; the "even" row, with nothing to
        // fetch by the known counts, asks for it as well.
        QVERIFY(itemLabelled(menu.items(), QStringLiteral("Pull (fast-forward only)"))->enabled);
    }

    // Pull and push against a real remote; the status and the branches reload afterwards.
    void pullAndPush()
    {
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}, {QStringLiteral("upstream"), true}, {QStringLiteral("behind"), 2}}));
        BranchMenu menu(&app(), QString());
        QCOMPARE(menu.countsText(), QStringLiteral(" ↓2"));
        menu.choose(itemLabelled(menu.items(), QStringLiteral("Pull (fast-forward only)"))->value);
        QTRY_COMPARE_WITH_TIMEOUT(menu.countsText(), QString(), waitMs);
        // Read from the real repository, not from the controller: it was 2 commits behind and
        // holds 3 after the pull, its own one and the two that were fetched.
        QCOMPARE(inspect(m_backend).value(QStringLiteral("commits")).toInt(), 3);
        QVERIFY(m_h->toasts.contains(QStringLiteral("Pull: done")));

        // The repository is replaced while the same menu stays alive, so its text must follow the
        // controller's new status without the menu being built again. The wait for "↑1" is needed
        // before Push is chosen.
        QVERIFY(!setupRepo(m_backend, {{QStringLiteral("remote"), true}, {QStringLiteral("upstream"), true}, {QStringLiteral("ahead"), 1}}).isEmpty());
        QVERIFY(reloadGit(app()));
        QTRY_COMPARE_WITH_TIMEOUT(menu.countsText(), QStringLiteral("↑1"), waitMs);
        menu.choose(itemLabelled(menu.items(), QStringLiteral("Push"))->value);
        // Unlike Pull, Push asks first. The dialog is found right after choose() returns, so
        // choose() does not wait for the answer, and the request goes out when the confirm button
        // is clicked.
        ConfirmDialog *d = openDialog<ConfirmDialog>();
        QVERIFY(d);
        bool titled = false, bodied = false;
        // Both texts are looked for among the dialog's labels in one pass. The flags keep a match
        // once found, so the order of the labels does not matter.
        for (QLabel *l : d->findChildren<QLabel *>()) {
            titled = titled || bare(l->text()) == QStringLiteral("Push main?");
            bodied = bodied || bare(l->text()) == QStringLiteral("Its commits are sent to origin.");
        }
        QVERIFY(titled);
        QVERIFY(bodied);
        d->confirmButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(menu.countsText(), QString(), waitMs);
        QVERIFY(m_h->toasts.contains(QStringLiteral("Push: done")));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/git/push")).size(), 1);
    }

    void pushConfirmedAfterScopeChangeSendsNothing()
    {
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}}));
        BranchMenu menu(&app(), QString());
        menu.choose(itemLabelled(menu.items(), QStringLiteral("Push"))->value);
        ConfirmDialog *d = openDialog<ConfirmDialog>();
        QVERIFY(d);
        // The scope changes while the question is still open. A confirmation given for the first
        // folder must not push the one shown now, so the action has to compare the scope at the
        // click with the one it was opened for.
        app().showChanges(2);
        d->confirmButton->click();
        // An empty request log proves something just after the controller's requests have settled;
        // checked earlier, a push still on its way would be missed.
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/git/push")).isEmpty());
        QVERIFY(m_h->toasts.contains(QStringLiteral("Push was not sent: the session or the folder shown has changed.")));
    }

    void switchAndCreateBranches()
    {
        QVERIFY(loadRepo({{QStringLiteral("branches"), QJsonArray{QStringLiteral("dev")}}}));
        BranchMenu menu(&app(), QString());
        menu.choose(itemLabelled(menu.items(), QStringLiteral("dev"))->value);
        QTRY_COMPARE_WITH_TIMEOUT(menu.nameText(), QStringLiteral("dev"), waitMs);
        // The label shows what the controller believes, and inspect() tells which branch is really
        // checked out. Both are checked, here and after the new branch below.
        QCOMPARE(inspect(m_backend).value(QStringLiteral("branch")).toString(), QStringLiteral("dev"));
        QVERIFY(!itemLabelled(menu.items(), QStringLiteral("dev"))->enabled);
        QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/git/switch")).first().value(QStringLiteral("branch")).toString(),
                 QStringLiteral("dev"));

        menu.choose(itemLabelled(menu.items(), QStringLiteral("New branch…"))->value);
        PromptDialog *p = openDialog<PromptDialog>();
        QVERIFY(p);
        // The spaces around the name are dropped before sending: the branch is created and checked
        // out as "feature/pay". Its slash is part of a valid branch name and stays.
        p->line->setText(QStringLiteral("  feature/pay  "));
        p->okButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(menu.nameText(), QStringLiteral("feature/pay"), waitMs);
        QCOMPARE(inspect(m_backend).value(QStringLiteral("branch")).toString(), QStringLiteral("feature/pay"));
    }

    // The branch menu with the keyboard alone: Down on the trigger opens it on an entry, the
    // arrows walk the entries both ways, Enter switches to the branch of the focused entry and
    // the focus goes back to the trigger.
    void branchMenuWithArrowKeys()
    {
        QVERIFY(loadRepo({{QStringLiteral("branches"), QJsonArray{QStringLiteral("dev"), QStringLiteral("qa")}}}));
        // Keyboard focus needs an active window, so the menu is placed in a real top-level window
        // here, while the other tests use a menu without a parent. As a child of the window it is
        // deleted with it.
        QWidget window;
        auto *menu = new BranchMenu(&app(), QString(), &window);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY_WITH_TIMEOUT(itemLabelled(menu->items(), QStringLiteral("qa")), waitMs);
        menu->button()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), menu->button());
        QTest::keyClick(menu->button(), Qt::Key_Down);
        QVERIFY(menu->button()->openMenu());
        // Tells which entry has the focus. qobject_cast gives null both when nothing has the focus
        // and when another kind of widget has it, and the empty string then stands for "not on an
        // entry".
        const auto focusedLabel = [] {
            auto *row = qobject_cast<GlassDropdownItemWidget *>(QApplication::focusWidget());
            return row ? bare(row->item().label) : QString();
        };
        QVERIFY(!focusedLabel().isEmpty());
        // Down until "qa", then Up and Down again between its neighbours.
        for (int i = 0; i < 8 && focusedLabel() != QLatin1String("qa"); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedLabel(), QStringLiteral("qa"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // Which neighbour lies above is left open; it must be an entry with a label and not "qa"
        // itself. This catches an Up that loses the focus or does not move, and the Down after it
        // must lead back.
        const QString above = focusedLabel();
        QVERIFY(!above.isEmpty() && above != QLatin1String("qa"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedLabel(), QStringLiteral("qa"));
        // Cleared right before Enter, so the single switch request counted at the end comes from
        // this key press.
        QVERIFY(m_backend.clearLog());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Closing the menu can involve animations and queued events. settle() runs both to their
        // end, so the focus is checked after it has gone back to the trigger.
        settle();
        QCOMPARE(QApplication::focusWidget(), menu->button());
        QTRY_COMPARE_WITH_TIMEOUT(menu->nameText(), QStringLiteral("qa"), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/git/switch"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(QStringLiteral("branch")).toString(), QStringLiteral("qa"));
    }

    // A branch name that git could read as an option is refused before anything is sent.
    void optionLikeBranchNameRefused()
    {
        QVERIFY(loadRepo({}));
        BranchMenu menu(&app(), QString());
        menu.choose(itemLabelled(menu.items(), QStringLiteral("New branch…"))->value);
        PromptDialog *p = openDialog<PromptDialog>();
        QVERIFY(p);
        p->line->setText(QStringLiteral("--orphan"));
        p->okButton->click();
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/git/branch")).isEmpty());
        // The refusal is the one and only message: no toast about a success or a failed request
        // comes with it. The branch read from the repository afterwards is still "main".
        QCOMPARE(m_h->toasts.size(), 1);
        QVERIFY(bare(m_h->toasts.first()).startsWith(QStringLiteral("New branch was not sent: \"--orphan\" begins with \"-\"")));
        QCOMPARE(inspect(m_backend).value(QStringLiteral("branch")).toString(), QStringLiteral("main"));
        // The backend refuses one as well when asked directly.
        const HttpResult direct = m_backend.post(QStringLiteral("/api/git/switch"),
                                                 QJsonObject{{QStringLiteral("session_id"), QStringLiteral("demo-web")},
                                                             {QStringLiteral("branch"), QStringLiteral("-x")}});
        QCOMPARE(direct.status, 400);
    }

    void failedActionDoesNotReload()
    {
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}, {QStringLiteral("upstream"), true}}));
        // Off the changes tab no poll loads the branches, so any load would be the action's.
        app().setTab(QStringLiteral("chat"));
        BranchMenu menu(&app(), QString());
        BackendFault broken;
        broken.path = QStringLiteral("/api/git/pull");
        broken.status = 500;
        // The text in "error" is what the person gets to read: the toast expected below is "Pull
        // failed: " followed by it.
        broken.body = R"({"ok":false,"error":"not possible to fast-forward"})";
        QVERIFY(m_backend.setFault(broken));
        // Forgets the requests made while the repository was loaded, among them those for the
        // branches, which would otherwise be taken for a reload by the failed action.
        QVERIFY(m_backend.clearLog());
        menu.choose(itemLabelled(menu.items(), QStringLiteral("Pull (fast-forward only)"))->value);
        QTRY_VERIFY_WITH_TIMEOUT(!menu.busy(), waitMs);
        QCOMPARE(m_h->toasts.last(), QStringLiteral("Pull failed: not possible to fast-forward"));
        // busy() ends with the action, but a reload could begin just then. Waiting for the
        // requests to settle gives such a reload time to appear in the log before its absence is
        // checked.
        QVERIFY(harness::requestsSettled(app()));
        QVERIFY(m_backend.requestLog(QStringLiteral("/api/git/branches")).isEmpty());
        app().setTab(QStringLiteral("changes"));
    }

    void workspaceMenuAndForm()
    {
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}, {QStringLiteral("branches"), QJsonArray{QStringLiteral("dev")}}}, 2));
        BranchMenu menu(&app(), QString());
        // For a slot the menu offers neither branches nor "New branch…", although the repository
        // has a "dev" branch. Just the two actions remain.
        QCOMPARE(labelsOf(menu.items()), (QStringList{QStringLiteral("Pull (fast-forward only)"), QStringLiteral("Push")}));
        PrButton pr(&app(), false);
        QCOMPARE(pr.label(), QStringLiteral("Push & create PR"));
        pr.press();
        // The dialog may delete itself once it has finished. QPointer turns null in that case,
        // which finishedOrGone() accepts, where a plain pointer would be left dangling.
        QPointer<FormDialog> form = openDialog<FormDialog>();
        QVERIFY(form);
        auto *title = form->findChild<QLineEdit *>();
        QVERIFY(title);
        const QString shown = title->text();
        // Sent as it stands: no isolation marks travel into the pull request.
        QCOMPARE(shown, QStringLiteral("Work of Linus"));
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(form), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/git/pr"));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(QStringLiteral("slot_id")).toInt(), 2);
        // The title as the person saw it.
        QCOMPARE(bodies.first().value(QStringLiteral("title")).toString(), shown);
        // The repository has "dev" besides the folder's own branch, and that is the base sent when
        // the person changes nothing. formBaseAndErrors shows the other case, in which no base is
        // sent.
        QCOMPARE(bodies.first().value(QStringLiteral("base")).toString(), QStringLiteral("dev"));
        QCOMPARE(bodies.first().value(QStringLiteral("draft")).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Pull request created")), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, waitMs);
        QCOMPARE(m_opened.first(), QUrl(QStringLiteral("https://github.com/velquora/demo/pull/7")));
        // The pull request shows as a chip once it is loaded.
        QTRY_COMPARE_WITH_TIMEOUT(pr.shown(), PrButton::Shown::Chip, waitMs);
        QCOMPARE(pr.label(), QStringLiteral("PR #7 · open"));
    }

    void formBaseAndErrors()
    {
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}}));
        QVERIFY(github(m_backend, {{QStringLiteral("base"), QStringLiteral("main")}}));
        PrButton pr(&app(), false);
        pr.press();
        QPointer<FormDialog> form = openDialog<FormDialog>();
        QVERIFY(form);
        // Only the current branch: the default branch note, and no "base" is sent.
        bool defaultNote = false;
        for (QLabel *l : form->findChildren<QLabel *>())
            defaultNote = defaultNote || l->text() == QStringLiteral("the repository's default branch");
        QVERIFY(defaultNote);
        // The title is still empty, so the form reports the error itself and stays open. The log
        // is checked to hold no request, which shows that the refusal came before sending.
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(form->errorShown(), waitMs);
        QCOMPARE(form->errorText(), QStringLiteral("A title is required"));
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/git/pr")).isEmpty());
        // The title is sent without its outer spaces, as "Checkout", while the body keeps its
        // final line break. The checks on the last request below tell the two treatments apart.
        form->findChild<QLineEdit *>()->setText(QStringLiteral(" Checkout "));
        form->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Body\n"));
        form->findChild<QCheckBox *>()->setChecked(true);
        BackendFault broken;
        broken.path = QStringLiteral("/api/git/pr");
        broken.status = 500;
        broken.body = R"({"ok":false,"error":"gh: not logged in"})";
        // The fault answers one request and is then used up. The first submit fails with the
        // backend's message and the second, from the same form with the same input, succeeds.
        broken.times = 1;
        QVERIFY(m_backend.setFault(broken));
        form->submit();
        QTRY_COMPARE_WITH_TIMEOUT(form->errorText(), QStringLiteral("gh: not logged in"), waitMs);
        QVERIFY(!finishedOrGone(form));
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(form), waitMs);
        const auto bodies = bodiesOf(m_backend, QStringLiteral("/api/git/pr"));
        // The log has the refused request as well as the accepted one, hence two bodies. The last
        // is the one that created the pull request.
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies.last().value(QStringLiteral("title")).toString(), QStringLiteral("Checkout"));
        QCOMPARE(bodies.last().value(QStringLiteral("body")).toString(), QStringLiteral("Body\n"));
        QCOMPARE(bodies.last().value(QStringLiteral("draft")).toBool(), true);
        QVERIFY(!bodies.last().contains(QStringLiteral("base")));
    }

    // The form acts on the folder it was opened for: after a switch it sends nothing and says so.
    void formOfAnotherFolderSendsNothing()
    {
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}}));
        PrButton pr(&app(), false);
        pr.press();
        QPointer<FormDialog> form = openDialog<FormDialog>();
        QVERIFY(form);
        // A title is filled in so that the missing title cannot be the reason for the refusal; the
        // change of scope is what remains.
        form->findChild<QLineEdit *>()->setText(QStringLiteral("Main work"));
        app().showChanges(2);
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(form->errorShown(), waitMs);
        QCOMPARE(form->errorText(), QStringLiteral("The session or the folder shown has changed; nothing was sent."));
        // The form stays open with its text, so nothing the person typed is lost by the refusal.
        QVERIFY(!finishedOrGone(form));
        QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/git/pr")).isEmpty());
    }

    // A pull-request address opens only when it is an http or https address.
    void addressOpensOnlyWhenWeb_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://github.com/o/r/pull/9" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("none") << "" << false;
    }
    void addressOpensOnlyWhenWeb()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}, {QStringLiteral("branches"), QJsonArray{QStringLiteral("dev")}}}));
        // Sets the address that the backend will give back for the pull request created below,
        // which lets the test hand the button an address of its choice.
        QVERIFY(github(m_backend, {{QStringLiteral("url"), url}}));
        PrButton pr(&app(), false);
        pr.press();
        QPointer<FormDialog> form = openDialog<FormDialog>();
        QVERIFY(form);
        form->findChild<QLineEdit *>()->setText(QStringLiteral("T"));
        form->submit();
        QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(form), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Pull request created")), waitMs);
        // The address is dealt with after the success toast is awaited, so the settled requests
        // are the point at which a missing opening can be told from a late one.
        QVERIFY(harness::requestsSettled(app()));
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
        // The warning is expected where there is an address that is not a web one, such as
        // "javascript:alert(1)". Creating the pull request still counts as a success in that case,
        // and its own toast came earlier.
        if (!url.isEmpty() && !opens)
            QVERIFY(m_h->toasts.last().startsWith(QStringLiteral("The pull request's address is not a web address")));
        // The chip of an existing pull request with such an address opens nothing either.
        QVERIFY(github(m_backend, {{QStringLiteral("pr"), QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("number"), 9},
                                                                      {QStringLiteral("state"), QStringLiteral("OPEN")}}}}));
        app().loadPr();
        QTRY_COMPARE_WITH_TIMEOUT(pr.shown(), PrButton::Shown::Chip, waitMs);
        // The https row has already opened one address from the form. Emptying the list makes the
        // count below stand for the press on the chip alone.
        m_opened.clear();
        pr.press();
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
    }

    void chipStates_data()
    {
        QTest::addColumn<QByteArray>("pr");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("purple");
        QTest::newRow("merged") << QByteArray("{\"url\":\"https:/" "/x.io/1\",\"number\":12,\"state\":\"MERGED\",\"title\":\"T\"}") << false
                                << "PR #12 · merged" << true;
        // The compact form drops the "PR " in front, and the draft mark comes before the state:
        // number 3, draft and OPEN give "#3 · draft · open".
        QTest::newRow("draft compact") << QByteArray("{\"url\":\"https:/" "/x.io/1\",\"number\":3,\"state\":\"OPEN\",\"isDraft\":true}") << true
                                       << "#3 · draft · open" << false;
        // Without an address there is nothing a chip could open, so a pull request with a number
        // and a state still counts as absent and the button offers to create one. The "purple"
        // column is not looked at in this row.
        QTest::newRow("no url") << QByteArray(R"({"number":3,"state":"OPEN"})") << false << "Create PR" << false;
    }
    void chipStates()
    {
        QFETCH(QByteArray, pr);
        QFETCH(bool, compact);
        QFETCH(QString, label);
        QFETCH(bool, purple);
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}}));
        QVERIFY(github(m_backend, {{QStringLiteral("pr"), QJsonDocument::fromJson(pr).object()}}));
        app().loadPr();
        QTRY_VERIFY_WITH_TIMEOUT(app().pr().has_value(), waitMs);
        PrButton button(&app(), compact);
        QCOMPARE(button.label(), label);
        if (button.shown() == PrButton::Shown::Chip) {
            QCOMPARE(button.chipColor(), purple ? StatusColor::purple() : StatusColor::green());
            QVERIFY(button.chipTooltip().endsWith(QStringLiteral("\nhttps://x.io/1")));
        }
        // The button built in English stays alive through the change, so its label must follow the
        // language. Just the merged chip is compared, and the controller is set back to English at
        // the end because it is shared with the other tests.
        setAppLang(QStringLiteral("zh"));
        app().setLang(QStringLiteral("zh"));
        if (button.shown() == PrButton::Shown::Chip && purple)
            QVERIFY(button.label().endsWith(QStringLiteral("已合并")));
        app().setLang(QStringLiteral("en"));
    }

    void withoutGhOnlyWarns()
    {
        QVERIFY(loadRepo({{QStringLiteral("remote"), true}}));
        QVERIFY(github(m_backend, {{QStringLiteral("gh"), false}}));
        // Whether gh is available arrives with the answer about the branches, so these are loaded
        // again after the backend's setting has changed. loadRepo() has already made sure that
        // branches() holds a value to look into.
        app().loadBranches();
        QTRY_VERIFY_WITH_TIMEOUT(!app().branches()->value(QStringLiteral("gh")).toBool(), waitMs);
        PrButton pr(&app(), true);
        // The button stays in place without gh. Pressing it explains what to install instead of
        // opening a form whose request could not succeed.
        QCOMPARE(pr.shown(), PrButton::Shown::Create);
        pr.press();
        QVERIFY(!openDialog<FormDialog>());
        QCOMPARE(m_h->toasts.last(),
                 QStringLiteral("Creating a pull request needs the GitHub CLI: install gh and run gh auth login"));
    }
};

QTEST_MAIN(TestBranchPr)
#include "tst_branch_pr.moc"
