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
