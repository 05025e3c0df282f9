#pragma once

#include <QString>
#include <QStringView>

// Agent text comes in any size and shape. These keep what laying one out costs bounded, so
// that no text stalls the window: long unbroken runs get break opportunities, and a long text
// is laid out a part at a time.

// An invisible break opportunity (ZERO WIDTH SPACE). Qt's line breaking costs the square of a
// run of characters it may not break inside, so a run longer than `unbrokenRunLimit` gets one.
inline constexpr char16_t breakMark = 0x200B;
inline constexpr int unbrokenRunLimit = 200;

// Puts break marks into a stream of text; a run carries over from one piece to the next until
// reset() (a line or block ends).
class BreakMarker {
public:
    void reset() { m_run = 0; }
    // Whether a mark goes before `c`, which is then counted into the run. Never inside a
    // surrogate pair or before a combining mark.
    bool markBefore(QChar c);
    // `piece` with its marks.
    QString marked(QStringView piece);

private:
    int m_run = 0;
};

// The text with break marks in its long runs; a line feed or line separator ends a run.
QString withBreakMarks(QStringView text);
// The text without break marks (an agent's own ones included): what a copy puts on the clipboard.
QString withoutBreakMarks(QString text);

// The start of a text that is laid out at once: at most `chars` characters and at most `lines`
// lines (none: no line limit). A cut falls after a line feed when one lies in the last quarter
// of what is kept, and never inside a surrogate pair; `cut` says that more follows.
struct TextExcerpt {
    QString text;
    bool cut = false;
};
TextExcerpt excerpt(const QString &text, qsizetype chars, qsizetype lines = -1);

// What a card, a label or a dialog shows of a plain text in one piece: its first
// `plainPartChars` characters and `plainPartLines` lines, followed by "…" when more follows.
// Bounded so that laying it out stays a few milliseconds whatever the text (Qt's cost for an
// unbroken run this long included); no break marks, so that a copy of it is the text itself.
inline constexpr qsizetype plainPartChars = 12000;
inline constexpr qsizetype plainPartLines = 200;
QString plainPart(const QString &text, qsizetype chars = plainPartChars, qsizetype lines = plainPartLines);
