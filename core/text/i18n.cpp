/*
 * Turns English source text into Chinese through two shared static tables, exact entries and
 * ordered regex rules, then fills {name} placeholders. Loading rewrites the patterns for PCRE2,
 * gives the built-in entries and rules priority over the asset's, and replaces both tables; the
 * screen tables are merged afterwards. tr tries an exact entry, then the first matching rule,
 * whose captures go through the same two steps. Until something is loaded the tables are empty, so
 * texts come back untranslated.
 */
#include "core/text/i18n.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A function-local static is ready even when another file's static initialiser asks for the
// language first.
QString &currentLang()
{
    static QString lang = QStringLiteral("en");
    return lang;
}

struct Tables {
    QHash<QString, QString> zh;
    // Tried from the front, so the order decides when two rules match the same text.
    QList<I18n::Rule> rules;
};

Tables &tables()
{
    static Tables t;
    return t;
}

// A capture is translated by the rules again, and each level works on a strictly shorter
// text; a long backend message built from a repeated prefix could still nest thousands of
// levels deep, so beyond this depth a capture is kept as it is rather than risk the stack.
constexpr int kMaxRuleDepth = 64;

// The rules are written for an engine in which "." stops at every line break ("\r",
// U+2028 and U+2029 too), "$" without multi-line means the very end of the text, and
// "\s" knows the Unicode spaces even without Unicode matching. PCRE2 lets "." cross "\r",
// lets "$" match before a final "\n", and without Unicode properties its "\s" is ASCII
// only, so each pattern is rewritten to keep the meaning it was written with.
const QString kNoLineBreak = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
// Bare class members without brackets, so pcrePattern can put them into a class that is already
// open or wrap them in a new one.
const QString kSpaces = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Copies the pattern in one pass from left to right, rewriting what PCRE2 reads differently.
// inClass tells whether the position is inside a bracketed class, where "." and "$" are plain
// characters. With dotAll false, "^a.$" becomes "^a", then kNoLineBreak, then "\z". unicode must
// agree with the options the caller compiles with.
QString pcrePattern(const QString &pattern, bool dotAll, bool unicode)
{
    QString out;
    out.reserve(pattern.size() + 16);
    bool inClass = false;
    const qsizetype size = pattern.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = pattern.at(i);
        // An escape is taken as a pair, so "\.", "\$" or "\]" never reaches the branches below. A
        // lone backslash at the end is copied as it is, and PCRE2 then rejects the pattern.
        if (c == u'\\' && i + 1 < size) {
            const QChar n = pattern.at(i + 1);
            // PCRE2 has no \u escapes; \x{…} says the same.
            if (n == u'u') {
                if (unicode && i + 2 < size && pattern.at(i + 2) == u'{') {
                    const qsizetype close = pattern.indexOf(u'}', i + 3);
                    if (close > i + 3) {
                        out += QStringLiteral("\\x{") % pattern.mid(i + 3, close - i - 3) % u'}';
                        i = close;
                        continue;
                    }
                }
                if (i + 5 < size && isHex(pattern.at(i + 2)) && isHex(pattern.at(i + 3))
                    && isHex(pattern.at(i + 4)) && isHex(pattern.at(i + 5))) {
                    out += QStringLiteral("\\x{") % pattern.mid(i + 2, 4) % u'}';
                    i += 5;
                    continue;
                }
            }
            // Without Unicode properties "\s" has to be spelled out. Inside a class the members go
            // in directly, next to the others; "\S" there stays as it is, since a negated set
            // cannot be listed among other members.
            if (!unicode && (n == u's' || (n == u'S' && !inClass))) {
                if (inClass)
                    out += kSpaces;
                else
                    out += (n == u's' ? QStringLiteral("[") : QStringLiteral("[^")) % kSpaces % u']';
                ++i;
                continue;
            }
            out += c;
            out += n;
            ++i;
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            // An empty class never matches and "[^]" matches anything; PCRE2 would read
            // the "]" as a literal and run on.
            if (QStringView(pattern).mid(i, 2) == u"[]") {
                out += QStringLiteral("(?!)");
                ++i;
                continue;
            }
            if (QStringView(pattern).mid(i, 3) == u"[^]") {
                out += QStringLiteral("[\\s\\S]");
                i += 2;
                continue;
            }
            inClass = true;
            out += c;
            if (i + 1 < size && pattern.at(i + 1) == u'^') {
                out += u'^';
                ++i;
            }
            continue;
        }
        if (c == u'.' && !dotAll) {
            out += kNoLineBreak;
            continue;
        }
        if (c == u'$') {
            out += QStringLiteral("\\z");
            continue;
        }
        out += c;
    }
    return out;
}

// Kept as UTF-8 literals that builtinRules compiles on first use. Table order is matching order,
// so a narrow pattern must stand before a broader one that also fits.
struct BuiltinRule {
    const char *re;
    bool dotAll;
    const char *t;
};

// Messages with variable parts, mostly composed by the backend. Anchored at both ends,
// case-sensitive, without Unicode matching.
const BuiltinRule kBuiltinRules[] = {
    {R"re(^Outside the project · (.+)$)re", true, "越界 · {1}"},
    {R"re(^(Gemini models|Claude and GPT models) · (.+)$)re", false, "{1} · {2}"},
    {R"re(^Merged (\d+) file\(s\) into the main folder as uncommitted changes$)re", false,
     "已把 {1} 个文件合并到主目录（未提交）"},
    {R"re(^Merged with (\d+) conflict\(s\) to resolve: (.+)$)re", false, "已合并，有 {1} 处冲突需要处理：{2}"},
    {R"re(^Removed the workspace of (.+)$)re", false, "已删除 {1} 的独立工作区"},
    {R"re(^Pushed (.+) to (.+)$)re", false, "已把 {1} 推送到 {2}"},
    {R"re(^first author differs: the record lists (.+)$)re", true, "第一作者不符：数据库记录为 {1}"},
    {R"re(^year differs: the record says (\d+)$)re", false, "年份不符：数据库记录为 {1}"},
    {R"re(^year is off by one \(online vs print\?\): the record says (\d+)$)re", false,
     "年份差一年（网络首发与纸质出版？）：数据库记录为 {1}"},
    {R"re(^journal differs: the record says "(.+)"$)re", false, "期刊不符：数据库记录为《{1}》"},
    {R"re(^title differs \(similarity (\d+)%\): the record is "(.+)"$)re", true,
     "题名不符（相似度 {1}%）：数据库记录为「{2}」"},
    {R"re(^DOI (\S+) does not exist \(Crossref and PubMed have no record of it\)$)re", false,
     "DOI {1} 不存在（Crossref 和 PubMed 均无记录）"},
    {R"re(^PMID (\d+) does not exist in PubMed$)re", false, "PMID {1} 在 PubMed 中不存在"},
    {R"re(^Created and switched to (.+)$)re", false, "已创建并切换到 {1}"},
    {R"re(^Switched to (.+)$)re", false, "已切换到 {1}"},
    {R"re(^Pull request created: (.+)$)re", false, "PR 已创建：{1}"},
    {R"re(^The main folder has uncommitted changes to (\d+) of the same file\(s\) \((.+)\)\. Commit or discard them first\.$)re",
     false, "主目录里有 {1} 个相同文件尚未提交（{2}），请先提交或放弃这些改动。"},
    {R"re(^Broadcast to (\d+) agent\(s\); queued for (\d+) offline agent\(s\)$)re", false,
     "已广播给 {1} 个 agent；{2} 个离线 agent 的消息已排队"},
    {R"re(^Antigravity did not report its quota: (.+)$)re", true, "Antigravity 没有返回额度：{1}"},
    {R"re(^This is outside the project directory \((.+?)\) and a person denied it(.*)$)re", true,
     "这超出了项目目录（{1}），已被拒绝{2}"},
};

const QList<I18n::Rule> &builtinRules()
{
    static const QList<I18n::Rule> rules = [] {
        QList<I18n::Rule> list;
        for (const BuiltinRule &b : kBuiltinRules) {
            QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
            if (b.dotAll)
                options |= QRegularExpression::DotMatchesEverythingOption;
            // The false goes with the missing Unicode option: pcrePattern then spells out the
            // spaces, which a plain "\s" would limit to ASCII.
            QRegularExpression re(pcrePattern(QString::fromUtf8(b.re), b.dotAll, false), options);
            Q_ASSERT_X(re.isValid(), "builtinRules", qPrintable(re.errorString()));
            list.append({re, QString::fromUtf8(b.t)});
        }
        return list;
    }();
    return rules;
}

// Reads the asset whole or not at all; false leaves zh and rules untouched.
bool readAsset(const QByteArray &json, QHash<QString, QString> &zh, QList<I18n::Rule> &rules)
{
    if (json.isNull())
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    const QJsonValue zhValue = root.value(QLatin1String("zh"));
    const QJsonValue rulesValue = root.value(QLatin1String("rules"));
    if (!zhValue.isObject() || !rulesValue.isArray())
        return false;
    const QJsonObject zhObject = zhValue.toObject();
    QHash<QString, QString> entries;
    entries.reserve(zhObject.size());
    for (auto it = zhObject.constBegin(); it != zhObject.constEnd(); ++it) {
        // One entry that is not a string rejects the whole asset, while an unusable rule is merely
        // skipped in the loop further down.
        if (!it.value().isString())
            return false;
        entries.insert(it.key(), it.value().toString());
    }
    QList<I18n::Rule> compiled;
    for (const QJsonValue &element : rulesValue.toArray()) {
        if (auto rule = I18n::compile(element))
            compiled.append(std::move(*rule));
    }
    zh = std::move(entries);
    rules = std::move(compiled);
    return true;
}

// Declared early because rule matching and capture translation call each other.
std::optional<QString> matchRuleAt(const QString &text, int depth);

QString translateCapture(const QString &g, const QString &text, int depth)
{
    const Tables &t = tables();
    const auto hit = t.zh.constFind(g);
    if (hit != t.zh.constEnd())
        return hit.value();
    // A capture equal to the text it came from, as {0} can be, would match the same rule again and
    // gain nothing, so it is returned unchanged.
    if (g.isEmpty() || g == text || depth >= kMaxRuleDepth)
        return g;
    return matchRuleAt(g, depth + 1).value_or(g);
}

// Fills the template of the first matching rule. "Merged with 2 conflict(s) to resolve: a.txt"
// gives {1} = "2" and {2} = "a.txt"; both pass through translateCapture, and without an entry or
// rule of their own they enter the Chinese sentence unchanged.
std::optional<QString> matchRuleAt(const QString &text, int depth)
{
    for (const I18n::Rule &rule : tables().rules) {
        // match searches anywhere in the text, so a rule covers the whole of it only through its
        // own anchors.
        const QRegularExpressionMatch m = rule.re.match(text);
        if (!m.hasMatch())
            continue;
        const int groups = rule.re.captureCount();
        const QString &t = rule.t;
        QString out;
        out.reserve(t.size() + text.size());
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            // Only a single digit between braces counts. {12} or {name} is copied as plain text,
            // which leaves {name} for tr to fill.
            if (c == u'{' && i + 2 < t.size() && t.at(i + 1) >= u'0' && t.at(i + 1) <= u'9'
                && t.at(i + 2) == u'}') {
                const int n = t.at(i + 1).unicode() - u'0';
                if (n <= groups)
                    out += translateCapture(m.captured(n), text, depth);
                i += 2;
                continue;
            }
            out += c;
        }
        return out;
    }
    return std::nullopt;
}

} // namespace

QString appLang()
{
    return currentLang();
}

void setAppLang(const QString &lang)
{
    currentLang() = lang;
}

QString I18n::assetPath()
{
    return QStringLiteral(":/assets/i18n_zh.json");
}

void I18n::load()
{
    // The resource lives in the static core library; naming its initialiser keeps the
    // linker from dropping it.
    Q_INIT_RESOURCE(i18n_assets);
    // This replaces both tables whole, so the screen tables must be merged after it; merged
    // before, they would be lost.
    loadFromFile(assetPath());
    mergeScreenTables(QStringLiteral(":/assets/i18n"));
}

void I18n::mergeScreenTables(const QString &folder)
{
    // Each screen family keeps its own table (assets/i18n/<family>.json, {"zh": {…}}), so that
    // screens built side by side never edit the same file. The main table wins on a clash.
    const QDir dir(folder);
    // Sorted by name, so that when two screen files share a key, the file that comes first by name
    // wins on every run.
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    Tables &t = tables();
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A broken file parses to an empty document and adds no entries.
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        const QJsonObject zh = doc.object().value(QLatin1String("zh")).toObject();
        for (auto it = zh.constBegin(); it != zh.constEnd(); ++it) {
            if (it.value().isString() && !t.zh.contains(it.key()))
                t.zh.insert(it.key(), it.value().toString());
        }
    }
}

void I18n::loadFromFile(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A read that fails halfway is treated like a missing file, so the bytes read up to then are
    // dropped.
    if (file.error() != QFileDevice::NoError)
        bytes = QByteArray();
    loadFromJson(bytes);
}

void I18n::loadFromJson(const QByteArray &json)
{
    QHash<QString, QString> zh;
    QList<Rule> rules;
    // The result can be ignored: on failure both containers are still empty, and the built-in
    // tables are added next.
    readAsset(json, zh, rules);
    // insert replaces an existing key, so a built-in entry wins over the asset's.
    for (const auto &[en, cn] : builtinEntries())
        zh.insert(en, cn);
    // Built-in rules go first, so no asset rule can take a text that one of them matches.
    rules = builtinRules() + rules;
    Tables &t = tables();
    t.zh = std::move(zh);
    t.rules = std::move(rules);
}

std::optional<QString> I18n::matchRule(const QString &text)
{
    return matchRuleAt(text, 0);
}

std::optional<I18n::Rule> I18n::compile(const QJsonValue &object)
{
    if (!object.isObject())
        return std::nullopt;
    const QJsonObject o = object.toObject();
    const QJsonValue re = o.value(QLatin1String("re"));
    const QJsonValue t = o.value(QLatin1String("t"));
    if (!re.isString() || !t.isString())
        return std::nullopt;
    const bool dotAll = o.value(QLatin1String("s")).toBool(false);
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (o.value(QLatin1String("i")).toBool(false))
        options |= QRegularExpression::CaseInsensitiveOption;
    if (dotAll)
        options |= QRegularExpression::DotMatchesEverythingOption;
    // The true goes with the Unicode option set above, under which "\s" already knows the Unicode
    // spaces.
    QRegularExpression compiled(pcrePattern(re.toString(), dotAll, true), options);
    if (!compiled.isValid())
        return std::nullopt;
    return Rule{compiled, t.toString()};
}

// Ignores the current language, unlike tr.
std::optional<QString> I18n::entry(const QString &text)
{
    const Tables &t = tables();
    const auto hit = t.zh.constFind(text);
    if (hit == t.zh.constEnd())
        return std::nullopt;
    return hit.value();
}

qsizetype I18n::entryCount()
{
    return tables().zh.size();
}

qsizetype I18n::ruleCount()
{
    return tables().rules.size();
}

qsizetype I18n::builtinRuleCount()
{
    return qsizetype(std::size(kBuiltinRules));
}

// Translates before filling, so table keys contain the placeholders and argument values stay
// untranslated: "{n} files" is looked up as written, and only then does n = 3 put the number into
// the English or Chinese form.
QString tr(const QString &text, const QVariantMap &args)
{
    QString out = text.isNull() ? QString(QLatin1String("")) : text;
    if (currentLang() == QLatin1String("zh") && !out.isEmpty()) {
        const Tables &t = tables();
        const auto hit = t.zh.constFind(out);
        if (hit != t.zh.constEnd())
            out = hit.value();
        else if (auto ruled = matchRuleAt(out, 0))
            out = *ruled;
    }
    if (args.isEmpty())
        return out;
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    QString filled;
    qsizetype last = 0;
    // The scan runs over out, not filled, so braces inside an inserted value are not expanded
    // again.
    auto it = placeholder.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        filled += QStringView(out).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        // A null value fills in as nothing, while a name missing from args leaves its {name}
        // visible in the text.
        if (args.contains(name)) {
            const QVariant v = args.value(name);
            filled += v.isNull() ? QString() : v.toString();
        } else {
            filled += m.captured(0);
        }
        last = m.capturedEnd();
    }
    filled += QStringView(out).mid(last);
    return filled;
}
