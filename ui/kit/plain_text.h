#pragma once

#include <QString>

// A tooltip that shows `text` exactly as it is. Qt shows a tooltip as rich text whenever it
// looks like markup, so a session name or a folder such as "<h1>x" would render as HTML; the
// text is escaped (line breaks kept) and marked as rich text instead. Text that cannot pass for
// markup comes back unchanged, and empty stays empty (no tip).
QString plainToolTip(const QString &text);

// Every markup tag removed: each run from "<" to the next ">". For source texts that carry inline
// markup ("<b>", "<span class=\"mono\">") where a plain dialog or label shows them.
QString stripTags(const QString &text);

// A name (a file, a session) as one line that shows what it holds: control characters are
// written as escapes instead of acting on the line. Line breaks and tabs become "\n", "\r" and
// "\t", other C0 controls and DEL "\x1b" and the like, C1 controls, the line and paragraph
// separators and the marks that reorder text (as in "txt.exe" shown as "exe.txt") "\u202e" and
// the like. Text without such characters comes back unchanged.
QString visibleControls(const QString &text);

// The text on one line, for a place that shows one (a name, a role, a header): each run of line
// feeds, carriage returns, line and paragraph separators, next-line, vertical tab and form feed
// becomes one blank. Painting would otherwise break such text onto a second, clipped line.
QString oneLine(const QString &text);
