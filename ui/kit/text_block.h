#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

// Plain text wrapped at a width in one font, for painted lists whose text the person may select
// and copy: laid out once, then painted and hit-tested as often as needed. Text is drawn as it
// is, never read as markup. What is laid out is its `plainPart` (positions are the same as the
// text's up to the cut); the whole text stays for a copy of it.
class TextBlock {
public:
  TextBlock(const QString &text, const QFont &font, int width);
  const QString &text() const { return m_text; }
  // The part laid out and painted.
  QString shown() const { return m_layout->text(); }
  int height() const { return m_height; }
  // The position in the text under a point (block coordinates), 0..text().size().
  int hitTest(const QPointF &pos) const;
  // Paints at `at`; the characters from selStart up to selEnd on the selection colour.
  void paint(QPainter &p, const QPointF &at, const QColor &color, int selStart = -1, int selEnd = -1) const;

private:
  QString m_text;
  std::unique_ptr<QTextLayout> m_layout;
  int m_height = 0;
};

// The blocks a view laid out, by text, font and width; emptied when the theme or fonts change.
class TextBlockCache {
public:
  std::shared_ptr<const TextBlock> get(const QString &text, const QFont &font, int width);
  void clear() { m_blocks.clear(); }

private:
  QHash<QString, std::shared_ptr<const TextBlock>> m_blocks;
  quint64 m_generation = 0;
};
