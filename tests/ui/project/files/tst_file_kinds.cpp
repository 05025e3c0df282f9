// The preview's decisions from a file name and from fetched text, as tables.

#include "ui/project/files/code_view.h"
#include "ui/project/files/file_icon.h"
#include "ui/project/files/file_kinds.h"

#include <QFontMetrics>
#include <QRawFont>
#include <QTest>

#include "ui/kit/tour_icons.h"

using namespace FileKinds;
// Checks as tables how a file name or fetched text selects a preview, and how the code view splits
// text into lines. Most slots come in pairs: the one ending in _data fills the rows, and its
// partner fetches one row and compares one call. The opening rows pass through extensionOf before
// openingFor, so they depend on both. The tests share no state and need no backend, so each can
// run alone. The two metatype declarations let the enums serve as table columns.
Q_DECLARE_METATYPE(FileKinds::Opening)
Q_DECLARE_METATYPE(FileKinds::TextView)

class TestFileKinds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The extension is what follows the last dot of the last path part, in lower case, and is
    // empty when there is none.
    void extension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ext");
        QTest::newRow("plain") << "src/main.cpp" << "cpp";
        QTest::newRow("upper case") << "docs/notes.TXT" << "txt";
        QTest::newRow("no dot") << "Makefile" << "";
        // A dot at the very start marks a hidden file, not an extension.
        QTest::newRow("leading dot only") << ".gitignore" << "";
        QTest::newRow("two dots") << "a/b.tar.GZ" << "gz";
        // The dot belongs to the folder, so the name README has no extension.
        QTest::newRow("dot in folder") << "v1.2/README" << "";
        // A slash at the end is ignored and does not make the last part empty.
        QTest::newRow("trailing slash") << "data/table.csv/" << "csv";
    }
    void extension()
    {
        QFETCH(QString, path);
        QFETCH(QString, ext);
        QCOMPARE(extensionOf(path), ext);
    }

    // One row or more for each way of opening. An extension that fits several groups shows which
    // one wins.
    void opening_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FileKinds::Opening>("opening");
        QTest::newRow("png") << "a.png" << Opening::Image;
        QTest::newRow("PNG upper") << "A.PNG" << Opening::Image;
        QTest::newRow("heic") << "photo.heic" << Opening::ConvertedImage;
        // Only the compressed form is converted; plain svg has its own way of opening, checked
        // below.
        QTest::newRow("svgz converted") << "x.svgz" << Opening::ConvertedImage;
        QTest::newRow("mp4") << "clip.mp4" << Opening::Media;
        QTest::newRow("opus") << "voice.OPUS" << Opening::Media;
        QTest::newRow("zip") << "bundle.zip" << Opening::OfficeHtml;
        // The office route has to be tested before the general binary one, or this file would get
        // no preview.
        QTest::newRow("pptx office before binary data") << "deck.pptx" << Opening::OfficeHtml;
        QTest::newRow("xlsx") << "book.xlsx" << Opening::OfficeHtml;
        QTest::newRow("html") << "index.html" << Opening::Html;
        QTest::newRow("HTM") << "old.HTM" << Opening::Html;
        QTest::newRow("svg") << "logo.svg" << Opening::Svg;
        QTest::newRow("pdf") << "paper.pdf" << Opening::Pdf;
        QTest::newRow("docx") << "draft.docx" << Opening::Docx;
        QTest::newRow("exe") << "tool.exe" << Opening::Nothing;
        QTest::newRow("parquet") << "t.parquet" << Opening::Nothing;
        QTest::newRow("md") << "README.md" << Opening::Text;
        QTest::newRow("no extension") << "LICENSE" << Opening::Text;
        // Unknown extensions open as text, like names without one; only known binary data gets
        // nothing.
        QTest::newRow("unknown") << "x.weird" << Opening::Text;
    }
    void opening()
    {
        QFETCH(QString, path);
        QFETCH(FileKinds::Opening, opening);
        QCOMPARE(openingFor(extensionOf(path)), opening);
    }

    // The length limit applies to unlisted extensions only, and rows on both sides pin it at
    // exactly 2,000,000.
    void textView_data()
    {
        QTest::addColumn<QString>("ext");
        // A row's values must have exactly the column's type, so the plain numbers below are
        // wrapped in qsizetype.
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<FileKinds::TextView>("view");
        QTest::newRow("markdown") << "md" << qsizetype(10) << TextView::Markdown;
        QTest::newRow("mdx") << "mdx" << qsizetype(10) << TextView::Markdown;
        QTest::newRow("csv") << "csv" << qsizetype(10) << TextView::Csv;
        QTest::newRow("tsv") << "tsv" << qsizetype(10) << TextView::Csv;
        // A log is a listed extension, so it is shown as code even beyond the limit.
        QTest::newRow("log of 3,000,000") << "log" << qsizetype(3000000) << TextView::Code;
        QTest::newRow("unlisted of 3,000,000") << "weird" << qsizetype(3000000) << TextView::NoPreview;
        QTest::newRow("unlisted of 2,000,000") << "weird" << qsizetype(2000000) << TextView::NoPreview;
        // One below the limit is still shown; the row above, at exactly 2,000,000, is not.
        QTest::newRow("unlisted of 1,999,999") << "weird" << qsizetype(1999999) << TextView::Code;
        QTest::newRow("no extension, small") << "" << qsizetype(5) << TextView::Code;
    }
    void textView()
    {
        QFETCH(QString, ext);
        QFETCH(qsizetype, length);
        QFETCH(FileKinds::TextView, view);
        QCOMPARE(textViewFor(ext, length), view);
    }

    void binaryExt()
    {
        for (const char *e : {"png", "heic", "zip", "mp4", "mp3", "pdf", "exe", "a"})
            QVERIFY2(isBinaryExt(QString::fromLatin1(e)), e);
        // Formats that are text inside must not count as binary, svg among them although it is an
        // image. The empty and the unknown extension count as text too.
        for (const char *e : {"", "md", "csv", "html", "svg", "txt", "weird"})
            QVERIFY2(!isBinaryExt(QString::fromLatin1(e)), e);
    }

    // The rule under test: of the first 4000 characters, more than 2 % must be control or
    // replacement characters for the text to count as binary.
    void looksBinary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("binary");
        QTest::newRow("empty") << QString() << false;
        // Tab, line ends, form feed and escape are normal in text and terminal output, so none of
        // them counts.
        QTest::newRow("plain") << QStringLiteral("hello\tworld\r\n\f\x1b[0m") << false;
        // The 500 zero characters lie behind the first 4000 and are not looked at; counted in,
        // they would be 11 % of the text.
        QString tail = QString(4000, QLatin1Char('a')) + QString(500, QChar(0));
        QTest::newRow("4000 ordinary then binary") << tail << false;
        // 80 of 4000 is exactly 2 %, which is still text.
        QString eighty = QString(3920, QLatin1Char('a')) + QString(80, QChar(0));
        QTest::newRow("80 of 4000") << eighty << false;
        // One more makes 81 of 4000, or 2.025 %, and tips the result.
        QString eightyOne = QString(3919, QLatin1Char('a')) + QString(81, QChar(0));
        QTest::newRow("81 of 4000") << eightyOne << true;
        // 3 of 103 characters is about 2.9 %. The share is taken of the actual length when the
        // text is shorter than 4000.
        QString repl = QString(100, QLatin1Char('a')) + QString(3, QChar(0xFFFD));
        QTest::newRow("replacement chars over 2 %") << repl << true;
        QTest::newRow("short all control") << QString(3, QChar(1)) << true;
        QTest::newRow("escape not counted") << QString(10, QChar(27)) << false;
        // Code 31 counts while 27, the escape in the row above, does not.
        QTest::newRow("unit separator counted") << QString(10, QChar(31)) << true;
    }
    void looksBinary()
    {
        QFETCH(QString, text);
        QFETCH(bool, binary);
        // The namespace is spelled out because this slot has the same name and would hide the
        // function; the same holds for parseCsv, fileIcon and utf16Length.
        QCOMPARE(FileKinds::looksBinary(text), binary);
    }

    void parseCsv_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QList<QStringList>>("rows");
        // The line end after the last row does not add an empty row.
        QTest::newRow("crlf") << QStringLiteral("a,b\r\n1,2\r\n") << QChar(u',')
                              << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        // Inside quotes the delimiter and the newline are plain text, and a doubled quote stands
        // for one.
        QTest::newRow("quoted delimiter, newline, quote")
            << QStringLiteral("x,\"a,b\nc\"\"d\"\n") << QChar(u',') << QList<QStringList>{{"x", "a,b\nc\"d"}};
        // A quote in the middle of a field also starts quoting, so the comma is kept and both
        // quotes vanish: one field, abc,de.
        QTest::newRow("quote inside field opens quoting") << QStringLiteral("ab\"c,d\"e") << QChar(u',')
                                                         << QList<QStringList>{{"abc,de"}};
        // An empty line is kept as a row with one empty field, so later rows keep their position.
        QTest::newRow("empty line inside") << QStringLiteral("a\n\nb") << QChar(u',')
                                          << QList<QStringList>{{"a"}, {""}, {"b"}};
        QTest::newRow("lone CR ends a row") << QStringLiteral("a\rb") << QChar(u',') << QList<QStringList>{{"a"}, {"b"}};
        // A delimiter at the end opens one more field, which is empty.
        QTest::newRow("trailing delimiter") << QStringLiteral("a,") << QChar(u',') << QList<QStringList>{{"a", ""}};
        QTest::newRow("tab") << QStringLiteral("a\tb,c") << QChar(u'\t') << QList<QStringList>{{"a", "b,c"}};
        // Empty text gives no rows at all, not one empty row.
        QTest::newRow("empty") << QString() << QChar(u',') << QList<QStringList>{};
    }
    void parseCsv()
    {
        QFETCH(QString, text);
        QFETCH(QChar, delimiter);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(FileKinds::parseCsv(text, delimiter), rows);
    }

    // Parsing is capped, so a huge table cannot fill the preview. Of 2500 lines numbered from 0,
    // the last one kept is 1999.
    void parseCsvStopsAt2000Rows()
    {
        QString text;
        for (int i = 0; i < 2500; ++i)
            text += QString::number(i) + QStringLiteral(",x\n");
        const QList<QStringList> rows = FileKinds::parseCsv(text, QLatin1Char(','));
        QCOMPARE(rows.size(), 2000);
        QCOMPARE(rows.last().first(), QStringLiteral("1999"));
    }

    // Folders are decided by the two flags whatever their name; files go by extension, without
    // regard to case.
    void fileIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("icon");
        QTest::newRow("closed folder") << "src" << true << false << "folder";
        QTest::newRow("open folder") << "src" << true << true << "folder_open";
        QTest::newRow("svg is an image") << "a.svg" << false << false << "image";
        QTest::newRow("pdf") << "a.PDF" << false << false << "picture_as_pdf";
        QTest::newRow("docx") << "a.docx" << false << false << "description";
        QTest::newRow("csv") << "a.csv" << false << false << "table_chart";
        QTest::newRow("key") << "a.key" << false << false << "slideshow";
        QTest::newRow("webm") << "a.webm" << false << false << "movie";
        QTest::newRow("flac") << "a.flac" << false << false << "music_note";
        QTest::newRow("7z") << "a.7z" << false << false << "folder_zip";
        QTest::newRow("ipynb") << "a.ipynb" << false << false << "auto_stories";
        QTest::newRow("py") << "a.py" << false << false << "code";
        QTest::newRow("lock") << "bun.lock" << false << false << "data_object";
        QTest::newRow("no dot") << "Makefile" << false << false << "insert_drive_file";
        // The leading dot gives no extension here either, so the file gets the general icon.
        QTest::newRow("only leading dot") << ".env" << false << false << "insert_drive_file";
        QTest::newRow("unknown") << "a.xyz" << false << false << "insert_drive_file";
    }
    void fileIcon()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, open);
        QFETCH(QString, icon);
        QCOMPARE(FileKinds::fileIcon(name, folder, open), icon);
    }

    // Every icon this folder draws is a glyph of the installed Material Icons font.
    void iconsExistInFont()
    {
        const QRawFont raw = QRawFont::fromFont(TourIcons::font(16));
        QVERIFY(raw.isValid());
        // The list is kept by hand: the icons from the table above, then those of buttons and
        // arrows. A new icon is checked only once it is added here.
        for (const char *n : {"folder", "folder_open", "image", "picture_as_pdf", "description", "table_chart",
                              "slideshow", "movie", "music_note", "folder_zip", "auto_stories", "code", "data_object",
                              "insert_drive_file", "expand_more", "chevron_right", "refresh", "fact_check",
                              "alternate_email", "open_in_new", "download", "close"}) {
            // A null glyph means the name is unknown to the painter; the font is asked only about
            // a real one.
            const QChar g = FileIconPainter::glyph(QString::fromLatin1(n));
            QVERIFY2(!g.isNull(), n);
            QVERIFY2(raw.supportsCharacter(g), n);
        }
    }

    // The length is worked out from the UTF-8 bytes and must equal that of the decoded string. An
    // emoji takes four bytes but two UTF-16 units, so the last sample has 7 bytes and a length of
    // 5.
    void utf16Length()
    {
        for (const QString &s : {QString(), QStringLiteral("abc"), QStringLiteral("王芳 é"), QStringLiteral("a😀b\n")})
            QCOMPARE(FileKinds::utf16Length(s.toUtf8()), s.size());
    }

    // The code view keeps the bytes and decodes only what it shows or copies.
    void codeViewLinesAndSelection()
    {
        // Mixes multi-byte characters, both kinds of line end and an empty line, so that wrong
        // byte offsets would show up in the text of a line.
        CodeView view(QStringLiteral("王芳 one\r\nzwei 😀\n\nlast").toUtf8(), std::nullopt);
        QCOMPARE(view.lineCount(), 4);
        // Lines are split at the newline only, so the carriage return stays at the end of its
        // line. That is how copying everything gives back the original text.
        QCOMPARE(view.lineText(0), QStringLiteral("王芳 one\r"));
        QCOMPARE(view.lineText(1), QStringLiteral("zwei 😀"));
        QCOMPARE(view.lineText(2), QString());
        QCOMPARE(view.lineText(3), QStringLiteral("last"));
        view.selectAll();
        QCOMPARE(view.selectedText(), QStringLiteral("王芳 one\r\nzwei 😀\n\nlast"));
        // A newline at the end starts another, empty line, unlike in parseCsv.
        CodeView trailing(QByteArray("a\n"), std::nullopt);
        QCOMPARE(trailing.lineCount(), 2);
        // Empty content still has one line, so the gutter has the width for a single digit.
        CodeView empty(QByteArray(), std::nullopt);
        QCOMPARE(empty.lineCount(), 1);
        QCOMPARE(empty.gutterWidth(), 24);
    }

    // The expected widths follow 16 plus 8 for each digit of the line count: 99 gives 32, 100
    // gives 40, and the seven digits of 1000000 give 72.
    void gutterWidth_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::newRow("1") << 1 << 24;
        QTest::newRow("99") << 99 << 32;
        QTest::newRow("100") << 100 << 40;
        QTest::newRow("1000000") << 1000000 << 72;
    }
    void gutterWidth()
    {
        QFETCH(int, lines);
        QFETCH(int, width);
        QCOMPARE(CodeView::gutterWidthFor(lines), width);
    }
};

// The icon and code view tests use fonts and a widget, so they need the application object this
// creates.
QTEST_MAIN(TestFileKinds)
#include "tst_file_kinds.moc"
