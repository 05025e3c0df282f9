#pragma once

#include <QString>

class QFont;
class QFontMetrics;
class QFontMetricsF;

// A tooltip that shows `text` exactly as it is. Qt shows a tooltip as rich text whenever it
// looks like markup, so a session name or a folder such as "<h1>x" would render as HTML; the
// text is escaped (line breaks kept) and marked as rich text instead. Text that cannot pass for
// markup comes back unchanged, and empty stays empty (no tip).
QString plainToolTip(const QString &text);

// Every markup tag removed: each run from "<" to the next ">". For source texts that carry inline
// markup ("<b>", "<span class=\"mono\">") where a plain dialog or label shows them.
QString stripTags(const QString &text);

// A name (a file, a session) as one line that shows what it holds: control and invisible
// characters are written as escapes instead of acting on the line or hiding in it. Line breaks
// and tabs become "\n", "\r" and "\t", other C0 controls and DEL "\x1b" and the like; C1
// controls, the line and paragraph separators, the marks that reorder text (as in "txt.exe"
// shown as "exe.txt") and the other format characters (zero-width spaces and joiners, the word
// joiner, the byte-order mark, the soft hyphen) "\u202e" and the like; blanks at the end "␣"
// (U+0020) or "\u00a0" and the like. Joiners inside an emoji or within a script that writes
// with them (Persian, the Indic scripts) are kept. Text without such characters comes back
// unchanged.
QString visibleControls(const QString &text);

// The one way to draw a name given by an agent or the backend (a session, an agent, a role, a
// branch, a file, a zone): `visibleControls`, cut after `kNameCap` characters with "…", and
// isolated from the text around it (U+2068 … U+2069), so that a right-to-left name cannot
// reorder a sentence it stands in. Empty stays empty.
QString shownName(const QString &name);
inline constexpr qsizetype kNameCap = 400;

// `shownName` cut with "…" to `width` pixels of `metrics`, still isolated: for a name drawn on
// one line of a given width. A path that is cut at its start (`Qt::ElideLeft`) keeps its file.
QString elidedName(const QString &name, const QFontMetrics &metrics, int width, Qt::TextElideMode mode = Qt::ElideRight);

// A name inside a sentence or a list entry ("Ada · Tech Lead", "Workspace of Ada", "Ada: Run
// the migration"): `elidedName` cut to `kInlineNameWidth` pixels of `font` (the interface's
// 13-pixel semi-bold face when none is given), so the words around it stay in view and the name
// keeps to one line wherever the entry wraps.
QString inlineName(const QString &name);
QString inlineName(const QString &name, const QFont &font);
inline constexpr int kInlineNameWidth = 240;

// A name as an entry of a picker (a model provider, a CLI): the same, cut to `kListedNameWidth`
// pixels instead, so that a real name ("Zhipu GLM Coding Plan (international)") reads whole where
// it is the whole entry, and a menu of hostile ones still fits the window.
QString listedName(const QString &name);
QString listedName(const QString &name, const QFont &font);
inline constexpr int kListedNameWidth = 480;

// `text` cut with "…" at the right to `width` pixels: for a line that holds names from
// `shownName` among other words. A cut inside a name closes its isolation, so nothing drawn after
// the line is pulled into it. Text that fits comes back unchanged.
QString elidedLine(const QString &text, const QFontMetrics &metrics, int width);
QString elidedLine(const QString &text, const QFontMetricsF &metrics, qreal width);

// The text on one line, for a place that shows one (a name, a role, a header): each run of line
// feeds, carriage returns, line and paragraph separators, next-line, vertical tab and form feed
// becomes one blank. Painting would otherwise break such text onto a second, clipped line.
QString oneLine(const QString &text);
