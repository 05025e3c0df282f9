/*
 * Checks the Chinese translations against the lists of source texts and the JSON files in the
 * source tree, which VELQUORA_SOURCE_DIR locates. initTestCase loads the tables and selects
 * Chinese once, and the later tests read that shared state, so a test that changes the tables has
 * to load them again. The helpers read the lists and judge a translation by its placeholders and
 * its script.
 */
#include "core/text/i18n.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

// The Chinese tables as shipped: every source text the application lists is translated,
// and no translation loses or invents a placeholder.
namespace {
// Empty when the variable is unset. initTestCase rejects that, and a failure there keeps the other
// tests from running with paths that start at the root.
QString sourceDir()
{
    return qEnvironmentVariable("VELQUORA_SOURCE_DIR");
}

// An unreadable file gives an empty list and no error, so callers have to check the size or
// emptiness of what they get.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts = QString::fromUtf8(file.readAll()).split(u'\n');
    // A file ending in a newline splits into one empty text too many: "a\nb\n" gives "a", "b" and
    // "". Only that last one is dropped; blank lines further up stay.
    if (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

// The core's list plus one list per screen family (source_texts/<family>.txt).
QStringList readSourceTexts()
{
    const QString base = sourceDir() + QStringLiteral("/tests/core/text/");
    QStringList texts = readLines(base + QStringLiteral("source_texts.txt"));
    const QDir families(base + QStringLiteral("source_texts"));
    for (const QString &name : families.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        texts += readLines(families.filePath(name));
    return texts;
}

// Returns the names sorted, so a translation may reorder them: "{n} of {total}" and a text with
// {total} first both give n, total. Repeats are kept, so using a name twice in one language and
// once in the other counts as a difference.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\{(\\w+)\\}"));
    QStringList names;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        names.append(it.next().captured(1));
    std::sort(names.begin(), names.end());
    return names;
}

// One Chinese character anywhere is enough, which lets product names and Latin words stand beside
// it.
bool hasHan(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

// Names of outside products that are the same in Chinese.
const QSet<QString> kKeptAsIs = {QStringLiteral("Antigravity")};
} // namespace

class TestTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!sourceDir().isEmpty(), "VELQUORA_SOURCE_DIR is not set");
        // The environment check comes first because nearly every later test builds paths from it.
        I18n::load();
        setAppLang(QStringLiteral("zh"));
    }

    void resourceAssetLoads()
    {
        QFile compiled(I18n::assetPath());
        QVERIFY(compiled.open(QIODevice::ReadOnly));
        QFile onDisk(sourceDir() + QStringLiteral("/assets/i18n_zh.json"));
        QVERIFY(onDisk.open(QIODevice::ReadOnly));
        // Compared byte for byte, so a resource built from an older copy of the file fails here.
        QCOMPARE(compiled.readAll(), onDisk.readAll());

        // Every screen family's table on disk is compiled in too.
        const QStringList filter{QStringLiteral("*.json")};
        // Only the sorted file names are compared, not the contents.
        QCOMPARE(QDir(QStringLiteral(":/assets/i18n")).entryList(filter, QDir::Files, QDir::Name),
                 QDir(sourceDir() + QStringLiteral("/assets/i18n")).entryList(filter, QDir::Files, QDir::Name));

        // The asset has to add entries of its own, whereas for rules it is enough that the
        // built-in ones are there.
        QVERIFY(I18n::entryCount() > I18n::builtinEntries().size());
        QVERIFY(I18n::ruleCount() >= I18n::builtinRuleCount());
    }

    // The temporary table holds one new text and one that already has a translation. Merging must
    // add the first and leave the second alone.
    void screenTablesMergeWithoutReplacing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile table(dir.filePath(QStringLiteral("family.json")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(R"({"zh": {"A text only this family shows": "只此一处", "Reviews": "不该覆盖"}})");
        // Closing flushes the buffered text to disk before the merge reads the directory.
        table.close();
        const QString before = ::tr(QStringLiteral("Reviews"));
        I18n::mergeScreenTables(dir.path());
        QCOMPARE(::tr(QStringLiteral("A text only this family shows")), QStringLiteral("只此一处"));
        QCOMPARE(::tr(QStringLiteral("Reviews")), before);
        // Loads the shipped tables again after the merge. assetRulesCompile later counts the rules
        // exactly, so a repeated load must not add them twice.
        I18n::load();
    }

    void builtinTable()
    {
        const auto &entries = I18n::builtinEntries();
        // The counts here and below are exact, so adding or removing a built-in text means
        // updating them together with the source list. With 619 distinct entries against 617
        // listed lines, at least two entries are not in the list.
        QCOMPARE(entries.size(), 619);
        QSet<QString> seen;
        for (const auto &[en, zh] : entries) {
            // Each source text may appear only once, or it would have two competing translations.
            QVERIFY2(!seen.contains(en), qPrintable(en));
            seen.insert(en);
        }
        // The built-in table mirrors the core's own list; the screen families' lists are
        // checked by everySourceTranslated.
        const QStringList sources = readLines(sourceDir() + QStringLiteral("/tests/core/text/source_texts.txt"));
        QCOMPARE(sources.size(), 617);
        for (const QString &s : sources)
            QVERIFY2(seen.contains(s), qPrintable(QStringLiteral("no built-in entry: ") + s));
        QVERIFY(seen.contains(QString::fromUtf8(I18n::aboutCredit)));
        // Compares both ends of the order only; the loop above ignores order.
        QCOMPARE(entries.first().first, sources.first());
        QCOMPARE(entries.last().first, sources.last());
    }

    void quotedEntries_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("product") << "Velquora" << "维舟";
        QTest::newRow("about") << "About Velquora" << "关于 Velquora（维舟）";
        QTest::newRow("welcome") << "Welcome to Velquora" << "欢迎使用维舟";
        QTest::newRow("same name") << "Antigravity" << "Antigravity";
        QTest::newRow("gemini") << "Gemini models" << "Gemini 模型";
        QTest::newRow("claude") << "Claude and GPT models" << "Claude 与 GPT 模型";
        QTest::newRow("approval") << "{name} is waiting for your approval" << "{name} 正在等待你批准";
        QTest::newRow("to you") << "{name} → you" << "{name} → 你";
        QTest::newRow("work of") << "Work of {name}" << "{name} 的工作";
        // The translation names {total} before {n}, which works because placeholders are filled by
        // name and not by position.
        QTest::newRow("swap")
            << "{n} of {total} agents can work. Create a team next — the tour shows you where."
            << "{total} 个 agent 中已有 {n} 个可以工作。接下来新建团队——引导会告诉你在哪。";
        QTest::newRow("commits") << "{a} commit(s) to push, {b} to pull" << "{a} 个提交待推送，{b} 个待拉取";
        QTest::newRow("round") << "Round {n}" << "第 {n} 轮";
        QTest::newRow("project folder") << "Project folder" << "项目目录";
        QTest::newRow("shell ended") << "The shell ended" << "shell 已结束";
        QTest::newRow("registered") << "registered" << "已登记";
        QTest::newRow("role description")
            << "Splits the work, resolves conflicts, integration quality" << "拆分任务、解决冲突、把关整体集成";
    }
    void quotedEntries()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // No arguments are passed, so the placeholders stay in the result and can be compared
        // literally.
        QCOMPARE(::tr(source), expected);
    }

    void everySourceTranslated()
    {
        const QStringList sources = readSourceTexts();
        QVERIFY(!sources.isEmpty());
        for (const QString &s : sources) {
            // entry tells a missing translation from an existing one, which ::tr cannot do, since
            // it returns a text it does not know unchanged.
            const auto zh = I18n::entry(s);
            QVERIFY2(zh.has_value(), qPrintable(s));
            QCOMPARE(::tr(s), *zh);
            // These names must equal their source and contain no Chinese, so they leave the loop
            // before the two checks below.
            if (kKeptAsIs.contains(s)) {
                QCOMPARE(*zh, s);
                continue;
            }
            QVERIFY2(*zh != s, qPrintable(s));
            // A translation can differ from its source and still not be Chinese, so inequality
            // alone is not enough.
            QVERIFY2(hasHan(*zh), qPrintable(QStringLiteral("no Chinese in: ") + *zh));
        }
    }

    void placeholdersKept()
    {
        QFile file(sourceDir() + QStringLiteral("/assets/i18n_zh.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject asset = QJsonDocument::fromJson(file.readAll()).object();
        // A copy, so the asset's pairs can be appended without touching the built-in table. A text
        // present in both is checked in both versions.
        QList<std::pair<QString, QString>> pairs = I18n::builtinEntries();
        const QJsonObject zh = asset.value(QLatin1String("zh")).toObject();
        // Broken JSON or a missing "zh" key yields an empty object, and the loop would then pass
        // without checking the asset at all.
        QVERIFY(!zh.isEmpty());
        for (auto it = zh.constBegin(); it != zh.constEnd(); ++it) {
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
            pairs.append({it.key(), it.value().toString()});
        }
        for (const auto &[en, cn] : pairs) {
            QVERIFY2(placeholders(en) == placeholders(cn), qPrintable(en + QStringLiteral(" | ") + cn));
            QVERIFY2(!cn.trimmed().isEmpty(), qPrintable(en));
            // Angle brackets mark parts such as <port> that ::tr does not treat as placeholders,
            // so the comparison above does not cover them.
            QVERIFY2(en.count(u'<') == cn.count(u'<'), qPrintable(en));
        }
    }

    // Mixes fixed entries with texts that carry a changing part, such as an exit code, which is
    // carried over into the translation.
    void shippedAsset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("asset entry") << "Dashboard server unreachable" << "无法连接仪表盘服务器";
        QTest::newRow("toast label") << "{label} failed: {error}" << "{label}失败：{error}";
        QTest::newRow("backend exit") << "The backend exited (code 1). See the backend log."
                                      << "后端已退出（退出码 1）。请查看后端日志。";
        QTest::newRow("negative exit code") << "The backend exited (code -9). See the backend log."
                                            << "后端已退出（退出码 -9）。请查看后端日志。";
        QTest::newRow("http status") << "HTTP 502" << "HTTP 错误 502";
        // A fourth digit must prevent the match, otherwise the sentence would be translated around
        // part of the number.
        QTest::newRow("not a status") << "HTTP 5020" << "HTTP 5020";
        // In a regular expression a plain $ also matches before a final newline, so this row fails
        // if a pattern ends that way.
        QTest::newRow("status with newline") << "HTTP 502\n" << "HTTP 502\n";
        // The captured word is translated as well: "Chat" comes out in Chinese inside the
        // sentence.
        QTest::newRow("built-in rule first") << "Switched to Chat" << "已切换到 聊天";
    }
    void shippedAsset()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::tr(text), expected);
    }

    // Rules of the asset must compile and use only the groups their patterns have.
    void assetRulesCompile()
    {
        QFile file(sourceDir() + QStringLiteral("/assets/i18n_zh.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        const QJsonValue rules = doc.object().value(QLatin1String("rules"));
        QVERIFY(rules.isArray());
        // Matches numbered groups of one digit, unlike the named placeholders above.
        static const QRegularExpression group(QStringLiteral("\\{([0-9])\\}"));
        for (const QJsonValue &r : rules.toArray()) {
            const auto rule = I18n::compile(r);
            QVERIFY2(rule.has_value(), qPrintable(r.toObject().value(QLatin1String("re")).toString()));
            auto it = group.globalMatch(rule->t);
            // captureCount leaves out the whole match, so a pattern with one group allows {0} and
            // {1}, while {2} fails.
            while (it.hasNext())
                QVERIFY2(it.next().captured(1).toInt() <= rule->re.captureCount(), qPrintable(rule->t));
        }
        // Equality shows that loading skipped none of the asset's rules and added none twice.
        QCOMPARE(I18n::ruleCount(), I18n::builtinRuleCount() + rules.toArray().size());
    }
};

// No application object is created; reading files, resources and the tables does not need one.
QTEST_APPLESS_MAIN(TestTable)
#include "tst_table.moc"
