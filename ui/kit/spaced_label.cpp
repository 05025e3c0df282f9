/*
 * Shows wrapped plain text with a line height given as a factor of the font's pixel size.
 * Measuring and painting share run(), which lays the text out afresh at a width and draws only
 * when handed a painter, so the height a layout reserves matches the lines painted. Nothing is
 * cached between calls.
 */
#include "ui/kit/spaced_label.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

SpacedLabel::SpacedLabel(const QString &text, double lineHeight, QWidget *parent)
    : QLabel(parent), m_lineHeight(lineHeight) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  QLabel::setText(text);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Lets layouts ask heightForWidth(), as the height depends on where the text wraps.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void SpacedLabel::setLineHeight(double factor) {
  m_lineHeight = factor;
  updateGeometry();
  update();
}

double SpacedLabel::lineBox() const {
  const QFontMetricsF fm(font());
  const double px = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
  // A font set in points has no pixel size of its own, so QFontInfo supplies it. At 14 pixels and
  // factor 1.5 the box is 21, or the font's height if that is larger.
  return std::max(fm.height(), px * m_lineHeight);
}

double SpacedLabel::run(int width, QPainter *painter, int *lines) const {
  QString shown = text();
  // QTextLayout handles a single paragraph and breaks at line separators, not at newlines.
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(shown, font());
  QTextOption opt(alignment() & Qt::AlignHorizontal_Mask);
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opt);
  const QFontMetricsF fm(font());
  const double box = lineBox();
  // Half the spare height goes above the text: a box of 21 and a font height of 17 leave 2.
  const double lead = (box - fm.height()) / 2;
  double y = 0;
  int n = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Margins can push the width to zero or below; at least 1 is used.
    line.setLineWidth(std::max(1, width));
    line.setPosition(QPointF(0, y + lead));
    y += box;
    ++n;
  }
  layout.endLayout();
  if (painter)
    layout.draw(painter, QPointF(0, 0));
  if (lines)
    *lines = n;
  return y;
}

int SpacedLabel::lineCount(int width) const {
  int n = 0;
  run(width, nullptr, &n);
  return n;
}

int SpacedLabel::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  return int(std::ceil(run(width - m.left() - m.right(), nullptr))) + m.top() + m.bottom();
}

QSize SpacedLabel::sizeHint() const {
  // As wide as the longest paragraph on one line, within the maximum width; as tall as that needs.
  const QFontMetricsF fm(font());
  double natural = 0;
  for (const QString &para : text().split(QLatin1Char('\n')))
    natural = std::max(natural, fm.horizontalAdvance(para));
  const QMargins m = contentsMargins();
  // The spare pixel keeps rounding from wrapping the longest paragraph.
  const int w = std::min(int(std::ceil(natural)) + 1 + m.left() + m.right(), maximumWidth());
  return QSize(w, heightForWidth(w));
}

QSize SpacedLabel::minimumSizeHint() const {
  const int w = std::min(sizeHint().width(), 40);
  return QSize(w, int(std::ceil(lineBox())));
}

void SpacedLabel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  const QRect cr = contentsRect();
  const double h = run(cr.width(), nullptr);
  double top = cr.top();
  if (alignment() & Qt::AlignVCenter)
    top += (cr.height() - h) / 2;
  else if (alignment() & Qt::AlignBottom)
    top += cr.height() - h;
  // Text taller than the label starts at the top edge, so its first lines stay visible and the
  // overflow is at the bottom.
  p.translate(cr.left(), std::max<double>(cr.top(), top));
  run(cr.width(), &p);
}
