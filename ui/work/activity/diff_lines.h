#pragma once

// Line-diff rows and the pure builders that turn a tool's input, git's output and a tool's
// output into them. Nothing here holds state, sends a request or paints: views (DiffView, the
// activity timeline, the approval cards, the changes tab's diff pane) render what these return.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One row of a line diff, exactly as shown: the marker ("+", "-", " ") is part of `text` for
// rows made by lineDiff and the written-file view; unifiedDiff keeps git's line unchanged.
struct DiffLine {
    enum class Kind { Add, Del, Ctx, Hunk };
    Kind kind = Kind::Ctx;
    QString text;

    // "add", "del", "ctx" or "hunk".
    static QString kindName(Kind kind);
    friend bool operator==(const DiffLine &a, const DiffLine &b) { return a.kind == b.kind && a.text == b.text; }
};

// Rows shown by a diff in the timeline and the approval cards before "+N more lines".
inline constexpr int diffRowLimit = 400;
// Lines of a written file shown before "+N more lines": fewer in an approval card.
inline constexpr int writeLinesApproval = 60;
inline constexpr int writeLinesTimeline = 200;
// Characters of one diff row drawn at most; past them the row ends in "…" while a copy keeps
// the whole row, so no single line costs more to shape and paint than a screen of text.
inline constexpr int diffRowChars = 1000;
// Characters (UTF-16 code units) of a tool output shown before it is cut.
inline constexpr int outputCharLimit = 20000;

// A row's text as drawn: tabs as four blanks, cut after diffRowChars characters (never inside a
// surrogate pair) and then marked with "…".
QString diffRowText(const QString &text);

// Every line of a unified diff, classified by its start; no line dropped or added (a trailing
// newline gives a last, empty row; carriage returns stay in their line).
QList<DiffLine> unifiedDiff(const QString &text);

// Not a longest-common-subsequence diff: the common start and end are cut away and everything
// between shows as removed, then added, with at most two lines of context on each side. An
// absent text counts as the empty text.
QList<DiffLine> lineDiff(const std::optional<QString> &before, const std::optional<QString> &after);

// A value of a tool input as shown: its text form (core/model/json_coerce.h), except that null
// and absent values are the empty text.
QString inputText(const QJsonValue &value);
// An object as JSON indented by two spaces per level.
QString indentedJson(const QJsonObject &object);

// One piece of a tool input's view, top to bottom.
struct InputBlock {
    enum class Kind {
        FileLine,     // `prefix` (may be empty) and the path in `text`, shown as plain text
        Diff,         // `lines`; the first `limit` rows show, then "+N more lines" opens the rest
        Command,      // a shell command in a monospace block
        Description,  // the command's description, plain text at a small size
        Json,         // the whole input as indented JSON in a monospace block
    };
    Kind kind = Kind::Json;
    QString text;
    QString prefix;
    QList<DiffLine> lines;
    int limit = diffRowLimit;

    int hiddenRows() const { return qMax(0, int(lines.size()) - limit); }
};

// The view of a tool call's input. `approval` is set in an approval card: a written file shows
// fewer lines and a "Read" shows its input as JSON instead of the bare file.
QList<InputBlock> toolInput(const QString &tool, const QJsonObject &input, bool approval = false);

// A labelled output under a step. `label` is the untranslated English label ("Result", "Error",
// "Output"); `text` is cut to outputCharLimit code units followed by "\n…" (never inside a
// surrogate pair), `cut` says whether it was.
struct OutputBlock {
    QString label;
    QString text;
    bool error = false;
    bool cut = false;
};
OutputBlock outputBlock(const QString &label, const QString &text, bool error);
