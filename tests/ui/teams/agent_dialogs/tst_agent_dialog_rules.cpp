// What the agent dialogs send and refuse, as plain rules: the add-agent checks and body, the
// settings body with its token limit, and the send-back selection, roles and assignments.
#include "tests/ui/teams/fields/registry_fixture.h"

#include "core/text/i18n.h"
#include "tests/support/bare_names.h"
#include "ui/teams/agent_dialogs/agent_dialog_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace registry_fixture;

namespace {
// Text that does not parse gives an empty object rather than a failure here, so a typo in a
// literal shows up later as a slot or body without its keys.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(json).object(); }

// Lets a test write down only the keys it depends on; what a missing key means is left to Slot.
Slot slot(const char *json) { return Slot(obj(json)); }

// Ids differ from list positions on purpose of the rows below: index 2 is id 3 and index 3 is id
// 5. The last slot has no display_name, which is why a message about it reads "Slot 5". Changing
// the order changes the expected assignments and starting selections.
QList<Slot> team() {
  return {slot("{\"id\":1,\"display_name\":\"Ada\",\"role\":\"Tech Lead\",\"task_state\":\"working\"}"),
          slot("{\"id\":2,\"display_name\":\"Linus\",\"role\":\"Backend Engineer\",\"task_state\":\"working\"}"),
          slot("{\"id\":3,\"display_name\":\"Fang\",\"role\":\"QA Engineer\",\"task_state\":\"idle\"}"),
          slot("{\"id\":5,\"role\":\"Worker\",\"task_state\":\"addressing_feedback\"}")};
}

// Marks each type as explicitly unavailable, which is not the same as an empty map: codex is
// refused with this one and accepted with the empty one. It also covers "custom" and "api", so a
// row that passes with it shows that those types do not depend on the map.
QMap<QString, bool> allFalse() {
  return {{"claude", false}, {"codex", false}, {"gemini", false}, {"custom", false}, {"api", false}};
}
} // namespace

// Qt Test runs each `_data` slot first and then calls the slot of the same name once per row.
// QFETCH finds a column by its name, and its type must match the one given to addColumn, so the
// two halves of a pair have to be changed together.
class TestAgentDialogRules : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Runs once before the other slots. The expected errors and labels are English literals, so the
  // texts must be loaded and the language fixed before any rule builds a message.
  void initTestCase() {
    I18n::load();
    setAppLang(QStringLiteral("en"));
  }

  // An empty error column means the values are accepted. Role and task are filled in by the test
  // itself, so a blank name is the one required field that can be missing.
  void addAgentChecks_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("apiProvider");
    QTest::addColumn<QString>("cli");
    QTest::addColumn<bool>("allUnavailable");
    QTest::addColumn<QString>("error");
    // Spaces alone count as blank, so the name has to be trimmed before it is checked.
    QTest::newRow("blank name") << "codex" << "   " << "" << "" << false << "Name, role and task are required";
    QTest::newRow("api without provider") << "api" << "Bo" << "" << "" << false
                                          << "Add an API provider first (Manage providers…)";
    // The API agent needs a provider, not an installed program.
    QTest::newRow("api with provider, nothing installed") << "api" << "Bo" << "openrouter" << "" << true << "";
    // No CLI chosen and an id that no longer matches any profile end in the same message, since
    // either way the person has to pick again.
    QTest::newRow("custom without profile") << "custom" << "Bo" << "" << "" << false
                                            << "Pick which CLI to run (Manage CLIs…)";
    QTest::newRow("custom profile gone") << "custom" << "Bo" << "" << "vanished" << false
                                         << "Pick which CLI to run (Manage CLIs…)";
    // Here the profile is found but not installed, so the refusal changes from "pick one" to
    // naming the CLI and how to install it.
    QTest::newRow("custom not installed") << "custom" << "Bo" << "" << "kimi" << false
                                          << "Kimi CLI is not installed. Install: pip install kimi-cli";
    QTest::newRow("custom installed not exactly true") << "custom" << "Bo" << "" << "iflow" << false
                                                       << "iflow is not installed. Install: iflow";
    // The profile's own flag counts for "custom", not the availability map.
    QTest::newRow("custom installed") << "custom" << "Bo" << "" << "qwen" << true << "";
    QTest::newRow("claude not installed") << "claude" << "Bo" << "" << "" << true
                                          << "claude CLI is not installed on this machine";
    QTest::newRow("codex not installed") << "codex" << "Bo" << "" << "" << true
                                         << "codex CLI is not installed on this machine";
    // A type the map does not mention is accepted; it takes an explicit false to refuse it.
    QTest::newRow("codex, empty map") << "codex" << "Bo" << "" << "" << false << "";
  }
  void addAgentChecks() {
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, apiProvider);
    QFETCH(QString, cli);
    QFETCH(bool, allUnavailable);
    QFETCH(QString, error);
    AddAgentValues v;
    v.type = type;
    v.name = name;
    v.role = QStringLiteral("Reviewer");
    v.task = QStringLiteral("Review the API");
    v.apiProviderId = apiProvider;
    v.cliId = cli;
    const FormBody b = addAgentBody(QStringLiteral("s1"), v, allUnavailable ? allFalse() : QMap<QString, bool>{}, clis());
    QCOMPARE(bare(b.error), error);
    // Error and body exclude each other: a refused form carries no body, and an accepted one
    // always has one.
    QCOMPARE(b.body.isEmpty(), !error.isEmpty());
  }

  // The expected object is the whole body, so a key that should have been left out fails the row
  // just as a missing one does.
  void addAgentBodies_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("effort");
    QTest::addColumn<QString>("claudeProvider");
    QTest::addColumn<bool>("isolated");
    QTest::addColumn<QJsonObject>("expected");
    // The part that is the same for each type, after trimming the padded input of the test. A
    // blank model and role description are sent as empty strings, not left out.
    const char *common = "\"session_id\":\"s1\",\"name\":\"Bo\",\"role\":\"Code Reviewer\",\"role_description\":\"\","
        "\"initial_task\":\"Review it\",\"file_ownership\":[\"src/api/**\",\"tests/**\"],\"model\":\"\",\"approval_mode\":\"bypass\"";
    // The extra text is spliced in before the closing brace and so must start with its own comma.
    // Starting from a QByteArray is what makes the `+` legal, as two plain char pointers cannot be
    // added.
    auto with = [&](const char *extra) {
      return QJsonDocument::fromJson(QByteArray("{") + common + extra + "}").object();
    };
    QTest::newRow("claude, login, effort") << "claude" << "high" << "" << false
                                           << with(",\"agent_type\":\"claude\",\"effort\":\"high\"");
    // Effort the form shows as "not available" is not sent, even when chosen before.
    QTest::newRow("claude on a provider drops the effort") << "claude" << "high" << "deepseek" << false
                                                           << with(",\"agent_type\":\"claude\",\"provider\":\"deepseek\"");
    // Three rules at once: an empty effort is left out, the provider chosen for claude does not
    // leak into a codex body, and "isolated" is present when true while the other rows expect no
    // such key for false.
    QTest::newRow("codex default effort, own workspace") << "codex" << "" << "deepseek" << true
                                                         << with(",\"agent_type\":\"codex\",\"isolated\":true");
    QTest::newRow("gemini never sends effort") << "gemini" << "high" << "" << false << with(",\"agent_type\":\"gemini\"");
    // The provider comes from the API field, which the test sets to "openrouter", and not from the
    // claude field holding "deepseek".
    QTest::newRow("api with its provider") << "api" << "minimal" << "deepseek" << false
                                           << with(",\"agent_type\":\"api\",\"provider\":\"openrouter\",\"effort\":\"minimal\"");
    // A level of another type (claude's "max") is not one the API form offers.
    QTest::newRow("api with a foreign level") << "api" << "max" << "" << false
                                              << with(",\"agent_type\":\"api\",\"provider\":\"openrouter\"");
    // The test sets the cli to "qwen" for each row, yet only this type sends it. The chosen effort
    // is dropped here as well.
    QTest::newRow("custom with its cli") << "custom" << "low" << "" << false
                                         << with(",\"agent_type\":\"custom\",\"cli\":\"qwen\"");
  }
  void addAgentBodies() {
    QFETCH(QString, type);
    QFETCH(QString, effort);
    QFETCH(QString, claudeProvider);
    QFETCH(bool, isolated);
    QFETCH(QJsonObject, expected);
    AddAgentValues v;
    v.type = type;
    v.name = QStringLiteral("  Bo ");
    v.role = QStringLiteral(" Code Reviewer");
    v.roleDescription = QStringLiteral("   ");
    v.task = QStringLiteral("Review it\n");
    v.fileOwnership = QStringLiteral("  src/api/** , ,tests/**  ,");
    v.model = QStringLiteral("  ");
    v.effort = effort;
    v.isolated = isolated;
    v.apiProviderId = QStringLiteral("openrouter");
    v.claudeProviderId = claudeProvider;
    v.cliId = QStringLiteral("qwen");
    const FormBody b = addAgentBody(QStringLiteral("s1"), v, {}, clis());
    QVERIFY2(b.ok(), qPrintable(b.error));
    QCOMPARE(b.body, expected);
  }

  // Input without a pattern must not become a list holding one empty string, which is what a plain
  // split of an empty text returns.
  void ownershipWithoutPatternsIsAnEmptyList() {
    QCOMPARE(ownershipPatterns(QStringLiteral(" , ,")), QStringList{});
    QCOMPARE(ownershipPatterns(QString()), QStringList{});
    QCOMPARE(ownershipPatterns(QStringLiteral("a/**")), QStringList{QStringLiteral("a/**")});
  }

  // Null and undefined mean different things here: null is a value that is sent and stands for no
  // limit, while undefined marks text that must be refused.
  void settingsTokenLimit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonValue>("sent");   // undefined: refused
    QTest::newRow("empty is no limit") << "" << QJsonValue(QJsonValue::Null);
    QTest::newRow("blanks are no limit") << "  " << QJsonValue(QJsonValue::Null);
    QTest::newRow("whole") << "1500000" << QJsonValue(1500000);
    QTest::newRow("decimal") << "2500.5" << QJsonValue(2500.5);
    // The whole text has to be a number; reading just the leading digits would quietly turn this
    // into a limit of 10.
    QTest::newRow("units") << "10k" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("word") << "abc" << QJsonValue(QJsonValue::Undefined);
    // Qt's number parsing accepts "inf" as a valid double, so a successful parse is not enough.
    // JSON has no way to write infinity.
    QTest::newRow("infinity") << "inf" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("negative") << "-1" << QJsonValue(QJsonValue::Undefined);
  }
  void settingsTokenLimit() {
    QFETCH(QString, text);
    QFETCH(QJsonValue, sent);
    // The stored effort is "high" while the form gives "low", so the full comparison below also
    // shows that the form's value wins over the stored one.
    const Slot s = slot("{\"id\":4,\"agent_type\":\"codex\",\"context_snapshot\":{\"effort\":\"high\"}}");
    // The values go in by position: model, token limit text, effort, approval mode. All but the
    // approval mode could be swapped unnoticed by the compiler, as they are all texts.
    const FormBody b = settingsBody(QStringLiteral("s1"), s, {QStringLiteral(" gpt "), text, QStringLiteral("low"),
                                                              QStringLiteral("ask")});
    if (sent.isUndefined()) {
      // Refused, naming the field: never sent as "no limit".
      QVERIFY(b.error.startsWith(QStringLiteral("Token limit: ")));
      QVERIFY(b.body.isEmpty());
      return;
    }
    QVERIFY2(b.ok(), qPrintable(b.error));
    // Looking up a missing key yields undefined, not null, so the "no limit" rows also prove that
    // the key is really in the body.
    QCOMPARE(b.body.value(QStringLiteral("token_limit")), sent);
    QCOMPARE(b.body, (QJsonObject{{"session_id", "s1"}, {"slot_id", 4}, {"model", "gpt"}, {"approval_mode", "ask"},
                                  {"token_limit", sent}, {"effort", "low"}}));
  }

  // A stored provider rules out the effort for claude but not for api. The first row names no
  // agent type and is expected to behave as claude.
  void settingsEffortOnlyWhereOffered_data() {
    QTest::addColumn<QByteArray>("slotJson");
    QTest::addColumn<bool>("sendsEffort");
    QTest::newRow("claude on its login") << QByteArray("{\"id\":1,\"context_snapshot\":{\"effort\":\"max\"}}") << true;
    QTest::newRow("claude on a provider")
        << QByteArray("{\"id\":1,\"agent_type\":\"claude\",\"context_snapshot\":{\"effort\":\"max\",\"provider_id\":\"deepseek\"}}")
        << false;
    QTest::newRow("gemini") << QByteArray("{\"id\":1,\"agent_type\":\"gemini\"}") << false;
    QTest::newRow("custom") << QByteArray("{\"id\":1,\"agent_type\":\"custom\"}") << false;
    QTest::newRow("api") << QByteArray("{\"id\":1,\"agent_type\":\"api\",\"context_snapshot\":{\"provider_id\":\"x\"}}") << true;
  }
  void settingsEffortOnlyWhereOffered() {
    QFETCH(QByteArray, slotJson);
    QFETCH(bool, sendsEffort);
    const Slot s(QJsonDocument::fromJson(slotJson).object());
    // The slot's own stored effort is handed back as the form value. For claude on a provider that
    // is "max", so its absence from the body is the rule at work and not a lack of input.
    const FormBody b = settingsBody(QStringLiteral("s1"), s, {{}, {}, s.settings().effort, QStringLiteral("bypass")});
    QVERIFY(b.ok());
    QCOMPARE(b.body.contains(QStringLiteral("effort")), sendsEffort);
  }

  // Zero and negative limits show as an empty field, which settingsBody in turn sends as null, so
  // saving unchanged keeps "no limit". A large limit must appear in plain digits, because an
  // exponent such as 1.5e+06 would be unreadable in the field.
  void tokenLimitTextOfStoredLimit() {
    QCOMPARE(tokenLimitText(0), QString());
    QCOMPARE(tokenLimitText(-3), QString());
    QCOMPARE(tokenLimitText(1500000), QStringLiteral("1500000"));
  }

  // Unlike the send-back body, which leaves the role out to keep the current one, a blank role is
  // sent here as an empty string. Both texts are trimmed.
  void roleBodySendsEmptyRole() {
    QCOMPARE(roleBody(QStringLiteral("s1"), 7, QStringLiteral("  "), QStringLiteral(" Owns QA \n")).body,
             (QJsonObject{{"session_id", "s1"}, {"slot_id", 7}, {"role", ""}, {"role_description", "Owns QA"}}));
  }

  void sendBackStartingSelection_data() {
    QTest::addColumn<QList<int>>("liveIds");   // indexes into team()
    QTest::addColumn<int>("given");            // -1 none
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("given agent") << QList<int>{0, 1, 2} << 3 << QList<int>{3};
    // An agent that is not live is not ticked, and nobody else is ticked in its place.
    QTest::newRow("given agent not live") << QList<int>{0, 1} << 3 << QList<int>{};
    // With no agent given, the lead (1) and the QA engineer (3) are passed over, and the others
    // are ticked whether they are working or addressing feedback.
    QTest::newRow("workers") << QList<int>{0, 1, 2, 3} << -1 << QList<int>{2, 5};
    // The live list is Fang (3) and then Ada (1), neither of them a worker. The first in list
    // order is taken, not the one with the lowest id.
    QTest::newRow("only reviewers: the first") << QList<int>{2, 0} << -1 << QList<int>{3};
    QTest::newRow("nobody live") << QList<int>{} << -1 << QList<int>{};
  }
  void sendBackStartingSelection() {
    QFETCH(QList<int>, liveIds);
    QFETCH(int, given);
    QFETCH(QList<int>, selected);
    QList<Slot> live;
    for (int i : liveIds)
      live << team().at(i);
    // A negative number in the table stands for opening the dialog without a particular agent.
    const std::optional<qint64> slotId = given < 0 ? std::nullopt : std::optional<qint64>(given);
    const QSet<qint64> got = initialSendBackSelection(live, slotId);
    QCOMPARE(got, QSet<qint64>(selected.begin(), selected.end()));
  }

  void sendBackRolesKeepOrChange() {
    QCOMPARE(sendBackRoleChoice(QStringLiteral("Worker")), QStringLiteral("Worker"));
    QCOMPARE(sendBackRoleChoice(QStringLiteral("QA Engineer")), QStringLiteral("QA Engineer"));
    // A role that is not a choice shows "Keep current role" and is not sent.
    QCOMPARE(sendBackRoleChoice(QStringLiteral("Tech Lead")), QString());
    // The match is case-sensitive, so "worker" is not the choice "Worker".
    QCOMPARE(sendBackRoleChoice(QStringLiteral("worker")), QString());
    QCOMPARE(sendBackRoles().first().label, QStringLiteral("Keep current role"));
    // The count includes the "Keep current role" entry, which comes first.
    QCOMPARE(sendBackRoles().size(), 5);
  }

  // One set of values is built up step by step, so each check relies on what the earlier ones left
  // in `v`. Roles and feedback are keyed by slot id, not by list position.
  void sendBackAssignments() {
    const QList<Slot> live = team();
    SendBackValues v;
    for (const Slot &s : live)
      v.roles.insert(s.id(), sendBackRoleChoice(s.value(QLatin1String("role")).toString()));
    // Nothing ticked: refused.
    QCOMPARE(sendBackBody(QStringLiteral("s1"), live, v).error,
             QStringLiteral("Please select at least one agent to send back"));
    // A ticked id that is not among the live agents counts as nothing ticked.
    v.selection = {42};
    QCOMPARE(sendBackBody(QStringLiteral("s1"), live, v).error,
             QStringLiteral("Please select at least one agent to send back"));
    // Blank instructions of the first ticked agent in team order are named, though others have some.
    v.selection = {5, 1, 2};
    // The selection is a set and has no order of its own; the live list decides. Going through 1,
    // 2, 3, 5, agent 1 has text, and 2 is ticked with only whitespace, so Linus is the one named.
    v.feedback = {{1, QStringLiteral("Fix the tests")}, {2, QStringLiteral(" \n ")}, {5, QStringLiteral("x")}};
    QCOMPARE(bare(sendBackBody(QStringLiteral("s1"), live, v).error), QStringLiteral("Please write instructions for Linus"));
    v.feedback.insert(2, QStringLiteral("  Rework the refund path "));
    v.roles.insert(2, QStringLiteral("Code Reviewer"));
    // Fang has a role entry but is not ticked, so the body holds assignments for 1, 2 and 5 only,
    // in team order and with trimmed feedback.
    const FormBody b = sendBackBody(QStringLiteral("s1"), live, v);
    QVERIFY2(b.ok(), qPrintable(b.error));
    // Ada keeps "Tech Lead" (not sent); Linus changes; slot 5 sends its "Worker".
    QCOMPARE(b.body, QJsonDocument::fromJson("{\"session_id\":\"s1\",\"assignments\":["
        "{\"slot_id\":1,\"feedback\":\"Fix the tests\"},"
        "{\"slot_id\":2,\"role\":\"Code Reviewer\",\"feedback\":\"Rework the refund path\"},"
        "{\"slot_id\":5,\"role\":\"Worker\",\"feedback\":\"x\"}]}").object());
    // One released since opening: refused, naming it.
    const FormBody late = sendBackBody(QStringLiteral("s1"), live, v, [](qint64 id) { return id != 5; });
    QCOMPARE(bare(late.error), QStringLiteral("Slot 5 was released meanwhile; untick it to send back the others"));
    QVERIFY(late.body.isEmpty());
  }
};

// No application object is created, which is enough for rules that work on plain values; a test
// needing widgets would not run under this main. The moc include has to follow because the
// Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestAgentDialogRules)
#include "tst_agent_dialog_rules.moc"
