#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How the preview pane treats a file, decided from its name alone, and the two tests it applies
// to fetched text. Pure functions, so the tables can be checked case by case.
namespace FileKinds {

// Lower-cased text after the last "." of the base name; "" without a dot or when the only dot
// is the first character.
QString extensionOf(const QString &path);

bool isImageExt(const QString &ext);           // shown straight from the raw file
bool isConvertedImageExt(const QString &ext);  // converted to PNG by the backend
bool isVideoExt(const QString &ext);
bool isAudioExt(const QString &ext);
bool isOfficeArchiveExt(const QString &ext);   // converted to HTML by the backend
bool isBinaryDataExt(const QString &ext);
bool isTextExt(const QString &ext);
bool isRefCheckExt(const QString &ext);
bool isBinaryExt(const QString &ext);

// What opening a path does, the first matching row deciding.
enum class Opening {
    Image,           // raw image, converted image on failure
    ConvertedImage,  // fs/image at once
    Media,           // video or audio page in a web view
    OfficeHtml,      // fs/html in a web view
    Html,            // the raw page in a web view, scripts on
    Svg,             // drawn natively
    Pdf,             // drawn natively
    Docx,            // fs/docx in a web view
    Text,            // the raw text, then one of the text views
    Nothing,         // no preview at all
};
Opening openingFor(const QString &ext);

// Which view a fetched, non-binary text gets.
enum class TextView { Markdown, Csv, Code, NoPreview };
// `length` in UTF-16 code units.
TextView textViewFor(const QString &ext, qsizetype length);
// Texts of at least this many code units show only in the code view, and only with a listed
// text extension.
inline constexpr qsizetype codeViewLimit = 2000000;

// The UTF-16 length of UTF-8 bytes, without decoding them.
qsizetype utf16Length(const QByteArray &utf8);

// Whether fetched text is really binary data: more than 2 % of the first 4000 code units are
// control characters (other than tab, line ends, form feed and escape) or U+FFFD.
bool looksBinary(const QString &text);

// Comma- or tab-separated text into rows of fields, at most 2000 rows.
QList<QStringList> parseCsv(const QString &text, QChar delimiter);
inline constexpr int csvRowLimit = 2000;

// The Material icon name of a file or folder.
QString fileIcon(const QString &name, bool folder, bool open);

} // namespace FileKinds
