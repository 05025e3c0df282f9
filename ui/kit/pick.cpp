/*
 * Shows one chosen value out of a list as text with a chevron, and opens a menu of the choices
 * through a GlassDropdownButton. The Pick holds the value, items and callback; its PickFace keeps
 * no copy and reads the text and state back from the Pick on each paint. Setters store the new
 * data and then call rebuild(), which refills the button and has the face measured and drawn
 * again. The free paint functions are shared, so a face drawn by paintPickFace() in a list matches
 * a live Pick inside boxed().
 */
#include "ui/kit/pick.h"

#include "ui/kit/dropdown.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/themed_widget.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace {
constexpr double kPickPadX = 10, kPickPadY = 6;
// Beside the text: the chevron and a gap before it.
constexpr int kPickChevronRoom = 20;
// The drop-down button's margin on each side of its face.
constexpr int kPickFaceMargin = 4;

// A Pick's text and chevron inside its box's padding.
void paintPickText(QPainter &p, const QRectF &r, const QString &text, bool hasSelection, bool enabled) {
  const Theme &t = theme();
  const QFont f = uiFont(13, 500);
  p.setFont(f);
  p.setPen(hasSelection ? t.text : t.hint);
  // The chevron's room comes off the right: in a 200 px wide r the text gets 180 px, then a 2 px
  // gap, then the 18 px icon from 182 to 200.
  const QRectF textRect(r.left(), r.top() + 2, r.width() - kPickChevronRoom, r.height() - 4);
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             elidedLine(text, QFontMetrics(f), int(textRect.width())));
  const QColor ic = enabled ? t.primary : t.disabled;
  // The icon is rendered at the device's pixel ratio so it stays sharp on scaled screens; a
  // painter without a device counts as 1.0.
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  p.drawPixmap(QPointF(r.right() - 18, r.top() + (r.height() - 18) / 2.0), Icons::pixmap(QStringLiteral("expand_more"), ic, 18, dpr));
}

void paintPickBox(QPainter &p, const QRectF &r, bool hovered) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(hovered ? theme().accent : theme().border, 1));
  p.setBrush(Qt::NoBrush);
  // Half a pixel in on each side puts the 1 px pen's centre in the middle of a pixel row, so the
  // whole line stays inside r.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.restore();
}
} // namespace

// Each side loses 10 + 4 px, so a 200 px wide box leaves 172 px, of which 152 go to the text once
// the chevron has its 20.
void paintPickFace(QPainter &p, const QRectF &rect, const QString &text, bool hasSelection, bool enabled, bool hovered) {
  paintPickBox(p, rect, hovered);
  // The box's padding, then the drop-down button's own margin around its face; the text and
  // the chevron sit on the box's middle, whatever its height.
  paintPickText(p, rect.adjusted(kPickPadX + kPickFaceMargin, 0, -kPickPadX - kPickFaceMargin, 0), text, hasSelection,
                enabled);
}

class PickFace : public ThemedWidget {
public:
  explicit PickFace(Pick *pick) : ThemedWidget(pick), m_pick(pick) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(uiFont(13, 500));
    // The height is never less than the 18 px chevron, and the added 4 matches the 2 px that
    // paintPickText() trims above and below: a 16 px font gives 22.
    return QSize(fm.horizontalAdvance(m_pick->buttonText()) + kPickChevronRoom + 4, std::max(fm.height(), 18) + 4);
  }
  // A layout may squeeze the face down to 40 px, which leaves 20 px for the text; paintPickText()
  // then elides it.
  QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    paintPickText(p, QRectF(rect()), m_pick->buttonText(), m_pick->hasSelection(), m_pick->isPickEnabled());
  }

private:
  Pick *m_pick;
};

Pick::Pick(const QVariant &value, const QList<PickItem> &items, std::function<void(const QVariant &)> onChanged,
           const QString &hint, const QVariantList &dividers,
           std::function<std::optional<QString>(const QVariant &)> labelOf, QWidget *parent)
    : QWidget(parent), m_value(value), m_items(items), m_onChanged(std::move(onChanged)), m_hint(hint),
      m_dividers(dividers), m_labelOf(std::move(labelOf)) {
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  m_face = new PickFace(this);
  m_button = new GlassDropdownButton(this);
  m_button->setChild(m_face);
  m_button->setMenuWidth(160);
  m_button->setItemHeight(32);
  m_button->setMatchWidth(true);
  // A menu choice is only passed on to the callback. m_value stays as it is here, so buttonText()
  // follows the choice once the owner calls setValue().
  m_button->setOnChanged([this](const QVariant &v) {
    if (m_onChanged)
      m_onChanged(v);
  });
  l->addWidget(m_button);
  rebuild();
}

// With duplicate values the first item wins. Two invalid QVariants compare equal, so an item that
// stands for "none" can be the selected one.
int Pick::selectedIndex(const QList<PickItem> &items, const QVariant &value) {
  for (int i = 0; i < items.size(); ++i)
    if (items.at(i).value == value)
      return i;
  return -1;
}

// The hint stands in when no item matches m_value. Otherwise labelOf may replace the item's label
// on the face, and where it returns nullopt the label from the menu is used.
QString Pick::buttonText() const {
  const int i = selectedIndex(m_items, m_value);
  if (i < 0)
    return m_hint;
  if (m_labelOf)
    if (const auto s = m_labelOf(m_items.at(i).value))
      return *s;
  return m_items.at(i).label;
}

// Measures the item's own label as well as its labelOf text, in the font the face paints with. A
// widest text of 100 px gives 100 + 1 + 20 + 8 = 129; the padding that boxed() adds is not
// included.
int Pick::wholeWidth() const {
  const QFontMetrics fm(uiFont(13, 500));
  int widest = fm.horizontalAdvance(m_hint);
  for (const PickItem &it : m_items) {
    widest = std::max(widest, fm.horizontalAdvance(it.label));
    if (m_labelOf)
      if (const auto s = m_labelOf(it.value))
        widest = std::max(widest, fm.horizontalAdvance(*s));
  }
  // A pixel of slack: the painter's text rectangle rounds where the metrics do not.
  return widest + 1 + kPickChevronRoom + 2 * kPickFaceMargin;
}

int Pick::textRoom() const { return m_face->width() - kPickChevronRoom; }

void Pick::setValue(const QVariant &value) {
  m_value = value;
  rebuild();
}

void Pick::setItems(const QList<PickItem> &items) {
  m_items = items;
  rebuild();
}

// Must run after any change to m_items or m_value, because the button holds its own entries and
// value. It needs both m_button and m_face, hence its place at the end of the constructor.
void Pick::rebuild() {
  QList<GlassDropdownItem> entries;
  for (const PickItem &it : m_items) {
    GlassDropdownItem e;
    e.value = it.value;
    e.label = it.label;
    e.divider = m_dividers.contains(it.value);
    entries.append(e);
  }
  m_button->setItems(entries);
  const int i = selectedIndex(m_items, m_value);
  m_button->setValue(i >= 0 ? m_items.at(i).value : QVariant());
  // Passed separately because an invalid value is ambiguous: it can be a real "none" item or mean
  // that nothing matches.
  m_button->setHasValue(i >= 0);
  m_button->setEnabledFlag(bool(m_onChanged));
  // The face's size hint depends on the current text, so the layout has to ask again; update()
  // alone would repaint at the old size.
  m_face->updateGeometry();
  m_face->update();
}

// ---- boxed --------------------------------------------------------------------------

namespace {
class BoxFrame : public ThemedWidget {
public:
  explicit BoxFrame(QWidget *parent) : ThemedWidget(parent) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    paintPickBox(p, QRectF(rect()), false);
  }
};
} // namespace

// The layout makes child a child of the box, and the box belongs to parent, or to the caller when
// parent is null. The padding adds 20 px to the width and 12 to the height, so a Pick 129 px wide
// needs a box of 149.
QWidget *boxed(QWidget *child, QWidget *parent) {
  auto *box = new BoxFrame(parent);
  auto *l = new QHBoxLayout(box);
  l->setContentsMargins(int(kPickPadX), int(kPickPadY), int(kPickPadX), int(kPickPadY));
  l->addWidget(child);
  return box;
}
