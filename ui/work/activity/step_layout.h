#pragma once

// How one row of the activity timeline looks: the agent header or the step of one entry, laid
// out for a width into painted pieces (plain text, monospace boxes, diff rows, file links,
// Markdown bubbles). A collapsed step lays out only its header line; bodies, large outputs and
// thinking texts are laid out only when the step is open. A long text step shows a part at a
// time (the rest behind "Show more"); plain texts are cut at outputCharLimit.

#include "ui/work/activity/diff_lines.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class DashboardState;
class MdLayout;
class QPainter;
class QTextLayout;
class TimelineModel;

// The icon of a tool ("🔧" for tools not in the table).
QString toolIcon(const QString &tool);
// Whether a step of this entry starts open (edits and file changes do).
bool stepOpensByDefault(const QString &kind, const QString &tool);
// The thinking title: the detail (else the title) with white space runs made one blank, cut
// to 160 characters and "…".
QString thinkingTitle(const std::optional<QString> &detail, const QString &title);

struct StepPiece {
    enum class Kind { Text, Box, Diff, Link, Markdown, Rule, Avatar, ShowMore };
    Kind kind = Kind::Text;
    QRectF rect;                           // in row coordinates
    std::shared_ptr<QTextLayout> text;     // Text, Box, Link: laid out at rect's width
    QPointF textAt;                        // where the text layout's origin goes
    QColor color;                          // text colour (Avatar: its circle)
    QColor fill;                           // Box, Markdown: background
    std::shared_ptr<const MdLayout> md;    // Markdown
    QList<DiffLine> lines;                 // Diff: the rows shown
    int hiddenLines = 0;                   // Diff: rows left out, announced in the last row
    int diffIndex = -1;                    // Diff: which diff of the step (for "show all")
    double contentWidth = 0;               // Diff: the widest row with its insets
    QString target;                        // Link: the path; Avatar: its initials
    // What a selection of the whole piece copies (empty: the piece holds no text to select),
    // and what goes before it when text of the row comes before it.
    QString copy;
    QString sep;
};

struct StepLayout {
    int width = -1;
    quint64 generation = 0;
    bool expanded = false;
    qsizetype textParts = 1;
    int height = 0;
    QRectF header;            // the clickable header of an expandable step; empty otherwise
    QList<StepPiece> pieces;
    QString plainText;        // what "Copy" puts on the clipboard
};

// What a click at a point of a row does.
struct StepHit {
    enum class Action { None, Toggle, OpenPath, ShowDiff, ShowMore };
    Action action = Action::None;
    QString path;
    int diffIndex = -1;
};

struct StepInputs {
    const TimelineModel *model = nullptr;
    int row = -1;
    const DashboardState *state = nullptr;   // may be null
    bool expanded = false;
    QSet<int> openDiffs;                      // diffs of this step shown whole
    qsizetype textParts = 1;                  // parts of a long text shown
};

StepLayout layoutStep(const StepInputs &in, int width);
// The row's text as a selection of the whole row copies it: its pieces' texts, made without
// laying any of them out.
QString stepText(const StepInputs &in);
// A piece a selection can cover, its length in selection offsets, the offset under a point of
// the row, and its text between two offsets.
bool selectablePiece(const StepPiece &piece);
int pieceLength(const StepPiece &piece);
int pieceOffsetAt(const StepPiece &piece, const QPointF &pos);
QString pieceText(const StepPiece &piece, int from, int to);
// The selection's ends within the row: (piece, offset) pairs, from before to; pieces between
// them are whole. Painted behind the text.
struct StepSelection {
    int fromPiece = 0, fromOffset = 0;
    int toPiece = 0, toOffset = 0;
};
// `diffOffsets` (may be null): how far each diff of the step is scrolled sideways, by diff index.
void paintStep(QPainter &p, const StepLayout &layout, const QPointF &origin, const QHash<int, int> *diffOffsets = nullptr,
               const StepSelection *selection = nullptr);
// The diff piece under a point of the row, or null.
const StepPiece *diffAt(const StepLayout &layout, const QPointF &pos);
StepHit hitStep(const StepLayout &layout, const QPointF &pos);
// Whether a row has a body that can open and close.
bool stepExpandable(const TimelineModel &model, int row);
