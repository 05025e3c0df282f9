/*
 * Counts characters since the last break to decide where a mark goes, and cuts long texts by
 * characters first, then by lines. BreakMarker keeps its count between calls, so the pieces of a
 * stream must come in order.
 */
#include "ui/kit/text_bounds.h"

#include <algorithm>

bool BreakMarker::markBefore(QChar c)
{
    if (c.isSpace() || c.unicode() == breakMark) {
        m_run = 0;
        return false;
    }
    // The 201st character of a run gets the mark and is the first of the next run, hence 1. A low
    // surrogate or combining mark there is only counted, and the mark waits for a later character.
    if (m_run >= unbrokenRunLimit && !c.isLowSurrogate() && !c.isMark()) {
        m_run = 1;
        return true;
    }
    ++m_run;
    return false;
}

QString BreakMarker::marked(QStringView piece)
{
    QString out;
    out.reserve(piece.size() + piece.size() / unbrokenRunLimit + 1);
    for (const QChar c : piece) {
        if (markBefore(c))
            out += QChar(breakMark);
        out += c;
    }
    return out;
}

QString withBreakMarks(QStringView text)
{
    BreakMarker marker;
    return marker.marked(text);
}

QString withoutBreakMarks(QString text)
{
    text.remove(QChar(breakMark));
    return text;
}

TextExcerpt excerpt(const QString &text, qsizetype chars, qsizetype lines)
{
    // At least one character is kept, so end - 1 is a valid index below; an empty text returns
    // before that.
    qsizetype end = std::min(text.size(), std::max<qsizetype>(chars, 1));
    if (lines >= 0) {
        qsizetype seen = 0;
        for (qsizetype i = 0; i < end; ++i) {
            if (text.at(i) == QLatin1Char('\n') && ++seen >= lines) {
                end = i + 1;
                break;
            }
        }
    }
    if (end >= text.size())
        return {text, false};
    if (text.at(end - 1) != QLatin1Char('\n')) {
        // With end at 1000, a line feed at 750 or later moves the cut, one at 749 does not.
        const qsizetype feed = text.lastIndexOf(QLatin1Char('\n'), end - 1);
        if (feed >= 0 && feed >= end - end / 4)
            end = feed + 1;
        else if (text.at(end - 1).isHighSurrogate())
            --end;
    }
    return {text.left(end), true};
}

QString plainPart(const QString &text, qsizetype chars, qsizetype lines)
{
    TextExcerpt part = excerpt(text, chars, lines);
    if (part.cut)
        part.text += QStringLiteral("…");
    return part.text;
}
