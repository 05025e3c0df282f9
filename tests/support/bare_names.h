#pragma once

#include <QString>

// A text with the isolation marks around its names taken out: what a table of expected texts
// reads, where the names themselves are plain.
inline QString bare(QString text)
{
    return text.remove(QChar(0x2068)).remove(QChar(0x2069));
}
