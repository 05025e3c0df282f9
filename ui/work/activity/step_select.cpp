#include "ui/work/activity/step_layout.h"

#include "ui/kit/rich_md.h"
#include "ui/kit/text_bounds.h"
#include "ui/work/activity/style_activity.h"

#include <QTextLayout>

#include <algorithm>

// Selecting the text of a laid-out row: what a piece holds, where a point falls in it, and the
// text between two of its offsets.

bool selectablePiece(const StepPiece &piece)
{
    return !piece.copy.isEmpty() && (piece.text || piece.md || piece.kind == StepPiece::Kind::Diff);
}

int pieceLength(const StepPiece &piece)
{
    if (piece.md)
        return piece.md->length();
    if (piece.text)
        return int(piece.text->text().size());
    return int(piece.copy.size());
}

int pieceOffsetAt(const StepPiece &piece, const QPointF &pos)
{
    if (piece.md)
        return piece.md->hitTest(pos - piece.textAt);
    if (piece.text) {
        const QPointF at = pos - piece.textAt;
        for (int i = 0; i < piece.text->lineCount(); ++i) {
            const QTextLine line = piece.text->lineAt(i);
            if (at.y() < line.y() + line.height())
                return line.xToCursor(at.x(), QTextLine::CursorBetweenCharacters);
        }
        return pieceLength(piece);
    }
    // A diff selects whole rows: a point in a row's left half stands before it, in its right half
    // after it.
    const int rh = ActivityStyle::diffRowHeight();
    const int count = int(piece.lines.size());
    if (count == 0)
        return 0;
    const int line = std::clamp(int((pos.y() - piece.rect.top()) / rh), 0, count - 1);
    int offset = 0;
    for (int i = 0; i < line; ++i)
        offset += int(piece.lines.at(i).text.size()) + 1;
    return pos.x() < piece.rect.center().x() ? offset : offset + int(piece.lines.at(line).text.size());
}

QString pieceText(const StepPiece &piece, int from, int to)
{
    const int length = pieceLength(piece);
    from = std::clamp(from, 0, length);
    to = std::clamp(to, 0, length);
    if (from == 0 && to == length)
        return piece.copy;
    if (to <= from)
        return {};
    if (piece.md)
        return piece.md->textBetween(from, to);
    if (piece.text)
        return withoutBreakMarks(piece.text->text().mid(from, to - from)).replace(QChar::LineSeparator, QLatin1Char('\n'));
    return piece.copy.mid(from, to - from);
}
