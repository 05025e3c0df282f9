#pragma once

#include <QMimeType>
#include <QString>

class QIODevice;

// What the desktop makes of a copy of a project file handed to it ("Open in browser"). The copy
// is saved under a name of our own whose extension is its type's, so the desktop sees the type
// decided here and nothing a trailing blank, dot or invisible character in the agent's name
// would make of it.
namespace DesktopType {

// The type by the name alone (its extension); application/octet-stream when none matches.
QMimeType byName(const QString &name);

// The type by the name and the content, as the desktop's own type detection decides it.
QMimeType of(const QString &name, QIODevice *content);

// Whether the desktop opens files of this type in a program that runs nothing they hold:
// pictures other than SVG, sound, video, PDF, plain text, Markdown, CSV, JSON, office documents
// without macros, archives. Anything else (pages, XML, scripts, launchers, executables, unknown
// types) is asked about first.
bool inert(const QMimeType &type);

// A document whose scripts a browser runs: HTML, XHTML, SVG, any XML.
bool isPage(const QMimeType &type);

// The copy's name: the name's stem with anything but letters, digits, "-", "_" and inner blanks
// replaced, at most 60 characters ("file" when nothing is left), and the type's own extension
// ("txt" for a text type without one, "bin" for any other).
QString copyName(const QString &name, const QMimeType &type);

} // namespace DesktopType
