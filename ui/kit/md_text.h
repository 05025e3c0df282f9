#pragma once

#include <QString>

// Markdown as plain text, without laying anything out: what a copy of a whole formatted text
// takes. The text reads as the formatted one does when selected whole (list markers, code lines,
// one line per block), so a copy of many messages costs a parse of each and no layout.

enum class MdLineBreaks;

QString mdVisibleText(const QString &markdown, MdLineBreaks breaks);

