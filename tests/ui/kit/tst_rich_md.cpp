#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

namespace {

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
  const QTextCursor c = doc->find(needle);
  const QTextBlock b = c.block();
  const int pos = c.selectionStart() - b.position();
  const QTextLine line = b.layout()->lineForTextPosition(pos);
  const QRectF br = doc->documentLayout()->blockBoundingRect(b);
  const double x = line.cursorToX(pos) + b.layout()->position().x();
  return QPointF(x + 6, br.top() + b.layout()->position().y() - br.top() + line.y() + line.height() / 2);
}

} // namespace

class TstRichMd : public QObject {
  Q_OBJECT
private Q_SLOTS:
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
    QVERIFY2(!plain.contains(QStringLiteral("ztfile")), qPrintable(plain));
    QCOMPARE(anchors(lay->document()), QStringList{QStringLiteral("ztfile:a.md")});
  }

  void softBreakIsLineBreak() {
    const auto lay = buildMdLayout(QStringLiteral("line one\nline two"), 400, 13);
    QCOMPARE(lay->document()->blockCount(), 1);
    QVERIFY(lay->document()->begin().text().contains(QChar(QChar::LineSeparator)));
  }

  void orderedListKeepsNumbers() {
    const auto lay = buildMdLayout(QStringLiteral("3. three\n4. four\n\n- dot"), 400, 13);
    const QStringList b = blocks(lay->document());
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
    const qsizetype tab = block.text().indexOf(QLatin1Char('\t'));
    QVERIFY(tab > 0);
    const qreal markerEnd = line.cursorToX(int(tab));
    const qreal textStart = line.cursorToX(int(tab) + 1);
    QVERIFY2(markerEnd < textStart, qPrintable(QStringLiteral("marker ends at %1, text starts at %2").arg(markerEnd).arg(textStart)));
    // At the block's margin, where its wrapped lines start too.
    QCOMPARE(qRound(textStart), qRound(block.blockFormat().leftMargin()));
  }

  void imagesAreTextAndHtmlIsText() {
    const auto lay = buildMdLayout(QStringLiteral("![a diagram](http://127.0.0.1:9/x.png) and <b>bold</b>"), 400, 13);
    const QString plain = lay->document()->toPlainText();
    QVERIFY(plain.contains(QStringLiteral("a diagram")));
    QVERIFY(plain.contains(QStringLiteral("<b>bold</b>")));
    for (QTextBlock b = lay->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        QVERIFY(!it.fragment().charFormat().isImageFormat());
  }

  void tablesLinksAndEntities() {
    const auto lay = buildMdLayout(
        QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n[site](https://example.org) &amp; &#x4E2D; https://x.org/y"), 400, 13);
    bool table = false;
    for (QTextFrame *f : lay->document()->rootFrame()->childFrames())
      table = table || qobject_cast<QTextTable *>(f);
    QVERIFY(table);
    const QStringList a = anchors(lay->document());
    QVERIFY(a.contains(QStringLiteral("https://example.org")));
    QVERIFY(a.contains(QStringLiteral("https://x.org/y")));
    QVERIFY(lay->document()->toPlainText().contains(QStringLiteral("& 中")));
  }

  // Plain paragraphs are recognised only where Markdown and the file links would leave the
  // text as it is.
  void plainParagraphs_data() {
    QTest::addColumn<QString>("md");
    QTest::addColumn<QStringList>("paragraphs");
    const QString br(QChar(QChar::LineSeparator));
    QTest::newRow("sentence") << QStringLiteral("Short note 12.") << QStringList{QStringLiteral("Short note 12.")};
    QTest::newRow("soft break") << QStringLiteral("two\nlines") << QStringList{QStringLiteral("two") + br + QStringLiteral("lines")};
    QTest::newRow("hard break reads as soft")
        << QStringLiteral("trailing  \nbreak") << QStringList{QStringLiteral("trailing") + br + QStringLiteral("break")};
    QTest::newRow("paragraphs") << QStringLiteral("one\n\n \n\ntwo  \n") << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    QTest::newRow("chinese") << QStringLiteral("我们已经完成第 3 轮分析。") << QStringList{QStringLiteral("我们已经完成第 3 轮分析。")};
    QTest::newRow("prose punctuation") << QStringLiteral("Re-run it: a = b + 1 (done!) #3, 50% off.")
                                       << QStringList{QStringLiteral("Re-run it: a = b + 1 (done!) #3, 50% off.")};
    const QStringList none;
    QTest::newRow("emphasis") << QStringLiteral("a **bold** word") << none;
    QTest::newRow("underscore") << QStringLiteral("snake_case") << none;
    QTest::newRow("code span") << QStringLiteral("run `make`") << none;
    QTest::newRow("file reference") << QStringLiteral("see docs/setup.md") << none;
    QTest::newRow("bare file name") << QStringLiteral("edit main.cpp now") << none;
    QTest::newRow("web address") << QStringLiteral("at https://example.org now") << none;
    QTest::newRow("bullet") << QStringLiteral("intro\n- item") << none;
    QTest::newRow("plus bullet") << QStringLiteral("+ item") << none;
    QTest::newRow("numbered") << QStringLiteral("steps\n1. first") << none;
    QTest::newRow("numbered paren") << QStringLiteral("2) second") << none;
    QTest::newRow("heading") << QStringLiteral("# Title") << none;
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
    QCOMPARE(::plainParagraphs(md), paragraphs);
    QCOMPARE(buildMdLayout(md, 400, 13.5)->plain(), !paragraphs.isEmpty());
  }

  // Laid out without a document, plain paragraphs come out as the document lays them out: the
  // same height, ideal width, pixels, and cursor positions under the same points.
  void plainLayoutMatchesTheDocument_data() {
    QTest::addColumn<QString>("md");
    QTest::addColumn<int>("width");
    QString long1;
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
    QTest::newRow("emoji") << QStringLiteral("Done ✅ and shipped 🚀, thanks!") << 400;
  }
  void plainLayoutMatchesTheDocument() {
    QFETCH(QString, md);
    QFETCH(int, width);
    const auto plain = buildMdLayout(md, width, 13.5);
    const auto doc = buildMdDocumentLayout(md, width, 13.5);
    QVERIFY(plain->plain());
    QVERIFY(!doc->plain());
    QCOMPARE(plain->height(), doc->height());
    QCOMPARE(plain->idealWidth(), doc->idealWidth());
    const auto picture = [&](const MdLayout &lay) {
      QImage image(width + 4, int(lay.height()) + 4, QImage::Format_ARGB32_Premultiplied);
      image.fill(theme().surface);
      QPainter p(&image);
      lay.paint(p, QPointF(2, 2));
      return image;
    };
    QCOMPARE(picture(*plain), picture(*doc));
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
    QCOMPARE(a.get(), b.get());
    QCOMPARE(c.builds(), b0 + 1);
    c.get(QStringLiteral("hello **there**"), 301, 13);
    QCOMPARE(c.builds(), b0 + 2);
    ThemeManager::instance().setDark(!themeIsDark());
    c.get(QStringLiteral("hello **there**"), 300, 13);
    QCOMPARE(c.builds(), b0 + 3);
    ThemeManager::instance().setDark(!themeIsDark());
  }

  void richMd_clickOpensLinks() {
    Host host;
    RichMd view(QStringLiteral("Open docs/setup.md:12 or [the site](https://example.org/) or [mail](mailto:a@b.c)"), &host,
                false, 13);
    view.resize(600, view.heightForWidth(600));
    view.show();
    const auto lay = view.layoutFor(600);
    QTest::mouseClick(&view, Qt::LeftButton, {}, pointOf(lay->document(), QStringLiteral("docs/setup")).toPoint());
    QCOMPARE(host.requested, QStringList{QStringLiteral("docs/setup.md")});
    QTest::mouseClick(&view, Qt::LeftButton, {}, pointOf(lay->document(), QStringLiteral("the site")).toPoint());
    QCOMPARE(host.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    QTest::mouseClick(&view, Qt::LeftButton, {}, pointOf(lay->document(), QStringLiteral("mail")).toPoint());
    QCOMPARE(host.opened.size(), 1);
  }

  void richMd_selectionCopiesText() {
    RichMd view(QStringLiteral("alpha beta"), nullptr, true, 13);
    view.resize(400, view.heightForWidth(400));
    view.show();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view.selectedText(), QStringLiteral("alpha beta"));
  }
};

QTEST_MAIN(TstRichMd)
#include "tst_rich_md.moc"
