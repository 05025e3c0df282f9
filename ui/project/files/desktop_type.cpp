/*
 * Decides which type a project file has, whether it may be opened without a question, and what its
 * copy is called. The type comes from the name alone or from the name and content; inert and
 * isPage then judge that type, and copyName turns it into the copy's extension. The lookups go
 * through Qt's MIME database, so the answers depend on the types it knows.
 */
#include "ui/project/files/desktop_type.h"

#include <QMimeDatabase>
#include <QSet>

namespace DesktopType {
namespace {

// The inert types are named through file names of theirs: the names of the types differ between
// versions of the desktop's type database, their extensions do not.
const QSet<QString> &inertTypes()
{
    static const QSet<QString> types = [] {
        static const char *const samples[] = {
            "x.png", "x.jpg", "x.gif", "x.webp", "x.bmp", "x.ico", "x.tif", "x.avif", "x.heic", "x.heif",
            "x.mp3", "x.wav", "x.m4a", "x.aac", "x.flac", "x.ogg", "x.oga", "x.opus", "x.mp4", "x.m4v",
            "x.mov", "x.webm", "x.pdf", "x.txt", "x.log", "x.md", "x.csv", "x.tsv", "x.json", "README",
            "x.docx", "x.xlsx", "x.pptx", "x.odt", "x.ods", "x.odp", "x.zip", "x.tar", "x.gz", "x.tgz",
            "x.bz2", "x.xz", "x.7z"};
        QMimeDatabase db;
        QSet<QString> set{QStringLiteral("text/plain"), QStringLiteral("application/x-zerosize")};
        for (const char *sample : samples) {
            const QMimeType t = db.mimeTypeForFile(QLatin1String(sample), QMimeDatabase::MatchExtension);
            // An extension the database does not know yields the default type; adding that one
            // would make every unknown file count as inert.
            if (!t.isDefault())
                set.insert(t.name());
        }
        return set;
    }();
    return types;
}

} // namespace

QMimeType byName(const QString &name)
{
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

QMimeType of(const QString &name, QIODevice *content)
{
    return QMimeDatabase().mimeTypeForFileNameAndData(name, content);
}

// The type's name must match exactly: shell scripts inherit text/plain, so a test by inheritance
// would let them pass as text.
bool inert(const QMimeType &type) { return type.isValid() && inertTypes().contains(type.name()); }

bool isPage(const QMimeType &type)
{
    for (const char *page : {"text/html", "application/xhtml+xml", "image/svg+xml", "application/xml"})
        if (type.inherits(QLatin1String(page)))
            return true;
    return false;
}

QString copyName(const QString &name, const QMimeType &type)
{
    QString stem = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // Searching from index 1 keeps a leading dot from emptying the stem: "archive.tar.gz" gives
    // "archive", ".profile" stays whole and ends up as "_profile".
    const qsizetype dot = stem.indexOf(QLatin1Char('.'), 1);
    if (dot > 0)
        stem.truncate(dot);
    QString safe;
    for (const QChar c : stem) {
        const bool kept = c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u' ';
        const QChar put = kept ? c : QChar(u'_');
        if (put == u'_' && safe.endsWith(u'_'))
            continue;
        safe += put;
    }
    // The cut at 60 can leave a blank at the end, hence the second trim.
    safe = safe.trimmed().left(60).trimmed();
    if (safe.isEmpty() || safe == QLatin1String("_"))
        safe = QStringLiteral("file");
    QString suffix = type.preferredSuffix();
    if (suffix.isEmpty())
        suffix = type.inherits(QStringLiteral("text/plain")) ? QStringLiteral("txt") : QStringLiteral("bin");
    return safe + QLatin1Char('.') + suffix;
}

} // namespace DesktopType
