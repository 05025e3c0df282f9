#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"

#include <QAbstractTextDocumentLayout>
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
