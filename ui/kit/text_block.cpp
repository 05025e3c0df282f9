/*
 * Breaks a text into lines once, in the constructor, and answers hit tests and paints from those
 * lines. The cache shares its blocks, so one that a caller holds survives a clear.
 */
#include "ui/kit/text_block.h"

#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"

#include <QPainter>
#include <QTextOption>

#include <cmath>

TextBlock::TextBlock(const QString &text, const QFont &font, int width)
    : m_text(text), m_layout(std::make_unique<QTextLayout>(plainPart(text), font)) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  m_layout->setTextOption(option);
  m_layout->setCacheEnabled(true);
  m_layout->beginLayout();
  qreal y = 0;
  for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
    line.setLineWidth(std::max(1, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  m_layout->endLayout();
  // Rounded up so that the last line fits: 50.2 gives 51. An empty text takes no height at all.
  m_height = text.isEmpty() ? 0 : int(std::ceil(y));
}

int TextBlock::hitTest(const QPointF &pos) const {
  const int lines = m_layout->lineCount();
  if (lines == 0)
    return 0;
  if (pos.y() < 0)
    return 0;
  for (int i = 0; i < lines; ++i) {
    const QTextLine line = m_layout->lineAt(i);
    if (pos.y() < line.y() + line.height())
      return line.xToCursor(pos.x());
  }
  return int(m_layout->text().size());
}

void TextBlock::paint(QPainter &p, const QPointF &at, const QColor &color, int selStart, int selEnd) const {
  QList<QTextLayout::FormatRange> selections;
  // The default -1 and an empty range select nothing; 3 to 7 gives a length of 4.
  if (selStart >= 0 && selEnd > selStart) {
    QTextLayout::FormatRange range;
    range.start = selStart;
    range.length = selEnd - selStart;
    range.format.setBackground(theme().selection);
    selections.append(range);
  }
  p.save();
  p.setPen(color);
  m_layout->draw(&p, at, selections);
  p.restore();
}

std::shared_ptr<const TextBlock> TextBlockCache::get(const QString &text, const QFont &font, int width) {
  // Checked before the insert, so the cache reaches 513 blocks and the next call empties it whole.
  if (m_generation != themeGeneration() || m_blocks.size() > 512) {
    m_blocks.clear();
    m_generation = themeGeneration();
  }
  const QString key = QString::number(width) + u'|' + font.key() + u'|' + text;
  auto it = m_blocks.constFind(key);
  if (it != m_blocks.cend())
    return *it;
  auto block = std::make_shared<const TextBlock>(text, font, width);
  m_blocks.insert(key, block);
  return block;
}
