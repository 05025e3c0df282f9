/*
 * Checks how English source texts become Chinese: exact entries come first, then
 * regular-expression rules whose captures are translated in turn, and a text that nothing matches
 * stays as it is. Most tests are tables of input and expected output run through ::tr, while some
 * call I18n::matchRule and I18n::compile directly. The language and the loaded tables are shared
 * by the whole process, so init resets both before each data row. A test that needs asset entries
 * or rules therefore has to load them in its own body.
 */
#include "core/text/i18n.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {
// An asset that adds one entry, one rule and tries to override built-in behaviour.
const QByteArray kProbeAsset = R"({
  "zh": {"Probe text": "探针文本", "Project folder": "资产里的项目目录", "Switched to main": "现在在 main 上"},
  "rules": [
    {"re": "^Deleted (\\d+) entries$", "t": "已删除 {1} 条"},
    {"re": "^Switched to (.+)$", "t": "资产规则 {1}"}
  ]
})";

// Switches the language for one scope. The destructor also runs when a failed QCOMPARE returns
// early, so a failing row cannot leave its language behind.
struct LangGuard {
    // The initialiser list reads the current language before the body replaces it; the other way
    // round, the new language would be saved as the one to restore.
    explicit LangGuard(const QString &lang) : previous(appLang()) { setAppLang(lang); }
    ~LangGuard() { setAppLang(previous); }
    QString previous;
};
} // namespace

// A slot with a partner named _data runs once for each row that the partner adds, with init called
// before every run.
class TestTranslation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // An empty byte array is no valid asset, so this load drops the entries and rules of an
        // earlier test and leaves just the built-in tables.
        I18n::loadFromJson(QByteArray());
        setAppLang(QStringLiteral("zh"));
    }

    void emptyText_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("en null") << "en" << QString();
        QTest::newRow("en empty") << "en" << QString(QLatin1String(""));
        QTest::newRow("zh null") << "zh" << QString();
        QTest::newRow("zh empty") << "zh" << QString(QLatin1String(""));
    }
    void emptyText()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        LangGuard guard(lang);
        const QString out = ::tr(text);
        // A null QString also counts as empty, so the isEmpty check alone would not notice a null
        // result.
        QVERIFY(!out.isNull());
        QVERIFY(out.isEmpty());
        // The overload with arguments has to leave an empty text empty too, even when it is given
        // a value that no placeholder asks for.
        QVERIFY(::tr(text, {{"a", 1}}).isEmpty());
    }

    void language_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en entry") << "en" << "Project folder" << "Project folder";
        QTest::newRow("zh entry") << "zh" << "Project folder" << "项目目录";
        QTest::newRow("fr entry") << "fr" << "Project folder" << "Project folder";
        // The language code is compared exactly: "ZH", "zh-CN" and the empty string all give back
        // the English source, just as "fr" does.
        QTest::newRow("upper ZH") << "ZH" << "Project folder" << "Project folder";
        QTest::newRow("zh-CN") << "zh-CN" << "Project folder" << "Project folder";
        QTest::newRow("empty lang") << "" << "Project folder" << "Project folder";
        QTest::newRow("en rule") << "en" << "Pushed main to origin" << "Pushed main to origin";
        QTest::newRow("fr rule") << "fr" << "Pushed main to origin" << "Pushed main to origin";
        // The rule captures "main" and "origin" and puts them into the Chinese template; the same
        // text stays English in the two rows above.
        QTest::newRow("zh rule") << "zh" << "Pushed main to origin" << "已把 main 推送到 origin";
        QTest::newRow("zh product name") << "zh" << "Velquora" << "维舟";
        QTest::newRow("zh both names") << "zh" << "About Velquora" << "关于 Velquora（维舟）";
        QTest::newRow("zh name kept") << "zh" << "Antigravity" << "Antigravity";
        QTest::newRow("zh unknown stays") << "zh" << "Nothing like this is listed" << "Nothing like this is listed";
        // Entries match character by character, so a lower-case letter here and a trailing space
        // in the next row both miss the entry.
        QTest::newRow("zh entries are exact") << "zh" << "project folder" << "project folder";
        QTest::newRow("zh spaces matter") << "zh" << "Project folder " << "Project folder ";
    }
    void language()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        LangGuard guard(lang);
        QCOMPARE(::tr(text), expected);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zh inside") << "zh" << "Round {n}" << QVariantMap{{"n", 3}} << "第 3 轮";
        QTest::newRow("zh moves front") << "zh" << "Work of {name}" << QVariantMap{{"name", "Ada"}} << "Ada 的工作";
        // The Chinese sentence names the total first, so 5 comes before 2. Values have to be
        // filled in by name, not by their position in the source.
        QTest::newRow("zh swapped")
            << "zh" << "{n} of {total} agents can work. Create a team next — the tour shows you where."
            << QVariantMap{{"n", 2}, {"total", 5}} << "5 个 agent 中已有 2 个可以工作。接下来新建团队——引导会告诉你在哪。";
        QTest::newRow("en swapped source")
            << "en" << "{a} commit(s) to push, {b} to pull" << QVariantMap{{"a", 1}, {"b", 0}}
            << "1 commit(s) to push, 0 to pull";
        // A placeholder without a value stays visible: {b} survives inside the translated text.
        QTest::newRow("zh missing key stays")
            << "zh" << "{a} commit(s) to push, {b} to pull" << QVariantMap{{"a", 1}} << "1 个提交待推送，{b} 个待拉取";
        // A key that is present with a null value differs from a missing key: {name} is replaced
        // by nothing, and the result starts with the space that followed it.
        QTest::newRow("zh null value empties")
            << "zh" << "{name} → you" << QVariantMap{{"name", QVariant()}} << " → 你";
        // Only braces mark a placeholder. <port> stays as written although the arguments hold a
        // value under "port".
        QTest::newRow("zh angle brackets stay")
            << "zh"
            << "Claude, Codex and Gemini (and the quota checks) go through 127.0.0.1:<port>. Applies to agents "
               "started from now on."
            << QVariantMap{{"port", 7890}}
            << "Claude、Codex 和 Gemini（以及额度查询）经由 127.0.0.1:<port> 访问网络。对此后启动的 agent 生效。";
        QTest::newRow("en angle and brace")
            << "en" << "Proxy on: agents started from now on use 127.0.0.1:{port}" << QVariantMap{{"port", 7890}}
            << "Proxy on: agents started from now on use 127.0.0.1:7890";
        QTest::newRow("zh angle and brace")
            << "zh" << "Proxy on: agents started from now on use 127.0.0.1:{port}" << QVariantMap{{"port", 7890}}
            << "代理已开启：此后启动的 agent 将使用 127.0.0.1:7890";
        // The value equals an entry's source text and still stays English. Arguments go in
        // untouched, unlike the captures of a rule, which are translated.
        QTest::newRow("zh value is not translated")
            << "zh" << "Session: {id}" << QVariantMap{{"id", "Project folder"}} << "会话：Project folder";
    }
    void placeholders()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QVariantMap, args);
        QFETCH(QString, expected);
        LangGuard guard(lang);
        QCOMPARE(::tr(text, args), expected);
    }

    void builtinRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("merged files")
            << "Merged 3 file(s) into the main folder as uncommitted changes" << "已把 3 个文件合并到主目录（未提交）";
        // Each capture is looked up on its own: the first group has an entry and is translated,
        // "weekly" has none and is kept.
        QTest::newRow("group through entry, rest kept")
            << "Claude and GPT models · weekly" << "Claude 与 GPT 模型 · weekly";
        QTest::newRow("both groups through entries") << "Gemini models · Settings" << "Gemini 模型 · 设置";
        QTest::newRow("pushed") << "Pushed main to origin" << "已把 main 推送到 origin";
        // The first group takes as much as it can, "a to b", and leaves "c" for the second. A lazy
        // group would split the text into "a" and "b to c".
        QTest::newRow("pushed is greedy") << "Pushed a to b to c" << "已把 a to b 推送到 c";
        QTest::newRow("switched, capture by entry") << "Switched to Project folder" << "已切换到 项目目录";
        // The capture "Pushed a to b" is translated by its own rule first, and that result is
        // placed in the outer template.
        QTest::newRow("capture through another rule")
            << "Switched to Pushed a to b" << "已切换到 已把 a 推送到 b";
        QTest::newRow("created beats switched") << "Created and switched to exp" << "已创建并切换到 exp";
        QTest::newRow("conflicts")
            << "Merged with 2 conflict(s) to resolve: a.txt, b.txt" << "已合并，有 2 处冲突需要处理：a.txt, b.txt";
        QTest::newRow("journal in quotes")
            << "journal differs: the record says \"Nature\"" << "期刊不符：数据库记录为《Nature》";
        // The title runs over a line break, so this capture has to accept one, whereas the
        // switched and pushed rules refuse it.
        QTest::newRow("title across lines")
            << "title differs (similarity 80%): the record is \"A\nB\"" << "题名不符（相似度 80%）：数据库记录为「A\nB」";
        QTest::newRow("doi") << "DOI 10.1/x.y does not exist (Crossref and PubMed have no record of it)"
                             << "DOI 10.1/x.y 不存在（Crossref 和 PubMed 均无记录）";
        // U+00A0 counts as white space for the DOI capture, so the rule fails and the whole
        // message stays English.
        QTest::newRow("doi with a no-break space is no doi")
            << QStringLiteral("DOI 10.1/x\u00a0y does not exist (Crossref and PubMed have no record of it)")
            << QStringLiteral("DOI 10.1/x\u00a0y does not exist (Crossref and PubMed have no record of it)");
        QTest::newRow("broadcast") << "Broadcast to 3 agent(s); queued for 1 offline agent(s)"
                                   << "已广播给 3 个 agent；1 个离线 agent 的消息已排队";
        // The path contains a closing parenthesis itself. The capture has to run on to the one
        // before " and a person denied it", giving "/p (x)", and the tail with its line break is
        // carried over unchanged.
        QTest::newRow("denied, lazy group and dot-all tail")
            << "This is outside the project directory (/p (x)) and a person denied it.\nReason: no"
            << "这超出了项目目录（/p (x)），已被拒绝.\nReason: no";
        QTest::newRow("outside across lines") << "Outside the project · a\nb" << "越界 · a\nb";
        QTest::newRow("year digits only") << "year differs: the record says 20x1" << "year differs: the record says 20x1";
        // The capture needs at least one character, so a prefix with nothing behind it is no
        // match.
        QTest::newRow("empty capture does not match") << "Switched to " << "Switched to ";
        QTest::newRow("case matters") << "switched to main" << "switched to main";
        QTest::newRow("anchored at the start") << "I Switched to main" << "I Switched to main";
    }
    void builtinRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::tr(text), expected);
        // matchRule gives no value when no rule applies. Rows with equal columns thus prove that
        // no rule touched the text, and the others prove that a rule, not an entry, produced the
        // translation.
        QCOMPARE(I18n::matchRule(text).has_value(), expected != text);
    }

    // The rules were written for "$" at the very end and "." that stops at every line
    // break; PCRE2's defaults would translate these and lose or mangle the break.
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("final newline, single-line") << "Switched to main\n" << "Switched to main\n";
        QTest::newRow("final newline after digits")
            << "Merged 3 file(s) into the main folder as uncommitted changes\n"
            << "Merged 3 file(s) into the main folder as uncommitted changes\n";
        // The dot refuses \r just as it refuses \n, so a trailing carriage return blocks the match
        // instead of riding along in the last capture.
        QTest::newRow("carriage return") << "Pushed a to b\r" << "Pushed a to b\r";
        QTest::newRow("line separator") << QStringLiteral("Switched to a\u2028b") << QStringLiteral("Switched to a\u2028b");
        QTest::newRow("inner newline, single-line") << "Pushed a\nb to c" << "Pushed a\nb to c";
        // A dot-all rule takes the last newline into its capture "x\n", so the text is translated
        // and the newline comes back at the end.
        QTest::newRow("final newline, dot-all") << "Outside the project · x\n" << "越界 · x\n";
        QTest::newRow("quota reason over lines")
            << "Antigravity did not report its quota: line 1\nline 2\n" << "Antigravity 没有返回额度：line 1\nline 2\n";
    }
    void lineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::tr(text), expected);
    }

    void assetPrecedence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("asset entry") << "Probe text" << "探针文本";
        QTest::newRow("asset rule") << "Deleted 4 entries" << "已删除 4 条";
        // The asset brings its own translation for this text, but where both tables have an entry
        // the built-in one wins.
        QTest::newRow("built-in entry replaces asset entry") << "Project folder" << "项目目录";
        // A built-in rule would match this text as well. Entries, including those from the asset,
        // are tried before any rule.
        QTest::newRow("exact entry beats a rule") << "Switched to main" << "现在在 main 上";
        // No entry exists for "dev", so the rules decide, and the built-in ones are tried before
        // the asset's rule for the same wording.
        QTest::newRow("built-in rule beats asset rule") << "Switched to dev" << "已切换到 dev";
        QTest::newRow("capture through asset entry") << "Switched to Probe text" << "已切换到 探针文本";
        // The built-in rule matches the whole text; its first capture, "Deleted 2 entries", is
        // then translated by the asset rule, and "x" stays.
        QTest::newRow("capture through asset rule") << "Pushed Deleted 2 entries to x" << "已把 已删除 2 条 推送到 x";
    }
    void assetPrecedence()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        I18n::loadFromJson(kProbeAsset);
        QCOMPARE(::tr(text), expected);
    }

    void assetUsedWholeOrNotAtAll_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("used");
        QTest::newRow("valid") << kProbeAsset << true;
        // Empty tables are still a valid asset; it counts as used although it adds nothing.
        QTest::newRow("empty lists") << QByteArray(R"({"zh": {}, "rules": []})") << true;
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray("") << false;
        QTest::newRow("not json") << QByteArray("zh: Probe text") << false;
        QTest::newRow("truncated") << kProbeAsset.left(kProbeAsset.size() / 2) << false;
        QTest::newRow("top level list") << QByteArray(R"([{"zh": {"Probe text": "x"}, "rules": []}])") << false;
        // Good entries do not help when the rules list is missing: the asset is refused as a
        // whole, so "Probe text" stays English.
        QTest::newRow("rules missing") << QByteArray(R"({"zh": {"Probe text": "探针文本"}})") << false;
        QTest::newRow("rules an object") << QByteArray(R"({"zh": {"Probe text": "探针文本"}, "rules": {}})") << false;
        QTest::newRow("rules null") << QByteArray(R"({"zh": {"Probe text": "探针文本"}, "rules": null})") << false;
        QTest::newRow("zh missing") << QByteArray(R"({"rules": []})") << false;
        QTest::newRow("zh a list") << QByteArray(R"({"zh": ["Probe text"], "rules": []})") << false;
        // One value that is not text discards the whole asset, its good neighbour included. A
        // broken rule is treated more mildly and is skipped alone, as invalidRuleSkippedAlone
        // shows.
        QTest::newRow("zh value not text")
            << QByteArray(R"({"zh": {"Probe text": "探针文本", "Other": 3}, "rules": []})") << false;
        QTest::newRow("zh value null")
            << QByteArray(R"({"zh": {"Probe text": "探针文本", "Other": null}, "rules": []})") << false;
    }
    void assetUsedWholeOrNotAtAll()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, used);
        // Whatever happened before, a load replaces the tables.
        I18n::loadFromJson(kProbeAsset);
        I18n::loadFromJson(json);
        const qsizetype builtins = I18n::builtinEntries().size();
        if (used) {
            // Equality is allowed because the row with empty lists is used without adding an
            // entry.
            QVERIFY(I18n::entryCount() >= builtins);
        } else {
            QCOMPARE(I18n::entryCount(), builtins);
            QCOMPARE(I18n::ruleCount(), I18n::builtinRuleCount());
            // This entry and the rule checked next come from the first load above. Seeing either
            // translated here would mean that its tables had survived the refused second load.
            QCOMPARE(::tr("Probe text"), QStringLiteral("Probe text"));
            QCOMPARE(::tr("Deleted 4 entries"), QStringLiteral("Deleted 4 entries"));
        }
        // The built-in tables are there in every case.
        QCOMPARE(::tr("Project folder"), QStringLiteral("项目目录"));
        QCOMPARE(::tr("Merged 3 file(s) into the main folder as uncommitted changes"),
                 QStringLiteral("已把 3 个文件合并到主目录（未提交）"));
        // A fixed number, so adding or removing a built-in rule means updating it here and in the
        // lower bound below.
        QCOMPARE(I18n::builtinRuleCount(), 20);
        QVERIFY(I18n::ruleCount() >= 20);
    }

    void loadFromFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("i18n_zh.json"));
        // Nothing has been written at this path yet; a missing file has to leave the built-in
        // tables alone in use.
        I18n::loadFromFile(path);
        QCOMPARE(I18n::entryCount(), I18n::builtinEntries().size());
        QCOMPARE(::tr("Probe text"), QStringLiteral("Probe text"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kProbeAsset);
        // Closing writes out QFile's buffer. Without it the loader could find an incomplete file
        // at the path and refuse it.
        file.close();
        I18n::loadFromFile(path);
        QCOMPARE(::tr("Probe text"), QStringLiteral("探针文本"));
        // Both asset rules are counted, even the one that a built-in rule always beats.
        QCOMPARE(I18n::ruleCount(), I18n::builtinRuleCount() + 2);

        // A folder where the file should be reads as nothing.
        I18n::loadFromFile(dir.path());
        // The text was translated a moment ago, so this also shows that a failed read clears the
        // asset instead of keeping the last good one.
        QCOMPARE(::tr("Probe text"), QStringLiteral("Probe text"));
    }

    // Rows with valid set to false leave text and expected blank, because the test returns before
    // it uses them. In valid rows a null expected says that the rule compiles but must not match,
    // which is why it is QString() and not "".
    void compile_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // null: no match
        QTest::newRow("plain") << QByteArray(R"({"re": "^Saved (\\w+)$", "t": "已保存 {1}"})") << true
                               << "Saved x" << "已保存 x";
        QTest::newRow("a number") << QByteArray("3") << false << "" << QString();
        QTest::newRow("a text") << QByteArray(R"("^a$")") << false << "" << QString();
        QTest::newRow("a list") << QByteArray(R"(["^a$", "b"])") << false << "" << QString();
        QTest::newRow("re missing") << QByteArray(R"({"t": "x"})") << false << "" << QString();
        QTest::newRow("re not text") << QByteArray(R"({"re": 1, "t": "x"})") << false << "" << QString();
        QTest::newRow("t missing") << QByteArray(R"({"re": "a"})") << false << "" << QString();
        QTest::newRow("t not text") << QByteArray(R"({"re": "a", "t": ["x"]})") << false << "" << QString();
        QTest::newRow("does not compile") << QByteArray(R"({"re": "^Saved \u0028", "t": "x"})") << false << ""
                                          << QString();
        QTest::newRow("case-sensitive by default")
            << QByteArray(R"({"re": "^saved$", "t": "已保存"})") << true << "SAVED" << QString();
        QTest::newRow("i true") << QByteArray(R"({"re": "^saved$", "t": "已保存", "i": true})") << true << "SAVED"
                                << "已保存";
        // Only a JSON true sets the flag. Any other value neither sets it nor spoils the rule, so
        // matching stays case-sensitive and "SAVED" fails.
        QTest::newRow("i not a flag") << QByteArray(R"({"re": "^saved$", "t": "已保存", "i": "yes"})") << true
                                      << "SAVED" << QString();
        QTest::newRow("dot stops at newline")
            << QByteArray(R"({"re": "^a(.+)b$", "t": "[{1}]"})") << true << "a\nb" << QString();
        // Between a and b there is only the newline, so the capture is "\n" and the result "[\n]".
        // Without the flag, as in the rows around this one, nothing matches.
        QTest::newRow("s true") << QByteArray(R"({"re": "^a(.+)b$", "t": "[{1}]", "s": true})") << true << "a\nb"
                                << "[\n]";
        QTest::newRow("s false") << QByteArray(R"({"re": "^a(.+)b$", "t": "[{1}]", "s": false})") << true
                                 << "a\nb" << QString();
        QTest::newRow("dollar is the very end")
            << QByteArray(R"({"re": "^Saved (\\w+)$", "t": "已保存 {1}"})") << true << "Saved x\n" << QString();
        // After JSON decoding the pattern holds \$, a literal dollar sign, while the last $ still
        // marks the end. Whatever makes $ strict has to tell the two apart.
        QTest::newRow("escaped dollar is a dollar")
            << QByteArray(R"({"re": "^Cost \\$(\\d+)$", "t": "费用 {1} 美元"})") << true << "Cost $5"
            << "费用 5 美元";
        // Inside brackets $ is an ordinary character and has to be left alone as well.
        QTest::newRow("dollar in a class")
            << QByteArray(R"({"re": "^[$]+$", "t": "钱"})") << true << "$$" << "钱";
        QTest::newRow("unicode letters") << QByteArray(R"({"re": "^名前 (\\p{L}+)$", "t": "名字 {1}"})") << true
                                         << "名前 日本" << "名字 日本";
        QTest::newRow("u escape") << QByteArray(R"({"re": "^caf\\u00e9$", "t": "咖啡馆"})") << true
                                  << QStringLiteral("caf\u00e9") << "咖啡馆";
        QTest::newRow("u brace escape") << QByteArray(R"({"re": "^\\u{1F600}$", "t": "笑脸"})") << true
                                        << QStringLiteral("\U0001F600") << "笑脸";
        // A rule may match in the middle of a text, but the result is the template alone: "hello "
        // is not kept.
        QTest::newRow("unanchored keeps only the template")
            << QByteArray(R"({"re": "world", "t": "世界"})") << true << "hello world" << "世界";
        // The whole match is itself a capture, so it is translated by the rules once more.
        QTest::newRow("whole match") << QByteArray(R"({"re": "\\d+", "t": "<{0}>"})") << true << "ab 42 cd"
                                     << "<<42>>";
        // Groups 2 and 9 do not exist in the pattern, and their placeholders become empty instead
        // of staying visible. A group that took no part in the match, as in the next row, is
        // treated alike.
        QTest::newRow("group beyond the pattern")
            << QByteArray(R"({"re": "^(a)$", "t": "[{1}|{2}|{9}]"})") << true << "a" << "[a||]";
        QTest::newRow("group that took no part")
            << QByteArray(R"({"re": "^(?:(a)|(b))$", "t": "[{1}|{2}]"})") << true << "b" << "[|b]";
        // Only a single digit in braces names a group, so {12} and {x} are copied as they are.
        QTest::newRow("two digits are no group")
            << QByteArray(R"({"re": "^(a)$", "t": "{1}{12}{x}"})") << true << "a" << "a{12}{x}";
        // The capture equals the whole text, and matching it again would apply the same rule
        // without end. In the whole-match row above, "42" is shorter than "ab 42 cd" and gets one
        // more round, which gives "<42>" inside the outer brackets, and then stops.
        QTest::newRow("capture of the whole text is not matched again")
            << QByteArray(R"({"re": "^(.*)$", "t": "[{1}]"})") << true << "xyz" << "[xyz]";
        // As in JavaScript, [] is a class that no character fits. PCRE2 by default takes the ] as
        // the first member of the class, which would then never close, and the pattern would not
        // compile.
        QTest::newRow("empty class never matches")
            << QByteArray(R"({"re": "^a[]b$", "t": "x"})") << true << "a]b" << QString();
    }
    void compile()
    {
        QFETCH(QByteArray, rule);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QByteArray asset = R"({"zh": {}, "rules": [)" + rule + "]}";
        // Some rows are bare values such as 3, which QJsonDocument cannot hold at the top level,
        // so the rule is wrapped in an object and taken out again.
        const QJsonDocument doc = QJsonDocument::fromJson(R"({"r": )" + rule + "}");
        QVERIFY(doc.isObject());
        QCOMPARE(I18n::compile(doc.object().value(QLatin1String("r"))).has_value(), valid);
        I18n::loadFromJson(asset);
        // An invalid rule is left out while the load goes on, so the count grows by one or not at
        // all.
        QCOMPARE(I18n::ruleCount(), I18n::builtinRuleCount() + (valid ? 1 : 0));
        if (!valid)
            return;
        // Built-in rules are tried first, so the text of a new row must not match one of them, or
        // that rule would answer instead.
        const auto got = I18n::matchRule(text);
        QCOMPARE(got.has_value(), !expected.isNull());
        if (got)
            QCOMPARE(*got, expected);
    }

    void invalidRuleSkippedAlone()
    {
        // Between the rules One and Four stand four broken ones: a number, a group that is never
        // closed, a rule without a template and a lookbehind of unlimited length, which PCRE2
        // refuses. Only these are dropped, so two rules are added and the entries stay in use.
        I18n::loadFromJson(R"({"zh": {"Probe text": "探针文本"}, "rules": [
            {"re": "^One (\\d+)$", "t": "一 {1}"},
            5,
            {"re": "^Two \u0028(\\d+)$", "t": "坏"},
            {"re": "^Three$"},
            {"re": "(?<=a+)b", "t": "变长后顾"},
            {"re": "^Four (\\d+)$", "t": "四 {1}"}
        ]})");
        QCOMPARE(I18n::ruleCount(), I18n::builtinRuleCount() + 2);
        QCOMPARE(::tr("One 1"), QStringLiteral("一 1"));
        QCOMPARE(::tr("Four 4"), QStringLiteral("四 4"));
        QCOMPARE(::tr("Probe text"), QStringLiteral("探针文本"));
    }

    // Each level of a nested message works on a shorter text, but a long repetition must
    // not run the stack out: past a fixed depth the rest stays as it came.
    void deepNestingStops()
    {
        const QString prefix = QStringLiteral("Switched to ");
        const QString text = prefix.repeated(20000) + QStringLiteral("main");
        const QString out = ::tr(text);
        // The first 65 prefixes are translated and the other 19935 come back in English, so
        // changing the depth limit means changing this number too.
        const QString translated = QStringLiteral("已切换到 ").repeated(65);
        QVERIFY(out.startsWith(translated));
        QCOMPARE(out.mid(translated.size()), prefix.repeated(20000 - 65) + QStringLiteral("main"));
        // Three levels stay below the limit, so the innermost text is reached and translated
        // through its entry.
        QCOMPARE(::tr(prefix.repeated(3) + QStringLiteral("Project folder")),
                 QStringLiteral("已切换到 已切换到 已切换到 项目目录"));
    }
};

// No application object is created, so a test added here cannot rely on a running event loop.
QTEST_APPLESS_MAIN(TestTranslation)
#include "tst_translation.moc"
