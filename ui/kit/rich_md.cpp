#include "ui/kit/rich_md.h"

#include "core/text/i18n.h"
#include "ui/kit/md_walk.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"
#include "ui/kit/widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCache>
#include <QClipboard>
#include <QFocusEvent>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>

// ---- Markdown to document --------------------------------------------------------------

namespace {

constexpr int kCodeProp = QTextFormat::UserProperty + 1;
constexpr int kQuoteProp = QTextFormat::UserProperty + 2;
// A block that goes on where the one above it was cut (see BlockBounds).
constexpr int kGoesOnProp = QTextFormat::UserProperty + 3;

// Qt lays a block out in more than linear time in its length, and its line breaking in the
// square of a run it may not break, so no block grows long: a line break ends the block once
// it holds `softSplitChars` (a block break where a line break stood looks the same), and a
// block without line breaks ends at its first blank or break mark after `blockChars`.
constexpr int softSplitChars = 1500;
constexpr int blockChars = 4000;

// Walks the text of one block after another and says where a block must end. The document
// builder and the plain paragraphs follow it alike, so both lay out the same blocks.
class BlockBounds {
public:
  void reset() {
    m_chars = 0;
    m_marker.reset();
  }
  // Feeds a piece of text: `put` gets what goes into the current block (break marks added),
  // `split` is called where a block ends and the next goes on.
  template <class Put, class Split> void text(QStringView piece, Put &&put, Split &&split) {
    QString out;
    out.reserve(piece.size() + piece.size() / unbrokenRunLimit + 1);
    for (const QChar c : piece) {
      if (m_marker.markBefore(c)) {
        if (m_chars >= blockChars) {
          put(QStringView(out));
          out.clear();
          split();
          reset();
          m_marker.markBefore(c);
        } else {
          out += QChar(breakMark);
          ++m_chars;
        }
      }
      out += c;
      ++m_chars;
      if (m_chars >= blockChars && c.isSpace()) {
        put(QStringView(out));
        out.clear();
        split();
        reset();
      }
    }
    if (!out.isEmpty())
      put(QStringView(out));
  }
  // At a line break: true when it ends the block instead (the caller splits).
  bool lineBreakEndsBlock() {
    const bool ends = m_chars >= softSplitChars;
    if (ends)
      reset();
    else {
      ++m_chars;
      m_marker.reset();
    }
    return ends;
  }

private:
  int m_chars = 0;
  BreakMarker m_marker;
};

// Spans that the plain file pattern cannot see: code blocks of every kind, code spans of any
// fence length. Offsets are UTF-16 positions of the source.
QList<std::pair<qsizetype, qsizetype>> codeSpans(const QString &text) {
  // Code blocks and code spans: where their text lies in the source's bytes.
  struct Ctx {
    const char *base = nullptr;
    size_t size = 0;
    QList<std::pair<size_t, size_t>> bytes;
    int codeDepth = 0;
    size_t start = SIZE_MAX, end = 0;
    void open() {
      ++codeDepth;
      start = SIZE_MAX;
      end = 0;
    }
    void close() {
      --codeDepth;
      if (start < end)
        bytes.append({start, end});
    }
    void enterBlock(MD_BLOCKTYPE t, void *) {
      if (t == MD_BLOCK_CODE)
        open();
    }
    void leaveBlock(MD_BLOCKTYPE t) {
      if (t == MD_BLOCK_CODE)
        close();
    }
    void enterSpan(MD_SPANTYPE t, void *) {
      if (t == MD_SPAN_CODE)
        open();
    }
    void leaveSpan(MD_SPANTYPE t) {
      if (t == MD_SPAN_CODE)
        close();
    }
    void text(MD_TEXTTYPE, const MD_CHAR *s, MD_SIZE n) {
      if (codeDepth <= 0 || s < base || s + n > base + size)
        return;  // line breaks of code come from a constant outside the source
      const size_t off = size_t(s - base);
      start = std::min(start, off);
      end = std::max(end, off + n);
    }
  } ctx;
  const QByteArray utf8 = text.toUtf8();
  ctx.base = utf8.constData();
  ctx.size = size_t(utf8.size());
  mdWalk(utf8, ctx);

  // Byte offsets to UTF-16 positions in one pass.
  QList<std::pair<qsizetype, qsizetype>> out;
  if (ctx.bytes.isEmpty())
    return out;
  std::vector<qsizetype> map(ctx.size + 1, 0);
  qsizetype u16 = 0;
  for (size_t i = 0; i < ctx.size;) {
    const auto b = static_cast<unsigned char>(ctx.base[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    for (size_t k = 0; k < len && i + k <= ctx.size; ++k)
      map[i + k] = u16;
    u16 += len == 4 ? 2 : 1;
    i += len;
  }
  map[ctx.size] = u16;
  for (const auto &[s, e] : ctx.bytes)
    out.append({map[std::min(s, ctx.size)], map[std::min(e, ctx.size)]});
  return out;
}

struct Builder : MdLists {
  QTextDocument *doc;
  QTextCursor cur;
  double size;
  const Theme *t;
  QTextCharFormat base;
  QList<QTextCharFormat> fmts;
  int quoteDepth = 0;
  bool reuseBlock = true;   // the document's first block (or the block after a table) is empty
  bool liFresh = false;
  QString pendingMarker;
  bool inCodeBlock = false;
  QString codeBuf;
  int headingLevel = 0;
  QTextTable *table = nullptr;
  int row = -1, col = -1;
  int headRows = 0;
  MdLineBreaks lineBreaks = MdLineBreaks::Kept;
  BlockBounds bounds;

  QTextCharFormat &fmt() { return fmts.last(); }

  // Quotes and lists nest visibly up to mdNestingLimit levels; deeper ones stay at that indent,
  // so that no depth pushes the text out of the width.
  int shownQuotes() const { return std::min(quoteDepth, mdNestingLimit); }
  double indentFor(int listDepth) const {
    const int quotes = shownQuotes();
    return quotes * 14.0 + std::clamp(listDepth, 0, mdNestingLimit - quotes) * 20.0;
  }

  void newBlock(QTextBlockFormat bf) {
    bounds.reset();
    bf.setLineHeight(145, QTextBlockFormat::ProportionalHeight);
    if (quoteDepth > 0)
      bf.setProperty(kQuoteProp, shownQuotes());
    if (table) {
      cur.setBlockFormat(bf);
      return;
    }
    if (reuseBlock) {
      cur.setBlockFormat(bf);
      cur.setBlockCharFormat(base);
      reuseBlock = false;
    } else {
      cur.insertBlock(bf, base);
    }
  }

  QTextBlockFormat paraFormat() const {
    QTextBlockFormat bf;
    bf.setLeftMargin(indentFor(int(lists.size())));
    bf.setBottomMargin(lists.isEmpty() ? size * 0.6 : (lists.last().tight ? 2 : size * 0.4));
    return bf;
  }

  void enterBlock(MD_BLOCKTYPE type, void *detail) {
    enterList(type, detail);
    switch (type) {
    case MD_BLOCK_DOC:
      break;
    case MD_BLOCK_QUOTE:
      ++quoteDepth;
      break;
    case MD_BLOCK_LI: {
      auto *d = static_cast<MD_BLOCK_LI_DETAIL *>(detail);
      const auto itemMark = itemMarker(d);
      if (!itemMark)
        break;
      const List &l = lists.last();
      const int depth = int(lists.size());
      const QString marker = *itemMark;
      QTextCharFormat mf = base;
      if (!l.ordered && !d->is_task) {
        mf.setForeground(t->accent);
        mf.setFontPointSize(size * 0.75 * 1.2);
      }
      // Past the nesting limit an item goes on in the line of the one around it, marker and
      // all: thousands of levels make one wrapped line, not thousands of blocks.
      if (depth > mdNestingLimit && !table && !reuseBlock) {
        put(QString(marker + QLatin1Char(' ')), mf);
        liFresh = true;
        break;
      }
      // The marker hangs in the indent; a tab brings the text back to the block's margin. The
      // hang is at least the marker's width: a marker running past its tab would push the text
      // on to the next default tab stop.
      const double minHang = l.ordered || d->is_task ? 22 + (d->is_task ? 16 : 0) : 14;
      QFont markerFont = doc->defaultFont();
      if (mf.hasProperty(QTextFormat::FontPointSize))
        markerFont.setPointSizeF(mf.fontPointSize());
      const double hang = std::max(minHang, std::ceil(QFontMetricsF(markerFont).horizontalAdvance(marker)) + 6);
      QTextBlockFormat bf;
      bf.setLeftMargin(indentFor(std::min(depth, mdNestingLimit) - 1) + hang + 4);
      bf.setTextIndent(-hang);
      QList<QTextOption::Tab> tabs;
      tabs.append(QTextOption::Tab(hang, QTextOption::LeftTab));
      bf.setTabPositions(tabs);
      bf.setBottomMargin(l.tight ? 2 : size * 0.4);
      newBlock(bf);
      cur.insertText(marker + QLatin1Char('\t'), mf);
      liFresh = true;
      break;
    }
    case MD_BLOCK_HR: {
      QTextBlockFormat bf = paraFormat();
      bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
      bf.setTopMargin(4);
      bf.setBottomMargin(size * 0.6);
      newBlock(bf);
      liFresh = false;
      break;
    }
    case MD_BLOCK_H: {
      auto *d = static_cast<MD_BLOCK_H_DETAIL *>(detail);
      headingLevel = int(d->level);
      QTextBlockFormat bf = paraFormat();
      bf.setTopMargin(reuseBlock ? 0 : size * 0.5);
      bf.setBottomMargin(size * 0.4);
      newBlock(bf);
      QTextCharFormat hf = fmt();
      static const double scale[7] = {1, 1.45, 1.28, 1.14, 1.05, 1, 1};
      hf.setFontFamilies(AppFonts::title().families());
      hf.setFontPointSize(size * scale[std::clamp(headingLevel, 1, 6)] * 0.75);
      hf.setFontWeight(QFont::DemiBold);
      hf.setFontLetterSpacingType(QFont::AbsoluteSpacing);
      hf.setFontLetterSpacing(0.4);
      fmts.append(hf);
      liFresh = false;
      break;
    }
    case MD_BLOCK_CODE: {
      QTextBlockFormat bf;
      const double left = indentFor(int(lists.size()));
      bf.setLeftMargin(left + 10);
      bf.setRightMargin(10);
      bf.setTopMargin(liFresh ? 10 : 6);
      bf.setBottomMargin(size * 0.6 + 6);
      bf.setProperty(kCodeProp, left);
      bf.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
      if (liFresh) {
        cur.insertBlock(bf, base);  // below the item's marker line
        bounds.reset();
        liFresh = false;
      } else {
        newBlock(bf);
      }
      cur.setBlockFormat(bf);
      inCodeBlock = true;
      codeBuf.clear();
      break;
    }
    case MD_BLOCK_P:
      if (liFresh) {
        liFresh = false;
        break;
      }
      newBlock(paraFormat());
      break;
    case MD_BLOCK_TABLE: {
      auto *d = static_cast<MD_BLOCK_TABLE_DETAIL *>(detail);
      QTextBlockFormat bf = paraFormat();
      newBlock(bf);
      QTextTableFormat tf;
      tf.setBorder(1);
      tf.setBorderBrush(t->border);
      tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      tf.setBorderCollapse(true);
      tf.setCellPadding(5);
      tf.setCellSpacing(0);
      tf.setLeftMargin(indentFor(int(lists.size())));
      tf.setBottomMargin(size * 0.6);
      const int rows = std::max(1, int(d->head_row_count + d->body_row_count));
      table = cur.insertTable(rows, std::max(1, int(d->col_count)), tf);
      headRows = int(d->head_row_count);
      row = -1;
      break;
    }
    case MD_BLOCK_TR:
      ++row;
      col = -1;
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: {
      ++col;
      if (table && row < table->rows() && col < table->columns()) {
        cur = table->cellAt(row, col).firstCursorPosition();
        bounds.reset();
        QTextCharFormat cf = fmt();
        if (type == MD_BLOCK_TH || row < headRows)
          cf.setFontWeight(QFont::DemiBold);
        fmts.append(cf);
      } else {
        fmts.append(fmt());
      }
      break;
    }
    default:
      break;
    }
  }

  void leaveBlock(MD_BLOCKTYPE type) {
    leaveList(type);
    switch (type) {
    case MD_BLOCK_QUOTE:
      --quoteDepth;
      break;
    case MD_BLOCK_LI:
      liFresh = false;
      break;
    case MD_BLOCK_H:
      if (fmts.size() > 1)
        fmts.removeLast();
      headingLevel = 0;
      break;
    case MD_BLOCK_CODE: {
      inCodeBlock = false;
      QStringView code = codeBuf;
      if (code.endsWith(QLatin1Char('\n')))
        code.chop(1);
      QTextCharFormat cf = base;
      cf.setFont(AppFonts::mono(size - 1), QTextCharFormat::FontPropertiesAll);
      cf.setForeground(t->text);
      bool first = true;
      for (QStringView line : code.split(QLatin1Char('\n'))) {
        if (!first)
          lineBreak(cf);
        first = false;
        put(line, cf);
      }
      codeBuf.clear();
      break;
    }
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (fmts.size() > 1)
        fmts.removeLast();
      break;
    case MD_BLOCK_TABLE:
      if (table) {
        cur = table->lastCursorPosition();
        cur.movePosition(QTextCursor::NextBlock);
        table = nullptr;
        reuseBlock = true;
      }
      break;
    default:
      break;
    }
  }

  void enterSpan(MD_SPANTYPE type, void *detail) {
    QTextCharFormat f = fmt();
    switch (type) {
    case MD_SPAN_EM:
      f.setFontItalic(true);
      break;
    case MD_SPAN_STRONG:
      f.setFontWeight(QFont::Bold);
      break;
    case MD_SPAN_DEL:
      f.setFontStrikeOut(true);
      break;
    case MD_SPAN_U:
      f.setFontUnderline(true);
      break;
    case MD_SPAN_CODE:
      f.setFontFamilies(AppFonts::mono(size).families());
      f.setFontPointSize((size - 1) * 0.75);
      f.setBackground(t->container);
      break;
    case MD_SPAN_A: {
      auto *d = static_cast<MD_SPAN_A_DETAIL *>(detail);
      QString href = QString::fromUtf8(d->href.text, qsizetype(d->href.size));
      if (href.contains(QLatin1Char('&'))) {
        static const QRegularExpression ent(QStringLiteral("&#?[A-Za-z0-9]+;"));
        QString decoded;
        qsizetype last = 0;
        for (auto it = ent.globalMatch(href); it.hasNext();) {
          const auto m = it.next();
          decoded += QStringView(href).mid(last, m.capturedStart() - last);
          decoded += decodeMdEntity(m.captured(0));
          last = m.capturedEnd();
        }
        href = decoded + QStringView(href).mid(last);
      }
      f.setAnchor(true);
      f.setAnchorHref(href);
      f.setForeground(t->primary);
      break;
    }
    case MD_SPAN_IMG:
      // Images are shown as their text; nothing is fetched.
      f.setFontItalic(true);
      f.setForeground(t->hint);
      break;
    default:
      break;
    }
    fmts.append(f);
  }

  void leaveSpan(MD_SPANTYPE) {
    if (fmts.size() > 1)
      fmts.removeLast();
  }

  // Text into the current block, which ends and goes on in a new one where it grew too long.
  void put(QStringView piece, const QTextCharFormat &f) {
    bounds.text(piece, [&](QStringView part) { cur.insertText(part.toString(), f); }, [&] { goOn(); });
  }

  // Ends the current block and goes on in the next one as if it were the same: no space
  // between them, no marker hanging.
  void goOn() {
    QTextBlockFormat bf = cur.blockFormat();
    QTextBlockFormat ended = bf;
    ended.setBottomMargin(0);
    cur.setBlockFormat(ended);
    bf.setTopMargin(0);
    bf.setTextIndent(0);
    bf.setProperty(kGoesOnProp, true);
    cur.insertBlock(bf, base);
  }

  void lineBreak(const QTextCharFormat &f) {
    if (bounds.lineBreakEndsBlock())
      goOn();
    else
      cur.insertText(QString(QChar(QChar::LineSeparator)), f);
  }

  void text(MD_TEXTTYPE type, const MD_CHAR *s, MD_SIZE n) {
    if (inCodeBlock) {
      codeBuf += QString::fromUtf8(s, qsizetype(n));
      return;
    }
    if (liFresh && !table) {
      // Text directly in a tight item: the item's own block takes it.
      liFresh = false;
    }
    switch (type) {
    case MD_TEXT_NULLCHAR:
      put(QString(QChar(QChar::ReplacementCharacter)), fmt());
      break;
    case MD_TEXT_SOFTBR:
      if (lineBreaks == MdLineBreaks::Flowing) {
        put(u" ", fmt());
        break;
      }
      lineBreak(fmt());
      break;
    case MD_TEXT_BR:
      lineBreak(fmt());
      break;
    case MD_TEXT_ENTITY:
      put(decodeMdEntity(QString::fromUtf8(s, qsizetype(n))), fmt());
      break;
    default:
      put(QString::fromUtf8(s, qsizetype(n)), fmt());
      break;
    }
  }
};

} // namespace

QStringList plainParagraphs(const QString &markdown) {
  // Anything that could open a Markdown span, a block, an entity, raw HTML or a table, and what
  // would lay out otherwise (tabs, control characters, separators of their own).
  for (const QChar c : markdown) {
    const char16_t u = c.unicode();
    switch (u) {
    case u'\\': case u'`': case u'*': case u'_': case u'[': case u']': case u'<': case u'>':
    case u'&': case u'~': case u'|':
      return {};
    default:
      break;
    }
    if ((u < 0x20 && u != u'\n') || u == 0x7f || u == QChar::LineSeparator || u == QChar::ParagraphSeparator)
      return {};
  }
  // Web addresses become links; so do file references.
  if (markdown.contains(QLatin1String("://")) || mentionsFile(markdown))
    return {};
  QStringList paragraphs;
  QString current;
  const auto close = [&] {
    if (!current.isEmpty())
      paragraphs.append(current);
    current.clear();
  };
  for (QStringView line : QStringView(markdown).split(u'\n')) {
    // Trailing blanks go (two of them make a line break, which reads as the soft one here).
    while (!line.isEmpty() && line.back() == u' ')
      line.chop(1);
    if (line.isEmpty()) {
      close();
      continue;
    }
    // Lines that could open a block: indented ones, list and quote markers, headings, rules,
    // setext underlines, fences, and numbers followed by "." or ")".
    const QChar first = line.front();
    if (first == u' ' || first == u'-' || first == u'+' || first == u'#' || first == u'=')
      return {};
    if (first.isDigit()) {
      qsizetype i = 0;
      while (i < line.size() && line.at(i).isDigit())
        ++i;
      if (i < line.size() && (line.at(i) == u'.' || line.at(i) == u')'))
        return {};
    }
    if (!current.isEmpty())
      current += QChar(QChar::LineSeparator);
    current += line;
  }
  close();
  // A paragraph that begins right to left is laid out from the right by a document.
  for (const QString &p : std::as_const(paragraphs)) {
    if (p.isRightToLeft())
      return {};
  }
  return paragraphs;
}

namespace {

// A length in the 1/64 px steps a document counts in, cut off as it cuts them.
double toFixed(double v) { return double(int(v * 64.0)) / 64.0; }

}  // namespace

std::shared_ptr<const MdLayout> buildMdLayout(const QString &markdown, int width, double size, MdLineBreaks breaks) {
  // Flowing lines keep a hard break (two blanks at a line's end), which the paragraphs drop.
  const bool hardBreak = breaks == MdLineBreaks::Flowing && markdown.contains(QLatin1String("  \n"));
  const QStringList paragraphs = hardBreak ? QStringList() : plainParagraphs(markdown);
  if (paragraphs.isEmpty())
    return buildMdDocumentLayout(markdown, width, size, breaks);
  auto lay = std::shared_ptr<MdLayout>(new MdLayout);
  lay->m_markdown = markdown;
  lay->m_size = size;
  lay->m_breaks = breaks;
  // The blocks a document would hold: each paragraph, cut where BlockBounds cuts it.
  std::vector<std::pair<QString, bool>> blocks;
  for (const QString &text : paragraphs) {
    BlockBounds bounds;
    QString block;
    bool goesOn = false;
    const auto put = [&](QStringView part) { block += part; };
    const auto close = [&] {
      blocks.emplace_back(block, goesOn);
      block.clear();
      goesOn = true;
    };
    bool firstLine = true;
    for (QStringView line : QStringView(text).split(QChar(QChar::LineSeparator))) {
      if (!firstLine) {
        if (breaks == MdLineBreaks::Flowing)
          bounds.text(u" ", put, close);
        else if (bounds.lineBreakEndsBlock())
          close();
        else
          block += QChar(QChar::LineSeparator);
      }
      firstLine = false;
      bounds.text(line, put, close);
    }
    close();
  }
  lay->layOutBlocks(blocks, width);
  return lay;
}

void MdLayout::layOutBlocks(const std::vector<std::pair<QString, bool>> &blocks, int width) {
  // As a document lays such paragraphs out: the body font at medium weight, lines 145 % of
  // their height apart (in the 1/64 px steps a document counts in), paragraphs 0.6 em apart.
  m_width = width;
  QFont font = AppFonts::body(m_size);
  font.setWeight(QFont::Medium);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  double y = 0, ideal = 0;
  int start = 0;
  for (const auto &[text, goesOn] : blocks) {
    if (start > 0 && !goesOn)
      y += toFixed(m_size * 0.6);
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->setPosition(QPointF(0, y));
    double lineY = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      line.setPosition(QPointF(0, lineY));
      lineY += toFixed(line.height() * 145 / 100);
      ideal = std::max(ideal, toFixed(line.naturalTextWidth()));
    }
    layout->endLayout();
    y += lineY;
    m_paragraphs.push_back({std::move(layout), start, goesOn});
    start += int(text.size()) + 1;
  }
  m_height = std::ceil(y);
  m_idealWidth = std::ceil(ideal);
}

std::shared_ptr<const MdLayout> buildMdDocumentLayout(const QString &markdown, int width, double size, MdLineBreaks breaks) {
  auto lay = std::shared_ptr<MdLayout>(new MdLayout);
  lay->m_markdown = markdown;
  lay->m_size = size;
  lay->m_breaks = breaks;
  lay->m_doc = std::make_unique<QTextDocument>();
  QTextDocument *doc = lay->m_doc.get();
  doc->setUndoRedoEnabled(false);
  doc->setDocumentMargin(0);
  QTextOption opt = doc->defaultTextOption();
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(opt);
  const Theme &t = theme();
  QFont bodyFont = AppFonts::body(size);
  bodyFont.setWeight(QFont::Medium);
  doc->setDefaultFont(bodyFont);

  // File references become links; a pre-pass finds code the plain pattern cannot see, but
  // only when the text holds a reference at all.
  QString source = markdown;
  if (mentionsFile(markdown))
    source = linkFiles(markdown, codeSpans(markdown));

  Builder b;
  b.doc = doc;
  b.cur = QTextCursor(doc);
  b.size = size;
  b.t = &t;
  b.lineBreaks = breaks;
  b.base.setForeground(t.text);
  b.fmts.append(b.base);

  // One edit block: outside one, every insertion lays the whole growing paragraph out again.
  b.cur.beginEditBlock();
  mdWalk(source.toUtf8(), b);

  // The last block carries no space below it.
  QTextCursor end(doc);
  end.movePosition(QTextCursor::End);
  QTextBlockFormat lastFmt = end.blockFormat();
  lastFmt.setBottomMargin(0);
  end.setBlockFormat(lastFmt);
  b.cur.endEditBlock();

  lay->wrapDocument(width);
  return lay;
}

void MdLayout::wrapDocument(int width) {
  QTextDocument *doc = m_doc.get();
  doc->setTextWidth(width);
  m_width = width;
  m_height = std::ceil(doc->size().height());
  m_idealWidth = std::ceil(doc->idealWidth());
  m_codeBoxes.clear();
  m_quoteBars.clear();
  // Code boxes and quote bars are painted beneath the text, around the block's lines.
  for (QTextBlock bl = doc->begin(); bl.isValid(); bl = bl.next()) {
    const QTextBlockFormat bf = bl.blockFormat();
    const bool code = bf.hasProperty(kCodeProp), quote = bf.hasProperty(kQuoteProp);
    if (!code && !quote)
      continue;
    const QTextLayout *tl = bl.layout();
    if (!tl || tl->lineCount() == 0)
      continue;
    const QTextLine first = tl->lineAt(0), last = tl->lineAt(tl->lineCount() - 1);
    const double top = tl->position().y() + first.y();
    const double bottom = tl->position().y() + last.y() + last.height();
    if (code) {
      // A code block cut into several blocks is one box.
      const double left = bf.doubleProperty(kCodeProp);
      if (bf.hasProperty(kGoesOnProp) && !m_codeBoxes.isEmpty())
        m_codeBoxes.last().setBottom(bottom + 6);
      else
        m_codeBoxes.append(QRectF(left, top - 6, width - left, bottom - top + 12));
    }
    if (quote) {
      const int depth = bf.intProperty(kQuoteProp);
      // Bars of consecutive quoted blocks join across the space between them.
      const double below = bl.next().isValid() && bl.next().blockFormat().hasProperty(kQuoteProp) ? bf.bottomMargin() : 0;
      for (int i = 0; i < depth; ++i)
        m_quoteBars.append(QRectF(i * 14.0, top, 3, bottom - top + below));
    }
  }
}

std::shared_ptr<const MdLayout> MdLayout::rewrapped(int width) const {
  auto lay = std::shared_ptr<MdLayout>(new MdLayout);
  lay->m_markdown = m_markdown;
  lay->m_size = m_size;
  lay->m_breaks = m_breaks;
  if (!m_paragraphs.empty()) {
    std::vector<std::pair<QString, bool>> blocks;
    blocks.reserve(m_paragraphs.size());
    for (const Paragraph &para : m_paragraphs)
      blocks.emplace_back(para.layout->text(), para.goesOn);
    lay->layOutBlocks(blocks, width);
    return lay;
  }
  lay->m_doc.reset(m_doc->clone());
  lay->m_doc->setUndoRedoEnabled(false);
  lay->wrapDocument(width);
  return lay;
}

MdLayout::~MdLayout() = default;

QTextDocument *MdLayout::document() const {
  if (!m_doc && !m_paragraphs.empty()) {
    // Built once, when a selection's text is read; the layout just made is its only owner.
    auto built = buildMdDocumentLayout(m_markdown, m_width, m_size, m_breaks);
    m_doc = std::move(const_cast<MdLayout &>(*built).m_doc);
  }
  return m_doc.get();
}

QString MdLayout::anchorAt(const QPointF &pos) const {
  // Plain paragraphs hold no link.
  if (!m_paragraphs.empty())
    return {};
  return m_doc->documentLayout()->anchorAt(pos);
}

int MdLayout::hitTest(const QPointF &pos) const {
  if (m_paragraphs.empty())
    return m_doc->documentLayout()->hitTest(pos, Qt::FuzzyHit);
  // As a document answers: a point above a paragraph's lines goes before it, one below them
  // after it (that is, to the next paragraph's start), one between two lines to the start of
  // the lower one, and one on a line to the character boundary nearest its x.
  int position = 0;
  for (const Paragraph &para : m_paragraphs) {
    const QTextLayout &tl = *para.layout;
    const QRectF text = tl.boundingRect().translated(tl.position());
    if (pos.y() < text.top())
      break;
    if (pos.y() > text.bottom()) {
      position = para.start + int(tl.text().size()) + 1;
      continue;
    }
    const double y = pos.y() - tl.position().y();
    int offset = 0;
    for (int i = 0; i < tl.lineCount(); ++i) {
      const QTextLine line = tl.lineAt(i);
      const QRectF box = line.naturalTextRect();
      if (box.top() > y) {
        offset = std::min(offset, line.textStart());
      } else if (box.bottom() <= y) {
        offset = std::max(offset, line.textStart() + line.textLength());
      } else {
        offset = line.xToCursor(pos.x() - tl.position().x(), QTextLine::CursorBetweenCharacters);
        break;
      }
    }
    return para.start + offset;
  }
  const Paragraph &last = m_paragraphs.back();
  return std::min(position, last.start + int(last.layout->text().size()));
}

int MdLayout::length() const {
  if (m_paragraphs.empty())
    return m_doc->characterCount() - 1;
  const Paragraph &last = m_paragraphs.back();
  return last.start + int(last.layout->text().size());
}

QString MdLayout::textBetween(int from, int to) const {
  const int end = length();
  from = std::clamp(from, 0, end);
  to = std::clamp(to, 0, end);
  if (from == to)
    return {};
  QTextCursor c(document());
  c.setPosition(std::min(from, to));
  c.setPosition(std::max(from, to), QTextCursor::KeepAnchor);
  // Block and line breaks read as line feeds; so do the marks where a table's frame and each of
  // its cells begin and where the table ends, which a copy would otherwise carry along.
  QString text = c.selectedText();
  for (const QChar mark : {QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator), QChar(0xFDD0), QChar(0xFDD1)})
    text.replace(mark, QLatin1Char('\n'));
  return withoutBreakMarks(std::move(text));
}

void MdLayout::paint(QPainter &p, const QPointF &at, int selStart, int selEnd) const {
  const Theme &t = theme();
  if (!m_paragraphs.empty()) {
    p.save();
    p.translate(at);
    p.setPen(t.text);
    for (const Paragraph &para : m_paragraphs) {
      QList<QTextLayout::FormatRange> selections;
      const int length = int(para.layout->text().size());
      const int from = std::max(selStart, para.start), to = std::min(selEnd, para.start + length);
      if (selStart >= 0 && to > from) {
        QTextLayout::FormatRange range;
        range.start = from - para.start;
        range.length = to - from;
        range.format.setBackground(t.selection);
        selections.append(range);
      }
      para.layout->draw(&p, QPointF(0, 0), selections);
    }
    p.restore();
    return;
  }
  p.save();
  p.translate(at);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(t.container);
  for (const QRectF &r : m_codeBoxes)
    p.drawRoundedRect(r, 6, 6);
  p.setBrush(t.border);
  for (const QRectF &r : m_quoteBars)
    p.drawRect(r);
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette.setColor(QPalette::Text, t.text);
  if (p.hasClipping())
    ctx.clip = p.clipBoundingRect();
  if (selStart >= 0 && selEnd > selStart) {
    QAbstractTextDocumentLayout::Selection sel;
    sel.cursor = QTextCursor(m_doc.get());
    sel.cursor.setPosition(selStart);
    sel.cursor.setPosition(selEnd, QTextCursor::KeepAnchor);
    sel.format.setBackground(t.selection);
    ctx.selections.append(sel);
  }
  m_doc->documentLayout()->draw(&p, ctx);
  p.restore();
}

// ---- cache -----------------------------------------------------------------------------

struct MdCache::Impl {
  struct Holder {
    std::shared_ptr<const MdLayout> layout;
  };
  QCache<QString, Holder> cache{3000};  // by text and width
  QCache<QString, Holder> texts{3000};  // by text: the last layout of it, wrapped anew for another width
};

MdCache &MdCache::instance() {
  static MdCache c;
  return c;
}

MdCache::MdCache() : d(std::make_unique<Impl>()) {}

std::shared_ptr<const MdLayout> MdCache::get(const QString &markdown, int width, double size, MdLineBreaks breaks) {
  const QString textKey = QString::number(themeGeneration()) % QLatin1Char('|') % appLang() % QLatin1Char('|') %
                          QString::number(size) % QLatin1Char('|') % QString::number(int(breaks)) % QLatin1Char('|') % markdown;
  const QString key = QString::number(width) % QLatin1Char('|') % textKey;
  if (Impl::Holder *h = d->cache.object(key))
    return h->layout;
  std::shared_ptr<const MdLayout> lay;
  if (Impl::Holder *h = d->texts.object(textKey)) {
    lay = h->layout->rewrapped(width);
    ++m_rewraps;
  } else {
    lay = buildMdLayout(markdown, width, size, breaks);
    ++m_builds;
  }
  m_charactersLaidOut += quint64(markdown.size());
  d->cache.insert(key, new Impl::Holder{lay});
  d->texts.insert(textKey, new Impl::Holder{lay});
  return lay;
}

void MdCache::clear() {
  d->cache.clear();
  d->texts.clear();
}
void MdCache::setCapacity(int entries) {
  d->cache.setMaxCost(entries);
  d->texts.setMaxCost(entries);
}
int MdCache::size() const { return int(d->cache.size()); }

// ---- view ------------------------------------------------------------------------------

void paintShowMore(QPainter &p, const QRect &line, bool focusRing) {
  p.save();
  p.setFont(uiFont(13, 600));
  p.setPen(AppButtons::themeText().color);
  const QString label = ::tr(QStringLiteral("Show more"));
  p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, label);
  if (focusRing) {
    const int w = p.fontMetrics().horizontalAdvance(label);
    paintFocusRing(p, QRectF(line.left() - 4, line.top() + 2, w + 8, line.height() - 4), 6);
  }
  p.restore();
}

RichMd::RichMd(const QString &text, LinkHost *host, bool selectable, double size, QWidget *parent)
    : QWidget(parent), m_text(text), m_host(host), m_selectable(selectable), m_size(size) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setMouseTracking(true);
  cutText();
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
    updateGeometry();
    update();
  });
}

void RichMd::cutText() {
  const TextExcerpt part = excerpt(m_text, mdPartChars * m_parts);
  m_shown = part.text;
  m_cut = part.cut;
  m_layout.reset();
  // "Show more" is reached from the keyboard too.
  setFocusPolicy(m_cut ? Qt::StrongFocus : m_selectable ? Qt::ClickFocus : Qt::NoFocus);
}

void RichMd::setText(const QString &text) {
  if (text == m_text)
    return;
  m_text = text;
  m_parts = 1;
  cutText();
  m_selAnchor = m_selPos = -1;
  updateGeometry();
  update();
}

void RichMd::setLineBreaks(MdLineBreaks breaks) {
  if (breaks == m_breaks)
    return;
  m_breaks = breaks;
  m_layout.reset();
  updateGeometry();
  update();
}

void RichMd::showMore() {
  if (!m_cut)
    return;
  ++m_parts;
  cutText();
  updateGeometry();
  update();
}

QRect RichMd::showMoreRect() const {
  if (!m_cut)
    return {};
  return QRect(0, int(layoutFor(width())->height()), width(), showMoreHeight);
}

std::shared_ptr<const MdLayout> RichMd::layoutFor(int width) const {
  width = std::max(width, 20);
  if (m_layout && m_layout->width() == width && m_gen == themeGeneration() && m_lang == appLang())
    return m_layout;
  m_layout = MdCache::instance().get(m_shown, width, m_size, m_breaks);
  m_gen = themeGeneration();
  m_lang = appLang();
  return m_layout;
}

int RichMd::heightForWidth(int w) const { return int(layoutFor(w)->height()) + (m_cut ? showMoreHeight : 0); }

QSize RichMd::sizeHint() const {
  const int w = width() > 40 ? width() : 480;
  const auto l = layoutFor(w);
  return QSize(int(l->idealWidth()), heightForWidth(w));
}

QSize RichMd::minimumSizeHint() const { return QSize(40, 0); }

QString RichMd::selectedText() const {
  if (!m_layout || m_selAnchor < 0 || m_selPos == m_selAnchor)
    return {};
  return m_layout->textBetween(m_selAnchor, m_selPos);
}

void RichMd::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const auto l = layoutFor(width());
  l->paint(p, QPointF(0, 0), std::min(m_selAnchor, m_selPos), std::max(m_selAnchor, m_selPos));
  if (m_cut)
    paintShowMore(p, showMoreRect(), m_keyFocus && hasFocus());
}

void RichMd::mouseMoveEvent(QMouseEvent *e) {
  const auto l = layoutFor(width());
  const QString a = l->anchorAt(e->position());
  const bool more = showMoreRect().contains(e->position().toPoint());
  setCursor(!a.isEmpty() || more ? Qt::PointingHandCursor : m_selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
  if (m_selecting) {
    m_selPos = l->hitTest(e->position());
    update();
  }
}

void RichMd::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(e);
  m_keyFocus = false;
  m_pressOnMore = showMoreRect().contains(e->position().toPoint());
  if (m_pressOnMore)
    return;
  const auto l = layoutFor(width());
  m_pressAnchor = l->anchorAt(e->position());
  if (m_selectable) {
    m_selAnchor = m_selPos = l->hitTest(e->position());
    m_selecting = true;
    update();
  }
  if (m_pressAnchor.isEmpty() && !m_selectable)
    e->ignore();
}

void RichMd::mouseReleaseEvent(QMouseEvent *e) {
  if (m_pressOnMore) {
    m_pressOnMore = false;
    if (showMoreRect().contains(e->position().toPoint()))
      showMore();
    return;
  }
  const auto l = layoutFor(width());
  m_selecting = false;
  const QString a = l->anchorAt(e->position());
  const bool moved = m_selectable && m_selPos != m_selAnchor;
  if (!a.isEmpty() && a == m_pressAnchor && !moved)
    handleLink(m_host, a);
  m_pressAnchor.clear();
  if (!m_selectable && a.isEmpty())
    e->ignore();
}

void RichMd::keyPressEvent(QKeyEvent *e) {
  if (m_cut && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    showMore();
    return;
  }
  if (m_selectable && e->matches(QKeySequence::Copy)) {
    const QString s = selectedText();
    if (!s.isEmpty())
      QApplication::clipboard()->setText(s);
    return;
  }
  if (m_selectable && e->matches(QKeySequence::SelectAll)) {
    const auto l = layoutFor(width());
    m_selAnchor = 0;
    m_selPos = l->length();
    update();
    return;
  }
  QWidget::keyPressEvent(e);
}

void RichMd::focusInEvent(QFocusEvent *e) {
  m_keyFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  QWidget::focusInEvent(e);
  update();
}

void RichMd::focusOutEvent(QFocusEvent *e) {
  QWidget::focusOutEvent(e);
  update();
}
