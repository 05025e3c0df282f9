/*
 * Checks how Markdown turns into laid-out text: what becomes a link, where lists and quotes stand,
 * what a copy reads and how much is laid out at a time. Many tests build a layout with
 * buildMdLayout and inspect it; where that may do without a document, buildMdDocumentLayout
 * supplies the reference to match. The widget tests drive RichMd by mouse and keyboard and read
 * its links from Host. MdCache and the theme are shared by the whole process, so tests compare
 * differences of the cache's counters, and the one that switches the theme switches it back.
 */
#include "tests/support/hostile_texts.h"
#include "ui/kit/md_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

namespace {

// Lists link targets in document order, one for each text fragment: a link whose text changes
// format midway appears more than once.
QStringList anchors(const QTextDocument *doc) {
  QStringList out;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor())
        out.append(it.fragment().charFormat().anchorHref());
  return out;
}

QStringList blocks(const QTextDocument *doc) {
  QStringList out;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    out.append(b.text());
  return out;
}

// Stands in for the application. It fails a file request at once, within the call, so the
// requested path can be read as soon as a click returns and no preview follows.
class Host : public LinkHost {
public:
  QStringList requested;
  QList<QUrl> opened;
  QString sessionId() const override { return QStringLiteral("s"); }
  bool hasApi() const override { return true; }
  void apiGet(const QString &, const QUrlQuery &q, std::function<void(const QJsonValue &)>,
              std::function<void(const QString &)> fail) override {
    requested.append(q.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded));
    fail(QStringLiteral("nope"));
  }
  void openPreview(const QString &, std::optional<int>) override {}
  void toastWarn(const QString &) override {}
  void openExternal(const QUrl &u) override { opened.append(u); }
};

// The centre of the first occurrence of `needle` in a laid-out document.
QPointF pointOf(const QTextDocument *doc, const QString &needle) {
  // The needle must be in the document and within one block: without a match the cursor is null
  // and has no block layout to ask.
  const QTextCursor c = doc->find(needle);
  const QTextBlock b = c.block();
  const int pos = c.selectionStart() - b.position();
  const QTextLine line = b.layout()->lineForTextPosition(pos);
  const QRectF br = doc->documentLayout()->blockBoundingRect(b);
  const double x = line.cursorToX(pos) + b.layout()->position().x();
  // The x of a cursor position is the edge of the character, so 6 pixels more put the point on the
  // text itself. The y comes to the middle of the line.
  return QPointF(x + 6, br.top() + b.layout()->position().y() - br.top() + line.y() + line.height() / 2);
}

} // namespace

class TstRichMd : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // In each row a.md stands in prose and b.md in code, and only a.md may become a link.
  void protectedSpansAreNotRewritten_data() {
    QTest::addColumn<QString>("md");
    QTest::addColumn<QString>("codeText");
    QTest::newRow("indented code") << QStringLiteral("see a.md\n\n    cat b.md\n") << QStringLiteral("cat b.md");
    QTest::newRow("tilde fence") << QStringLiteral("see a.md\n\n~~~\ncat b.md\n~~~\n") << QStringLiteral("cat b.md");
    QTest::newRow("backtick fence") << QStringLiteral("see a.md\n\n```sh\ncat b.md\n```\n") << QStringLiteral("cat b.md");
    QTest::newRow("double backtick span") << QStringLiteral("see a.md and ``cat b.md``") << QStringLiteral("cat b.md");
  }
  void protectedSpansAreNotRewritten() {
    QFETCH(QString, md);
    QFETCH(QString, codeText);
    const auto lay = buildMdLayout(md, 400, 13);
    const QString plain = lay->document()->toPlainText();
    QVERIFY2(plain.contains(codeText), qPrintable(plain));
    // The link scheme would be readable here if the file name had been rewritten inside code,
    // where Markdown link syntax stays literal.
    QVERIFY2(!plain.contains(QStringLiteral("ztfile")), qPrintable(plain));
    QCOMPARE(anchors(lay->document()), QStringList{QStringLiteral("ztfile:a.md")});
  }

  void softBreakIsLineBreak() {
    const auto lay = buildMdLayout(QStringLiteral("line one\nline two"), 400, 13);
    // One block means one paragraph: the break is a line separator inside it, not a new paragraph.
    QCOMPARE(lay->document()->blockCount(), 1);
    QVERIFY(lay->document()->begin().text().contains(QChar(QChar::LineSeparator)));
  }

  // In a Markdown file a single line break flows into its paragraph, as Markdown defines,
  // laid out alike with or without a document; two blanks at a line's end still break it.
  void flowingLinesJoinTheirParagraph_data() {
    QTest::addColumn<QString>("md");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("wrapped at\neighty columns\n\nnext") << QStringLiteral("wrapped at eighty columns\nnext");
    QTest::newRow("marked up") << QStringLiteral("wrapped **at**\neighty `columns`") << QStringLiteral("wrapped at eighty columns");
    QTest::newRow("hard break") << QStringLiteral("ends here  \nthen this") << QStringLiteral("ends here\nthen this");
  }
  void flowingLinesJoinTheirParagraph() {
    QFETCH(QString, md);
    QFETCH(QString, shown);
    const auto lay = buildMdLayout(md, 300, 13, MdLineBreaks::Flowing);
    // textBetween gives a newline both between blocks and for a break inside one, so the expected
    // text does not tell them apart.
    QCOMPARE(lay->textBetween(0, lay->length()), shown);
    const auto doc = buildMdDocumentLayout(md, 300, 13, MdLineBreaks::Flowing);
    QCOMPARE(doc->textBetween(0, doc->length()), shown);
    QCOMPARE(lay->height(), doc->height());
    // Messages keep the break.
    const auto kept = buildMdLayout(md, 300, 13);
    // The two modes agree only in the row with two blanks before its line break; in the others the
    // kept text has a newline where the flowing one has a blank.
    QCOMPARE(kept->textBetween(0, kept->length()) == shown, md.contains(QLatin1String("  \n")));
  }

  void orderedListKeepsNumbers() {
    const auto lay = buildMdLayout(QStringLiteral("3. three\n4. four\n\n- dot"), 400, 13);
    const QStringList b = blocks(lay->document());
    // Three items give three blocks: the blank line between the two lists adds none.
    QCOMPARE(b.size(), 3);
    QVERIFY2(b.at(0).startsWith(QStringLiteral("3.")), qPrintable(b.at(0)));
    QVERIFY2(b.at(1).startsWith(QStringLiteral("4.")), qPrintable(b.at(1)));
    QVERIFY(b.at(2).startsWith(QStringLiteral("•")));
  }

  // A list item's text starts after its marker, at the margin its wrapped lines keep, for
  // bullets, numbers and task boxes alike.
  void listTextStartsAfterItsMarker_data() {
    QTest::addColumn<QString>("markdown");
    QTest::newRow("bullet") << QStringLiteral("- dot\n- two");
    // The item looked for is the inner one, so the deeper margin is tested too.
    QTest::newRow("nested bullet") << QStringLiteral("- one\n  - dot");
    QTest::newRow("number") << QStringLiteral("1. dot\n2. two");
    QTest::newRow("task") << QStringLiteral("- [ ] dot\n- [x] two");
  }
  void listTextStartsAfterItsMarker() {
    QFETCH(QString, markdown);
    const auto lay = buildMdLayout(markdown, 400, 13);
    QTextBlock block = lay->document()->begin();
    while (block.isValid() && !block.text().contains(QStringLiteral("dot")))
      block = block.next();
    QVERIFY(block.isValid());
    const QTextLine line = block.layout()->lineAt(0);
    // A tab parts the marker from the text. In a bullet it is character 1, so the marker ends at
    // the x of position 1 and the text starts at the x of position 2; a task box before it moves
    // both further on.
    const qsizetype tab = block.text().indexOf(QLatin1Char('\t'));
    QVERIFY(tab > 0);
    const qreal markerEnd = line.cursorToX(int(tab));
    const qreal textStart = line.cursorToX(int(tab) + 1);
    // Were the marker to reach past the margin, the text would start at a later tab stop or right
    // against it.
    QVERIFY2(markerEnd < textStart, qPrintable(QStringLiteral("marker ends at %1, text starts at %2").arg(markerEnd).arg(textStart)));
    // At the block's margin, where its wrapped lines start too.
    QCOMPARE(qRound(textStart), qRound(block.blockFormat().leftMargin()));
  }

  void imagesAreTextAndHtmlIsText() {
    const auto lay = buildMdLayout(QStringLiteral("![a diagram](http://127.0.0.1:9/x.png) and <b>bold</b>"), 400, 13);
    const QString plain = lay->document()->toPlainText();
    QVERIFY(plain.contains(QStringLiteral("a diagram")));
    QVERIFY(plain.contains(QStringLiteral("<b>bold</b>")));
    // A fragment with an image format would make the document look for a picture to draw, so the
    // description has to be ordinary text.
    for (QTextBlock b = lay->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        QVERIFY(!it.fragment().charFormat().isImageFormat());
  }

  void tablesLinksAndEntities() {
    const auto lay = buildMdLayout(
        QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n[site](https://example.org) &amp; &#x4E2D; https://x.org/y"), 400, 13);
    // Qt keeps a table as a child frame of the root frame, so a cast of the direct children finds
    // it.
    bool table = false;
    for (QTextFrame *f : lay->document()->rootFrame()->childFrames())
      table = table || qobject_cast<QTextTable *>(f);
    QVERIFY(table);
    const QStringList a = anchors(lay->document());
    QVERIFY(a.contains(QStringLiteral("https://example.org")));
    QVERIFY(a.contains(QStringLiteral("https://x.org/y")));
    // Both entities are decoded, the named one to & and the hexadecimal one to the character
    // U+4E2D.
    QVERIFY(lay->document()->toPlainText().contains(QStringLiteral("& 中")));
  }

  // Plain paragraphs are recognised only where Markdown and the file links would leave the
  // text as it is.
  void plainParagraphs_data() {
    QTest::addColumn<QString>("md");
    // The paragraphs expected when the text is plain; an empty list means it must take the way
    // through a document.
    QTest::addColumn<QStringList>("paragraphs");
    const QString br(QChar(QChar::LineSeparator));
    QTest::newRow("sentence") << QStringLiteral("Short note 12.") << QStringList{QStringLiteral("Short note 12.")};
    QTest::newRow("soft break") << QStringLiteral("two\nlines") << QStringList{QStringLiteral("two") + br + QStringLiteral("lines")};
    QTest::newRow("hard break reads as soft")
        << QStringLiteral("trailing  \nbreak") << QStringList{QStringLiteral("trailing") + br + QStringLiteral("break")};
    // A line holding only a blank separates paragraphs as an empty one does, and blanks at the end
    // of the text are dropped.
    QTest::newRow("paragraphs") << QStringLiteral("one\n\n \n\ntwo  \n") << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    QTest::newRow("chinese") << QStringLiteral("我们已经完成第 3 轮分析。") << QStringList{QStringLiteral("我们已经完成第 3 轮分析。")};
    // Signs that mean something at the start of a line or in pairs, such as #, - and =, do not
    // count in the middle of prose.
    QTest::newRow("prose punctuation") << QStringLiteral("Re-run it: a = b + 1 (done!) #3, 50% off.")
                                       << QStringList{QStringLiteral("Re-run it: a = b + 1 (done!) #3, 50% off.")};
    const QStringList none;
    QTest::newRow("emphasis") << QStringLiteral("a **bold** word") << none;
    QTest::newRow("underscore") << QStringLiteral("snake_case") << none;
    QTest::newRow("code span") << QStringLiteral("run `make`") << none;
    QTest::newRow("file reference") << QStringLiteral("see docs/setup.md") << none;
    // No Markdown here, but the name would become a file link, so the text is not plain.
    QTest::newRow("bare file name") << QStringLiteral("edit main.cpp now") << none;
    QTest::newRow("web address") << QStringLiteral("at https://example.org now") << none;
    QTest::newRow("bullet") << QStringLiteral("intro\n- item") << none;
    QTest::newRow("plus bullet") << QStringLiteral("+ item") << none;
    QTest::newRow("numbered") << QStringLiteral("steps\n1. first") << none;
    QTest::newRow("numbered paren") << QStringLiteral("2) second") << none;
    QTest::newRow("heading") << QStringLiteral("# Title") << none;
    // The first line is ordinary by itself; the line under it makes it a heading, so lines cannot
    // be judged one at a time.
    QTest::newRow("setext") << QStringLiteral("Title\n===") << none;
    QTest::newRow("rule") << QStringLiteral("above\n\n---") << none;
    QTest::newRow("indented code") << QStringLiteral("    code") << none;
    QTest::newRow("table") << QStringLiteral("a | b") << none;
    QTest::newRow("entity") << QStringLiteral("a &amp; b") << none;
    QTest::newRow("html") << QStringLiteral("a <b>tag</b>") << none;
    QTest::newRow("strikethrough") << QStringLiteral("~~gone~~") << none;
    QTest::newRow("escape") << QStringLiteral("a \\* b") << none;
    QTest::newRow("tab") << QStringLiteral("a\tb") << none;
    QTest::newRow("carriage return") << QStringLiteral("a\r\nb") << none;
    QTest::newRow("right to left") << QStringLiteral("שלום world") << none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("blank lines") << QStringLiteral("\n  \n") << none;
  }
  void plainParagraphs() {
    QFETCH(QString, md);
    QFETCH(QStringList, paragraphs);
    // The leading :: reaches the function under test, since inside the class the name means this
    // slot.
    QCOMPARE(::plainParagraphs(md), paragraphs);
    // The builder has to reach the same verdict as the recogniser, also for empty text, which is
    // not plain.
    QCOMPARE(buildMdLayout(md, 400, 13.5)->plain(), !paragraphs.isEmpty());
  }

  // Laid out without a document, plain paragraphs come out as the document lays them out: the
  // same height, ideal width, pixels, and cursor positions under the same points.
  void plainLayoutMatchesTheDocument_data() {
    QTest::addColumn<QString>("md");
    QTest::addColumn<int>("width");
    QString long1;
    // 40 sentences of 64 characters make 2,560. The long paragraph row repeats them four times,
    // for 10,240 before trimming, which is past the length of one block.
    for (int i = 0; i < 40; ++i)
      long1 += QStringLiteral("Reviewed the change and left three comments on the retry table. ");
    QString word(300, QLatin1Char('x'));
    QTest::newRow("one line") << QStringLiteral("Short note 4.") << 400;
    QTest::newRow("wrapping") << long1.trimmed() << 420;
    QTest::newRow("wrapping narrow") << long1.trimmed() << 97;
    QTest::newRow("paragraphs and breaks")
        << QStringLiteral("First paragraph, two lines\nwith a soft break.\n\nSecond one,  \nthird line.\n\n\nLast.") << 300;
    QTest::newRow("chinese") << QStringLiteral("我们已经完成第 3 轮分析，结果显示效应量在置信区间内。请确认下一步计划，并审核修改后的稿件。") << 180;
    QTest::newRow("long word") << QStringLiteral("before ") + word + QStringLiteral(" after") << 250;
    // Long paragraphs go on in further blocks: at a line break, or at a blank past the limit.
    QString log;
    for (int i = 0; i < 120; ++i)
      log += QStringLiteral("line %1 of a pasted log, nothing marked up in it\n").arg(i);
    QTest::newRow("long log") << log << 380;
    QTest::newRow("long paragraph") << long1.repeated(4).trimmed() << 500;
    // There is no blank to wrap or split at, so both layouts must cut the run at the same places.
    QTest::newRow("long run") << QString(9000, QLatin1Char('q')) << 300;
    QTest::newRow("emoji") << QStringLiteral("Done ✅ and shipped 🚀, thanks!") << 400;
  }
  void plainLayoutMatchesTheDocument() {
    QFETCH(QString, md);
    QFETCH(int, width);
    const auto plain = buildMdLayout(md, width, 13.5);
    const auto doc = buildMdDocumentLayout(md, width, 13.5);
    // Makes sure two different ways are compared; were both documents, everything below would hold
    // trivially.
    QVERIFY(plain->plain());
    QVERIFY(!doc->plain());
    QCOMPARE(plain->height(), doc->height());
    QCOMPARE(plain->idealWidth(), doc->idealWidth());
    // Paints at an offset of 2 pixels in an image 4 larger each way, so marks just outside the
    // layout's edges are compared too. The images have the same size only because the heights were
    // found equal before.
    const auto picture = [&](const MdLayout &lay) {
      QImage image(width + 4, int(lay.height()) + 4, QImage::Format_ARGB32_Premultiplied);
      image.fill(theme().surface);
      QPainter p(&image);
      lay.paint(p, QPointF(2, 2));
      return image;
    };
    QCOMPARE(picture(*plain), picture(*doc));
    // The grid starts 5 pixels left of the text and runs past its right edge, so points outside
    // the lines must give the same cursor position as well.
    for (double y = 1; y < doc->height(); y += 7) {
      for (double x = -5; x < width + 5; x += 13)
        QCOMPARE(plain->hitTest(QPointF(x, y)), doc->hitTest(QPointF(x, y)));
    }
    // The document made on demand reads the same text at the same positions.
    QCOMPARE(plain->document()->toPlainText(), doc->document()->toPlainText());
  }

  void cache_buildsOncePerKey() {
    auto &c = MdCache::instance();
    c.clear();
    const quint64 b0 = c.builds();
    const auto a = c.get(QStringLiteral("hello **there**"), 300, 13);
    const auto b = c.get(QStringLiteral("hello **there**"), 300, 13);
    // The pointers are compared: the second call has to return the very same layout, not an equal
    // one.
    QCOMPARE(a.get(), b.get());
    QCOMPARE(c.builds(), b0 + 1);
    // The theme is part of what a cached layout is found by, so the same text, width and size now
    // need a second build.
    ThemeManager::instance().setDark(!themeIsDark());
    c.get(QStringLiteral("hello **there**"), 300, 13);
    QCOMPARE(c.builds(), b0 + 2);
    // Back to the theme the other tests started with.
    ThemeManager::instance().setDark(!themeIsDark());
  }

  // Another width wraps the text already built anew: nothing is parsed again, and the result
  // is what a build at that width gives.
  void cache_widthChangeRewraps_data() {
    QTest::addColumn<QString>("md");
    QString log;
    for (int i = 0; i < 200; ++i)
      log += QStringLiteral("step %1 finished with **ok** and `code` at the end of the line\n").arg(i);
    QTest::newRow("document") << log;
    QTest::newRow("plain paragraphs") << QStringLiteral("Plain words only, wrapping at some width.\n\nAnd a second paragraph.");
    QTest::newRow("code and quotes")
        << QStringLiteral("> a quoted line long enough to wrap at the narrow width\n> twice\n\n```\nint x = 1; int y = 2; int z = x + y;\n```\n");
  }
  void cache_widthChangeRewraps() {
    QFETCH(QString, md);
    auto &c = MdCache::instance();
    c.clear();
    const auto wide = c.get(md, 500, 13.5);
    // Read after the first layout is built, so only what the second width causes is counted.
    const quint64 builds = c.builds(), rewraps = c.rewraps();
    const auto narrow = c.get(md, 230, 13.5);
    QCOMPARE(c.builds(), builds);
    QCOMPARE(c.rewraps(), rewraps + 1);
    QCOMPARE(narrow->width(), 230);
    // Built directly and not taken from the cache, as the reference for the rewrapped one.
    const auto fresh = buildMdLayout(md, 230, 13.5);
    QCOMPARE(narrow->plain(), fresh->plain());
    QCOMPARE(narrow->height(), fresh->height());
    QCOMPARE(narrow->idealWidth(), fresh->idealWidth());
    // Shows that the text really wraps differently at 230 than at 500; otherwise returning the old
    // layout could pass.
    QVERIFY(narrow->height() > wide->height());
    QCOMPARE(narrow->textBetween(0, narrow->length()), fresh->textBetween(0, fresh->length()));
  }

  // Whatever an agent writes lays out in bounded time and stays readable inside its width.
  void hostileTextStaysBounded_data() { hostile::addRows(); }
  void hostileTextStaysBounded() {
    QFETCH(QString, text);
    QFETCH(QString, readable);
    RichMd view(text, nullptr, true, 13.5);
    // The counter runs on through the whole process, so only its growth during this one call is
    // checked.
    const quint64 before = MdCache::instance().charactersLaidOut();
    const int height = view.heightForWidth(600);
    // Only a part is laid out, and the rest waits behind "Show more".
    QVERIFY(view.hasMore());
    QVERIFY(MdCache::instance().charactersLaidOut() - before <= quint64(mdPartChars));
    QVERIFY2(height > 20 && height < 200000, qPrintable(QString::number(height)));
    const auto lay = view.layoutFor(600);
    QVERIFY2(lay->idealWidth() <= 600, qPrintable(QString::number(lay->idealWidth())));
    const QString shown = lay->textBetween(0, lay->length());
    QVERIFY2(shown.contains(readable), qPrintable(shown.left(200)));
    // Break marks exist only for wrapping and must not reach copied text.
    QVERIFY(!shown.contains(QChar(breakMark)));
    // Its place is inside the width, past any indent the nesting asks for.
    const QTextCursor found = lay->document()->find(readable.left(1));
    QVERIFY(!found.isNull());
    const QTextBlock block = found.block();
    const QTextLine line = block.layout()->lineForTextPosition(found.selectionStart() - block.position());
    const double x = block.layout()->position().x() + line.cursorToX(found.selectionStart() - block.position());
    QVERIFY2(x >= 0 && x < 600, qPrintable(QString::number(x)));
    // "Show more" lays out the next part as well.
    view.showMore();
    const auto more = view.layoutFor(600);
    // The second part adds to the first, and the wider text must still keep within the 600 pixels.
    QVERIFY(more->length() > lay->length());
    QVERIFY(more->height() >= lay->height());
    QVERIFY(more->idealWidth() <= 600);
  }

  // Runs with no break opportunity get invisible ones, which a copy leaves out; a long
  // paragraph goes on in further blocks, none of them long.
  void longRunsGetBreakOpportunities() {
    const QString run(9000, QLatin1Char('z'));
    const auto lay = buildMdDocumentLayout(QStringLiteral("start ") + run + QStringLiteral(" end"), 400, 13);
    int longest = 0;
    for (QTextBlock b = lay->document()->begin(); b.isValid(); b = b.next()) {
      longest = std::max(longest, int(b.text().size()));
      int unbroken = 0;
      for (const QChar c : b.text()) {
        // Counts characters since the last blank or break mark, the two places where a line may
        // wrap.
        unbroken = c.isSpace() || c.unicode() == breakMark ? 0 : unbroken + 1;
        QVERIFY(unbroken <= unbrokenRunLimit + 1);
      }
    }
    // The text is 9,010 characters, so with at most 4,200 in a block it takes three blocks or
    // more.
    QVERIFY2(longest <= 4200, qPrintable(QString::number(longest)));
    QVERIFY(lay->document()->blockCount() > 1);
    // Blocks split inside the run add newlines that the source does not have. With those removed
    // the copy must equal the source, which also shows that the break marks were left out.
    QCOMPARE(lay->textBetween(0, lay->length()).remove(QLatin1Char('\n')), QStringLiteral("start ") + run + QStringLiteral(" end"));
  }

  // Past the nesting limit deeper quotes keep the limit's indent and bars: at 60 levels the
  // text starts where it starts at the limit.
  void quotesPastTheLimitKeepTheirIndent() {
    // Gives the x at which the word starts, counting both the block's place and the position
    // within its line.
    const auto startOf = [](const QString &md) {
      const auto lay = buildMdLayout(md, 300, 13);
      const QTextCursor c = lay->document()->find(QStringLiteral("text"));
      const QTextBlock b = c.block();
      const int pos = c.selectionStart() - b.position();
      return b.layout()->position().x() + b.layout()->lineForTextPosition(pos).cursorToX(pos);
    };
    const double atLimit = startOf(QString(mdNestingLimit, QLatin1Char('>')) + QStringLiteral(" text"));
    // Makes sure the indent shows in this measure; without it two zeros would compare equal below.
    QVERIFY(atLimit > 50);
    const QString deep = QString(60, QLatin1Char('>')) + QStringLiteral(" text");
    QCOMPARE(startOf(deep), atLimit);
    QVERIFY(buildMdLayout(deep, 300, 13)->idealWidth() <= 300);
  }

  // Past the nesting limit list items go on in the line of the item around them: the text of
  // the deepest one is read on a wrapped line, within the width, after a handful of blocks.
  void listsPastTheLimitGoOnInOneLine() {
    const auto lay = buildMdLayout(QStringLiteral("- ").repeated(400) + QStringLiteral("leaf"), 300, 13);
    // 400 markers yet only mdNestingLimit blocks: each level up to the limit has its own, and the
    // deeper ones go on in the last.
    QCOMPARE(lay->document()->blockCount(), mdNestingLimit);
    QVERIFY(lay->idealWidth() <= 300);
    const QString shown = lay->textBetween(0, lay->length());
    // Past the limit a marker is followed by a blank, not by the tab that sets the text of an
    // ordinary item at its margin.
    QVERIFY2(shown.endsWith(QStringLiteral("▪ leaf")), qPrintable(shown.right(40)));
    // Within the limit every item is a line of its own.
    QCOMPARE(buildMdLayout(QStringLiteral("- ").repeated(mdNestingLimit) + QStringLiteral("leaf"), 300, 13)
                 ->document()->blockCount(),
             mdNestingLimit);
  }

  void richMd_clickOpensLinks() {
    // Declared before the view that points to it, so it is destroyed after it.
    Host host;
    RichMd view(QStringLiteral("Open docs/setup.md:12 or [the site](https://example.org/) or [mail](mailto:a@b.c)"), &host,
                false, 13);
    // The click points below are taken from the layout at width 600, so the widget must have that
    // width and the full height.
    view.resize(600, view.heightForWidth(600));
    view.show();
    const auto lay = view.layoutFor(600);
    QTest::mouseClick(&view, Qt::LeftButton, {}, pointOf(lay->document(), QStringLiteral("docs/setup")).toPoint());
    // The path is requested without its :12, which is a line number and not part of the name.
    QCOMPARE(host.requested, QStringList{QStringLiteral("docs/setup.md")});
    QTest::mouseClick(&view, Qt::LeftButton, {}, pointOf(lay->document(), QStringLiteral("the site")).toPoint());
    QCOMPARE(host.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    QTest::mouseClick(&view, Qt::LeftButton, {}, pointOf(lay->document(), QStringLiteral("mail")).toPoint());
    // Still the one address from before: the mail link was clicked but never reached the host.
    QCOMPARE(host.opened.size(), 1);
  }

  // A long text shows a part; "Show more" (a click, or Enter once focused) adds the next one,
  // until the whole text shows.
  void richMd_showMoreRevealsTheNextPart() {
    // A line is 38 characters, so this is two parts and at least 343 characters more: the first
    // two parts leave a rest, and the third shows everything.
    const QString text = QStringLiteral("A line of a long report, one of many.\n").repeated(int(mdPartChars) * 2 / 38 + 10);
    RichMd view(text, nullptr, true, 13);
    view.resize(500, view.heightForWidth(500));
    view.show();
    QVERIFY(view.hasMore());
    const int first = view.layoutFor(500)->length();
    QVERIFY(first <= mdPartChars);
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.showMoreRect().topLeft() + QPoint(10, 10));
    const int second = view.layoutFor(500)->length();
    QVERIFY(second > first);
    QVERIFY(view.hasMore());
    QCOMPARE(view.focusPolicy(), Qt::StrongFocus);
    // The text is longer now, so the widget is given its new height before the key is tried.
    view.resize(500, view.heightForWidth(500));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    QVERIFY(!view.hasMore());
    QVERIFY(view.showMoreRect().isEmpty());
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    // Selecting everything covers all three parts. The source's last newline ends no further line,
    // hence the trimming.
    QCOMPARE(view.selectedText(), text.trimmed());
  }

  // The plain text of a whole Markdown text, made without a layout, reads as a copy of the
  // whole laid-out text does.
  void visibleTextMatchesAWholeCopy_data() {
    QTest::addColumn<QString>("md");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("alpha beta\nsecond line") << QStringLiteral("alpha beta\nsecond line");
    QTest::newRow("paragraphs") << QStringLiteral("one\n\ntwo") << QStringLiteral("one\ntwo");
    QTest::newRow("spans") << QStringLiteral("a **b** _c_ `d` ~~e~~") << QStringLiteral("a b c d e");
    QTest::newRow("heading") << QStringLiteral("# Title\n\nbody") << QStringLiteral("Title\nbody");
    // Markers and their tabs are characters of the document, so a copy contains them.
    QTest::newRow("bullets") << QStringLiteral("Charlie\n\n- x\n- y") << QStringLiteral("Charlie\n•\tx\n•\ty");
    // The inner level has its own bullet, and its indent is a margin that leaves no blanks in the
    // text.
    QTest::newRow("nested") << QStringLiteral("1. one\n   - inner\n2. two") << QStringLiteral("1.\tone\n◦\tinner\n2.\ttwo");
    QTest::newRow("loose list") << QStringLiteral("- a\n\n- b") << QStringLiteral("•\ta\n•\tb");
    QTest::newRow("tasks") << QStringLiteral("- [ ] open\n- [x] done") << QStringLiteral("• ☐\topen\n• ☑\tdone");
    QTest::newRow("code block") << QStringLiteral("see\n\n```\nint a;\nint b;\n```\nafter") << QStringLiteral("see\nint a;\nint b;\nafter");
    QTest::newRow("quote") << QStringLiteral("> quoted\n> more\n\nout") << QStringLiteral("quoted\nmore\nout");
    QTest::newRow("links and entities") << QStringLiteral("[site](https://example.org) &amp; &#x4E2D; https://x.org/y")
                                        << QStringLiteral("site & 中 https://x.org/y");
    QTest::newRow("file reference") << QStringLiteral("edit src/api/charge.ts:12 now") << QStringLiteral("edit src/api/charge.ts:12 now");
    // The rule is an empty block of its own, which gives the second newline.
    QTest::newRow("rule") << QStringLiteral("above\n\n---\n\nbelow") << QStringLiteral("above\n\nbelow");
    // Each cell is a block, so the cells come one to a line, row by row, after an empty line that
    // precedes the table.
    QTest::newRow("table") << QStringLiteral("before\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nafter") << QStringLiteral("before\n\na\nb\n1\n2\nafter");
    QTest::newRow("html stays text") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b>");
  }

  void visibleTextMatchesAWholeCopy() {
    QFETCH(QString, md);
    QFETCH(QString, text);
    // Both ways are held to the same expected string, so a change to how one of them writes
    // markers or breaks has to be made in the other too.
    QCOMPARE(mdVisibleText(md, MdLineBreaks::Kept), text);
    const auto lay = buildMdLayout(md, 400, 13.5);
    QCOMPARE(lay->textBetween(0, lay->length()), text);
  }

  void richMd_selectionCopiesText() {
    RichMd view(QStringLiteral("alpha beta"), nullptr, true, 13);
    view.resize(400, view.heightForWidth(400));
    view.show();
    // The key goes straight to the view, so the test does not have to give it the focus first.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view.selectedText(), QStringLiteral("alpha beta"));
  }
};

QTEST_MAIN(TstRichMd)
#include "tst_rich_md.moc"
