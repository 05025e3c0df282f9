/*
 * Sorts files by extension through fixed sets and judges text by its length and content. The sets
 * hold lower-case names without a dot, which is the form extensionOf() returns, so the other
 * functions expect its result. openingFor() picks how a file opens; for text, looksBinary(),
 * textViewFor() and parseCsv() do the finer work. Some extensions stand in several sets, so the
 * order of the checks is part of the behaviour.
 */
#include "ui/project/files/file_kinds.h"

#include <QSet>

namespace FileKinds {
namespace {

QSet<QString> setOf(std::initializer_list<const char *> names)
{
    QSet<QString> s;
    for (const char *n : names)
        s.insert(QString::fromLatin1(n));
    return s;
}

// Built on first use and shared afterwards; C++ makes the initialisation of a local static
// thread-safe. The sets below work the same way.
const QSet<QString> &imageExts()
{
    static const QSet<QString> s = setOf({"png", "jpg", "jpeg", "gif", "webp", "bmp", "ico", "wbmp"});
    return s;
}

// Also lists documents such as "key", "xls" and "epub", which openingFor() therefore treats as
// pictures and not as HTML.
const QSet<QString> &convertedImageExts()
{
    static const QSet<QString> s = setOf({"tif", "tiff", "heic", "heif", "avif", "psd", "psb", "eps", "ps",
                                          "ai", "jp2", "j2k", "jpf", "jpx", "tga", "exr", "hdr", "dng", "cr2",
                                          "cr3", "nef", "arw", "raf", "orf", "rw2", "pict", "pct", "icns", "xcf",
                                          "emf", "wmf", "svgz", "key", "pages", "numbers", "xls", "ppt", "pps",
                                          "sketch", "odp", "odg", "epub", "vsdx"});
    return s;
}

const QSet<QString> &videoExts()
{
    static const QSet<QString> s = setOf({"mp4", "m4v", "mov", "webm"});
    return s;
}

const QSet<QString> &audioExts()
{
    static const QSet<QString> s = setOf({"mp3", "wav", "m4a", "aac", "flac", "ogg", "oga", "opus"});
    return s;
}

const QSet<QString> &officeArchiveExts()
{
    static const QSet<QString> s = setOf({"doc", "rtf", "rtfd", "odt", "wordml", "webarchive", "xlsx", "xlsm",
                                          "ods", "pptx", "ipynb", "zip", "jar", "tar", "tgz", "gz", "bz2", "xz",
                                          "tbz2", "txz"});
    return s;
}

// Overlaps with other rows on purpose of isBinaryExt(): "pptx" and "xlsx" are also office files,
// and "pdf" and "docx" have rows of their own in openingFor(), which come before this set matters.
const QSet<QString> &binaryDataExts()
{
    static const QSet<QString> s = setOf({"pdf", "docx", "pptx", "xlsx", "rds", "rdata", "parquet", "h5", "h5ad",
                                          "feather", "sqlite", "db", "bam", "so", "dylib", "exe", "dll", "woff",
                                          "woff2", "ttf", "otf", "7z", "rar", "dmg", "iso", "class", "pyc", "o",
                                          "a"});
    return s;
}

// Decides only whether a very long text still gets the code view. openingFor() does not consult
// it: an extension found in no set opens as text too.
const QSet<QString> &textExts()
{
    static const QSet<QString> s = setOf(
        {"txt", "log", "json", "jsonl", "yaml", "yml", "toml", "ini", "cfg", "conf", "xml", "css", "scss", "less",
         "js", "mjs", "cjs", "jsx", "ts", "tsx", "vue", "svelte", "py", "r", "rmd", "qmd", "jl", "rb", "go", "rs",
         "java", "kt", "swift", "c", "h", "cc", "cpp", "hpp", "cs", "php", "sh", "bash", "zsh", "ps1", "sql", "lua",
         "dart", "scala", "tex", "bib", "env", "lock", "gitignore", "fa", "fasta", "gff", "gtf", "bed", "vcf", "sam",
         "ipynb", "rst", "mdx"});
    return s;
}

const QSet<QString> &refCheckExts()
{
    static const QSet<QString> s = setOf({"md", "markdown", "txt", "docx", "tex", "rst"});
    return s;
}

} // namespace

QString extensionOf(const QString &path)
{
    QString name = path;
    // A folder path may end in slashes: "a/b.txt/" is read as "b.txt".
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // The last dot counts, so "x.tar.GZ" gives "gz". Position -1 (no dot) and 0 (".env") both give
    // an empty extension, and "name." ends up empty as well.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

bool isImageExt(const QString &ext) { return imageExts().contains(ext); }
bool isConvertedImageExt(const QString &ext) { return convertedImageExts().contains(ext); }
bool isVideoExt(const QString &ext) { return videoExts().contains(ext); }
bool isAudioExt(const QString &ext) { return audioExts().contains(ext); }
bool isOfficeArchiveExt(const QString &ext) { return officeArchiveExts().contains(ext); }
bool isBinaryDataExt(const QString &ext) { return binaryDataExts().contains(ext); }
bool isTextExt(const QString &ext) { return textExts().contains(ext); }
bool isRefCheckExt(const QString &ext) { return refCheckExts().contains(ext); }

// "svg", "html" and "htm" are in none of these sets, so they do not count as binary.
bool isBinaryExt(const QString &ext)
{
    return isImageExt(ext) || isConvertedImageExt(ext) || isOfficeArchiveExt(ext) || isVideoExt(ext) ||
           isAudioExt(ext) || isBinaryDataExt(ext);
}

// The first match wins, so moving a row changes results: "ipynb" is both an office and a text
// extension and opens as OfficeHtml, and "pptx" gets there before the binary set could turn it
// into Nothing.
Opening openingFor(const QString &ext)
{
    if (isImageExt(ext))
        return Opening::Image;
    if (isConvertedImageExt(ext))
        return Opening::ConvertedImage;
    if (isVideoExt(ext) || isAudioExt(ext))
        return Opening::Media;
    if (isOfficeArchiveExt(ext))
        return Opening::OfficeHtml;
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return Opening::Html;
    if (ext == QLatin1String("svg"))
        return Opening::Svg;
    if (ext == QLatin1String("pdf"))
        return Opening::Pdf;
    if (ext == QLatin1String("docx"))
        return Opening::Docx;
    // What is left here is either in the binary data set ("exe" gives Nothing) or in no binary set
    // at all ("py", "xyz" and an empty extension give Text).
    if (!isBinaryExt(ext))
        return Opening::Text;
    return Opening::Nothing;
}

// Markdown and CSV are chosen by extension at any length; the length counts only for the rest.
// With 3000000 units, "log" still gets Code and "xyz" gets NoPreview; with 1999999 units "xyz"
// gets Code.
TextView textViewFor(const QString &ext, qsizetype length)
{
    if (ext == QLatin1String("md") || ext == QLatin1String("markdown") || ext == QLatin1String("mdx"))
        return TextView::Markdown;
    if (ext == QLatin1String("csv") || ext == QLatin1String("tsv"))
        return TextView::Csv;
    if (isTextExt(ext) || length < codeViewLimit)
        return TextView::Code;
    return TextView::NoPreview;
}

qsizetype utf16Length(const QByteArray &utf8)
{
    qsizetype n = 0;
    for (const char c : utf8) {
        // Plain char may be signed, and then the comparison with 0xF0 would never hold.
        const auto b = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) are skipped, so each character counts once at its lead
        // byte: C3 A9 gives 1, and F0 9F 98 80 gives 2 because of the extra step below. The input
        // is not validated, so malformed bytes give only an estimate.
        if ((b & 0xC0) != 0x80)
            ++n;
        if (b >= 0xF0)
            ++n;  // a surrogate pair
    }
    return n;
}

bool looksBinary(const QString &text)
{
    const qsizetype n = qMin<qsizetype>(text.size(), 4000);
    if (n == 0)
        return false;
    qsizetype bad = 0;
    const QChar *d = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        // Lets 9 to 13 and 27 pass. U+FFFD counts because a decoder puts it where bytes were not
        // valid text.
        if ((c <= 8) || (c >= 14 && c <= 26) || (c >= 28 && c <= 31) || c == 0xFFFD)
            ++bad;
    }
    // Strictly more than 2 %, in integers: 80 of 4000 is not binary, 81 is.
    return bad * 50 > n;
}

// Walks the text once with a single state, inside or outside quotes. Inside, delimiters and line
// ends belong to the field, and a doubled quote stands for one: a,"b ""c"",d" gives the two fields
// a and b "c",d. Rows may differ in length, since nothing pads them.
QList<QStringList> parseCsv(const QString &text, QChar delimiter)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(QLatin1Char('"'));
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        // A quote opens a quoted stretch anywhere, even in the middle of a field: ab"c" reads as
        // abc. The quotes themselves are not stored.
        if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == delimiter) {
            row.append(field);
            field.clear();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF is one line end, and a lone CR counts too. Without the skip, each CR LF would
            // add a row with one empty field, as a blank line does.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
            // Stops at the limit and leaves the remaining text unread.
            if (rows.size() >= csvRowLimit)
                return rows;
        } else {
            field.append(c);
        }
    }
    // Stores a last line that has no line end. After a final line end both are empty and no extra
    // row appears, while "a," still gives two fields, as the row already holds "a".
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

QString fileIcon(const QString &name, bool folder, bool open)
{
    if (folder)
        return open ? QStringLiteral("folder_open") : QStringLiteral("folder");
    const QString ext = extensionOf(name);
    if (ext.isEmpty())
        return QStringLiteral("insert_drive_file");
    struct Row {
        // The list refers to an array that lives no longer than `rows`, so the lambda copies the
        // names into sets before it returns.
        std::initializer_list<const char *> exts;
        const char *icon;
    };
    static const QList<QPair<QSet<QString>, QString>> table = [] {
        const Row rows[] = {
            {{"png", "jpg", "jpeg", "gif", "webp", "bmp", "ico", "wbmp", "svg", "tif", "tiff", "heic", "heif", "avif",
              "psd", "eps", "ai", "jp2", "dng", "cr2", "nef", "icns"},
             "image"},
            {{"pdf"}, "picture_as_pdf"},
            {{"md", "markdown", "txt", "rst", "docx", "doc", "rtf", "odt", "pages", "tex"}, "description"},
            {{"csv", "tsv", "xlsx", "xlsm", "xls", "ods", "numbers", "parquet"}, "table_chart"},
            {{"pptx", "ppt", "key", "odp"}, "slideshow"},
            {{"mp4", "m4v", "mov", "webm"}, "movie"},
            {{"mp3", "wav", "m4a", "aac", "flac", "ogg", "oga", "opus"}, "music_note"},
            {{"zip", "jar", "tar", "tgz", "gz", "bz2", "xz", "7z", "rar"}, "folder_zip"},
            {{"ipynb"}, "auto_stories"},
            {{"r", "rmd", "qmd", "py", "js", "ts", "tsx", "dart", "sh", "go", "rs", "java", "c", "cpp", "swift", "sql",
              "jl"},
             "code"},
            {{"json", "jsonl", "yaml", "yml", "toml", "ini", "cfg", "conf", "xml", "env", "lock"}, "data_object"},
        };
        QList<QPair<QSet<QString>, QString>> t;
        for (const Row &r : rows)
            t.append({setOf(r.exts), QString::fromLatin1(r.icon)});
        return t;
    }();
    // Scanned in order, the first hit deciding; an extension in no row, such as "html", gets the
    // plain file icon.
    for (const auto &row : table)
        if (row.first.contains(ext))
            return row.second;
    return QStringLiteral("insert_drive_file");
}

} // namespace FileKinds
