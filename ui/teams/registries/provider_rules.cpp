/*
 * Converts between stored API providers, presets and the text fields of the provider form, builds
 * the request bodies and writes the one-line summary of a provider. Numbers stay text in the form
 * and turn into JSON numbers or null only in the save body. Addresses are compared with spaces and
 * trailing slashes removed, both to find a preset's Anthropic address and to tell whether a saved
 * key would go to a different endpoint. The functions share no changing state, only a constant
 * preset table.
 */
#include "ui/teams/registries/provider_rules.h"

#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/teams/fields/number_input.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

// A missing value and one of another type both read as "", so callers need just one test for
// emptiness.
QString text(const ApiProvider &p, const char *key)
{
    const QJsonValue v = p.json().value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Trims first, since a space at the end would hide the slash before it: " host/v1// " becomes
// "host/v1". A lone "/" becomes "", which makes a root path equal to no path in sameEndpoint.
QString withoutTrailingSlashes(QString s)
{
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

} // namespace

const QList<ProviderPreset> &providerPresets()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Entries ending in {}, {} have no Anthropic address or default model.
    static const QList<ProviderPreset> table = {
        {QStringLiteral("DeepSeek"), QStringLiteral("https://api.deepseek.com"),
         QStringLiteral("https://api.deepseek.com/anthropic"), QStringLiteral("deepseek-chat")},
        {QStringLiteral("Qwen (DashScope)"), QStringLiteral("https://dashscope.aliyuncs.com/compatible-mode/v1"),
         QStringLiteral("https://dashscope.aliyuncs.com/apps/anthropic"), QStringLiteral("qwen3-coder-plus")},
        {QStringLiteral("Kimi (Moonshot)"), QStringLiteral("https://api.moonshot.cn/v1"),
         QStringLiteral("https://api.moonshot.cn/anthropic"), QStringLiteral("kimi-k2-turbo-preview")},
        {QStringLiteral("GLM (Zhipu)"), QStringLiteral("https://open.bigmodel.cn/api/paas/v4"),
         QStringLiteral("https://open.bigmodel.cn/api/anthropic"), QStringLiteral("glm-4.6")},
        {QStringLiteral("MiniMax"), QStringLiteral("https://api.minimaxi.com/v1"),
         QStringLiteral("https://api.minimaxi.com/anthropic"), QStringLiteral("MiniMax-M2")},
        {QStringLiteral("Doubao (Volcengine Ark)"), QStringLiteral("https://ark.cn-beijing.volces.com/api/v3"), {}, {}},
        {QStringLiteral("Baidu Qianfan"), QStringLiteral("https://qianfan.baidubce.com/v2"), {}, {}},
        {QStringLiteral("Tencent Hunyuan"), QStringLiteral("https://api.hunyuan.cloud.tencent.com/v1"), {}, {}},
        {QStringLiteral("StepFun"), QStringLiteral("https://api.stepfun.com/v1"), {}, {}},
        {QStringLiteral("SiliconFlow"), QStringLiteral("https://api.siliconflow.cn/v1"), {}, {}},
        {QStringLiteral("OpenAI"), QStringLiteral("https://api.openai.com/v1"), {}, {}},
        {QStringLiteral("OpenRouter"), QStringLiteral("https://openrouter.ai/api/v1"), {}, {}},
        {QStringLiteral("Ollama (local)"), QStringLiteral("http://localhost:11434/v1"), {}, {}},
    };
    return table;
}

// Apart from outer spaces and trailing slashes the match is exact, including case and path.
// Presets without an Anthropic address are passed over, and no match gives "".
QString presetAnthropicUrlFor(const QString &baseUrl)
{
    const QString wanted = withoutTrailingSlashes(baseUrl);
    for (const ProviderPreset &r : providerPresets())
        if (!r.anthropicUrl.isEmpty() && withoutTrailingSlashes(r.baseUrl) == wanted)
            return r.anthropicUrl;
    return {};
}

// Fifteen significant digits hide binary rounding, so a stored 0.1 + 0.2 shows as "0.3". Zero
// gives "0", while a missing or non-finite value leaves the field blank.
QString numberText(const QJsonValue &v)
{
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return {};
    return QString::number(v.toDouble(), 'g', 15);
}

// Without a parsed value the field is sent as null and not left out. Bad text is not reported
// here; that is the job of providerNumberProblem, which has to be asked before saving.
QJsonValue numberField(const QString &text)
{
    const NumberInput n = parseNumberInput(text);
    return n.value ? QJsonValue(*n.value) : QJsonValue(QJsonValue::Null);
}

// Returns the first field that fails, in the order listed, so one error is shown at a time;
// nullopt means all three are acceptable.
std::optional<ProviderNumber> providerNumberProblem(const ProviderForm &f)
{
    const std::pair<ProviderNumber, const QString *> fields[] = {{ProviderNumber::InputPrice, &f.inputPrice},
                                                                 {ProviderNumber::OutputPrice, &f.outputPrice},
                                                                 {ProviderNumber::ContextWindow, &f.contextTokens}};
    for (const auto &[which, text] : fields)
        if (!parseNumberInput(*text).valid())
            return which;
    return std::nullopt;
}

QString providerNumberError(ProviderNumber field)
{
    switch (field) {
    case ProviderNumber::InputPrice: return numberInputError(::tr(QStringLiteral("Input price")));
    case ProviderNumber::OutputPrice: return numberInputError(::tr(QStringLiteral("Output price")));
    // Leaves the switch for the shared return below, which gives the function a result on every
    // path. With no default, compilers can warn about an unhandled enumerator.
    case ProviderNumber::ContextWindow: break;
    }
    return numberInputError(::tr(QStringLiteral("Context window")));
}

// The address goes into two fields: baseUrl is open to editing, while savedBaseUrl keeps the
// stored one for savedKeyWouldMove. Only the hint of the key is filled in, never the key itself.
ProviderForm providerFormFor(const ApiProvider &p)
{
    ProviderForm f;
    f.id = p.id();
    f.keyHint = text(p, "api_key_hint");
    f.savedBaseUrl = text(p, "base_url");
    f.suggestions = p.models();
    f.name = p.name();
    f.baseUrl = f.savedBaseUrl;
    f.defaultModel = text(p, "default_model");
    f.anthropicUrl = text(p, "anthropic_base_url");
    f.inputPrice = numberText(p.json().value(QLatin1String("input_price")));
    f.outputPrice = numberText(p.json().value(QLatin1String("output_price")));
    f.contextTokens = numberText(p.json().value(QLatin1String("context_tokens")));
    const QJsonValue extra = p.json().value(QLatin1String("extra_body"));
    // An empty object leaves the field blank instead of showing "{}".
    if (extra.isObject() && !extra.toObject().isEmpty())
        f.extraBody = QString::fromUtf8(QJsonDocument(extra.toObject()).toJson(QJsonDocument::Compact));
    // Has to follow the reading of both addresses: the preset's address only fills a gap and never
    // replaces a stored one.
    if (f.anthropicUrl.isEmpty())
        f.anthropicUrl = presetAnthropicUrlFor(f.baseUrl);
    return f;
}

// Id, key hint and saved address keep their defaults, so the form stands for a provider that is
// not saved yet.
ProviderForm providerFormFor(const ProviderPreset &preset)
{
    ProviderForm f;
    f.name = preset.name;
    f.baseUrl = preset.baseUrl;
    f.defaultModel = preset.defaultModel;
    f.anthropicUrl = preset.anthropicUrl;
    return f;
}

// Names and addresses are trimmed, but the key and the extra body go out exactly as typed, the
// latter as text and not as parsed JSON.
QJsonObject providerSaveBody(const ProviderForm &f)
{
    return QJsonObject{
        {QStringLiteral("id"), f.id},
        {QStringLiteral("name"), f.name.trimmed()},
        {QStringLiteral("base_url"), f.baseUrl.trimmed()},
        {QStringLiteral("api_key"), f.apiKey},
        {QStringLiteral("default_model"), f.defaultModel.trimmed()},
        {QStringLiteral("extra_body"), f.extraBody},
        {QStringLiteral("input_price"), numberField(f.inputPrice)},
        {QStringLiteral("output_price"), numberField(f.outputPrice)},
        {QStringLiteral("context_tokens"), numberField(f.contextTokens)},
        {QStringLiteral("anthropic_base_url"), f.anthropicUrl.trimmed()},
    };
}

// Uses the form's current address and key, so the request reflects edits that have not been saved.
QJsonObject providerModelsBody(const ProviderForm &f)
{
    return QJsonObject{
        {QStringLiteral("id"), f.id},
        {QStringLiteral("name"), f.name},
        {QStringLiteral("base_url"), f.baseUrl},
        {QStringLiteral("api_key"), f.apiKey},
    };
}

// Scheme and host ignore case and a default port equals a missing one, so https on Host:443 with
// path /v1/ matches https on host with /v1. Path, query and user info must agree exactly.
// Addresses that differ as text and cannot be parsed, or lack a host, count as different.
bool sameEndpoint(const QString &a, const QString &b)
{
    const QString ta = withoutTrailingSlashes(a), tb = withoutTrailingSlashes(b);
    if (ta == tb)
        return true;
    const QUrl ua(ta, QUrl::StrictMode), ub(tb, QUrl::StrictMode);
    if (!ua.isValid() || !ub.isValid() || ua.host().isEmpty() || ub.host().isEmpty())
        return false;
    // A port written in the address wins; otherwise https gives 443, http 80 and any other scheme
    // -1.
    auto port = [](const QUrl &u) {
        const QString scheme = u.scheme().toLower();
        return u.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    };
    auto path = [](const QUrl &u) { return withoutTrailingSlashes(u.path()); };
    return ua.scheme().compare(ub.scheme(), Qt::CaseInsensitive) == 0 &&
           ua.host().compare(ub.host(), Qt::CaseInsensitive) == 0 && port(ua) == port(ub) &&
           ua.userInfo() == ub.userInfo() && path(ua) == path(ub) && ua.query() == ub.query();
}

// A change of path alone is enough to count as a move, because sameEndpoint compares paths too.
bool savedKeyWouldMove(const ProviderForm &f)
{
    // Only a saved provider with a key hint has a key on the backend; a typed key is the
    // person's own choice.
    return !f.id.isEmpty() && !f.keyHint.isEmpty() && f.apiKey.isEmpty() && !sameEndpoint(f.baseUrl, f.savedBaseUrl);
}

// Keeps the first three and last four characters: "abcdefghijkl" becomes "abc…ijkl". Hints of up
// to eight characters, or with a mask already in them, are only trimmed.
QString maskedKeyHint(const QString &hint)
{
    const QString h = hint.trimmed();
    if (h.size() <= 8 || h.contains(u'…') || h.contains(QLatin1String("...")) || h.contains(u'*') ||
        h.contains(u'•'))
        return h;
    return h.left(3) + u'…' + h.right(4);
}

// The key part is present in every case, with "none" for an empty hint; the others appear only
// when there is something to say, as in "Key: none · 3 models".
QString providerSubtitle(const ApiProvider &p)
{
    QStringList parts;
    const QString hint = maskedKeyHint(text(p, "api_key_hint"));
    parts.append(::tr(QStringLiteral("Key")) + QStringLiteral(": ") +
                 (hint.isEmpty() ? ::tr(QStringLiteral("none")) : hint));
    const QString model = text(p, "default_model");
    if (!model.isEmpty())
        parts.append(::tr(QStringLiteral("default model")) + QStringLiteral(": ") + inlineName(model));
    const qsizetype n = p.models().size();
    if (n > 0)
        parts.append(::tr(QStringLiteral("{n} models"), {{QStringLiteral("n"), n}}));
    if (!text(p, "anthropic_base_url").isEmpty())
        parts.append(::tr(QStringLiteral("Claude Code ready")));
    return parts.join(QStringLiteral(" · "));
}
