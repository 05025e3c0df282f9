/*
 * Turns the backend's JSON answers into plain structs and derives from them the words and colours
 * the views show. The status list is decoded strictly: a wrongly typed field read through Reader
 * rejects the whole answer with a reason that names the entry. A test answer is decoded leniently,
 * with defaults for fields of the wrong type. The functions after the decoders work only on the
 * finished structs, so the seal, headline and second line follow from the values passed in.
 */
#include "ui/setup/status/setup_tool.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Reads the fields of one entry and remembers whether any of them was malformed. Callers read all
// fields first and check failed once at the end. It holds a reference to the entry, which must
// outlive it.
struct Reader {
    const QJsonObject &entry;
    int index;
    QString *error;
    bool failed = false;

    // Only the first failure writes the message, so later ones do not hide it; failed is set even
    // when the caller passed no error pointer. The index is zero-based and the text counts from
    // one: index 2 is reported as "Tool 3".
    void fail(const QString &why)
    {
        if (!failed && error)
            *error = ::tr(QStringLiteral("Tool {n} of the setup status: {why}"),
                          {{QStringLiteral("n"), index + 1}, {QStringLiteral("why"), why}});
        failed = true;
    }

    // A missing key reads as undefined, which is not a string, and so fails like a wrong type. An
    // empty text passes.
    QString required(const QString &key)
    {
        const QJsonValue v = entry.value(key);
        if (!v.isString()) {
            fail(::tr(QStringLiteral("\"{key}\" must be a text"), {{QStringLiteral("key"), key}}));
            return {};
        }
        return v.toString();
    }

    // Absent or null keeps the default; any other type than a text fails the entry.
    std::optional<QString> optional(const QString &key)
    {
        const QJsonValue v = entry.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            fail(::tr(QStringLiteral("\"{key}\" must be a text"), {{QStringLiteral("key"), key}}));
            return std::nullopt;
        }
        return v.toString();
    }

    // Three outcomes: true, false, or none for absent and null. A text such as "true" fails the
    // entry.
    std::optional<bool> flag(const QString &key)
    {
        const QJsonValue v = entry.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isBool()) {
            fail(::tr(QStringLiteral("\"{key}\" must be true or false"), {{QStringLiteral("key"), key}}));
            return std::nullopt;
        }
        return v.toBool();
    }

    // Only the container must be a list. Elements that are not texts are converted by textForm()
    // instead of failing the entry.
    QStringList commands(const QString &key)
    {
        const QJsonValue v = entry.value(key);
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isArray()) {
            fail(::tr(QStringLiteral("\"{key}\" must be a list"), {{QStringLiteral("key"), key}}));
            return {};
        }
        QStringList out;
        for (const QJsonValue &e : v.toArray())
            out.append(textForm(e));
        return out;
    }

    static QString textForm(const QJsonValue &v)
    {
        switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double:
            // 17 significant digits are enough to tell any two doubles apart; a whole number such
            // as 3 still prints as "3".
            return QString::number(v.toDouble(), 'g', 17);
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        // Null and undefined both end here.
        default:
            return QStringLiteral("null");
        }
    }
};

} // namespace

namespace SetupDecode {

std::optional<QList<SetupTool>> tools(const QJsonValue &answer, QString *error)
{
    if (!answer.isObject()) {
        if (error)
            *error = ::tr(QStringLiteral("The setup status answer is not an object"));
        return std::nullopt;
    }
    const QJsonValue list = answer.toObject().value(QStringLiteral("tools"));
    if (!list.isArray()) {
        if (error)
            *error = ::tr(QStringLiteral("The setup status answer has no list of tools"));
        return std::nullopt;
    }
    QList<SetupTool> out;
    const QJsonArray items = list.toArray();
    for (int i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject()) {
            if (error)
                *error = ::tr(QStringLiteral("Tool {n} of the setup status is not an object"),
                              {{QStringLiteral("n"), i + 1}});
            return std::nullopt;
        }
        const QJsonObject entry = items.at(i).toObject();
        Reader r{entry, i, error};
        SetupTool t;
        t.id = r.required(QStringLiteral("id"));
        t.name = r.required(QStringLiteral("name"));
        t.command = r.required(QStringLiteral("command"));
        t.role = r.optional(QStringLiteral("role")).value_or(QString());
        t.path = r.optional(QStringLiteral("path"));
        // An entry without a kind counts as an agent, so agent() is true for it and it gets a row
        // in the status list.
        t.kind = r.optional(QStringLiteral("kind")).value_or(QStringLiteral("agent"));
        t.group = r.optional(QStringLiteral("group")).value_or(QStringLiteral("core"));
        t.vendor = r.optional(QStringLiteral("vendor"));
        // Read without Reader: only a JSON true counts, and a missing or wrongly typed value means
        // not installed, with no failure.
        t.installed = entry.value(QStringLiteral("installed")) == QJsonValue(true);
        t.version = r.optional(QStringLiteral("version"));
        t.loggedIn = r.flag(QStringLiteral("loggedIn"));
        t.account = r.optional(QStringLiteral("account"));
        t.install = r.commands(QStringLiteral("install"));
        t.login = r.commands(QStringLiteral("login"));
        r.optional(QStringLiteral("check"));   // only its type matters
        t.docs = r.optional(QStringLiteral("docs")).value_or(QString());
        // Checked after all fields are read, so the message names the first bad field in the
        // reading order above: with both "id" and "command" missing, it is "id".
        if (r.failed)
            return std::nullopt;
        out.append(t);
    }
    return out;
}

std::optional<SetupTest> test(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::nullopt;
    const QJsonObject o = answer.toObject();
    SetupTest t;
    // Anything but a JSON true is a failed test, so an empty object decodes to ok = false, 0
    // seconds and no reply.
    t.ok = o.value(QStringLiteral("ok")) == QJsonValue(true);
    const QJsonValue seconds = o.value(QStringLiteral("seconds"));
    t.seconds = seconds.isDouble() ? seconds.toDouble() : 0.0;
    const QJsonValue reply = o.value(QStringLiteral("reply"));
    t.reply = reply.isString() ? reply.toString() : QString();
    return t;
}

} // namespace SetupDecode

// The order of the checks decides which state wins. An installed agent that is signed out reads
// "Not signed in" even if an earlier test succeeded, and a test result in turn hides "Signed in".
// The words stay in English here and are translated where they are shown.
SealLook sealLook(const SetupTool &tool, const std::optional<SetupTest> &test)
{
    if (!tool.installed)
        return {QStringLiteral("Not installed"), StatusColor::grey()};
    if (!tool.agent())
        return {QStringLiteral("Ready"), StatusColor::green()};
    // Compared with an explicit false because an unknown state must fall through: an agent with no
    // loggedIn value and no test ends as "Installed".
    if (tool.loggedIn == std::optional<bool>(false))
        return {QStringLiteral("Not signed in"), StatusColor::amber()};
    if (test)
        return test->ok ? SealLook{QStringLiteral("Connected"), StatusColor::green()}
                        : SealLook{QStringLiteral("Test failed"), StatusColor::red()};
    if (tool.loggedIn == std::optional<bool>(true))
        return {QStringLiteral("Signed in"), StatusColor::blue()};
    return {QStringLiteral("Installed"), StatusColor::blue()};
}

QString testHeadline(const SetupTest &test)
{
    if (!test.ok)
        return ::tr(QStringLiteral("No answer — see the message below"));
    // One decimal place: 2.34 seconds reads "2.3".
    return ::tr(QStringLiteral("Connected — answered in {s} s"),
                {{QStringLiteral("s"), QString::number(test.seconds, 'f', 1)}});
}

bool isCommentCommand(const QString &command)
{
    // The "#" must be the very first character; a space before it makes the text an ordinary
    // command.
    return command.startsWith(QLatin1Char('#'));
}

QString toolSubline(const SetupTool &tool)
{
    QStringList parts;
    if (tool.version)
        parts.append(*tool.version);
    if (tool.account)
        parts.append(*tool.account);
    // The role is used only when both values are absent. Version "1.2" without an account gives
    // just "1.2", with no separator.
    if (parts.isEmpty())
        return ::tr(tool.role);
    return parts.join(QStringLiteral(" · "));
}
