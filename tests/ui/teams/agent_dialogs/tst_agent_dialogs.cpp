// The agent dialogs on a real controller and the test backend: what opens, what the forms show,
// what they post (and refuse to post), for which session and agent, and that the forms keep
// their widgets, focus and caret while pushes and registry reloads arrive.
#include "tests/ui/teams/agent_dialogs/dialogs_harness.h"

#include "tests/support/dialog_state.h"
#include "tests/support/bare_names.h"
#include "tests/support/in_sight.h"

#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/fields.h"
#include "ui/kit/style.h"
#include "ui/teams/agent_dialogs/add_agent_dialog.h"
#include "ui/teams/agent_dialogs/role_dialog.h"
#include "ui/teams/agent_dialogs/send_back_dialog.h"
#include "ui/teams/agent_dialogs/settings_dialog.h"
#include "ui/teams/fields/approval_mode_chooser.h"
#include "ui/teams/fields/field_note.h"
#include "ui/teams/fields/growing_text.h"
#include "ui/teams/fields/model_fields.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace dialogs_test;
using namespace registry_fixture;

// One backend and one controller serve the whole run, so init() has to put data, language,
// registries, request log and toasts back before each test. A typical test opens a dialog, drives
// it through the form's accessors, submits, and then reads the request log through bodiesOf(): the
// posted body proves what was sent, and an empty list proves that the form refused on its own.
class TestAgentDialogs : public QObject {
  Q_OBJECT
  TestBackend m_backend;
  // Made once in initTestCase() and dropped in cleanupTestCase(). Whatever a test changes in the
  // controller or the toast list outlives that test until init() resets it.
  std::unique_ptr<Harness> m_h;
  // The widget the dialogs are opened for, new for each test. addAgentOpensNothingForAGoneView
  // destroys it early; the second reset() in cleanup() then finds an empty pointer and does
  // nothing.
  std::unique_ptr<QWidget> m_context;

  AppController &app() { return *m_h->app; }

  // Dereferences the lookup unchecked, so the id must exist in the current state. The result is a
  // copy: a dialog opened from it shows the agent as it was at this moment, even if the state is
  // reloaded afterwards.
  Slot slot(qint64 id) { return *app().state()->slotById(id); }

  // Replaces the whole slot list rather than adding to it, so an agent left out of the array is
  // gone from the session. Wrap the call in QVERIFY, since what follows relies on the new list.
  bool setSlots(const QJsonArray &slots) {
    return loadAndWait(m_backend, app(), editedModel(m_backend, [&](QJsonObject &e) {
      e.insert(QStringLiteral("slots"), slots);
    }));
  }

  // Opens the add-agent form over the context and waits for its three loads.
  AddAgentForm *openAddAgent(QPointer<FormDialog> *dialog = nullptr, const QString &sid = QStringLiteral("demo-web")) {
    // Kept apart from the dialog pointer because the callback may answer with null: done says that
    // an answer came, d says whether a dialog came with it.
    bool done = false;
    FormDialog *d = nullptr;
    addAgentDialog(m_context.get(), &app(), sid, [&](FormDialog *f) {
      d = f;
      done = true;
    });
    // A time-out and an answer without a dialog both end as null, so the caller's QVERIFY(form)
    // catches either.
    if (!QTest::qWaitFor([&] { return done; }, waitMs) || !d)
      return nullptr;
    // Written only on success. The caller holds a QPointer because the dialog may be deleted after
    // it finishes; the pointer then turns null instead of dangling.
    if (dialog)
      *dialog = d;
    return d->findChild<AddAgentForm *>();
  }

  // Takes a Slot instead of an id, so a test can show an agent that differs from the one in the
  // state. The form pointer is written only on success; callers start it at nullptr and check it
  // together with the dialog.
  FormDialog *openSettings(const Slot &s, SettingsForm **form) {
    bool done = false;
    FormDialog *d = nullptr;
    settingsDialog(m_context.get(), &app(), QStringLiteral("demo-web"), s, [&](FormDialog *f) {
      d = f;
      done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, waitMs) || !d)
      return nullptr;
    *form = d->findChild<SettingsForm *>();
    return d;
  }

  // Comes back for an accepted and for a refused submit alike, so the caller must check which one
  // happened. finishedOrGone() stands first in the condition because d may already be null, and
  // busy() must not be called then.
  void submitAndWait(const QPointer<FormDialog> &d) {
    d->submit();
    QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(d) || !d->busy(), waitMs);
  }

private Q_SLOTS:
  // Qt Test runs this once before the first test and runs no test at all if it fails, so the tests
  // can use app() without checking m_h.
  void initTestCase() {
    QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
  }
  // Dialogs go first: they were opened with the context widget and the controller, which are
  // destroyed in the next two steps.
  void cleanupTestCase() {
    closeDialogs();
    m_context.reset();
    m_h.reset();
  }
  // Qt Test calls this before each test function and again before each data row, so rows do not
  // inherit anything from one another.
  void init() {
    // Expected texts are in English, while some rows of addAgentModelSourceShowsEveryChoiceWhole
    // switch to Chinese.
    setAppLang(QStringLiteral("en"));
    QVERIFY(resetAndPush(m_backend, app()));
    // addAgentLaunchesForItsSession leaves the controller on demo-paper. Without this wait the
    // next test could start before the selection is back.
    QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-web"), waitMs);
    // One test serves claude as not installed; that answer must not carry over into tests that
    // expect claude to be the first choice.
    app().invalidateAvailability();
    QVERIFY(serveRegistries(m_backend, providersJson(), clisJson()));
    // Cleared after the setup requests, so that the counts and the first() lookups on the log see
    // only what the test itself caused.
    QVERIFY(m_backend.clearLog());
    m_h->toasts.clear();
    m_context = std::make_unique<QWidget>();
    m_context->resize(1000, 800);
    m_context->show();
    // Checks on focus, visibility and geometry need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_context.get()));
  }
  // Also runs after a failed test, since a failing QVERIFY merely returns from the test function.
  // A dialog left open that way is closed here, before its context goes.
  void cleanup() {
    closeDialogs();
    m_context.reset();
  }

  // ---- add agent

  void addAgentLaunchesForItsSession() {
    // Must come before the form is opened, because the form takes its availability from the loads
    // made while opening.
    QVERIFY(serveRegistries(m_backend, providersJson(), clisJson(), {{QStringLiteral("claude"), false}}));
    QPointer<FormDialog> d;
    AddAgentForm *form = openAddAgent(&d);
    QVERIFY(form);
    QCOMPARE(form->sessionId(), QStringLiteral("demo-web"));
    // Claude is not installed: the first available type is chosen, and the list says so.
    QCOMPARE(form->values().type, QStringLiteral("codex"));
    QCOMPARE(form->typePick()->buttonText(), QStringLiteral("codex"));
    QVERIFY(form->typePick()->items().first().label.endsWith(QStringLiteral(" (not installed)")));
    QVERIFY(form->nameEdit()->hasFocus());
    // A new agent is fully autonomous, and the form says what that lets it do.
    QCOMPARE(form->values().approvalMode, QStringLiteral("bypass"));
    QVERIFY(form->chooser()->radio(QStringLiteral("bypass"))->isChecked());
    QVERIFY(form->chooser()->description(QStringLiteral("bypass"))->isVisible());
    QCOMPARE(form->values().apiProviderId, QStringLiteral("deepseek"));
    QCOMPARE(form->values().cliId, QStringLiteral("qwen"));

    // Keystrokes rather than setText(), so the fields are filled the way a person fills them.
    QTest::keyClicks(form->nameEdit(), QStringLiteral("Bo"));
    form->roleField()->choose(QStringLiteral("Code Reviewer"));
    QTest::keyClicks(form->taskEdit(), QStringLiteral("Review the refund path"));
    QTest::keyClicks(form->ownershipEdit(), QStringLiteral("src/pay/** ,, tests/pay/**"));
    QVERIFY(choose(form->modelFields()->effortPick(), QStringLiteral("xhigh")));
    QCOMPARE(form->values().effort, QStringLiteral("xhigh"));
    // The ticked box becomes "isolated": true in the body.
    form->workspaceBox()->click();
    QTest::keyClicks(form->modelFields()->modelEdit(), QStringLiteral("gpt-6.2-sol"));

    // Another session gets selected meanwhile: the form still acts on the one it was opened for.
    QVERIFY(m_backend.post(QStringLiteral("/api/session"), QJsonObject{{"session_id", "demo-paper"}}).status == 200);
    // The controller must have switched before the submit; otherwise "demo-web" in the body would
    // not show that the form keeps its own session.
    QTRY_COMPARE_WITH_TIMEOUT(app().sid().value_or(QString()), QStringLiteral("demo-paper"), waitMs);

    // Enter in a one-line field submits.
    form->nameEdit()->setFocus();
    QTest::keyClick(form->nameEdit(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(d), waitMs);
    const QList<QJsonObject> bodies = bodiesOf(m_backend, QStringLiteral("/api/agents/add"));
    QCOMPARE(bodies.size(), 1);
    // Whole objects are compared, so a surplus key fails as well as a missing one. The form also
    // holds deepseek as API provider and qwen as CLI, but the type is codex and neither may
    // appear. The empty role description is sent as "", not left out.
    QCOMPARE(bodies.first(), QJsonDocument::fromJson("{\"session_id\":\"demo-web\",\"agent_type\":\"codex\",\"name\":\"Bo\","
        "\"role\":\"Code Reviewer\",\"role_description\":\"\",\"initial_task\":\"Review the refund path\","
        "\"file_ownership\":[\"src/pay/**\",\"tests/pay/**\"],\"model\":\"gpt-6.2-sol\",\"approval_mode\":\"bypass\","
        "\"effort\":\"xhigh\",\"isolated\":true}").object());
    QTRY_VERIFY_WITH_TIMEOUT(m_h->toasts.contains(QStringLiteral("Launching Bo…")), waitMs);
  }

  // The two rows stop at different checks. The first leaves the form blank and fails on the
  // required fields; the second has to fill name, role and task to get as far as the check on the
  // CLI.
  void addAgentRefusesBeforeSending_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cli");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing fields") << "claude" << "" << "Name, role and task are required";
    QTest::newRow("cli not installed") << "custom" << "kimi" << "Kimi CLI is not installed. Install: pip install kimi-cli";
  }
  void addAgentRefusesBeforeSending() {
    QFETCH(QString, type);
    QFETCH(QString, cli);
    QFETCH(QString, error);
    QPointer<FormDialog> d;
    AddAgentForm *form = openAddAgent(&d);
    QVERIFY(form);
    form->chooseType(type);
    if (!cli.isEmpty()) {
      // The type is set to custom above, before the CLI pick is used. "Kim" typed here is looked
      // for again at the end.
      QVERIFY(choose(form->modelFields()->cliPick(), cli));
      QTest::keyClicks(form->nameEdit(), QStringLiteral("Kim"));
      form->roleField()->choose(QStringLiteral("Worker"));
      QTest::keyClicks(form->taskEdit(), QStringLiteral("Go"));
    }
    // The long form scrolls; the person is at its top when pressing the button.
    QScrollArea *scroll = d->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // Guards the test itself: if the whole form fitted without scrolling, the error label would be
    // in sight anyway and the later check would prove nothing.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    scroll->verticalScrollBar()->setValue(0);
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(d) || !d->busy(), waitMs);
    // Has to hold before the next lines use d, which would be null if the dialog had closed and
    // been deleted.
    QVERIFY(!finishedOrGone(d));
    QCOMPARE(bare(d->errorText()), error);
    QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/agents/add")).isEmpty());
    // The message below the last field is brought into sight and takes the focus.
    QVERIFY(inSight(scroll, d->errorLabel()));
    QVERIFY(d->errorLabel()->hasFocus());
    // The values stay for a correction.
    if (!cli.isEmpty())
      QCOMPARE(form->nameEdit()->text(), QStringLiteral("Kim"));
  }

  void addAgentApiPicksTheFirstProviderThatArrives() {
    // Overrides the providers served by init(), so the form opens with an empty list and has no
    // provider to preselect.
    QVERIFY(serveRegistries(m_backend, QJsonArray{}, clisJson()));
    QPointer<FormDialog> d;
    AddAgentForm *form = openAddAgent(&d);
    QVERIFY(form);
    form->chooseType(QStringLiteral("api"));
    QVERIFY(form->modelFields()->noProviderText()->isVisible());
    QTest::keyClicks(form->nameEdit(), QStringLiteral("Api"));
    form->roleField()->choose(QStringLiteral("Worker"));
    QTest::keyClicks(form->taskEdit(), QStringLiteral("Summarise"));
    // Name, role and task are filled by now, so the missing provider is the only reason left to
    // refuse.
    submitAndWait(d);
    QCOMPARE(d->errorText(), QStringLiteral("Add an API provider first (Manage providers…)"));

    // "Manage providers…" opens the registry over the form and returns at once; the form stays.
    QVERIFY(form->modelFields()->manageProvidersButton());
    // The test carries on right after the click, which works only while the registry dialog opens
    // without blocking; a nested event loop would hold it here.
    form->modelFields()->manageProvidersButton()->click();
    QVERIFY(!finishedOrGone(d));
    // A provider saved there reaches the form through the controller's reload.
    QVERIFY(serve(m_backend, QStringLiteral("/api/providers/list"), providersJson()));
    // Serving new data changes only what the backend will answer. The controller has to load it,
    // and the callback marks the moment when the form can be checked.
    bool loaded = false;
    app().loadProviders([&](const QList<ApiProvider> &) { loaded = true; });
    QTRY_VERIFY_WITH_TIMEOUT(loaded, waitMs);
    QCOMPARE(form->values().apiProviderId, QStringLiteral("deepseek"));
    QCOMPARE(bare(form->modelFields()->providerPick()->buttonText()), QStringLiteral("DeepSeek"));
    // The Claude source stays the login.
    QCOMPARE(form->values().claudeProviderId, QString());
    submitAndWait(d);
    QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(d), waitMs);
    // Taking the first body is right because the refused attempt above posted nothing; had it
    // posted, its body would be the one found here.
    QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/add")).first().value(QStringLiteral("provider")).toString(),
             QStringLiteral("deepseek"));
  }

  // Walks claude, gemini, codex. Effort "high" and mode "ask" are set on claude; gemini offers
  // neither, so the values fall to "" and "bypass" and the form explains both with a visible text.
  void addAgentTypeSwitches() {
    AddAgentForm *form = openAddAgent();
    QVERIFY(form);
    QVERIFY(choose(form->modelFields()->effortPick(), QStringLiteral("high")));
    form->chooser()->radio(QStringLiteral("ask"))->click();
    QCOMPARE(form->values().approvalMode, QStringLiteral("ask"));
    QVERIFY(choose(form->typePick(), QStringLiteral("gemini")));
    QCOMPARE(form->values().type, QStringLiteral("gemini"));
    QCOMPARE(form->values().effort, QString());
    QCOMPARE(form->values().approvalMode, QStringLiteral("bypass"));
    QVERIFY(!form->chooser()->radio(QStringLiteral("ask"))->isEnabled());
    QVERIFY(form->chooser()->note()->isVisible());
    QVERIFY(form->modelFields()->noEffortText()->isVisible());
    QVERIFY(choose(form->typePick(), QStringLiteral("codex")));
    // Codex can ask again, yet the earlier "ask" does not come back: a mode dropped by a switch
    // stays dropped until it is picked anew.
    QCOMPARE(form->values().approvalMode, QStringLiteral("bypass"));
    QVERIFY(form->chooser()->radio(QStringLiteral("ask"))->isEnabled());
    QVERIFY(form->chooser()->note()->isHidden());
  }

  void addAgentKeepsFocusAndCaretAcrossPushes() {
    AddAgentForm *form = openAddAgent();
    QVERIFY(form);
    QLineEdit *name = form->nameEdit();
    QTest::keyClicks(name, QStringLiteral("Grace Hopper"));
    // Index 6 of "Grace Hopper" is the H, and three characters from there are "Hop". A selection
    // is a sharp probe: QLineEdit::setText() drops it even when the text is the same, so a
    // needless rewrite of the field shows up.
    name->setSelection(6, 3);
    GrowingText *task = form->taskEdit();
    // Remembered to prove that a state push really reached the controller; without that, unchanged
    // widgets would mean nothing.
    const quint64 before = app().revisions().state;
    QVERIFY(setSlots(QJsonArray{slotJson(9, QStringLiteral("Zed"), QStringLiteral("Worker"), QStringLiteral("codex"),
                                         QStringLiteral("working"))}));
    QVERIFY(app().revisions().state > before);
    bool loaded = false;
    // A registry reload reaches the form by another way than a state push, so it is triggered
    // separately.
    app().loadClis([&](const QList<CliProfile> &) { loaded = true; });
    QTRY_VERIFY_WITH_TIMEOUT(loaded, waitMs);
    // Compares pointers: the form must keep the same widget objects, not build new ones with equal
    // content.
    QCOMPARE(form->nameEdit(), name);
    QCOMPARE(form->taskEdit(), task);
    QVERIFY(name->hasFocus());
    QCOMPARE(name->text(), QStringLiteral("Grace Hopper"));
    QCOMPARE(name->selectedText(), QStringLiteral("Hop"));
  }

  void addAgentWorksWithTheKeyboard() {
    QPointer<FormDialog> d;
    AddAgentForm *form = openAddAgent(&d);
    QVERIFY(form);
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // key events below are sent to whatever it returns.
    QVERIFY(QTest::qWaitForWindowActive(d));
    // Tab walks the form top to bottom; multi-line fields pass it on instead of typing it.
    QList<QWidget *> expected{form->nameEdit(), form->roleField()->pick()->button(), form->descriptionEdit(),
                              form->taskEdit(), form->ownershipEdit(), form->workspaceBox()};
    form->nameEdit()->setFocus(Qt::TabFocusReason);
    // Starts at 1 because the name field already has the focus: six entries take five presses of
    // Tab. A widget added between them belongs in the list at its place.
    for (int i = 1; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), expected.at(i));
    }
    // The focus passed through this field on the way, so an empty text shows that Tab was not
    // typed into it.
    QCOMPARE(form->taskEdit()->text(), QString());
    // Space ticks the focused box; the keyboard reaches the model rows and the approval modes.
    QTest::keyClick(form->workspaceBox(), Qt::Key_Space);
    QVERIFY(form->values().isolated);
    QList<QWidget *> reached;
    // Twelve presses are meant to pass the model rows and the modes. The order is not checked
    // here, only that four widgets are among the stops; a form with many more stops may need a
    // higher count.
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached << QApplication::focusWidget();
    }
    QVERIFY(reached.contains(form->modelFields()->sourcePick()->button()));
    QVERIFY(reached.contains(form->modelFields()->modelEdit()));
    QVERIFY(reached.contains(form->modelFields()->effortPick()->button()));
    QVERIFY(reached.contains(form->chooser()->radio(QStringLiteral("bypass"))));
    // Ctrl+Enter in a multi-line field submits (here refused: the name is missing).
    QTest::keyClick(form->taskEdit(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(d->errorShown(), waitMs);
    QCOMPARE(d->errorText(), QStringLiteral("Name, role and task are required"));
    // The submitting Ctrl+Enter must not leave a line break behind in the field.
    QCOMPARE(form->taskEdit()->text(), QString());
  }

  // Every choice of the Model source pick reads whole in the opened dialog; the Manage button
  // goes under the pick when both do not fit on one line, and stays beside it when they do.
  void addAgentModelSourceShowsEveryChoiceWhole_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("providerName");
    // Whether the API provider pick, holding only this name as its longest, keeps its button beside.
    QTest::addColumn<bool>("apiBeside");
    // Each language runs with a short and a long name. The last column covers only the API
    // provider pick; for the source pick either arrangement is accepted.
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("DeepSeek") << true;
    QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("DeepSeek") << true;
    QTest::newRow("en, long provider") << QStringLiteral("en") << QStringLiteral("Zhipu GLM Coding Plan (international)")
                                       << false;
    QTest::newRow("zh, long provider") << QStringLiteral("zh") << QStringLiteral("智谱 GLM 编程套餐（国际版，按用量计费）")
                                       << false;
  }
  void addAgentModelSourceShowsEveryChoiceWhole() {
    QFETCH(QString, lang);
    QFETCH(QString, providerName);
    QFETCH(bool, apiBeside);
    setAppLang(lang);
    QJsonArray providers = providersJson();
    // Only the name of the first provider changes. Its id stays "deepseek", which is why the test
    // can still choose it by that key. QJson values are copies, so the edited object is put back
    // with replace().
    QJsonObject first = providers.at(0).toObject();
    first.insert(QStringLiteral("name"), providerName);
    providers.replace(0, first);
    QVERIFY(serveRegistries(m_backend, providers, clisJson()));
    QPointer<FormDialog> d;
    AddAgentForm *form = openAddAgent(&d);
    QVERIFY(form);
    QCOMPARE(form->values().type, QStringLiteral("claude"));
    // The three choices may arrive after the dialog is open, and the loop below would pass on an
    // empty list without checking a label.
    QTRY_COMPARE_WITH_TIMEOUT(form->modelFields()->sourcePick()->items().size(), 3, waitMs);
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Lets pending layout work run, so that the sizes read below are final. The same is done after
    // each change that may move something.
    QApplication::processEvents();

    Pick *source = form->modelFields()->sourcePick();
    // Has to match the font the pick draws its labels in; if that changes in the kit, the
    // comparison with textRoom() loses its meaning until this line follows.
    const QFontMetrics fm(uiFont(13, 500));
    for (const PickItem &item : source->items())
      QVERIFY2(fm.horizontalAdvance(item.label) <= source->textRoom(),
               qPrintable(QStringLiteral("%1 in %2 px").arg(item.label).arg(source->textRoom())));
    // The longest choice shows whole also as the chosen one.
    QVERIFY(choose(source, QStringLiteral("deepseek")));
    QCOMPARE(bare(source->buttonText()), providerName);
    QApplication::processEvents();
    QVERIFY(fm.horizontalAdvance(providerName) <= source->textRoom());

    AppButton *manage = form->modelFields()->manageProvidersButton();
    QVERIFY(manage && manage->isVisible());
    // The container of the pick's box and the button. geometry() is relative to the parent, so box
    // and button can be compared with each other and with line->rect() without mapping.
    QWidget *line = manage->parentWidget();
    const QRect box = source->parentWidget()->geometry();
    const QRect button = manage->geometry();
    QVERIFY(line->rect().contains(box));
    QVERIFY(line->rect().contains(button));
    // Holds for both arrangements, beside and below; only an overlap fails, and the message then
    // gives the numbers.
    QVERIFY2(!box.intersects(button), qPrintable(QStringLiteral("box %1,%2 %3x%4, button %5,%6")
                                                    .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                                    .arg(button.x()).arg(button.y())));
    // The button keeps its natural width: room for the pick may not be won by squeezing it.
    QCOMPARE(button.width(), manage->sizeHint().width());
    // The form shows the line whole: nothing under it is drawn over it.
    QWidget *help = form->modelFields()->sourceHelp();
    // The two widgets have different parents, so both are mapped to the form before the top of the
    // help text is compared with the bottom edge of the line.
    QVERIFY(help->mapTo(form, QPoint(0, 0)).y() >= line->mapTo(form, QPoint(0, line->height())).y());
    // When the button wraps, the line needs more height at the same width. A height below
    // heightForWidth() would cut off the second row.
    QVERIFY(line->height() >= line->heightForWidth(line->width()));

    // The API provider pick: beside while its names are short, under the pick for a long one.
    QVERIFY(choose(form->typePick(), QStringLiteral("api")));
    QApplication::processEvents();
    // Asked for again after the type switch instead of reusing the pointer from the Claude rows.
    AppButton *apiManage = form->modelFields()->manageProvidersButton();
    QVERIFY(apiManage && apiManage->isVisible());
    Pick *provider = form->modelFields()->providerPick();
    for (const PickItem &item : provider->items())
      QVERIFY(fm.horizontalAdvance(item.label) <= provider->textRoom());
    const QRect apiBox = provider->parentWidget()->geometry();
    // Beside means starting to the right of the box and above its bottom edge. QRect::right() is
    // the last pixel inside: for a box at 0 with width 200 it is 199, so a button at 200 passes.
    if (apiBeside) {
      QVERIFY(apiManage->geometry().left() > apiBox.right());
      QVERIFY(apiManage->geometry().top() < apiBox.bottom());
    } else {
      QVERIFY(apiManage->geometry().top() > apiBox.bottom());
    }
  }

  void addAgentOpensNothingForAGoneView() {
    // An ordinary successful answer that only comes 400 ms late. This keeps the opening of the
    // form pending long enough for the context to be destroyed in between.
    BackendFault slow;
    slow.path = QStringLiteral("/api/clis/list");
    slow.delayMs = 400;
    slow.status = 200;
    slow.body = QJsonDocument(QJsonObject{{"ok", true}, {"result", clisJson()}}).toJson(QJsonDocument::Compact);
    QVERIFY(m_backend.setFault(slow));
    bool done = false;
    // A marker that is never dereferenced. Starting from nullptr, the final comparison could not
    // tell a callback that delivered null from one that left the variable alone.
    FormDialog *opened = reinterpret_cast<FormDialog *>(1);
    addAgentDialog(m_context.get(), &app(), QStringLiteral("demo-web"), [&](FormDialog *d) {
      opened = d;
      done = true;
    });
    m_context.reset();
    // The callback has to come even though the view is gone, so that whoever waits for it is
    // released.
    QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    QCOMPARE(opened, nullptr);
    QVERIFY(!openForm());
  }

  void escapeCancelsWithoutSending() {
    QPointer<FormDialog> d;
    AddAgentForm *form = openAddAgent(&d);
    QVERIFY(form);
    QTest::keyClicks(form->nameEdit(), QStringLiteral("Bo"));
    QTest::keyClick(form->nameEdit(), Qt::Key_Escape);
    // No waiting here: Escape closes the dialog at once, even with text already typed.
    QVERIFY(finishedOrGone(d));
    QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/agents/add")).isEmpty());
  }

  // ---- settings

  void settingsRefusesAnUnreadableLimit_data() {
    QTest::addColumn<QString>("typed");
    // "inf" and "-200" are valid input for a plain conversion to double, so it takes more than a
    // failed conversion to refuse them.
    QTest::newRow("units") << "10k";
    QTest::newRow("word") << "abc";
    QTest::newRow("infinity") << "inf";
    QTest::newRow("negative") << "-200";
  }
  void settingsRefusesAnUnreadableLimit() {
    QFETCH(QString, typed);
    SettingsForm *form = nullptr;
    QPointer<FormDialog> d = openSettings(slot(2), &form);
    QVERIFY(d && form);
    // setText() replaces whatever limit the agent had, so the field holds exactly the row's text.
    form->tokenLimitEdit()->setText(typed);
    submitAndWait(d);
    QVERIFY(!finishedOrGone(d));
    QCOMPARE(d->errorText(), QStringLiteral("Token limit: enter a number without units or signs, or leave it empty"));
    QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/agents/settings")).isEmpty());
    // The focus goes to the field to be corrected, unlike the add-agent form, where the error
    // label takes it.
    QVERIFY(form->tokenLimitEdit()->hasFocus());
  }

  // First checks what the form shows for a stored agent, then changes each value so that the
  // posted body reveals how it is encoded.
  void settingsShowsAndSavesTheAgent() {
    SettingsForm *form = nullptr;
    QPointer<FormDialog> d = openSettings(slot(1), &form);
    QVERIFY(d && form);
    // Ada: claude on opus, effort high, a limit of 1.5M; the session default is the hint.
    QCOMPARE(form->modelFields()->modelEdit()->text(), QStringLiteral("opus"));
    QCOMPARE(form->tokenLimitEdit()->text(), QStringLiteral("1500000"));
    QCOMPARE(form->tokenLimitEdit()->placeholderText(), QStringLiteral("session default 2000000"));
    QCOMPARE(form->modelFields()->effortPick()->buttonText(), QStringLiteral("high"));
    // An existing agent's source is shown but cannot be changed, so the Manage button is not there
    // either.
    QVERIFY(!form->modelFields()->sourcePick()->isPickEnabled());
    QCOMPARE(form->modelFields()->sourcePick()->buttonText(), QStringLiteral("Anthropic (your Claude login)"));
    QVERIFY(!form->modelFields()->manageProvidersButton());
    QVERIFY(form->modelFields()->modelEdit()->hasFocus());

    // The blanks are there to be trimmed: the body must carry "sonnet".
    form->modelFields()->modelEdit()->setText(QStringLiteral(" sonnet "));
    // The entry with the empty key is a real choice and is sent as "effort": "". That differs from
    // leaving the key out, as the next test expects where effort is not available.
    QVERIFY(choose(form->modelFields()->effortPick(), QString()));
    // An empty limit is posted as null, not as 0 and not as a missing key.
    form->tokenLimitEdit()->clear();
    form->chooser()->radio(QStringLiteral("auto"))->click();
    // The effort menu closes first; then Enter in a one-line field submits.
    QTRY_VERIFY_WITH_TIMEOUT(!form->modelFields()->effortPick()->button()->openMenu(), waitMs);
    // The menu was a window of its own; the dialog must be active again before setFocus() and the
    // key press can work.
    QVERIFY(QTest::qWaitForWindowActive(d));
    form->tokenLimitEdit()->setFocus();
    QTest::keyClick(form->tokenLimitEdit(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(d), waitMs);
    // Comparing the whole list checks the number of posts together with the content.
    QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/settings")),
             QList<QJsonObject>{QJsonDocument::fromJson("{\"session_id\":\"demo-web\",\"slot_id\":1,\"model\":\"sonnet\","
        "\"approval_mode\":\"auto\",\"token_limit\":null,\"effort\":\"\"}").object()});
    // No message in the answer: the form's own word.
    QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts, QStringList{QStringLiteral("Saved")}, waitMs);
    // Closes the circle: the saved model has to come back from the backend into the controller's
    // state.
    QTRY_COMPARE_WITH_TIMEOUT(app().state()->slotById(1)->settings().model, QStringLiteral("sonnet"), waitMs);
  }

  void settingsOfUnattendedAndProviderAgents() {
    // The dialog takes the agent as it was shown; the backend knows agents 3 and 1.
    const Slot fang(slotJson(3, QStringLiteral("Fang"), QStringLiteral("QA Engineer"), QStringLiteral("gemini"),
                             QStringLiteral("idle"), {{"approval_mode", "ask"}}));
    const Slot deep(slotJson(1, QStringLiteral("Deep"), QStringLiteral("Worker"), QStringLiteral("claude"),
                             QStringLiteral("working"),
                             {{"model", "deepseek-chat"}, {"effort", "max"}, {"provider_id", "deepseek"}}));
    SettingsForm *form = nullptr;
    QPointer<FormDialog> d = openSettings(fang, &form);
    QVERIFY(d && form);
    QCOMPARE(form->tokenLimitEdit()->text(), QString());
    QVERIFY(form->chooser()->radio(QStringLiteral("ask"))->isChecked());
    // The stored "ask" is shown as checked although it can no longer be picked for gemini. Saving
    // without a change must send it back as it is instead of turning it into "bypass".
    QVERIFY(!form->chooser()->radio(QStringLiteral("ask"))->isEnabled());
    QVERIFY(form->chooser()->radio(QStringLiteral("bypass"))->isEnabled());
    submitAndWait(d);
    // On success d may already be null, so the message has to check it before reading the error
    // text.
    QVERIFY2(finishedOrGone(d), qPrintable(d ? d->errorText() : QString()));

    d = openSettings(deep, &form);
    QVERIFY(d && form);
    QCOMPARE(bare(form->modelFields()->sourcePick()->buttonText()), QStringLiteral("DeepSeek"));
    // The agent has "max" stored, but with this provider the form shows effort as not available.
    QVERIFY(form->modelFields()->noEffortText()->isVisible());
    submitAndWait(d);
    QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(d), waitMs);
    // Bodies come in the order of the submits: index 0 is Fang, index 1 is Deep.
    const QList<QJsonObject> bodies = bodiesOf(m_backend, QStringLiteral("/api/agents/settings"));
    QCOMPARE(bodies.size(), 2);
    QVERIFY(!bodies.at(0).contains(QStringLiteral("effort")));
    QCOMPARE(bodies.at(0).value(QStringLiteral("approval_mode")).toString(), QStringLiteral("ask"));
    // Effort the form shows as not available is not sent.
    QVERIFY(!bodies.at(1).contains(QStringLiteral("effort")));
  }

  // ---- role

  void roleDialogAssigns() {
    // Nothing is loaded first, so there is no callback to wait for: the dialog is open when the
    // call returns, and openForm() finds it.
    roleDialog(m_context.get(), &app(), QStringLiteral("demo-web"), slot(2));
    QPointer<FormDialog> d = openForm();
    QVERIFY(d);
    auto *form = d->findChild<RoleForm *>();
    QVERIFY(form);
    QCOMPARE(form->roleField()->text(), QStringLiteral("Backend Engineer"));
    QCOMPARE(form->descriptionEdit()->text(), QStringLiteral("Owns the payment API."));
    form->roleField()->choose(QStringLiteral("Tech Lead"));
    // Clearing is a change of its own: the body must carry "role_description": "" so that it says
    // the old text is gone.
    form->descriptionEdit()->clear();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTest::keyClick(form->descriptionEdit(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(d), waitMs);
    QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/role")),
             QList<QJsonObject>{QJsonDocument::fromJson("{\"session_id\":\"demo-web\",\"slot_id\":2,\"role\":\"Tech Lead\","
        "\"role_description\":\"\"}").object()});
    QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts, QStringList{QStringLiteral("Linus is now Tech Lead")}, waitMs);
  }

  void roleDialogFailureKeepsTheForm() {
    // The request is answered with status 500 and a JSON error; the dialog shows that error text
    // word for word.
    BackendFault f;
    f.path = QStringLiteral("/api/agents/role");
    f.status = 500;
    f.body = "{\"ok\":false,\"error\":\"broker busy\"}";
    QVERIFY(m_backend.setFault(f));
    roleDialog(m_context.get(), &app(), QStringLiteral("demo-web"), slot(1));
    QPointer<FormDialog> d = openForm();
    QVERIFY(d);
    // Nothing was edited, yet the backend's error comes back: the role form posts its values even
    // when they are unchanged.
    submitAndWait(d);
    QVERIFY(!finishedOrGone(d));
    QCOMPARE(d->errorText(), QStringLiteral("broker busy"));
    QVERIFY(m_h->toasts.isEmpty());
  }

  // ---- send back

  void sendBackWithoutLiveAgentsSaysSo() {
    // The only agent left is a released one, and released agents do not count as live.
    QVERIFY(setSlots(QJsonArray{slotJson(1, QStringLiteral("Ada"), QStringLiteral("Worker"), QStringLiteral("claude"),
                                         QStringLiteral("released"))}));
    bool done = false;
    FormDialog *opened = nullptr;
    sendBackDialog(m_context.get(), &app(), QStringLiteral("demo-web"), std::nullopt, [&](FormDialog *d) {
      opened = d;
      done = true;
    });
    // Checked without waiting, because here the callback runs before sendBackDialog() returns.
    QVERIFY(done);
    QCOMPARE(opened, nullptr);
    QVERIFY(!openForm());
    QCOMPARE(m_h->toasts, QStringList{QStringLiteral("No live agents to send back")});
    QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/agents/batch-sendback")).isEmpty());
  }

  void sendBackNeverPostsAnEmptySelection() {
    // Opened for an agent that is released: nobody is ticked, and submitting posts nothing.
    QVERIFY(setSlots(QJsonArray{
        slotJson(1, QStringLiteral("Ada"), QStringLiteral("Worker"), QStringLiteral("claude"), QStringLiteral("working")),
        slotJson(2, QStringLiteral("Linus"), QStringLiteral("Worker"), QStringLiteral("codex"), QStringLiteral("released"))}));
    sendBackDialog(m_context.get(), &app(), QStringLiteral("demo-web"), 2);
    QPointer<FormDialog> d = openForm();
    QVERIFY(d);
    auto *form = d->findChild<SendBackForm *>();
    QVERIFY(form);
    QVERIFY(form->selection().isEmpty());
    // A released agent gets no check box at all, hence the null. The selection stays empty instead
    // of falling back to Ada, who is still working.
    QVERIFY(!form->checkBox(2));
    submitAndWait(d);
    QCOMPARE(d->errorText(), QStringLiteral("Please select at least one agent to send back"));
    QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/agents/batch-sendback")).isEmpty());
    QVERIFY(!m_h->toasts.contains(QStringLiteral("Sent back")));
  }

  void sendBackSendsTheTickedAgents() {
    sendBackDialog(m_context.get(), &app(), QStringLiteral("demo-web"), std::nullopt);
    QPointer<FormDialog> d = openForm();
    QVERIFY(d);
    auto *form = d->findChild<SendBackForm *>();
    QVERIFY(form);
    // Opened from the banner: the workers are ticked, the QA engineer and the lead are not.
    QCOMPARE(form->selection(), (QSet<qint64>{2, 4}));
    // The fields for role and instructions are shown only for agents that are ticked.
    QVERIFY(form->detailsShown(2));
    QVERIFY(!form->detailsShown(1));
    // Linus' role is not a choice: "Keep current role", and it is not sent unless changed.
    QCOMPARE(form->rolePick(2)->buttonText(), QStringLiteral("Keep current role"));
    // Each of the three shortcuts sets the selection rather than adding to it: after selectAll()
    // has ticked four, selectWorkers() brings it back to 2 and 4.
    form->clearSelection();
    QVERIFY(form->selection().isEmpty());
    form->selectAll();
    QCOMPARE(form->selection().size(), 4);
    form->selectWorkers();
    QCOMPARE(form->selection(), (QSet<qint64>{2, 4}));
    // Unticking through the box itself has to update both the selection and the details, just as
    // the shortcuts do.
    form->checkBox(4)->click();
    QCOMPARE(form->selection(), (QSet<qint64>{2}));
    QVERIFY(!form->detailsShown(4));

    // Linus alone is ticked and has no instructions, so the refusal names him. The same dialog is
    // then corrected and sent, which shows that a refusal leaves it usable.
    submitAndWait(d);
    QCOMPARE(bare(d->errorText()), QStringLiteral("Please write instructions for Linus"));
    QTest::keyClicks(form->feedbackEdit(2), QStringLiteral("Handle refunds too"));
    QVERIFY(choose(form->rolePick(2), QStringLiteral("Worker")));
    QCOMPARE(form->roleChoice(2), QStringLiteral("Worker"));
    // Presses the real button, where the submit above went through the dialog's method.
    d->submitButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(finishedOrGone(d), waitMs);
    QCOMPARE(bodiesOf(m_backend, QStringLiteral("/api/agents/batch-sendback")),
             QList<QJsonObject>{QJsonDocument::fromJson("{\"session_id\":\"demo-web\",\"assignments\":["
        "{\"slot_id\":2,\"role\":\"Worker\",\"feedback\":\"Handle refunds too\"}]}").object()});
    QTRY_COMPARE_WITH_TIMEOUT(m_h->toasts, QStringList{QStringLiteral("Sent back 1 agent(s)")}, waitMs);
    // The toast only reports the answer; this waits until the agent's new task state has reached
    // the controller.
    QTRY_COMPARE_WITH_TIMEOUT(app().state()->slotById(2)->taskState(), QStringLiteral("addressing_feedback"), waitMs);
  }

  // The agent is live and ticked when the dialog opens and is released while text is being
  // written, so the check must use the state at the time of the submit.
  void sendBackRefusesAnAgentReleasedMeanwhile() {
    sendBackDialog(m_context.get(), &app(), QStringLiteral("demo-web"), 2);
    QPointer<FormDialog> d = openForm();
    QVERIFY(d);
    auto *form = d->findChild<SendBackForm *>();
    QTest::keyClicks(form->feedbackEdit(2), QStringLiteral("Again"));
    QVERIFY(loadAndWait(m_backend, app(), editedModel(m_backend, [](QJsonObject &e) {
      QJsonArray slots = e.value(QStringLiteral("slots")).toArray();
      // Relies on Linus being second in the demo slots. QJsonArray and QJsonObject hand out
      // copies, so the edited agent goes back into the array and the array back into the model;
      // without both steps the change would be lost.
      QJsonObject linus = slots.at(1).toObject();
      linus.insert(QStringLiteral("task_state"), QStringLiteral("released"));
      slots.replace(1, linus);
      e.insert(QStringLiteral("slots"), slots);
    })));
    // The card and its text stay through the push.
    QCOMPARE(form->feedbackEdit(2)->text(), QStringLiteral("Again"));
    // The card is still ticked, so the form itself has to notice the release; the empty log below
    // shows that nothing was posted, not even for checking.
    submitAndWait(d);
    QCOMPARE(bare(d->errorText()), QStringLiteral("Linus was released meanwhile; untick it to send back the others"));
    QVERIFY(bodiesOf(m_backend, QStringLiteral("/api/agents/batch-sendback")).isEmpty());
  }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file, not in a header.
QTEST_MAIN(TestAgentDialogs)
#include "tst_agent_dialogs.moc"
