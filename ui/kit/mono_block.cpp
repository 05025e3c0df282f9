/*
 * Shows wrapped, selectable plain text in a monospace font on a rounded background. Font and text
 * colour are set at construction and again on each theme change, while the background colour is
 * read from the theme at every paint.
 */
#include "ui/kit/mono_block.h"

#include "ui/kit/style.h"

#include <QPainter>

MonoBlock::MonoBlock(const QString &text, std::optional<QColor> color, QWidget *parent) : QLabel(parent), m_color(color) {
  // Set before the text, so that markup in it shows as typed.
  setTextFormat(Qt::PlainText);
  setText(text);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setContentsMargins(8, 8, 8, 8);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  restyle();
  connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
}

void MonoBlock::restyle() {
  setFont(AppFonts::mono(12));
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, m_color.value_or(theme().text));
  setPalette(pal);
  update();
}

void MonoBlock::changeEvent(QEvent *e) { QLabel::changeEvent(e); }

void MonoBlock::paintEvent(QPaintEvent *e) {
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme().container);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  // The label draws its text last, over the background.
  QLabel::paintEvent(e);
}
