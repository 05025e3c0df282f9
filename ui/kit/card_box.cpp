/*
 * Builds a card from a header row over a padded body and paints the frame behind them. The
 * constructor reserves a 1 px border and a 14 px strip below the card in the outer margins, and
 * paintEvent() draws the box with the same numbers, so the two must change together. The title
 * draws its own text and is elided when the header is short of room.
 */
#include "ui/kit/card_box.h"

#include "ui/kit/ornament.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class TitleLabel : public ThemedWidget {
public:
  TitleLabel(const QString &text, double size, double spacing, QWidget *parent = nullptr)
      : ThemedWidget(parent), m_text(text), m_size(size), m_spacing(spacing) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font_());
    return QSize(fm.horizontalAdvance(m_text), fm.height());
  }
  // The small minimum width lets the layout squeeze a long title down to an ellipsis instead of
  // widening the card.
  QSize minimumSizeHint() const override { return QSize(20, sizeHint().height()); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setFont(font_());
    p.setPen(theme().text);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font_()).elidedText(m_text, Qt::ElideRight, width()));
  }

private:
  // Measuring, eliding and painting share this font, letter spacing included, so the width asked
  // for is the width drawn.
  QFont font_() const {
    QFont f = AppFonts::title(m_size);
    f.setLetterSpacing(QFont::AbsoluteSpacing, m_spacing);
    return f;
  }
  QString m_text;
  double m_size, m_spacing;
};

} // namespace

CardBox::CardBox(const QString &title, QWidget *trailing, QWidget *body, const QMargins &padding, TourKey *tourKey,
                 QWidget *parent)
    : ThemedWidget(parent), m_body(body) {
  if (tourKey)
    tourKey->attach(this);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1 + 14);
  outer->setSpacing(0);
  m_header = new QWidget(this);
  auto *h = new QHBoxLayout(m_header);
  h->setContentsMargins(14, 10, 10, 10);
  h->setSpacing(8);
  h->addWidget(new Ornament(5, {}, 0, m_header), 0, Qt::AlignVCenter);
  h->addWidget(new TitleLabel(title, 13.5, 1.0, m_header), 1);
  if (trailing)
    h->addWidget(trailing, 0, Qt::AlignVCenter);
  outer->addWidget(m_header);
  auto *bodyBox = new QWidget(this);
  auto *b = new QVBoxLayout(bodyBox);
  b->setContentsMargins(padding);
  // Without a body the padded box stays and still takes the stretch.
  if (body)
    b->addWidget(body);
  outer->addWidget(bodyBox, 1);
}

void CardBox::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme &t = theme();
  // The half-pixel inset centres the 1 px pen on pixels: a card of 300 by 200 gets a box from 0.5
  // to 299.5 across and 0.5 to 185.5 down.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - 14);
  p.setPen(QPen(t.border, 1));
  p.setBrush(t.surface);
  p.drawRoundedRect(box, 10, 10);
  // bottom() is the header's last pixel row, so the half pixel puts the divider on that row's
  // centre.
  const double y = m_header->geometry().bottom() + 0.5;
  p.setPen(QPen(t.border, 1));
  p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
}
