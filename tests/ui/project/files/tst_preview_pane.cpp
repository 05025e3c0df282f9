// The preview pane against the test backend: the opening table, the text rules, reloads, the
// current version of a binary changed file, size limits and late answers.

#include "files_harness.h"
#include "tests/support/bare_names.h"
#include "tests/support/hostile_texts.h"
#include "tests/support/shown_text.h"
#include "tests/support/tab_cycle.h"

#include "ui/project/files/code_view.h"
#include "ui/project/files/csv_view.h"
#include "ui/project/files/file_actions.h"
#include "ui/project/files/image_stage.h"
#include "ui/project/files/no_preview.h"
#include "ui/project/files/preview_pane.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/widgets.h"
#include "ui/work/activity/diff_view.h"
#include "ui/work/changes/diff_pane.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>

using namespace files_test;

namespace {
// A plain one-colour picture, for tests that only need a PNG that loads.
QByteArray pngBytes(int w = 40, int h = 30)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}
} // namespace

// All tests share one backend that asks for a token and one connected harness, and init() brings
// both back to a known state before each test and data row. Most tests write a file, open it
// through openIn(), and then compare the pane's kind with what the backend logged, so the log has
// to be free of earlier requests.
class TestPreviewPane : public QObject {
    Q_OBJECT
    TestBackend m_backend{QStringLiteral("s3cret-token")};
    // Built after the backend has started, as it needs its address and token, and released in
    // cleanupTestCase().
    std::unique_ptr<Harness> m_h;
    // Addresses that would have gone to the system's browser; the launcher set in initTestCase()
    // collects them here.
    QList<QUrl> m_launched;

    AppController &app() { return *m_h->app; }

    // Opens a path in a fresh pane and waits until it settled on a kind.
    std::unique_ptr<PreviewPane> openIn(const QString &path, std::optional<int> line = std::nullopt)
    {
        // The preview is cleared before the pane is built, so the pane starts out empty and the
        // opening below is a real one, even for a path that was already open.
        app().clearPreview();
        auto pane = std::make_unique<PreviewPane>(&app());
        pane->resize(500, 600);
        pane->show();
        app().openPreview(path, line);
        // The macro leaves its function with a bare return when it fails, which would not compile
        // in a function returning a pointer, hence the lambda. On a timeout the failure is
        // recorded but the pane is still returned. "error" and "none" count as settled too, so
        // failures can be tested through this helper.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(pane->contentKind() != QLatin1String("loading") &&
                                           pane->contentKind() != QLatin1String("empty"),
                                       waitMs); }();
        return pane;
    }

private Q_SLOTS:
    void initTestCase()
    {
        I18n::load();
        // Buttons are looked up and notes compared by their English text, so the language is
        // fixed.
        setAppLang(QStringLiteral("en"));
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
        m_h = std::make_unique<Harness>(m_backend.url().toString(), m_backend.token());
        QVERIFY(m_h->connectAndWait());
        // Replaces the real launcher for the whole process, so no browser starts; returning true
        // reports success.
        FileActions::setLauncher([this](const QUrl &u) {
            m_launched.append(u);
            return true;
        });
    }
    void cleanupTestCase()
    {
        // The launcher holds this test object, so it is taken out before the object goes away.
        FileActions::setLauncher({});
        // The limits are static and outlast any pane; these are the same two values that the limit
        // tests put back themselves.
        PreviewPane::setTextLimits(64ll * 1024 * 1024, 1000000);
        m_h.reset();
    }
    void init()
    {
        // Faults go first, so that one left by an earlier test cannot hit the calls that follow.
        QVERIFY(m_backend.clearFaults());
        QVERIFY(clearFiles(m_backend));
        app().clearPreview();
        app().closeDiff();
        // Cleared after the files, preview and diff, so that requests caused by the clean-up are
        // not counted in the test.
        QVERIFY(m_backend.clearLog());
        m_h->toasts.clear();
        m_launched.clear();
    }

    // With nothing to preview the pane says how to get a preview, in the language in effect,
    // also after a switch while it is shown.
    void emptyNoteFollowsTheLanguage()
    {
        PreviewPane pane(&app());
        pane.resize(500, 600);
        pane.show();
        QCOMPARE(pane.contentKind(), QStringLiteral("empty"));
        // Asks the pane for its content at each call, so the answer stays right even if the
        // language switch puts a new note in place. With another kind of content it gives an empty
        // string.
        const auto noteText = [&pane] {
            auto *note = qobject_cast<EmptyNote *>(pane.content());
            return note ? note->label()->text() : QString();
        };
        QCOMPARE(noteText(), QStringLiteral("Click a file in the explorer or a file name in the chat to preview it here."));
        app().setLang(QStringLiteral("zh"));
        // The leading colons pick the global function; inside this class plain tr would mean the
        // one inherited from QObject.
        const QString zh = ::tr(QStringLiteral("Click a file in the explorer or a file name in the chat to preview it here."));
        const QString shown = noteText();
        // English is restored before anything is compared, because a failing comparison returns at
        // once and would leave the later tests in Chinese.
        app().setLang(QStringLiteral("en"));
        // Without this, a missing translation would let the next comparison pass with English on
        // both sides.
        QVERIFY(zh != QStringLiteral("Click a file in the explorer or a file name in the chat to preview it here."));
        QCOMPARE(shown, zh);
    }

    void kindByExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refsButton");
        QTest::newRow("markdown") << "README.md" << QByteArray("# Title\n\nText") << "markdown" << true;
        // The extension is matched without regard to case, so this file gets the same view and the
        // same references button as a .txt.
        QTest::newRow("TXT upper case is txt") << "notes.TXT" << QByteArray("hello\n") << "code" << true;
        QTest::newRow("csv") << "t.csv" << QByteArray("a,b\r\n1,2\r\n") << "csv" << false;
        // The same path as the row before but 200 zero bytes: the content can overrule what the
        // extension promises.
        QTest::newRow("binary-looking csv") << "t.csv" << QByteArray(200, '\0') << "none" << false;
        QTest::newRow("no extension") << "LICENSE" << QByteArray("MIT\n") << "code" << false;
        QTest::newRow("exe fetches nothing") << "tool.exe" << QByteArray("MZ") << "none" << false;
        QTest::newRow("png") << "pic.png" << pngBytes() << "image" << false;
        QTest::newRow("svg drawn natively")
            << "logo.svg"
            << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect width='20' height='10' fill='red'/></svg>")
            << "svg" << false;
        // Here too the extension alone does not decide, since bytes that do not load as a PDF end
        // in "none".
        QTest::newRow("broken pdf offers download") << "bad.pdf" << QByteArray("not a pdf") << "none" << false;
    }
    void kindByExtension()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QFETCH(bool, refsButton);
        QVERIFY(putFile(m_backend, path, bytes));
        // Writing the file also talks to the backend, so the log is emptied to leave just the
        // requests of the opening.
        QVERIFY(m_backend.clearLog());
        auto pane = openIn(path);
        QCOMPARE(pane->contentKind(), kind);
        // Asks whether the button would show if the pane did, which does not depend on the window
        // really being on screen.
        QCOMPARE(pane->headerButton(QStringLiteral("Check references"))->isVisibleTo(pane.get()), refsButton);
        QCOMPARE(pane->pathText(), path);
        if (path.endsWith(QLatin1String(".exe")))
            QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/raw")).size(), 0);
        // Every fetch carries the token in its header, never in its address.
        for (const QJsonValue &v : m_backend.requestLog()) {
            // Entries of other routes are passed over; those under /api/fs/ must have the token in
            // the authorization header and no piece of it in the query.
            const QJsonObject e = v.toObject();
            if (!e.value("path").toString().startsWith(QLatin1String("/api/fs/")))
                continue;
            QVERIFY2(!e.value("rawQuery").toString().contains(QStringLiteral("s3cret")), qPrintable(e.value("rawQuery").toString()));
            QCOMPARE(e.value("headers").toObject().value("authorization").toString(), QStringLiteral("Bearer s3cret-token"));
        }
    }

    // The 2,000,000-character rule: a listed text extension always gets the code view.
    void longTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("chars");
        QTest::addColumn<QString>("kind");
        QTest::newRow("3,000,000 log") << "big.log" << 3000000 << "code";
        QTest::newRow("3,000,000 unlisted") << "big.dat2" << 3000000 << "none";
        // One character below the rule's limit, where an unlisted extension still gets the code
        // view.
        QTest::newRow("1,999,999 unlisted") << "big.dat2" << 1999999 << "code";
    }
    void longTexts()
    {
        QFETCH(QString, path);
        QFETCH(int, chars);
        QFETCH(QString, kind);
        // Lines of 99 characters and a line feed, cut to the exact length.
        const QByteArray line = QByteArray(99, 'x') + '\n';
        // Sends the line with a repeat count: 3,000,000 / 100 gives 30,000 copies of 100 bytes.
        // The text is plain ASCII, so bytes and characters are the same number.
        QVERIFY(putFile(m_backend, path, line, chars / 100));
        // Only 1,999,999 has a remainder: 19,999 lines make 1,999,900 characters and 99 more
        // complete it. The path is the same, so this text takes the place of the first.
        if (chars % 100) {
            // The remainder: write the whole text in one go instead.
            QByteArray text = line.repeated(chars / 100) + QByteArray(chars % 100, 'y');
            QVERIFY(putFile(m_backend, path, text));
        }
        auto pane = openIn(path);
        QCOMPARE(pane->contentKind(), kind);
        if (kind == QLatin1String("code"))
            QVERIFY(static_cast<CodeView *>(pane->content())->paintedRows() < 100);
    }

    // Beyond the size limit the person is offered Download, for code and Markdown alike.
    void sizeLimitOffersDownload_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("log") << "huge.log";
        QTest::newRow("markdown") << "huge.md";
    }
    void sizeLimitOffersDownload()
    {
        QFETCH(QString, path);
        // Small limits save writing a huge file: 1,000 lines of 11 bytes make 11,000, well above
        // 4,096.
        PreviewPane::setTextLimits(4096, 1000);
        QVERIFY(putFile(m_backend, path, "0123456789\n", 1000));
        auto pane = openIn(path);
        // Put back before the first comparison, since a failing one leaves the function and the
        // limits are shared with the tests that follow.
        PreviewPane::setTextLimits(64ll * 1024 * 1024, 1000000);
        QCOMPARE(pane->contentKind(), QStringLiteral("none"));
        auto *none = qobject_cast<NoPreview *>(pane->content());
        QVERIFY(none);
        QCOMPARE(none->noteText(), QStringLiteral("This file is too large to preview."));
        QVERIFY(none->downloadButton()->isVisibleTo(none));
    }

    void markdownJustUnderLimit()
    {
        // The first limit is set to 1,048,576, far out of reach, so that only the second can
        // matter; the text is one character short of it.
        PreviewPane::setTextLimits(1 << 20, 2000);
        QVERIFY(putFile(m_backend, QStringLiteral("ok.md"), QByteArray(1999, 'a')));
        auto pane = openIn(QStringLiteral("ok.md"));
        PreviewPane::setTextLimits(64ll * 1024 * 1024, 1000000);
        QCOMPARE(pane->contentKind(), QStringLiteral("markdown"));
    }

    // A Markdown file's paragraph wrapped at 80 columns flows as one paragraph, as Markdown
    // defines; a hard break (two blanks at the line's end) still breaks the line.
    void markdownLinesFlowIntoTheirParagraph()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("notes.md"),
                        "# Notes\n\nThe first paragraph was wrapped\nat eighty columns in the\nfile.\n\n"
                        "Ends here  \nafter a hard break.\n"));
        auto pane = openIn(QStringLiteral("notes.md"));
        QCOMPARE(pane->contentKind(), QStringLiteral("markdown"));
        auto *md = pane->findChild<RichMd *>();
        QVERIFY(md);
        QStringList blocks;
        // Each paragraph of the laid-out document is one block. A soft line end has become a
        // blank, while the hard break is a line separator inside its block, so the file gives
        // three blocks and not more.
        const QTextDocument *doc = md->layoutFor(400)->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            blocks.append(b.text());
        QCOMPARE(blocks, (QStringList{QStringLiteral("Notes"), QStringLiteral("The first paragraph was wrapped at eighty columns in the file."),
                                      QStringLiteral("Ends here") + QChar(QChar::LineSeparator) + QStringLiteral("after a hard break.")}));
    }

    // A Markdown page is a Tab stop only while it has something to scroll, and then shows the
    // focus ring, and the keys scroll it.
    void markdownPageIsAStopWhileItScrolls_data()
    {
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("fits") << 2 << false;
        QTest::newRow("scrolls") << 60 << true;
    }
    void markdownPageIsAStopWhileItScrolls()
    {
        QFETCH(int, paragraphs);
        QFETCH(bool, scrolls);
        QByteArray text("# Notes\n");
        // Two paragraphs fit into the 600 pixels of the pane and sixty do not; no other difference
        // exists between the rows.
        for (int i = 0; i < paragraphs; ++i)
            text += "\nA paragraph of the notes, long enough to wrap once or twice in the pane.\n";
        QVERIFY(putFile(m_backend, QStringLiteral("page.md"), text));
        auto pane = openIn(QStringLiteral("page.md"));
        QCOMPARE(pane->contentKind(), QStringLiteral("markdown"));
        // Keyboard focus goes only to a widget of the active window, so the test waits for that
        // before it moves the focus.
        pane->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pane.get()));
        auto *page = pane->findChild<QScrollArea *>(QStringLiteral("markdownView"));
        QVERIFY(page);
        // Delivers layout events that are still queued, so that the scroll range and the focus
        // policy read next are up to date.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(page->verticalScrollBar()->maximum() > 0, scrolls);
        // Tests the Tab bit alone, as a focus policy may hold other bits such as click focus.
        QCOMPARE(bool(page->focusPolicy() & Qt::TabFocus), scrolls);
        if (scrolls) {
            page->setFocus(Qt::TabFocusReason);
            // Gives an empty text when the stop behaves; anything else is the reason shown with
            // the failure.
            const QByteArray fault = tab_cycle::stopFault(page, pane.get(), true, {});
            QVERIFY2(fault.isEmpty(), fault.constData());
        }
    }

    // A Markdown file of any content shows at once: the first part, readable and within the
    // width, the rest behind "Show more"; beyond the size limit it offers Download.
    void hostileMarkdownFilesStayBounded_data() { hostile::addRows(); }
    void hostileMarkdownFilesStayBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, readable);
        QVERIFY(putFile(m_backend, QStringLiteral("agent.md"), text.toUtf8()));
        // The counter belongs to a cache shared by the whole process, so only its growth during
        // this opening says something.
        const quint64 laidOut = MdCache::instance().charactersLaidOut();
        auto pane = openIn(QStringLiteral("agent.md"));
        // Texts over the limit are finished here: no Markdown view exists for them, so the checks
        // below do not apply.
        if (text.size() > PreviewPane::markdownCharLimit()) {
            QCOMPARE(pane->contentKind(), QStringLiteral("none"));
            return;
        }
        QCOMPARE(pane->contentKind(), QStringLiteral("markdown"));
        auto *md = pane->findChild<RichMd *>();
        QVERIFY(md);
        // The widget gets its real height only once it has been laid out, and the width used below
        // depends on that as well.
        QTRY_VERIFY(md->height() > 20);
        QVERIFY(md->hasMore());
        // Bounds the work, not just the result: eight parts' worth of characters may be laid out,
        // however long the file is.
        QVERIFY(MdCache::instance().charactersLaidOut() - laidOut <= quint64(8 * mdPartChars));
        const auto lay = md->layoutFor(md->width());
        QVERIFY2(md->height() < 100000, qPrintable(QString::number(md->height())));
        // The ideal width is what the text would take unbroken by force, so a long word or table
        // sticking out would show here.
        QVERIFY(lay->idealWidth() <= md->width());
        QVERIFY2(lay->textBetween(0, lay->length()).contains(readable), qPrintable(lay->textBetween(0, 200)));
        // Clicks just inside the link's corner; the new layout must be longer than the one kept in
        // lay, which holds the first part only.
        QTest::mouseClick(md, Qt::LeftButton, {}, md->showMoreRect().topLeft() + QPoint(10, 10));
        QVERIFY(md->layoutFor(md->width())->length() > lay->length());
    }

    void csvColumns()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("t.csv"), "h1,h2\n1,2,3,4\n"));
        auto pane = openIn(QStringLiteral("t.csv"));
        auto *csv = qobject_cast<CsvView *>(pane->content());
        QVERIFY(csv && csv->table());
        QAbstractItemModel *m = csv->table()->model();
        // The widest row sets the number of columns: two titles but four cells give 4, and the
        // titles missing for the last two are empty.
        QCOMPARE(m->columnCount(), 4);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("h2"));
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QString());
        QCOMPARE(m->rowCount(), 2);  // the titles, then the one data row
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("h2"));
        QCOMPARE(m->data(m->index(1, 3)).toString(), QStringLiteral("4"));
    }

    // Names hold "&" and "<": the header's path and a table cell show them in their tooltips
    // exactly as written, never "&amp;" and never as markup.
    void tooltipsShowNamesAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ampersand") << "R&D notes.csv";
        QTest::newRow("looks like markup") << "<b>Q&A & co.csv";
    }
    void tooltipsShowNamesAsWritten()
    {
        QFETCH(QString, name);
        const QString cell = QStringLiteral("Smith & Sons <Ltd>");
        // The cell is quoted as CSV, and the folder in front makes the header show a path and not
        // just a name.
        QVERIFY(putFile(m_backend, QStringLiteral("r/") + name, "\"" + cell.toUtf8() + "\",2\n"));
        auto pane = openIn(QStringLiteral("r/") + name);
        QCOMPARE(pane->contentKind(), QStringLiteral("csv"));
        QStringList pathTips;
        // The label with the path is not known by name, so the tooltips of all labels are gathered
        // and one of them must match.
        for (QLabel *l : pane->findChildren<QLabel *>())
            if (!l->toolTip().isEmpty())
                pathTips.append(bare(shownText(l->toolTip())));
        QVERIFY2(pathTips.contains(QStringLiteral("r/") + name), qPrintable(pathTips.join(u'|')));
        auto *csv = qobject_cast<CsvView *>(pane->content());
        QVERIFY(csv && csv->table());
        QAbstractItemModel *m = csv->table()->model();
        QCOMPARE(m->data(m->index(0, 0)).toString(), cell);
        // The tooltip may be marked-up text, so it is compared as the reader would see it, while
        // the cell itself is compared raw.
        QCOMPARE(shownText(m->data(m->index(0, 0), Qt::ToolTipRole).toString()), cell);
        for (PreviewHeaderButton *b : pane->headerButtons())
            QCOMPARE(shownText(b->toolTip()), b->englishTooltip());
    }

    void emptyCsvNote()
    {
        // A file of zero bytes still opens as a CSV view that knows it is empty, and not as
        // "none".
        QVERIFY(putFile(m_backend, QStringLiteral("e.csv"), ""));
        auto pane = openIn(QStringLiteral("e.csv"));
        auto *csv = qobject_cast<CsvView *>(pane->content());
        QVERIFY(csv && csv->isEmptyFile());
    }

    // Code view: focus line 3 stays at the top, a line beyond the end jumps to the end; a new
    // line for the open file moves only the highlight; the same path is not reopened.
    void codeFocusLine()
    {
        QByteArray text;
        for (int i = 1; i <= 300; ++i)
            text += "line " + QByteArray::number(i) + '\n';
        QVERIFY(putFile(m_backend, QStringLiteral("f.txt"), text));
        auto pane = openIn(QStringLiteral("f.txt"), 3);
        auto *code = qobject_cast<CodeView *>(pane->content());
        QVERIFY(code);
        QCOMPARE(code->lineCount(), 301);
        QCOMPARE(code->gutterWidth(), 40);
        // The view reveals its focus line once shown, from a zero timer.
        QVERIFY(runZeroTimers());
        QCOMPARE(code->scrollOffset(), 0);
        QCOMPARE(code->focusLine(), std::optional<int>(3));
        QVERIFY(m_backend.clearLog());
        // The path is already open: the highlight moves to 200 at once and the offset stays 0,
        // although that line is far below the visible part.
        app().openPreview(QStringLiteral("f.txt"), 200);
        QCOMPARE(code->focusLine(), std::optional<int>(200));
        QCOMPARE(code->scrollOffset(), 0);
        // Without this wait a wrongly started fetch might not have been logged yet, and the count
        // of 0 would prove nothing.
        QVERIFY(transfersSettled(app(), pane.get()));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/raw")).size(), 0);
        pane.reset();
        app().clearPreview();
        auto again = openIn(QStringLiteral("f.txt"), 5000);
        auto *code2 = qobject_cast<CodeView *>(again->content());
        QTRY_VERIFY(code2->scrollOffset() > 0);
        QCOMPARE(code2->scrollOffset(), code2->maxScrollOffset());
    }

    // Selection spans lines and never holds line numbers.
    void codeSelectionCopiesText()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("s.txt"), "alpha\nbeta\ngamma"));
        auto pane = openIn(QStringLiteral("s.txt"));
        auto *code = qobject_cast<CodeView *>(pane->content());
        QVERIFY(code);
        code->selectAll();
        QCOMPARE(code->selectedText(), QStringLiteral("alpha\nbeta\ngamma"));
        // Starts just right of the gutter, so the press lands before the first letter and not on
        // the line numbers.
        const int x0 = code->gutterWidth() + 12 + 1;
        QTest::mousePress(code->viewport(), Qt::LeftButton, {}, QPoint(x0, CodeView::padding + 5));
        // One row further down and 200 pixels to the right, past the end of "beta", so the
        // selection stops at that line's end. The result holds the line feed but no numbers.
        QTest::mouseMove(code->viewport(), QPoint(x0 + 200, CodeView::padding + CodeView::rowHeight + 5));
        QTest::mouseRelease(code->viewport(), Qt::LeftButton, {}, QPoint(x0 + 200, CodeView::padding + CodeView::rowHeight + 5));
        QCOMPARE(code->selectedText(), QStringLiteral("alpha\nbeta"));
    }

    // Reload raises the cache-busting value of the raw image address.
    void reloadImage()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("p.png"), pngBytes()));
        auto pane = openIn(QStringLiteral("p.png"));
        QCOMPARE(pane->contentKind(), QStringLiteral("image"));
        for (int i = 1; i <= 2; ++i) {
            pane->headerButton(QStringLiteral("Reload"))->click();
            QTRY_COMPARE_WITH_TIMEOUT(pane->contentKind(), QStringLiteral("image"), waitMs);
        }
        const QJsonArray log = m_backend.requestLog(QStringLiteral("/api/fs/raw"));
        // One request for the opening and one for each click. The first address has no number to
        // check, the reloads count up from 1.
        QCOMPARE(log.size(), 3);
        QVERIFY(log.at(1).toObject().value("rawQuery").toString().endsWith(QLatin1String("&_=1")));
        QVERIFY(log.at(2).toObject().value("rawQuery").toString().endsWith(QLatin1String("&_=2")));
        // The raw picture loads, so the converting route must not be asked.
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/image")).size(), 0);
    }

    // A HEIC goes to fs/image at once; a PNG only after its raw load failed; a converted
    // image that fails too offers Open and Download.
    void convertedImages()
    {
        // The bytes are no picture, so what is shown can only come from the answer of fs/image.
        QVERIFY(putFile(m_backend, QStringLiteral("photo.heic"), "heic bytes"));
        QVERIFY(putFile(m_backend, QStringLiteral("photo.heic.png"), pngBytes()));
        auto heic = openIn(QStringLiteral("photo.heic"));
        QCOMPARE(heic->contentKind(), QStringLiteral("converted"));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/raw")).size(), 0);
        const QMap<QString, QString> q = queryOf(m_backend.requestLog(QStringLiteral("/api/fs/image")).at(0).toObject());
        QCOMPARE(q.value("max"), QStringLiteral("2400"));
        QCOMPARE(q.value("path"), QStringLiteral("photo.heic"));

        // The first pane is gone and the log empty before the second half, so its counts of 1
        // belong to the broken file alone.
        heic.reset();
        QVERIFY(m_backend.clearLog());
        QVERIFY(putFile(m_backend, QStringLiteral("broken.png"), "not a png"));
        auto broken = openIn(QStringLiteral("broken.png"));
        QCOMPARE(broken->contentKind(), QStringLiteral("none"));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/raw")).size(), 1);
        // The failed raw load leads to exactly one try at conversion; when that fails too, the
        // pane gives up instead of asking again.
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/fs/image")).size(), 1);
    }

    // A binary changed file of a slot workspace: the notice, and slot_id on its addresses.
    void binaryChangedFileShowsCurrentVersion()
    {
        // The last argument puts the file into the workspace of slot 2, the slot whose changes are
        // shown next.
        QVERIFY(putFile(m_backend, QStringLiteral("art/p.png"), pngBytes(), 1, QString(), QStringLiteral("2")));
        app().showChanges(2);
        auto pane = std::make_unique<PreviewPane>(&app());
        pane->show();
        // Modified and binary together choose the current version; with "deleted" further down,
        // the same path takes the other branch.
        app().openDiff(QJsonObject{{"path", "art/p.png"}, {"status", "modified"}, {"binary", true}});
        QTRY_COMPARE_WITH_TIMEOUT(pane->contentKind(), QStringLiteral("image"), waitMs);
        QVERIFY(pane->noticeShown());
        QCOMPARE(pane->openedSlotId(), std::optional<qint64>(2));
        QCOMPARE(queryOf(m_backend.requestLog(QStringLiteral("/api/fs/raw")).at(0).toObject()).value("slot_id"),
                 QStringLiteral("2"));
        // The address offered for use outside the pane must name the slot too, or it would point
        // to another workspace's file.
        QVERIFY(pane->rawUrl(true).toString().contains(QStringLiteral("slot_id=2")));
        // Close in this case closes the diff.
        pane->headerButton(QStringLiteral("Close preview"))->click();
        QVERIFY(!app().openDiffFile());
        // A deleted binary file is a diff, not a current version.
        app().openDiff(QJsonObject{{"path", "art/p.png"}, {"status", "deleted"}, {"binary", true}});
        QCOMPARE(pane->contentKind(), QStringLiteral("diff"));
        QVERIFY(!pane->noticeShown());
        app().closeDiff();
        // init() closes a diff but leaves the chosen slot alone, so the test puts it back itself.
        app().showChanges(std::nullopt);
    }

    // A changed file that is not shown as its current version gets the changes view's diff
    // pane with its own header (the preview's is hidden), fetched once per file and folder;
    // a push or the same file again keeps it, and its Close closes the diff.
    void changedFileShowsItsDiffPane_data()
    {
        QTest::addColumn<QJsonObject>("repo");
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("previewButton");
        QTest::newRow("modified text file")
            << QJsonObject{{"files", QJsonObject{{"notes.txt", "one\ntwo\n"}}},
                           {"changes", QJsonObject{{"notes.txt", "one\nTWO\n"}}}}
            << QJsonObject{{"path", "notes.txt"}, {"status", "modified"}} << int(DiffPane::State::Diff) << true;
        // A null among the changes deletes the file. With no current version left there is nothing
        // to preview, so no preview button is expected.
        QTest::newRow("deleted binary file")
            << QJsonObject{{"files", QJsonObject{{"old.png", "not really a png"}}},
                           {"changes", QJsonObject{{"old.png", QJsonValue::Null}}}}
            << QJsonObject{{"path", "old.png"}, {"status", "deleted"}, {"binary", true}} << int(DiffPane::State::Binary)
            << false;
    }
    void changedFileShowsItsDiffPane()
    {
        QFETCH(QJsonObject, repo);
        QFETCH(QJsonObject, entry);
        QFETCH(int, state);
        QFETCH(bool, previewButton);
        QVERIFY(!m_backend.control("POST", QStringLiteral("git/setup"), repo).toObject().isEmpty());
        auto pane = std::make_unique<PreviewPane>(&app());
        pane->resize(500, 600);
        pane->show();
        app().openDiff(entry);
        // Compared without waiting: the diff pane is put in at once and loads its content
        // afterwards, which the wait for its state covers.
        QCOMPARE(pane->contentKind(), QStringLiteral("diff"));
        auto *diff = qobject_cast<DiffPane *>(pane->content());
        QVERIFY(diff);
        // The title shows the name in its display form, so the expected text goes through the same
        // function.
        QCOMPARE(diff->title(), shownName(entry.value(QStringLiteral("path")).toString()));
        QVERIFY(!pane->headerButton(QStringLiteral("Reload"))->isVisibleTo(pane.get()));
        QTRY_COMPARE_WITH_TIMEOUT(int(diff->state()), state, waitMs);
        QCOMPARE(diff->previewButton() != nullptr, previewButton);
        if (state == int(DiffPane::State::Diff)) {
            bool changed = false;
            // Looks for the new wording among the diff's lines, as proof that the change itself
            // arrived and not just an empty view.
            for (const DiffLine &l : diff->view()->lines())
                changed = changed || l.text.contains(QStringLiteral("TWO"));
            QVERIFY(changed);
        }
        // The same file again, or a push, keeps the pane and asks for nothing more.
        app().openDiff(entry);
        app().loadGit();
        QTRY_VERIFY_WITH_TIMEOUT(!app().gitLoading(), waitMs);
        // Compares the widget itself: a pane rebuilt with equal content would lose its scroll
        // position and fail here.
        QCOMPARE(pane->content(), static_cast<QWidget *>(diff));
        QCOMPARE(m_backend.requestLog(QStringLiteral("/api/git/diff")).size(), 1);
        QVERIFY(diff->closeButton());
        // This is the diff pane's own button, not the one in the preview's hidden header; both
        // must lead back to the empty pane.
        diff->closeButton()->click();
        QVERIFY(!app().openDiffFile());
        QCOMPARE(pane->contentKind(), QStringLiteral("empty"));
    }

    void failedFetchShowsError()
    {
        // init() has emptied the project, so the fetch fails. Reload has to stay usable, as it is
        // the way to try again.
        auto pane = openIn(QStringLiteral("missing.txt"));
        QCOMPARE(pane->contentKind(), QStringLiteral("error"));
        QVERIFY(pane->headerButton(QStringLiteral("Reload"))->isEnabled());
    }

    // A slow answer of an earlier opening never replaces the file opened after it.
    void lateAnswerDropped()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("slow.txt"), "slow"));
        QVERIFY(putFile(m_backend, QStringLiteral("fast.md"), "# fast"));
        BackendFault slow;
        slow.path = QStringLiteral("/api/fs/raw");
        slow.delayMs = 800;
        // The delay is spent on one request, which must be that of slow.txt; the later fetch is
        // then answered without it.
        slow.times = 1;
        QVERIFY(m_backend.setFault(slow));
        PreviewPane pane(&app());
        pane.show();
        app().openPreview(QStringLiteral("slow.txt"));
        // Its request has reached the backend, whose answer is held back.
        QTRY_VERIFY_WITH_TIMEOUT(loggedPaths(m_backend, QStringLiteral("/api/fs/raw")).contains(QStringLiteral("slow.txt")),
                                 waitMs);
        // Opened only after the slow request was logged. Any earlier, the delay might fall on
        // fast.md and no late answer would be tested.
        app().openPreview(QStringLiteral("fast.md"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.contentKind(), QStringLiteral("markdown"), waitMs);
        // Whatever fetch the pane still listens to has had its answer.
        QVERIFY(transfersSettled(app(), &pane));
        // The kind is checked a second time, since only now has the slow answer had its chance to
        // replace the Markdown.
        QCOMPARE(pane.contentKind(), QStringLiteral("markdown"));
        QCOMPARE(pane.openedPath(), std::optional<QString>(QStringLiteral("fast.md")));
    }

    // Header actions: mention, close, and Open in browser through a downloaded copy.
    void headerActions()
    {
        QVERIFY(putFile(m_backend, QStringLiteral("dir/n.txt"), "note"));
        auto pane = openIn(QStringLiteral("dir/n.txt"));
        pane->headerButton(QStringLiteral("Open in browser"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_launched.size(), 1, waitMs);
        const QUrl launched = m_launched.first();
        // The browser gets a local copy, because a remote address would need the token to be
        // readable; the next check makes sure that it is not in there.
        QVERIFY(launched.isLocalFile());
        QVERIFY(!launched.toString().contains(QStringLiteral("s3cret")));
        QFile copy(launched.toLocalFile());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("note"));
        // The copy keeps the file's own name, without its folder.
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("n.txt"));

        pane->headerButton(QStringLiteral("Mention in chat"))->click();
        // Taking the mention hands over the full path within the project, not just the name.
        QCOMPARE(app().takePendingMention(), std::optional<QString>(QStringLiteral("dir/n.txt")));
        pane->headerButton(QStringLiteral("Close preview"))->click();
        QVERIFY(!app().previewPath());
        QCOMPARE(pane->contentKind(), QStringLiteral("empty"));
    }
};

// Supplies main() with an application object. The include below it is needed because the class
// with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestPreviewPane)
#include "tst_preview_pane.moc"
