/*
 * Converts CLI profiles to an editable text form and back to the JSON that saves them, and derives
 * what their rows and result messages show. Lists travel as one item per line: cliFormFor joins
 * them, and cliSaveBody splits them again through formLines. The functions are free of shared
 * state apart from constant tables and a pattern built on first use. Flags from the backend are
 * read strictly through flagOf, so an unclear value counts as false.
 */
#include "ui/teams/registries/cli_rules.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"

#include <QJsonArray>
#include <QRegularExpression>

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const QList<CliKind> &mcpKinds()
{
    static const QList<CliKind> table = {
        {QStringLiteral("file"), QStringLiteral("MCP config file in the arguments ({mcp_file})")},
        {QStringLiteral("settings"), QStringLiteral("Settings file in the project (mcpServers)")},
        {QStringLiteral("opencode"), QStringLiteral("opencode.json in the project")},
        {QStringLiteral("none"), QStringLiteral("No MCP support (no team tools)")},
    };
    return table;
}

const QList<CliKind> &outputKinds()
{
    static const QList<CliKind> table = {
        {QStringLiteral("text"), QStringLiteral("Plain text")},
        {QStringLiteral("stream"), QStringLiteral("JSON lines (stream-json)")},
    };
    return table;
}

bool flagOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() && v.toBool();
}

// Each argument stands on its own line, so the flag and its placeholder become two separate
// arguments when saved.
CliForm newCliForm()
{
    CliForm f;
    f.args = QStringLiteral("-p\n{prompt}");
    f.modelArgs = QStringLiteral("--model\n{model}");
    return f;
}

// The environment is flattened to lines such as "LANG=C". A profile without a string id gives an
// empty form id, which cliSaveBody then leaves out.
CliForm cliFormFor(const CliProfile &p)
{
    CliForm f;
    const QJsonValue id = p.json().value(QLatin1String("id"));
    f.id = id.isString() ? id.toString() : QString();
    f.preset = flagOf(p.json(), "builtin");
    f.name = p.name();
    const QJsonValue vendor = p.json().value(QLatin1String("vendor"));
    f.vendor = vendor.isString() ? vendor.toString() : QString();
    f.command = p.command();
    f.args = p.args().join(u'\n');
    f.modelArgs = p.modelArgs().join(u'\n');
    f.mcpKind = p.mcpKind();
    f.settingsFile = p.mcpPath();
    f.output = p.output();
    QStringList env;
    for (const auto &[name, value] : p.env())
        env.append(name + u'=' + value);
    f.env = env.join(u'\n');
    f.models = p.models().join(u'\n');
    f.stateDirs = p.stateDirs().join(u'\n');
    return f;
}

// "-p", a blank line and " {prompt} " give the two items "-p" and "{prompt}". Spaces inside a line
// stay, so "--name my tool" remains one item.
QStringList formLines(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// The settings path is sent only for the kind "settings"; a path left in the form from an earlier
// choice is ignored for other kinds. The environment goes out as the raw text, unlike the other
// multi-line fields. Without an id the key is absent, which marks the profile as a new one.
QJsonObject cliSaveBody(const CliForm &f)
{
    QJsonObject mcp{{QStringLiteral("kind"), f.mcpKind}};
    if (f.mcpKind == QLatin1String("settings"))
        mcp.insert(QStringLiteral("path"), f.settingsFile.trimmed());
    QJsonObject body{
        {QStringLiteral("name"), f.name.trimmed()},
        {QStringLiteral("vendor"), f.vendor.trimmed()},
        {QStringLiteral("command"), f.command.trimmed()},
        {QStringLiteral("args"), QJsonArray::fromStringList(formLines(f.args))},
        {QStringLiteral("model_args"), QJsonArray::fromStringList(formLines(f.modelArgs))},
        {QStringLiteral("mcp"), mcp},
        {QStringLiteral("output"), f.output},
        {QStringLiteral("env"), f.env},
        {QStringLiteral("models"), QJsonArray::fromStringList(formLines(f.models))},
        {QStringLiteral("state_dirs"), QJsonArray::fromStringList(formLines(f.stateDirs))},
    };
    if (!f.id.isEmpty())
        body.insert(QStringLiteral("id"), f.id);
    return body;
}

// A preset keeps its own title even when it has no id.
QString cliSectionTitle(const CliForm &f)
{
    if (f.id.isEmpty() && !f.preset)
        return QStringLiteral("Add a CLI");
    return f.preset ? QStringLiteral("Edit preset") : QStringLiteral("Edit");
}

// The install command is offered only while the CLI is missing and the command is not blank.
// Built-in profiles cannot be removed, and one not marked verified is flagged as untried.
CliRowControls cliRowControls(const CliProfile &p)
{
    CliRowControls c;
    const bool installed = flagOf(p.json(), "installed");
    const bool builtin = flagOf(p.json(), "builtin");
    c.notInstalled = !installed;
    c.copyInstall = !installed && !p.install().trimmed().isEmpty();
    c.tryIt = installed;
    c.remove = !builtin;
    c.untriedPreset = builtin && !flagOf(p.json(), "verified");
    return c;
}

// The message line always comes first, even when empty. Path and command appear when their key is
// present and not null, whereas output and stderr need text left after trimming. Numbers are shown
// as text; other non-string values read as empty.
QString cliTestText(const QJsonObject &answer)
{
    auto textOf = [&answer](const char *key) {
        const QJsonValue v = answer.value(QLatin1String(key));
        return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
    };
    QStringList lines{textOf("message")};
    if (answer.contains(QLatin1String("path")) && !answer.value(QLatin1String("path")).isNull())
        lines.append(::tr(QStringLiteral("Path")) + QStringLiteral(": ") + textOf("path"));
    if (answer.contains(QLatin1String("command")) && !answer.value(QLatin1String("command")).isNull())
        lines.append(QStringLiteral("$ ") + textOf("command"));
    const QString output = textOf("output").trimmed();
    if (!output.isEmpty())
        lines.append(::tr(QStringLiteral("Output")) + QStringLiteral(": ") + output);
    const QString stderrText = textOf("stderr").trimmed();
    if (!stderrText.isEmpty())
        lines.append(QStringLiteral("stderr: ") + stderrText);
    return lines.join(u'\n');
}

RestoreOutcome restoreOutcome(const ActionResult &r)
{
    if (r.ok) {
        // A backend may also answer a restore of an unedited preset with "restored": false.
        const QJsonValue restored = r.value.toObject().value(QLatin1String("restored"));
        // Only an explicit false means there was nothing to restore. A success without the flag
        // counts as restored.
        return restored.isBool() && !restored.toBool() ? RestoreOutcome::NotEdited : RestoreOutcome::Restored;
    }
    // A failed call tells an unedited preset apart only by its error wording. "Preset has not been
    // changed" gives NotEdited, while "Connection lost" matches nothing and gives Failed. The
    // pattern may match anywhere in the text and in either case.
    static const QRegularExpression notEdited(
        QStringLiteral("not (been )?edited|no edits|nothing to restore|not (been )?changed|unchanged"),
        QRegularExpression::CaseInsensitiveOption);
    return notEdited.match(r.error).hasMatch() ? RestoreOutcome::NotEdited : RestoreOutcome::Failed;
}
