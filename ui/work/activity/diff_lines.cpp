/*
 * Turns raw text and a tool's JSON input into rows and blocks that a view can draw. toolInput is
 * the entry for inputs: it picks a builder by the tool's name, and that builder returns a file
 * line followed by diff blocks, a command with its description, or the whole input as JSON. Row
 * lists come from lineDiff when two texts are at hand and from unifiedDiff when the input already
 * carries a patch. The functions share no state, so they can be called in any order. Shortening
 * happens apart from building: diffRowText cuts a single row, outputBlock a whole output.
 */
#include "ui/work/activity/diff_lines.h"

#include "core/model/json_coerce.h"
#include "core/text/i18n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>


QString DiffLine::kindName(Kind kind)
{
    // Without a default branch, a compiler can warn when a new Kind is not handled here; Ctx
    // leaves the switch for the shared return.
    switch (kind) {
    case Kind::Add: return QStringLiteral("add");
    case Kind::Del: return QStringLiteral("del");
    case Kind::Hunk: return QStringLiteral("hunk");
    case Kind::Ctx: break;
    }
    return QStringLiteral("ctx");
}

QString diffRowText(const QString &text)
{
    // A text of exactly diffRowChars (1000) units is not cut; one of 1001 keeps its first 1000 and
    // gains "…".
    const bool cut = text.size() > diffRowChars;
    qsizetype keep = qMin<qsizetype>(text.size(), diffRowChars);
    // A high surrogate in the last kept place has its other half past the cut, so it is dropped
    // too and 999 units remain.
    if (cut && text.at(keep - 1).isHighSurrogate())
        --keep;
    QString out = cut ? text.left(keep) : text;
    // Tabs are widened after the cut, so the limit counts original characters and the drawn row
    // can be longer than diffRowChars.
    out.replace(QLatin1Char('\t'), QLatin1String("    "));
    if (cut)
        out += QStringLiteral("…");
    return out;
}

QList<DiffLine> unifiedDiff(const QString &text)
{
    QList<DiffLine> rows;
    const QStringList lines = text.split(QLatin1Char('\n'));
    rows.reserve(lines.size());
    for (const QString &line : lines) {
        DiffLine::Kind kind = DiffLine::Kind::Ctx;
        // The three-character tests keep file headers such as "+++ b/x" and "--- a/x" out of the
        // added and removed rows; they stay context.
        if (line.startsWith(QLatin1String("@@")))
            kind = DiffLine::Kind::Hunk;
        else if (line.startsWith(QLatin1Char('+')) && !line.startsWith(QLatin1String("+++")))
            kind = DiffLine::Kind::Add;
        else if (line.startsWith(QLatin1Char('-')) && !line.startsWith(QLatin1String("---")))
            kind = DiffLine::Kind::Del;
        rows.append({kind, line});
    }
    return rows;
}

QList<DiffLine> lineDiff(const std::optional<QString> &before, const std::optional<QString> &after)
{
    // Splitting an empty text gives one empty line, not none. An absent `before` with "x" as
    // `after` therefore yields the rows "-" and "+x".
    const QStringList a = before.value_or(QString()).split(QLatin1Char('\n'));
    const QStringList b = after.value_or(QString()).split(QLatin1Char('\n'));
    const qsizetype na = a.size(), nb = b.size();
    qsizetype p = 0;
    // p counts the equal lines at the start. For a, b, c against a, x, c both p and s become 1,
    // and the rows are " a", "-b", "+x", " c".
    while (p < na && p < nb && a[p] == b[p])
        ++p;
    qsizetype s = 0;
    // The bounds subtract p so that no line counts as both start and end. For "a" against "a",
    // "a", p is 1 and s must stay 0; otherwise the second "a" would not show as added.
    while (s < na - p && s < nb - p && a[na - 1 - s] == b[nb - 1 - s])
        ++s;

    QList<DiffLine> rows;
    // Equal texts have p at the full length, so only this loop adds rows: the last two lines as
    // context.
    for (qsizetype i = qMax<qsizetype>(p - 2, 0); i < p; ++i)
        rows.append({DiffLine::Kind::Ctx, QLatin1Char(' ') + a[i]});
    for (qsizetype i = p; i < na - s; ++i)
        rows.append({DiffLine::Kind::Del, QLatin1Char('-') + a[i]});
    for (qsizetype i = p; i < nb - s; ++i)
        rows.append({DiffLine::Kind::Add, QLatin1Char('+') + b[i]});
    // Context after the change is read from a alone, since these last s lines are the same in b.
    // qMin stops at the end when fewer than two are left.
    for (qsizetype i = na - s; i < qMin(na - s + 2, na); ++i)
        rows.append({DiffLine::Kind::Ctx, QLatin1Char(' ') + a[i]});
    return rows;
}

QString inputText(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    return jsonTextForm(value);
}

QString indentedJson(const QJsonObject &object)
{
    // Qt indents by four spaces; strings never hold a raw newline in JSON, so every run of
    // leading blanks is indentation and can be halved.
    const QStringList lines = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).split(QLatin1Char('\n'));
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines) {
        qsizetype lead = 0;
        while (lead < line.size() && line[lead] == QLatin1Char(' '))
            ++lead;
        // Eight leading blanks become four; blanks inside the rest of the line are untouched
        // because only the leading run is counted.
        out.append(QString(lead / 2, QLatin1Char(' ')) + line.mid(lead));
    }
    // Qt ends indented JSON with a newline, which the split turns into a last empty line.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(QLatin1Char('\n'));
}

namespace {
std::optional<QString> optionalText(const QJsonObject &o, QLatin1String key)
{
    // Only a missing key gives nullopt. A key holding null gives an empty text, which lineDiff
    // treats the same way.
    if (!o.contains(key))
        return std::nullopt;
    return inputText(o.value(key));
}

InputBlock fileLine(const QString &path, const QString &prefix = {})
{
    InputBlock b;
    b.kind = InputBlock::Kind::FileLine;
    b.text = path;
    b.prefix = prefix;
    return b;
}

InputBlock diffBlock(QList<DiffLine> lines, int limit)
{
    InputBlock b;
    b.kind = InputBlock::Kind::Diff;
    b.lines = std::move(lines);
    b.limit = limit;
    return b;
}

QList<InputBlock> editDiff(const QJsonObject &input)
{
    QList<InputBlock> blocks{fileLine(inputText(input.value(QLatin1String("file_path"))))};
    QList<QJsonObject> edits;
    const QJsonValue list = input.value(QLatin1String("edits"));
    // With an "edits" array each object in it becomes its own diff block and other entries are
    // skipped; an empty array leaves just the file line. Without an array the input itself is read
    // as the single edit.
    if (list.isArray()) {
        for (const QJsonValue &e : list.toArray())
            if (e.isObject())
                edits.append(e.toObject());
    } else {
        edits.append(input);
    }
    for (const QJsonObject &e : edits)
        blocks.append(diffBlock(lineDiff(optionalText(e, QLatin1String("old_string")),
                                         optionalText(e, QLatin1String("new_string"))),
                                diffRowLimit));
    return blocks;
}

QList<InputBlock> writeDiff(const QJsonObject &input, int limit)
{
    const QStringList lines = inputText(input.value(QLatin1String("content"))).split(QLatin1Char('\n'));
    QList<DiffLine> rows;
    rows.reserve(lines.size());
    for (const QString &line : lines)
        rows.append({DiffLine::Kind::Add, QLatin1Char('+') + line});
    // Every line stays in the block; the limit sets only how many show at first. With 100 lines
    // and a limit of 60, hiddenRows() is 40.
    return {fileLine(inputText(input.value(QLatin1String("file_path")))),
            diffBlock(std::move(rows), qMin(limit, diffRowLimit))};
}

QList<InputBlock> changesDiff(const QJsonArray &changes)
{
    QList<InputBlock> blocks;
    for (const QJsonValue &v : changes) {
        if (!v.isObject())
            continue;
        const QJsonObject change = v.toObject();
        // The default applies only when the key is missing; a null kind gives an empty prefix.
        const QString kind = change.contains(QLatin1String("kind")) ? inputText(change.value(QLatin1String("kind")))
                                                                    : QStringLiteral("update");
        blocks.append(fileLine(inputText(change.value(QLatin1String("path"))), ::tr(kind)));
        const QJsonValue diff = change.value(QLatin1String("diff"));
        // A change without a diff string still keeps its file line, so the path is shown either
        // way.
        if (diff.isString())
            blocks.append(diffBlock(unifiedDiff(diff.toString()), diffRowLimit));
    }
    return blocks;
}
} // namespace

QList<InputBlock> toolInput(const QString &tool, const QJsonObject &input, bool approval)
{
    if (tool == QLatin1String("Edit") || tool == QLatin1String("MultiEdit"))
        return editDiff(input);
    if (tool == QLatin1String("Write"))
        return writeDiff(input, approval ? writeLinesApproval : writeLinesTimeline);
    if (tool == QLatin1String("Bash") || tool == QLatin1String("shell")) {
        InputBlock command;
        command.kind = InputBlock::Kind::Command;
        command.text = inputText(input.value(QLatin1String("command")));
        QList<InputBlock> blocks{command};
        if (input.contains(QLatin1String("description"))) {
            InputBlock d;
            d.kind = InputBlock::Kind::Description;
            d.text = inputText(input.value(QLatin1String("description")));
            blocks.append(d);
        }
        return blocks;
    }
    // The array test matters: an "apply_patch" with any other form of "changes" falls through to
    // the JSON view below, as does a "Read" in an approval card.
    if (tool == QLatin1String("apply_patch") && input.value(QLatin1String("changes")).isArray())
        return changesDiff(input.value(QLatin1String("changes")).toArray());
    if (tool == QLatin1String("Read") && !approval)
        return {fileLine(inputText(input.value(QLatin1String("file_path"))))};
    // Reached only by tools not handled above; with no fields there is nothing to show, so no
    // block is made instead of an empty "{}".
    if (input.isEmpty())
        return {};
    InputBlock json;
    json.kind = InputBlock::Kind::Json;
    json.text = indentedJson(input);
    return {json};
}

OutputBlock outputBlock(const QString &label, const QString &text, bool error)
{
    OutputBlock b{label, text, error, false};
    if (text.size() > outputCharLimit) {
        qsizetype keep = outputCharLimit;
        // The same surrogate rule as in diffRowText: a pair lying across the limit is left out
        // whole, so 19999 units are kept instead of 20000.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        b.text = text.left(keep) + QStringLiteral("\n…");
        b.cut = true;
    }
    return b;
}
