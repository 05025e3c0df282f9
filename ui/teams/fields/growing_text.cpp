/*
 * A text field that sets its own fixed height from the number of visual lines. Changes of text,
 * font or width all lead to fit(), which measures the layout again.
 */
#include "ui/teams/fields/growing_text.h"

#include "ui/kit/fields.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>

#include <algorithm>

GrowingText::GrowingText(int minLines, int maxLines, const QString &hint, QWidget *parent)
    : QPlainTextEdit(parent), m_min(std::max(1, minLines)), m_max(std::max(minLines, maxLines)) {
  dec(this, hint);
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { fit(); });
  connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
  fit();
}

int GrowingText::heightForLines(int lines) const {
  const QMargins m = contentsMargins();
  const int frame = 2 * frameWidth() + m.top() + m.bottom();
  // With a line spacing of 16, a document margin of 4, a frame of 1 and no contents margins, 3
  // lines need 48 + 8 + 2 = 58 pixels.
  return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + frame;
}

void GrowingText::fit() {
  // Wrapped lines count: the layout knows how many visual lines each block takes.
  int lines = 0;
  // A block that is not laid out yet reports no lines and counts as one.
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
  const int h = heightForLines(std::clamp(lines, m_min, m_max));
  // setFixedHeight() can cause a resize event, which calls fit() again; the unchanged height ends
  // that loop.
  if (height() != h || minimumHeight() != h)
    setFixedHeight(h);
}

void GrowingText::changeEvent(QEvent *e) {
  QPlainTextEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange)
    fit();
}

// A new width wraps the text differently.
void GrowingText::resizeEvent(QResizeEvent *e) {
  QPlainTextEdit::resizeEvent(e);
  fit();
}
