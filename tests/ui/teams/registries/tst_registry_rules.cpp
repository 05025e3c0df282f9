// The registries' rules as tables: presets and their Anthropic addresses, number fields,
// filling the provider form, where a saved key may go, key hints, row summaries, the CLI
// form and its save body, row controls, test results and restore answers.

#include "tests/support/bare_names.h"
#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/teams/registries/cli_rules.h"
#include "ui/teams/registries/provider_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// Text that does not parse gives an empty object and no error, so a typing mistake in a test's
// JSON shows up as missing fields.
QJsonObject obj(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

// Each slot with a _data partner runs once per row of that table, and the others run once. A new
// case for a rule is therefore usually one more row. The rules are called directly on forms and
// JSON, without a backend or a dialog.
class TestRegistryRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // The expected titles, errors and summaries below are English text, so the language must
        // be fixed before any of them is compared.
        setAppLang(QStringLiteral("en"));
    }

    void presetTable()
    {
        const auto &presets = providerPresets();
        // The number of presets and some of their positions are pinned here, and
        // fillFromProviderThenPreset also picks one by index. Adding or moving a preset means
        // updating these checks.
        QCOMPARE(presets.size(), 13);
        QCOMPARE(presets.first().name, QStringLiteral("DeepSeek"));
        QCOMPARE(presets.last().baseUrl, QStringLiteral("http://localhost:11434/v1"));
        // Plain http is accepted for the local preset alone, which is recognised by its exact
        // name.
        for (const ProviderPreset &p : presets) {
            QVERIFY2(p.baseUrl.startsWith(QLatin1String("https://")) || p.name == QLatin1String("Ollama (local)"),
                     qPrintable(p.name));
            // An Anthropic-compatible address lies on the preset's own host.
            if (!p.anthropicUrl.isEmpty())
                QCOMPARE(QUrl(p.anthropicUrl).host(), QUrl(p.baseUrl).host());
        }
        QCOMPARE(presets.at(5).name, QStringLiteral("Doubao (Volcengine Ark)"));
        QVERIFY(presets.at(5).baseUrl.contains(QLatin1String("cn-beijing")));
    }

    // Blanks around the address and slashes at its end are ignored, and what remains must equal a
    // preset's address, letter case included. The answer is the preset's own value and not the
    // typed text with a suffix: ".../api/paas/v4" gives ".../api/anthropic". An address without a
    // match, or a preset without such an address, gives an empty string.
    void presetAnthropic_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "https://api.deepseek.com" << "https://api.deepseek.com/anthropic";
        QTest::newRow("trailing slashes") << "https://api.moonshot.cn/v1//" << "https://api.moonshot.cn/anthropic";
        QTest::newRow("blanks") << "  https://open.bigmodel.cn/api/paas/v4 " << "https://open.bigmodel.cn/api/anthropic";
        QTest::newRow("letter case differs") << "https://API.deepseek.com" << "";
        QTest::newRow("preset without one") << "https://api.openai.com/v1" << "";
        QTest::newRow("empty") << "" << "";
    }
    void presetAnthropic()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, expected);
        QCOMPARE(presetAnthropicUrlFor(baseUrl), expected);
    }

    // The result is either a finite number that is not negative or JSON null. Null stands for an
    // empty field and for a bad one alike; telling the two apart is left to providerNumberProblem,
    // tested below.
    void numberField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("empty") << "" << QJsonValue(QJsonValue::Null);
        QTest::newRow("letters") << "abc" << QJsonValue(QJsonValue::Null);
        QTest::newRow("decimal") << "0.5" << QJsonValue(0.5);
        QTest::newRow("integer") << "64000" << QJsonValue(64000);
        QTest::newRow("blanks") << " 0.27 " << QJsonValue(0.27);
        // Qt's own conversion accepts "inf" as a number, so a successful conversion is not enough.
        // JSON has no way to write infinity.
        QTest::newRow("infinity") << "inf" << QJsonValue(QJsonValue::Null);
        QTest::newRow("suffix") << "10k" << QJsonValue(QJsonValue::Null);
        QTest::newRow("negative") << "-5" << QJsonValue(QJsonValue::Null);
        QTest::newRow("huge exponent") << "1e999" << QJsonValue(QJsonValue::Null);
    }
    void numberField()
    {
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        // The leading :: is needed because the slot has the same name as the function under test;
        // without it the call would find the slot.
        QCOMPARE(::numberField(text), expected);
    }

    // The price and context fields follow the rule of every number field: empty means none,
    // anything else must be a plain number, and the first field that is not one is named.
    void numberProblems_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("error");  // empty: accepted
        // A field holding only a blank counts as empty, just like "".
        QTest::newRow("all empty") << "" << " " << "" << "";
        QTest::newRow("plain numbers") << " 0.27 " << "1.1" << "64000" << "";
        QTest::newRow("50k as a price") << "50k" << "" << "" << "Input price: enter a number without units or signs, or leave it empty";
        QTest::newRow("negative price") << "" << "-5" << "" << "Output price: enter a number without units or signs, or leave it empty";
        QTest::newRow("letters for a window") << "" << "" << "abc" << "Context window: enter a number without units or signs, or leave it empty";
        // Fields are checked in the order input, output, context. Here "1" passes, while "inf" and
        // "64k" are both bad, so the error names the output price.
        QTest::newRow("first bad field named") << "1" << "inf" << "64k" << "Output price: enter a number without units or signs, or leave it empty";
    }
    void numberProblems()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, context);
        QFETCH(QString, error);
        ProviderForm f;
        f.inputPrice = input;
        f.outputPrice = output;
        f.contextTokens = context;
        const std::optional<ProviderNumber> bad = providerNumberProblem(f);
        // No problem gives QString(), which compares equal to the empty text of the accepted rows.
        QCOMPARE(bad ? providerNumberError(*bad) : QString(), error);
    }

    // An edit takes the provider's values and clears the key; a preset pick afterwards makes
    // the form a new provider again.
    void fillFromProviderThenPreset()
    {
        // The sample leaves out the name, the output price and the Anthropic address, and puts a
        // number among the models, so the checks below cover the fallbacks as well as plain
        // copying.
        const ApiProvider p(obj(R"({"id": "ds", "base_url": "https:\/\/api.deepseek.com/", "api_key_hint": "sk-…9f2a", "models": ["deepseek-chat", 7], "input_price": 0.27, "context_tokens": 64000, "extra_body": {"enable_search": true}, "default_model": "deepseek-chat"})"));
        const ProviderForm f = providerFormFor(p);
        QCOMPARE(f.id, QStringLiteral("ds"));
        QCOMPARE(f.name, QStringLiteral("ds")); // no name: listed under its id
        QCOMPARE(f.keyHint, QStringLiteral("sk-…9f2a"));
        QCOMPARE(f.apiKey, QString());
        // The saved address is kept exactly as stored, final slash included. savedKeyWouldMove
        // later compares the typed address with it.
        QCOMPARE(f.savedBaseUrl, QStringLiteral("https://api.deepseek.com/"));
        // The number 7 in the list is turned into text and not dropped.
        QCOMPARE(f.suggestions, (QStringList{QStringLiteral("deepseek-chat"), QStringLiteral("7")}));
        QCOMPARE(f.inputPrice, QStringLiteral("0.27"));
        // A missing price stays an empty field; showing "0" would turn an unknown price into a
        // free one on the next save.
        QCOMPARE(f.outputPrice, QString());
        QCOMPARE(f.contextTokens, QStringLiteral("64000"));
        // The object comes back as compact JSON text, because the form holds this field as text.
        QCOMPARE(f.extraBody, QStringLiteral("{\"enable_search\":true}"));
        // The provider has no Anthropic address of its own, so it is looked up from the preset
        // with the same base address; the final slash does not prevent the match.
        QCOMPARE(f.anthropicUrl, QStringLiteral("https://api.deepseek.com/anthropic"));

        // A form made from a preset has no id and no key hint. With the old id left in, saving
        // would write over the provider edited before, and fetching models would refer to it.
        const ProviderForm fromPreset = providerFormFor(providerPresets().at(1));
        QCOMPARE(fromPreset.id, QString());
        QCOMPARE(fromPreset.keyHint, QString());
        QVERIFY(fromPreset.suggestions.isEmpty());
        QCOMPARE(fromPreset.defaultModel, QStringLiteral("qwen3-coder-plus"));
        QCOMPARE(providerModelsBody(fromPreset).value(QLatin1String("id")).toString(), QString());
    }

    void saveBody()
    {
        ProviderForm f;
        f.id = QStringLiteral("ds");
        f.name = QStringLiteral("  DeepSeek ");
        f.baseUrl = QStringLiteral(" https://api.deepseek.com ");
        // The blank in front is deliberate: name and address are trimmed on saving, but the key
        // and the extra body are passed on exactly as typed.
        f.apiKey = QStringLiteral(" $DEEPSEEK_KEY");
        f.inputPrice = QStringLiteral("abc");
        f.outputPrice = QStringLiteral("1.1");
        f.contextTokens = QStringLiteral("64000");
        f.extraBody = QStringLiteral(" {\"a\": 1}");
        const QJsonObject b = providerSaveBody(f);
        QCOMPARE(b.value(QLatin1String("name")).toString(), QStringLiteral("DeepSeek"));
        QCOMPARE(b.value(QLatin1String("base_url")).toString(), QStringLiteral("https://api.deepseek.com"));
        QCOMPARE(b.value(QLatin1String("api_key")).toString(), QStringLiteral(" $DEEPSEEK_KEY"));
        // The key must be present with the value null. A missing key would give an undefined
        // value, for which isNull() is false. "abc" ends up here because the body is built without
        // refusing bad numbers; providerNumberProblem is what reports them.
        QVERIFY(b.value(QLatin1String("input_price")).isNull());
        QCOMPARE(b.value(QLatin1String("output_price")).toDouble(), 1.1);
        // The text "64000" is sent as a JSON number, not as a string.
        QCOMPARE(b.value(QLatin1String("context_tokens")).toInteger(), 64000);
        QCOMPARE(b.value(QLatin1String("extra_body")).toString(), QStringLiteral(" {\"a\": 1}"));
        // Fetch sends the three fields as typed.
        const QJsonObject m = providerModelsBody(f);
        QCOMPARE(m.value(QLatin1String("name")).toString(), QStringLiteral("  DeepSeek "));
        QCOMPARE(m.value(QLatin1String("base_url")).toString(), QStringLiteral(" https://api.deepseek.com "));
    }

    // The answer is true when an existing provider has a saved key, no new key is typed and the
    // address no longer means the same place. Saving such a form would send the old key to an
    // address it was not entered for.
    void savedKeyWouldMove_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("moves");
        const QString s = QStringLiteral("https://api.deepseek.com/v1");
        QTest::newRow("same") << "ds" << s << s << "" << false;
        // This row and the next two are other spellings of the same address: blanks and a final
        // slash are ignored, the host is compared without letter case, and 443 is the default port
        // of https.
        QTest::newRow("trailing slash and blanks") << "ds" << s << " https://api.deepseek.com/v1/ " << "" << false;
        QTest::newRow("host case") << "ds" << s << "https://API.DeepSeek.com/v1" << "" << false;
        QTest::newRow("default port written") << "ds" << s << "https://api.deepseek.com:443/v1" << "" << false;
        QTest::newRow("other host") << "ds" << s << "https://evil.example/v1" << "" << true;
        // Comparing only the beginning of the text would accept this one, since the saved host is
        // a prefix of it. The whole host has to match.
        QTest::newRow("look-alike host") << "ds" << s << "https://api.deepseek.com.evil.example/v1" << "" << true;
        QTest::newRow("plain http") << "ds" << s << "http://api.deepseek.com/v1" << "" << true;
        QTest::newRow("other port") << "ds" << s << "https://api.deepseek.com:8443/v1" << "" << true;
        // Same host, but a user name in front of it still counts as a change; so does a different
        // path in the next row.
        QTest::newRow("user info") << "ds" << s << "https://x@api.deepseek.com/v1" << "" << true;
        QTest::newRow("other path") << "ds" << s << "https://api.deepseek.com/proxy/v1" << "" << true;
        // Text that is no address, or an emptied field, counts as a move too: when the target
        // can't be matched, the answer leans towards true.
        QTest::newRow("not an address") << "ds" << s << "nonsense" << "" << true;
        QTest::newRow("emptied") << "ds" << s << "" << "" << true;
        // A typed key replaces the saved one, so there is nothing to carry over and any address
        // may be used. The form "$KEY" counts as typed in the same way.
        QTest::newRow("key typed") << "ds" << s << "https://evil.example/v1" << "sk-new" << false;
        QTest::newRow("environment key typed") << "ds" << s << "https://evil.example/v1" << "$KEY" << false;
        QTest::newRow("new provider") << "" << "" << "https://evil.example/v1" << "" << false;
        QTest::newRow("no key saved") << "nokey" << s << "https://evil.example/v1" << "" << false;
    }
    void savedKeyWouldMove()
    {
        QFETCH(QString, id);
        QFETCH(QString, saved);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(bool, moves);
        ProviderForm f;
        f.id = id;
        // Only the id "nokey" gets an empty hint. The new-provider row does have one, so its false
        // result comes from the empty id and saved address and not from a missing key.
        f.keyHint = id == QLatin1String("nokey") ? QString() : QStringLiteral("sk-…1234");
        f.savedBaseUrl = saved;
        f.baseUrl = typed;
        f.apiKey = key;
        QCOMPARE(::savedKeyWouldMove(f), moves);
    }

    // A hint that is already masked, or that names an environment variable with "$", is shown
    // unchanged. One that looks like a whole key is cut to its first three and last four
    // characters, so "sk-abcdefghijklmnop1234" becomes "sk-…1234" even if the server sends it in
    // full.
    void maskedKeyHint_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");
        QTest::newRow("masked") << "sk-…9f2a" << "sk-…9f2a";
        QTest::newRow("stars") << "sk-****9f2a1234" << "sk-****9f2a1234";
        QTest::newRow("environment") << "$KEY" << "$KEY";
        QTest::newRow("whole key") << "sk-abcdefghijklmnop1234" << "sk-…1234";
        QTest::newRow("empty") << "" << "";
    }
    void maskedKeyHint()
    {
        QFETCH(QString, hint);
        QFETCH(QString, shown);
        QCOMPARE(::maskedKeyHint(hint), shown);
    }

    // The key part is present in every row, with "none" when there is no usable hint. The other
    // parts are left out when their value is missing, so the line has no empty places between the
    // dots.
    void subtitle_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("line");
        QTest::newRow("bare") << R"({"id": "x"})" << "Key: none";
        QTest::newRow("full") << R"({"api_key_hint": "sk-…1234", "default_model": "m", "models": ["a", "b"], "anthropic_base_url": "https:\/\/h/anthropic"})"
                              << "Key: sk-…1234 · default model: m · 2 models · Claude Code ready";
        QTest::newRow("leaked key is cut") << R"({"api_key_hint": "sk-abcdefghijklmnop9999"})" << "Key: sk-…9999";
        // A value of the wrong type is treated as missing: the number 5 is no hint and the text
        // "a" is no list of models. An empty Anthropic address does not count as ready.
        QTest::newRow("wrong types") << R"({"api_key_hint": 5, "models": "a", "anthropic_base_url": ""})" << "Key: none";
    }
    void subtitle()
    {
        QFETCH(QString, provider);
        QFETCH(QString, line);
        QCOMPARE(bare(providerSubtitle(ApiProvider(QJsonDocument::fromJson(provider.toUtf8()).object()))), line);
    }

    void cliDefaultsAndFill()
    {
        const CliForm n = newCliForm();
        // Arguments are edited as text with one argument per line, which is why the default holds
        // a line break and not a space.
        QCOMPARE(n.args, QStringLiteral("-p\n{prompt}"));
        QCOMPARE(n.modelArgs, QStringLiteral("--model\n{model}"));
        QCOMPARE(n.mcpKind, QStringLiteral("file"));
        QCOMPARE(n.output, QStringLiteral("text"));
        QCOMPARE(cliSectionTitle(n), QStringLiteral("Add a CLI"));
        // The id is left out altogether, not sent empty. Its absence marks the CLI as new, while
        // the edited one below sends its id back.
        QVERIFY(!cliSaveBody(n).contains(QLatin1String("id")));

        // One profile covers several fallbacks: no "mcp" entry, an empty argument list, a number
        // among the environment values, and a flag given as text.
        const CliForm f = cliFormFor(CliProfile(obj(R"({"id": "x", "command": "x", "args": [], "env": {"A": "1", "B": 2}, "builtin": "true"})")));
        QCOMPARE(f.mcpKind, QStringLiteral("none")); // no "mcp": none, not the default "file"
        QCOMPARE(f.args, QString());                 // an empty list stays empty
        QCOMPARE(f.env, QStringLiteral("A=1\nB=2"));
        QVERIFY(!f.preset); // only exactly true counts
        QCOMPARE(cliSectionTitle(f), QStringLiteral("Edit"));
        QCOMPARE(cliSaveBody(f).value(QLatin1String("id")).toString(), QStringLiteral("x"));
        // With a real true the same function names the section differently, so the title depends
        // on the flag and not on the id.
        QCOMPARE(cliSectionTitle(cliFormFor(CliProfile(obj(R"({"id": "p", "builtin": true})")))),
                 QStringLiteral("Edit preset"));
    }

    void cliSaveBodyLines()
    {
        CliForm f = newCliForm();
        // Every line is trimmed and blank ones are dropped: these four lines of text become the
        // two arguments "run" and "{prompt}". Without this, a stray empty line would reach the
        // command as an empty argument.
        f.args = QStringLiteral("  run \n\n   \n{prompt}  \n");
        f.models = QStringLiteral("a\n\n b ");
        f.env = QStringLiteral(" X=1\n");
        f.settingsFile = QStringLiteral(" .my/settings.json ");
        const QJsonObject fileKind = cliSaveBody(f);
        QCOMPARE(fileKind.value(QLatin1String("args")).toArray(), QJsonArray({QStringLiteral("run"), QStringLiteral("{prompt}")}));
        QCOMPARE(fileKind.value(QLatin1String("models")).toArray(), QJsonArray({QStringLiteral("a"), QStringLiteral("b")}));
        // The environment is sent as the raw text, with its blank and final line break, unlike the
        // lists above.
        QCOMPARE(fileKind.value(QLatin1String("env")).toString(), QStringLiteral(" X=1\n"));
        // The path goes only with the "settings" kind.
        QCOMPARE(fileKind.value(QLatin1String("mcp")).toObject(), QJsonObject({{QStringLiteral("kind"), QStringLiteral("file")}}));
        // Only the kind changes; the path typed earlier is still in the form and now goes along,
        // trimmed.
        f.mcpKind = QStringLiteral("settings");
        QCOMPARE(cliSaveBody(f).value(QLatin1String("mcp")).toObject().value(QLatin1String("path")).toString(),
                 QStringLiteral(".my/settings.json"));
    }

    // Copying the install command is offered when the CLI is not installed and the command is not
    // blank. Trying needs an installed CLI, and removing is possible for any entry that is not a
    // preset. The untried mark belongs to a preset that has not been verified.
    void rowControls_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("tryIt");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("untried");
        QTest::newRow("installed own") << R"({"installed": true})" << false << true << true << false;
        QTest::newRow("missing with install") << R"({"install": "npm i -g x"})" << true << false << true << false;
        QTest::newRow("missing, blank install") << R"({"install": "  "})" << false << false << true << false;
        QTest::newRow("untried preset") << R"({"builtin": true, "installed": true})" << false << true << false << true;
        QTest::newRow("verified preset") << R"({"builtin": true, "installed": true, "verified": true})" << false << true
                                         << false << false;
        // Flags count only when they are the JSON value true. The text "true" does not make this a
        // preset, so it can be removed, and the number 1 does not make it installed, so it can't
        // be tried.
        QTest::newRow("flags as text") << R"({"builtin": "true", "installed": 1})" << false << false << true << false;
    }
    void rowControls()
    {
        QFETCH(QString, profile);
        QFETCH(bool, copy);
        QFETCH(bool, tryIt);
        QFETCH(bool, remove);
        QFETCH(bool, untried);
        const CliRowControls c = cliRowControls(CliProfile(QJsonDocument::fromJson(profile.toUtf8()).object()));
        QCOMPARE(c.copyInstall, copy);
        QCOMPARE(c.tryIt, tryIt);
        QCOMPARE(c.remove, remove);
        QCOMPARE(c.untriedPreset, untried);
    }

    // The parts come in a fixed order, one per line, each with its own label except the message.
    // Output and stderr are trimmed first, so " hi \n" becomes "Output: hi", and a part that is
    // blank after trimming leaves no line at all.
    void testText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("full") << R"({"message": "ok", "path": "/bin/x", "command": "x -p hi", "output": " hi \n", "stderr": "warn\n"})"
                              << "ok\nPath: /bin/x\n$ x -p hi\nOutput: hi\nstderr: warn";
        QTest::newRow("no message") << R"({"output": "  "})" << "";
        QTest::newRow("message only") << R"({"message": "x is not installed"})" << "x is not installed";
    }
    void testText()
    {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QCOMPARE(cliTestText(QJsonDocument::fromJson(answer.toUtf8()).object()), text);
    }

    // The outcome depends on the reply's value when the call succeeded and on the wording of its
    // error when it failed.
    void restore_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("outcome");
        const int restored = int(RestoreOutcome::Restored), notEdited = int(RestoreOutcome::NotEdited),
                  failed = int(RestoreOutcome::Failed);
        QTest::newRow("restored") << true << R"({"restored": true})" << "" << restored;
        // The empty text parses to an empty object, so a success that says nothing about
        // "restored" counts as restored. Only an explicit false, as in the next row, means there
        // was nothing to restore.
        QTest::newRow("plain success") << true << "" << "" << restored;
        QTest::newRow("success, nothing to do") << true << R"({"restored": false})" << "" << notEdited;
        // A refusal is recognised by its text, in either of these two wordings. Changing them on
        // the server's side would turn this harmless answer into a failure.
        QTest::newRow("refusal: not edited") << false << "" << "This preset has not been edited" << notEdited;
        QTest::newRow("refusal: no edits") << false << "" << "preset has no edits" << notEdited;
        QTest::newRow("unreachable") << false << "" << "Dashboard server unreachable" << failed;
        QTest::newRow("server error") << false << "" << "HTTP 500" << failed;
        // An error text that is not recognised falls through to Failed, so a real problem is not
        // reported as an unedited preset.
        QTest::newRow("server message") << false << "" << "disk full" << failed;
    }
    void restore()
    {
        QFETCH(bool, ok);
        QFETCH(QString, value);
        QFETCH(QString, error);
        QFETCH(int, outcome);
        // Each row uses only one of its two texts: the value for a success, the error for a
        // failure.
        const ActionResult r = ok ? ActionResult::success(QJsonDocument::fromJson(value.toUtf8()).object())
                                  : ActionResult::failure(error);
        QCOMPARE(int(restoreOutcome(r)), outcome);
    }
};

QTEST_MAIN(TestRegistryRules)
#include "tst_registry_rules.moc"
