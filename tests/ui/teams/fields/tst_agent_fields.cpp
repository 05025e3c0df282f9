// The agent configuration tables and fields: the type choices, what the model rows offer for
// each type and provider, the approval chooser, number input, and the widgets keeping focus
// and caret while the dialog's values and the controller's registries change under them.
#include "tests/support/bare_names.h"
#include "tests/ui/shell/centre_harness.h"
#include "tests/ui/teams/fields/registry_fixture.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fields.h"
#include "ui/kit/widgets.h"
#include "ui/teams/fields/agent_tables.h"
#include "ui/teams/fields/approval_mode_chooser.h"
#include "ui/teams/fields/field_note.h"
#include "ui/teams/fields/model_fields.h"
#include "ui/teams/fields/number_input.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

using namespace centre_test;
using namespace registry_fixture;

namespace {
// Labels pass through bare() so they can be compared with plain strings.
QStringList labels(const QList<PickItem> &items) {
  QStringList out;
  for (const PickItem &i : items)
    out << bare(i.label);
  return out;
}
// An item with no value comes out as an empty string, which is how the login and the default
// effort appear in the expected lists.
QStringList values(const QList<PickItem> &items) {
  QStringList out;
  for (const PickItem &i : items)
    out << i.value.toString();
  return out;
}
// A type that is not named stays out of the map instead of being false, and the tests rely on that
// difference. Only "1" reads as true, and an empty string gives an empty map.
QMap<QString, bool> availability(const QString &flags) {
  // "claude=0,codex=1": the types named, with their flags.
  QMap<QString, bool> out;
  for (const QString &part : flags.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList kv = part.split(QLatin1Char('='));
    out.insert(kv.at(0), kv.value(1) == QLatin1String("1"));
  }
  return out;
}
// Names the rows the plan shows in a fixed order, joined with commas. A plan with no extra rows,
// such as the one for codex, gives an empty string.
QString rowsOf(const ModelFieldsPlan &p) {
  QStringList rows;
  if (p.cliRow)
    rows << QStringLiteral("cli");
  if (p.sourceRow)
    rows << QStringLiteral("source");
  if (p.providerRow)
    rows << QStringLiteral("provider");
  return rows.join(QLatin1Char(','));
}
} // namespace

// The tests share one backend and one connected harness. Tests that read the controller's
// registries load their own lists first, because an earlier test may have left others there.
class TestAgentFields : public QObject {
  Q_OBJECT
  TestBackend m_backend;
  std::unique_ptr<Harness> m_h;

  AppController &app() { return *m_h->app; }

  // Puts the lists into the backend, makes the controller fetch them, and waits for both
  // callbacks. Without the wait the caller could check the widgets before the new lists have
  // arrived. A failure in here returns from this helper only, and the calling test goes on.
  void loadRegistries(const QJsonArray &providers, const QJsonArray &clis) {
    QVERIFY(serveRegistries(m_backend, providers, clis));
    bool p = false, c = false;
    app().loadProviders([&](const QList<ApiProvider> &) { p = true; });
    app().loadClis([&](const QList<CliProfile> &) { c = true; });
    QTRY_VERIFY_WITH_TIMEOUT(p && c, waitMs);
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(startConnected(m_backend, m_h), qPrintable(m_backend.errorString()));
  }
  void cleanupTestCase() { m_h.reset(); }
  // Runs before each test function and each data row. The expected labels and help texts are
  // English, so the language must not carry over from elsewhere.
  void init() { setAppLang(QStringLiteral("en")); }

  // Each row gives the availability flags, the labels expected in table order, and the type a new
  // agent should start with.
  void typeItemsMarkUnavailable_data() {
    QTest::addColumn<QString>("available");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("first");
    const QString other = QStringLiteral("Other agent CLI (Qwen Code, Kimi, iFlow…)");
    const QString api = QStringLiteral("Other (OpenAI-compatible API)");
    // A failed load gives an empty map: every type counts as installed.
    QTest::newRow("empty map") << QString()
                               << QStringList{"claude", "codex", "antigravity (gemini)", other, api} << "claude";
    // With every type marked false there is no available one to pick, and the first choice falls
    // back to claude. The api type asks for a provider instead of saying it is not installed.
    QTest::newRow("all false") << "claude=0,codex=0,gemini=0,custom=0,api=0"
                               << QStringList{"claude (not installed)", "codex (not installed)",
                                              "antigravity (gemini) (not installed)", other + " (not installed)",
                                              api + " (add a provider)"}
                               << "claude";
    // Types missing from the map count as installed, so the first choice moves from claude to
    // codex and not to the end of the list.
    QTest::newRow("claude false, rest missing")
        << "claude=0" << QStringList{"claude (not installed)", "codex", "antigravity (gemini)", other, api} << "codex";
    // The search goes all the way down the table: four types are false, so api, the last one, is
    // chosen.
    QTest::newRow("only api left") << "claude=0,codex=0,gemini=0,custom=0,api=1"
                                   << QStringList{"claude (not installed)", "codex (not installed)",
                                                  "antigravity (gemini) (not installed)",
                                                  other + " (not installed)", api}
                                   << "api";
  }
  void typeItemsMarkUnavailable() {
    QFETCH(QString, available);
    QFETCH(QStringList, expected);
    QFETCH(QString, first);
    const QList<PickItem> items = typeItems(availability(available));
    // Unavailable types keep their place and value in the list. Only their label changes.
    QCOMPARE(values(items), agentTypes());
    QCOMPARE(labels(items), expected);
    QCOMPARE(firstAvailableType(availability(available)), first);
  }

  // Pins the order as well as the content of the tables, since the type items follow agentTypes()
  // and the first available type is looked for in that order.
  void tablesInOrder() {
    QCOMPARE(agentTypes(), (QStringList{"claude", "codex", "gemini", "custom", "api"}));
    QStringList modes;
    for (const ApprovalMode &m : approvalModes())
      modes << m.value;
    QCOMPARE(modes, (QStringList{"bypass", "auto", "accept_edits", "ask"}));
    QCOMPARE(defaultApprovalMode(), QStringLiteral("bypass"));
    QCOMPARE(effortLevels(QStringLiteral("api")), (QStringList{"minimal", "low", "medium", "high"}));
    QCOMPARE(effortLevels(QStringLiteral("codex")), (QStringList{"low", "medium", "high", "xhigh", "max"}));
    // A type without effort levels gives an empty list, and so does an unknown name, so callers
    // need no check of the type beforehand.
    QVERIFY(effortLevels(QStringLiteral("gemini")).isEmpty());
    QVERIFY(effortLevels(QStringLiteral("unknown")).isEmpty());
    QVERIFY(modelAliases(QStringLiteral("custom")).isEmpty());
    QCOMPARE(modelAliases(QStringLiteral("codex")).first(), QStringLiteral("gpt-6.2-sol"));
    // The core's label of a mode reads the same table.
    for (const ApprovalMode &m : approvalModes())
      QCOMPARE(modeLabel(m.value), m.title);
  }

  // Each row feeds one type, provider, CLI and lock state to planModelFields and states the rows,
  // suggestions, hint, effort levels and help it should produce. An empty effort list means the
  // type offers no effort choice in that state.
  void modelRowsPerType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("providerId");
    QTest::addColumn<QString>("cliId");
    QTest::addColumn<bool>("withRegistries");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("suggestions");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QStringList>("effort");
    QTest::addColumn<QString>("help");   // the CLI row's help, else the source row's
    const QStringList cliEffort{"low", "medium", "high", "xhigh", "max"};
    const QString loginHelp = QStringLiteral(
        "Or run Claude Code on DeepSeek, Kimi, GLM, Qwen, MiniMax… (a model provider with an Anthropic-compatible URL).");

    // With no provider chosen, Claude runs on its login: its own aliases are suggested, the hint
    // is "default", and effort is offered.
    QTest::newRow("claude on its login") << "claude" << "" << "" << true << false << "source"
                                         << modelAliases("claude") << "default" << cliEffort << loginHelp;
    // A provider that is found takes over the suggestions, its default model becomes the hint, and
    // the effort levels go away.
    QTest::newRow("claude on a found provider")
        << "claude" << "deepseek" << "" << true << false << "source"
        << QStringList{"deepseek-chat", "deepseek-reasoner"} << "deepseek-chat" << QStringList{}
        << "Claude Code with its own tools, on DeepSeek's models.";
    // kimi-api has no default model, so the hint falls back to "model name", and with no name
    // either its id stands in the help text.
    QTest::newRow("claude on a provider without default model")
        << "claude" << "kimi-api" << "" << true << false << "source" << QStringList{} << "model name" << QStringList{}
        << "Claude Code with its own tools, on kimi-api's models.";
    // A provider that no longer exists: Claude's own names, no effort.
    QTest::newRow("claude on a vanished provider") << "claude" << "gone" << "" << true << false << "source"
                                                   << modelAliases("claude") << "default" << QStringList{} << loginHelp;
    // The provider id is passed in on purpose: codex has to ignore it and keep its own aliases,
    // with no extra row.
    QTest::newRow("codex") << "codex" << "deepseek" << "" << true << false << "" << modelAliases("codex") << "default"
                           << cliEffort << "";
    QTest::newRow("gemini") << "gemini" << "" << "" << true << false << "" << modelAliases("gemini") << "default"
                            << QStringList{} << "";
    // The suggestions come from the chosen profile's models, while the hint stays "default" and no
    // effort is offered.
    QTest::newRow("custom, installed profile")
        << "custom" << "" << "qwen" << true << false << "cli" << QStringList{"qwen3-coder", "qwen3-max"} << "default"
        << QStringList{}
        << "Runs one turn per message (it ends its turn and is started again when a message arrives).";
    QTest::newRow("custom, profile not installed") << "custom" << "" << "kimi" << true << false << "cli"
                                                   << QStringList{} << "default" << QStringList{}
                                                   << "Not installed. Install: pip install kimi-cli";
    // "installed" counts only when exactly true; without an install hint the command is shown.
    QTest::newRow("custom, installed not true") << "custom" << "" << "iflow" << true << false << "cli"
                                                << QStringList{} << "default" << QStringList{}
                                                << "Not installed. Install: iflow";
    // The CLI row stays even with no profiles to list. With none chosen there is no help text.
    QTest::newRow("custom without profiles")
        << "custom" << "" << "" << false << false << "cli" << QStringList{} << "default" << QStringList{} << "";
    // The provider row stays although there is nothing to pick, and the api type has its own
    // effort levels, starting at "minimal".
    QTest::newRow("api without providers") << "api" << "" << "" << false << false << "provider" << QStringList{}
                                           << "model name" << QStringList{"minimal", "low", "medium", "high"} << "";
    QTest::newRow("api on a provider") << "api" << "openrouter" << "" << true << false << "provider"
                                       << QStringList{"gpt-x", "llama-y"} << "model name"
                                       << QStringList{"minimal", "low", "medium", "high"} << "";
    // Same input as the unlocked row on a found provider, and the same texts. The lock shows up in
    // the pick and manage flags that the test body checks.
    QTest::newRow("locked claude keeps its source row")
        << "claude" << "deepseek" << "" << true << true << "source" << QStringList{"deepseek-chat", "deepseek-reasoner"}
        << "deepseek-chat" << QStringList{} << "Claude Code with its own tools, on DeepSeek's models.";
  }
  void modelRowsPerType() {
    QFETCH(QString, type);
    QFETCH(QString, providerId);
    QFETCH(QString, cliId);
    QFETCH(bool, withRegistries);
    QFETCH(bool, locked);
    QFETCH(QString, rows);
    QFETCH(QStringList, suggestions);
    QFETCH(QString, hint);
    QFETCH(QStringList, effort);
    QFETCH(QString, help);
    ModelFieldsInput in;
    in.agentType = type;
    in.providerId = providerId;
    in.cliId = cliId;
    in.locked = locked;
    // All callbacks are declared present, so the type and the lock alone decide which picks and
    // manage buttons the plan turns on.
    in.hasOnProvider = true;
    in.hasOnCli = true;
    in.hasManageProviders = in.hasManageClis = true;
    const ModelFieldsPlan p = planModelFields(in, withRegistries ? providers() : QList<ApiProvider>{},
                                              withRegistries ? clis() : QList<CliProfile>{});
    QCOMPARE(rowsOf(p), rows);
    QCOMPARE(p.suggestions, suggestions);
    QCOMPARE(bare(p.modelHint), hint);
    QCOMPARE(p.effortLevels, effort);
    // The single help column stands for two fields: the CLI help when the CLI row shows, otherwise
    // the source help, which is empty for types without a source row.
    QCOMPARE(bare(p.cliRow ? p.cliHelp : p.sourceHelp), help);
    // A manage button needs its row to be there and the fields to be unlocked, even though both
    // callbacks are given.
    QCOMPARE(p.manageProviders, !locked && (p.sourceRow || p.providerRow));
    QCOMPARE(p.manageClis, !locked && p.cliRow);
    // For a type without rows, such as codex, no pick may be enabled even when unlocked.
    QCOMPARE(p.cliPickEnabled || p.sourcePickEnabled || p.providerPickEnabled, !locked && !rows.isEmpty());
    // The effort list starts with an item of empty value, so for codex the values are "", low,
    // medium, high, xhigh, max.
    if (!effort.isEmpty())
      QCOMPARE(values(p.effortItems), QStringList{QString()} + effort);
  }

  // Checks the items inside the rows, and how a missing callback changes the plan. The same input
  // object is reused, so each step carries over the flags set before it.
  void pickItemsOfRegistries() {
    ModelFieldsInput in;
    in.agentType = QStringLiteral("claude");
    in.hasOnProvider = true;
    ModelFieldsPlan p = planModelFields(in, providers(), clis());
    // Only providers with an Anthropic-compatible URL can stand behind Claude Code.
    QCOMPARE(values(p.sourceItems), (QStringList{"", "deepseek", "kimi-api"}));
    // The first item, with an empty value, is the login. kimi-api has no name and is listed under
    // its id.
    QCOMPARE(labels(p.sourceItems), (QStringList{"Anthropic (your Claude login)", "DeepSeek", "kimi-api"}));
    // Without a provider callback Claude shows no source row at all.
    in.hasOnProvider = false;
    QVERIFY(!planModelFields(in, providers(), clis()).sourceRow);

    in.agentType = QStringLiteral("api");
    p = planModelFields(in, providers(), clis());
    // The api type takes all three providers, including openrouter, which the Claude source list
    // leaves out for want of an Anthropic URL.
    QCOMPARE(values(p.providerItems), (QStringList{"deepseek", "openrouter", "kimi-api"}));
    QVERIFY(!p.providerPickEnabled);   // no callback, no choice

    in.agentType = QStringLiteral("custom");
    p = planModelFields(in, providers(), clis());
    // The vendor follows the name where the profile has one. iflow falls back to its id and counts
    // as not installed, because its flag is a string.
    QCOMPARE(labels(p.cliItems),
             (QStringList{"Qwen Code · Alibaba", "Kimi CLI (not installed)", "iflow (not installed)"}));
    QVERIFY(p.cliHelp.isEmpty());   // no profile chosen
  }

  void modelHelpPerType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("help");
    QTest::newRow("claude") << "claude"
                            << "An alias (opus, sonnet…) or a full model name. Applies to a running agent within seconds.";
    QTest::newRow("gemini") << "gemini" << "An alias (opus, sonnet…) or a full model name. Applies when the agent next starts.";
    QTest::newRow("custom") << "custom" << "Passed to the CLI as its model option. Applies when the agent next starts.";
    QTest::newRow("api") << "api" << "Applies to a running agent from its next step.";
  }
  void modelHelpPerType() {
    QFETCH(QString, type);
    QFETCH(QString, help);
    ModelFieldsInput in;
    in.agentType = type;
    // The help has to come from the type alone, as both registries are empty here.
    QCOMPARE(planModelFields(in, {}, {}).modelHelp, help);
  }

  // Accepted input is digits with an optional decimal point, and blanks around it are ignored.
  // Empty or blank text is valid but carries no value, which is different from a typed 0.
  void numberInput_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << true << true << 0.0;
    QTest::newRow("blanks") << "   " << true << true << 0.0;
    QTest::newRow("whole") << " 1500000 " << true << false << 1500000.0;
    QTest::newRow("decimal") << "2.5" << true << false << 2.5;
    QTest::newRow("leading dot") << ".75" << true << false << 0.75;
    QTest::newRow("zero") << "0" << true << false << 0.0;
    QTest::newRow("units") << "10k" << false << false << 0.0;
    QTest::newRow("word") << "abc" << false << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << false << 0.0;
    QTest::newRow("negative") << "-5" << false << false << 0.0;
    QTest::newRow("plus sign") << "+5" << false << false << 0.0;
    QTest::newRow("exponent") << "1e6" << false << false << 0.0;
    QTest::newRow("grouped") << "1,000" << false << false << 0.0;
    // 400 nines lie far beyond the largest double, about 1.8e308, so a plain conversion would end
    // in infinity. The parser must refuse it like a word.
    QTest::newRow("huge") << QString(400, QLatin1Char('9')) << false << false << 0.0;
  }
  void numberInput() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, empty);
    QFETCH(double, value);
    const NumberInput n = parseNumberInput(text);
    QCOMPARE(n.valid(), valid);
    QCOMPARE(n.empty, empty);
    // The value is dereferenced only for input that holds a number. Empty text is valid too, but
    // there is no value behind it to compare.
    if (valid && !empty)
      QCOMPARE(*n.value, value);
    QVERIFY(numberInputError(QStringLiteral("Token limit")).startsWith(QStringLiteral("Token limit")));
  }

  // Follows one chooser through several agent types. The chosen list records what the callback
  // reports, separately from what the radios show.
  void chooserKeepsUnattendedToBypass() {
    QStringList chosen;
    ApprovalModeChooser c(QStringLiteral("gemini"), QStringLiteral("ask"),
                          [&](const QString &m) { chosen << m; });
    // The stored mode shows, disabled: only "bypass" can be chosen.
    QVERIFY(c.radio(QStringLiteral("ask"))->isChecked());
    QVERIFY(!c.radio(QStringLiteral("ask"))->isEnabled());
    QVERIFY(c.radio(QStringLiteral("bypass"))->isEnabled());
    QVERIFY(!c.radio(QStringLiteral("auto"))->isEnabled());
    QVERIFY(c.note()->text().startsWith(QStringLiteral("Gemini agents run unattended")));
    c.radio(QStringLiteral("auto"))->click();   // disabled: nothing
    QVERIFY(chosen.isEmpty());
    // The click reports "bypass" through the callback, yet the radios must show "ask" again until
    // setValues passes the new mode in.
    c.radio(QStringLiteral("bypass"))->click();
    QCOMPARE(chosen, QStringList{QStringLiteral("bypass")});
    // The chooser reports; the value stays the dialog's until it passes it back.
    QVERIFY(c.radio(QStringLiteral("ask"))->isChecked());
    QVERIFY(!c.radio(QStringLiteral("bypass"))->isChecked());
    c.setValues(QStringLiteral("gemini"), QStringLiteral("bypass"));
    QVERIFY(c.radio(QStringLiteral("bypass"))->isChecked());

    c.setValues(QStringLiteral("codex"), QStringLiteral("accept_edits"));
    for (const ApprovalMode &m : approvalModes())
      QVERIFY(c.radio(m.value)->isEnabled());
    // isHidden and not isVisible, because the chooser is never shown here and isVisible would be
    // false for all its children.
    QVERIFY(c.note()->isHidden());
    QVERIFY(c.radio(QStringLiteral("accept_edits"))->isChecked());
    c.setValues(QStringLiteral("custom"), QStringLiteral("bypass"));
    QVERIFY(c.note()->text().startsWith(QStringLiteral("Other agent CLIs run unattended")));
    // An unknown stored mode checks none.
    c.setValues(QStringLiteral("claude"), QStringLiteral("yolo"));
    for (const ApprovalMode &m : approvalModes())
      QVERIFY(!c.radio(m.value)->isChecked());
  }

  void chooserShowsWhatEachModeAllows() {
    // No callback is given, which is enough for a chooser that is only read.
    ApprovalModeChooser c(QStringLiteral("claude"), defaultApprovalMode(), {});
    QVERIFY(c.radio(QStringLiteral("bypass"))->isChecked());
    QCOMPARE(c.radio(QStringLiteral("bypass"))->text(), QStringLiteral("Fully autonomous"));
    QCOMPARE(c.description(QStringLiteral("bypass"))->text(),
             QStringLiteral("Never asks. The agent reads, edits and runs commands on its own."));
    QCOMPARE(c.description(QStringLiteral("ask"))->text(), QStringLiteral("Every edit and command waits for your approval."));
  }

  // Locked fields still show which provider or CLI the agent uses, but neither can be changed. The
  // model stays editable, and effort can be picked where the type has levels.
  void lockedFieldsChangeOnlyModelAndEffort() {
    // The picks get their names from the controller's registries, so these must be loaded before
    // "deepseek" can show as DeepSeek.
    loadRegistries(providersJson(), clisJson());
    QStringList efforts, sources;
    ModelFieldsCallbacks cb;
    cb.onEffort = [&](const QString &e) { efforts << e; };
    cb.onProvider = [&](const QString &p) { sources << p; };
    cb.onManageProviders = [] {};
    cb.onManageClis = [] {};
    ModelFields f(&app(), cb, /*locked*/ true);
    // The values go in as type, effort, provider id and CLI id. The stored effort "high" cannot be
    // used on a provider, so a text takes the place of the pick.
    f.setValues({QStringLiteral("claude"), QStringLiteral("high"), QStringLiteral("deepseek"), {}});
    QVERIFY(!f.sourceRow()->isHidden());
    QCOMPARE(bare(f.sourcePick()->buttonText()), QStringLiteral("DeepSeek"));
    QVERIFY(!f.sourcePick()->isPickEnabled());
    // Both manage callbacks are set, yet a locked form has no such buttons at all: the accessors
    // return null.
    QVERIFY(!f.manageProvidersButton());
    QVERIFY(!f.manageClisButton());
    QVERIFY(!f.noEffortText()->isHidden());
    QCOMPARE(f.noEffortText()->text(), QStringLiteral("not available for this agent"));

    f.setValues({QStringLiteral("codex"), QStringLiteral("high"), {}, {}});
    QVERIFY(f.effortPick()->isPickEnabled());
    QCOMPARE(f.effortPick()->buttonText(), QStringLiteral("high"));
    f.effortPick()->button()->setFocus();
    QVERIFY(f.modelEdit()->isEnabled() && !f.modelEdit()->isReadOnly());

    f.setValues({QStringLiteral("custom"), {}, {}, QStringLiteral("kimi")});
    QVERIFY(!f.cliPick()->isPickEnabled());
    QCOMPARE(bare(f.cliPick()->buttonText()), QStringLiteral("Kimi CLI (not installed)"));
    QCOMPARE(f.cliHelp()->text(), QStringLiteral("Not installed. Install: pip install kimi-cli"));
  }

  // Runs one ModelFields through a registry change and three type changes, with the same model
  // field in use throughout. Anything that rebuilt the field would lose the typed text, the
  // selection and the focus.
  void fieldsKeepFocusAndCaretAcrossChanges() {
    // Starts from empty registries whatever the earlier tests loaded, so that the "no provider"
    // text shows first.
    loadRegistries(QJsonArray{}, QJsonArray{});
    QWidget window;
    window.resize(700, 600);
    QString provider;
    ModelFieldsCallbacks cb;
    cb.onProvider = [&](const QString &p) { provider = p; };
    cb.onManageProviders = [] {};
    // The window is the parent and deletes the fields when the test ends.
    auto *f = new ModelFields(&app(), cb, false, &window);
    f->resize(700, 600);
    f->setValues({QStringLiteral("api"), {}, {}, {}});
    window.show();
    // hasFocus() is true only inside the active window, so being exposed is not enough for the
    // checks below.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!f->noProviderText()->isHidden());
    QCOMPARE(f->modelEdit()->placeholderText(), QStringLiteral("model name"));

    QLineEdit *edit = f->modelEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("my-model"));
    edit->setCursorPosition(3);
    // Selects two characters from position 3 of "my-model", which are the "mo" compared further
    // down.
    edit->setSelection(3, 2);

    // A provider arrives (the Manage dialog saved one): the list fills in place.
    loadRegistries(providersJson(), clisJson());
    // setValues is not called in between, so the fields have to pick up the controller's new lists
    // by themselves.
    QVERIFY(f->noProviderText()->isHidden());
    QCOMPARE(values(f->providerPick()->items()), (QStringList{"deepseek", "openrouter", "kimi-api"}));
    // Must be the very same widget, not a new one with the text copied over.
    QCOMPARE(f->modelEdit(), edit);
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("my-model"));
    QCOMPARE(edit->selectionStart(), 3);
    QCOMPARE(edit->selectedText(), QStringLiteral("mo"));

    // The dialog switches type and provider: the same field, the same text and caret.
    f->setValues({QStringLiteral("claude"), {}, QStringLiteral("deepseek"), {}});
    QVERIFY(f->providerRow()->isHidden());
    QVERIFY(!f->sourceRow()->isHidden());
    // The hint behind the typed text follows the provider's default model, while the text itself
    // stays as the person typed it.
    QCOMPARE(bare(f->modelEdit()->placeholderText()), QStringLiteral("deepseek-chat"));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("my-model"));
    QCOMPARE(edit->selectedText(), QStringLiteral("mo"));

    // A focused pick whose row goes away hands the focus to the model field, not elsewhere.
    f->setValues({QStringLiteral("codex"), QStringLiteral("low"), {}, {}});
    // codex has effort levels, so the pick can take the focus. gemini has none, and the pick goes
    // away on the next setValues.
    f->effortPick()->button()->setFocus();
    QVERIFY(f->effortPick()->button()->hasFocus());
    f->setValues({QStringLiteral("gemini"), {}, {}, {}});
    // Left alone, Qt moves the focus of a hidden widget to the next one in the tab order, which
    // could lie outside these fields.
    QVERIFY(edit->hasFocus());
  }
};

QTEST_MAIN(TestAgentFields)
#include "tst_agent_fields.moc"
