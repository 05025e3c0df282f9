/*
 * Shows a menu above a window's content. The trigger button maps its rectangle into the window's
 * overlay layer, the placement code picks a side, a width and a height limit, and the menu builds
 * its rows, joins the layer as a modal entry and animates in. A chosen row calls back into the
 * menu, which starts closing and hands the focus back before the button's callback runs. Once the
 * closing animation ends the menu deletes itself, and the layer drops its entry and hides when
 * none is left.
 */
#include "ui/kit/dropdown.h"

#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/shadow.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

// ---- overlay layer ---------------------------------------------------------------------

OverlayLayer::OverlayLayer(QWidget *window) : QWidget(window) {
  setObjectName(QStringLiteral("velquora-overlay"));
  setGeometry(window->rect());
  // The window's events reach eventFilter, which keeps the layer as large as the window and above
  // children added later.
  window->installEventFilter(this);
  hide();
}

OverlayLayer::~OverlayLayer() {
  // Entries die with the layer's children, after the members they would update.
  for (const auto &e : m_entries)
    if (e)
      disconnect(e, nullptr, this, nullptr);
}

OverlayLayer *OverlayLayer::of(QWidget *w) {
  if (!w)
    return nullptr;
  QWidget *win = w->window();
  // Direct children only: a dialog parented to this window is its child too, and a layer inside
  // that dialog must not be mistaken for this window's.
  if (auto *l = win->findChild<OverlayLayer *>(QString(), Qt::FindDirectChildrenOnly))
    return l;
  return new OverlayLayer(win);
}

void OverlayLayer::addEntry(QWidget *entry, bool modal) {
  entry->setParent(this);
  m_entries.append(entry);
  if (modal)
    m_modal.insert(entry);
  entry->installEventFilter(this);
  connect(entry, &QObject::destroyed, this, [this](QObject *o) {
    // The entry is already being destroyed here, so the pointer serves as a lookup key and is not
    // dereferenced. Its QPointer may have turned null by now, which is why the next step tests for
    // both.
    m_modal.remove(static_cast<QWidget *>(o));
    m_entries.removeIf([o](const QPointer<QWidget> &p) { return p.isNull() || p.data() == o; });
    sync();
  });
  // A widget that changes parent is hidden by setParent, and a child made after its parent was
  // shown starts hidden, so the entry needs an explicit show. The sync that follows then counts
  // its geometry.
  entry->show();
  sync();
}

QList<QWidget *> OverlayLayer::entries() const {
  QList<QWidget *> out;
  for (const auto &e : m_entries)
    if (e)
      out.append(e);
  return out;
}

// The widget must sit inside the layer's window. The layer is not its ancestor, so the corner is
// mapped up to the window first and from there into the layer; the size stays as it is.
QRect OverlayLayer::mapFromWidget(const QWidget *w, const QRect &r) const {
  return QRect(mapFrom(parentWidget(), w->mapTo(parentWidget(), r.topLeft())), r.size());
}

// Recomputes visibility, mask and stacking from the entries, so it has to run after every change
// to them. With no entry left the layer hides and the window gets its mouse input back.
void OverlayLayer::sync() {
  m_entries.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
  if (m_entries.isEmpty()) {
    hide();
    return;
  }
  bool modal = false;
  QRegion region;
  for (const auto &e : m_entries) {
    if (m_modal.contains(e.data()))
      modal = true;
    else if (e->isVisible())
      region += e->geometry();
  }
  // A modal entry lifts the mask, so the whole layer catches the mouse. Otherwise the mask is the
  // union of the visible entries and clicks beside them reach the window. setMask with an empty
  // region would mean no mask at all, hence the single pixel when nothing is visible.
  if (modal)
    clearMask();
  else
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
  show();
  raise();
}

bool OverlayLayer::eventFilter(QObject *o, QEvent *e) {
  // Both kinds of watched object arrive here. The window drives size and stacking; a hidden layer
  // needs no raise, because sync raises it when it shows.
  if (o == parentWidget()) {
    if (e->type() == QEvent::Resize)
      setGeometry(parentWidget()->rect());
    else if (e->type() == QEvent::ChildAdded && isVisible())
      raise();
  } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show ||
             e->type() == QEvent::Hide) {
    // The mask is built from the entries' geometry and visibility, so a change of either makes it
    // stale.
    sync();
  }
  return QWidget::eventFilter(o, e);
}

// ---- placement -------------------------------------------------------------------------

MenuPlacement placeMenu(const MenuPlacementInput &in) {
  MenuPlacement out;
  const QRectF &b = in.trigger;
  const QSizeF &s = in.overlay;
  double w = in.matchWidth ? b.width() : in.menuWidth;
  w = std::max(w, in.requiredWidth);
  // The cap comes last and so wins over the trigger's width and the width the entries need: in an
  // overlay 200 wide the menu gets at most 176, leaving 12 on both sides.
  w = std::min(w, s.width() - 24);
  out.width = w;
  out.naturalHeight = in.itemCount * in.itemHeight + 12;
  // Room on each side, less the 6 pixel gap used by anchorY and some space at the edge. Example:
  // overlay height 300, trigger top 200 and height 24, no inset, five items of 32. The natural
  // height is 172, below is 60 and above is 192, so the menu opens upward with its bottom at 194
  // and its top at 22.
  const double below = s.height() - (b.top() + b.height()) - 16;
  const double above = b.top() - in.topInset - 8;
  // Down is preferred: the menu goes up only when it does not fit below and there is more room
  // above. On a tie it stays below and is capped.
  out.upward = below < out.naturalHeight && above > below;
  // The floor of 60 keeps a usable panel when both sides are cramped, even though it may then run
  // past the room measured above.
  out.maxHeight = std::max(60.0, out.upward ? above : below);
  out.height = std::min(out.naturalHeight, out.maxHeight);
  out.anchorY = out.upward ? b.top() - 6 : b.top() + b.height() + 6;
  out.top = out.upward ? out.anchorY - out.height : out.anchorY;
  // The largest left edge that still leaves 12 pixels at the right. It is held at 12 or more
  // because std::clamp needs its bounds in order.
  const double L = std::max(12.0, s.width() - w - 12);
  if (in.matchWidth) {
    out.left = std::clamp(b.left(), 12.0, L);
  } else {
    // Right alignment is wanted for a trigger in the right half, or when a menu starting at the
    // trigger's left would come too near the right edge.
    const bool wantRight = b.center().x() > s.width() / 2 || b.left() + w > s.width() - 16;
    const bool canRight = b.right() >= w + 12 || s.width() - b.right() >= 12;
    out.rightAligned = wantRight && canRight;
    // The right-aligned case clamps the distance from the right edge instead of the left position.
    // Example: overlay 400 wide, trigger from 350 to 374, menu 180. The distance is 26, so left is
    // 194 and the menu ends at 374, flush with the trigger.
    if (out.rightAligned)
      out.left = s.width() - std::clamp(s.width() - b.right(), 12.0, L) - w;
    else
      out.left = std::clamp(b.left(), 12.0, L);
  }
  return out;
}

// Gives placeMenu a lower bound for the width, from the widest label at the heavy weight. The 20
// is a 14 pixel icon with its gap of 6, and the 14 is the space of the selected marker, reserved
// for every entry. A 100 pixel label with an icon thus asks for 100 + 20 + 14 + 36 = 170.
double requiredMenuWidth(const QList<GlassDropdownItem> &items, double textScale) {
  QFont f = uiFont(13 * textScale, 600);
  const QFontMetricsF fm(f);
  double widest = 0;
  for (const GlassDropdownItem &it : items)
    widest = std::max(widest, fm.horizontalAdvance(it.label) + (it.icon.isEmpty() ? 0 : 20) + 14);
  return widest + 36;
}

// ---- entry row -------------------------------------------------------------------------

GlassDropdownItemWidget::GlassDropdownItemWidget(const GlassDropdownItem &item, bool selected, const Look &look,
                                                 std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_item(item), m_selected(selected), m_look(look), m_onTap(std::move(onTap)), m_tint(this, 0) {
  setAttribute(Qt::WA_Hover);
  setCursor(m_item.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Entries take the keyboard: Up and Down move, Enter and Space choose.
  setFocusPolicy(m_item.enabled ? Qt::StrongFocus : Qt::NoFocus);
  QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Labels can wrap, so a row's height depends on its width. Without this flag the layout would
  // not ask heightForWidth, and the menu's measured height would be wrong.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setAccessibleName(m_item.label);
}

// Measuring and painting share this font. The selected row is heavier and so wider; measuring it
// with another weight would break its lines in different places.
QFont GlassDropdownItemWidget::labelFont() const {
  return uiFont(m_look.fontSize, m_selected ? 600 : 400, 0.3);
}

QColor GlassDropdownItemWidget::labelColor() const { return m_item.color.value_or(m_look.textColor); }

// The accent outranks the entry's own colour here, whereas the label keeps that colour in every
// state.
QColor GlassDropdownItemWidget::iconColor() const {
  if (active() || m_selected || (m_keyFocus && hasFocus()))
    return m_look.accent;
  return m_item.color.value_or(m_look.mutedColor);
}

namespace {
// The margins lie outside the tinted box and the padding inside it. Sizing and painting both use
// them, so they have to change together.
constexpr double kMarginH = 5, kMarginV = 1.5, kPadH = 11, kPadV = 8;
}

// Must subtract the same widths as paintEvent, or wrapped text gets clipped. Example: at width
// 200, a selected row with a 14 pixel icon has 200 - 32 - 20 - 14 = 134 for its label; text 30
// high then gives 19 + 30 = 49.
int GlassDropdownItemWidget::heightForWidth(int w) const {
  double avail = w - 2 * (kMarginH + kPadH);
  if (!m_item.icon.isEmpty())
    avail -= m_look.iconSize + 6;
  if (m_selected)
    avail -= 14;
  const QFontMetrics fm(labelFont());
  // The floor of 10 keeps the wrapping width positive in a very narrow row. One-line rows elide
  // instead of wrapping, so their height ignores the width.
  const int th = m_look.oneLine ? fm.height()
                                : fm.boundingRect(QRect(0, 0, std::max(10, int(avail)), 100000), Qt::TextWordWrap, m_item.label).height();
  return int(std::ceil(2 * (kMarginV + kPadV) + std::max(th, m_look.iconSize)));
}

QSize GlassDropdownItemWidget::sizeHint() const {
  const QFontMetrics fm(labelFont());
  int w = int(2 * (kMarginH + kPadH)) + fm.horizontalAdvance(m_item.label) + (m_item.icon.isEmpty() ? 0 : m_look.iconSize + 6) +
          (m_selected ? 14 : 0);
  return QSize(w, heightForWidth(w));
}

void GlassDropdownItemWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!m_item.enabled)
    p.setOpacity(0.38);
  const QRectF box = QRectF(rect()).adjusted(kMarginH, kMarginV, -kMarginH, -kMarginV);
  const double t = m_tint.value();
  const QColor activeBg = withAlpha(m_look.accent, m_look.dark ? 0.16 : 0.11);
  const QColor selBg = m_selected ? withAlpha(m_look.accent, m_look.dark ? 0.10 : 0.06) : QColor(Qt::transparent);
  QColor bg = selBg;
  // Qt::transparent is black without alpha. Starting an unselected row from the accent at alpha 0
  // instead keeps the hue steady while the tint fades in.
  if (t > 0)
    bg = blend(selBg.alpha() ? selBg : withAlpha(m_look.accent, 0), activeBg, t);
  if (bg.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(box, 5, 5);
  }
  const double barA = m_selected ? 1.0 : t;
  if (barA > 0.01) {
    p.save();
    // The clip makes the 2 pixel bar follow the box's rounded corners on the left.
    QPainterPath clip;
    clip.addRoundedRect(box, 5, 5);
    p.setClipPath(clip);
    p.fillRect(QRectF(box.left(), box.top(), 2, box.height()), withAlpha(m_look.accent, barA));
    p.restore();
  }
  QRectF content = box.adjusted(kPadH, kPadV, -kPadH, -kPadV);
  if (!m_item.icon.isEmpty()) {
    const QPixmap pm = Icons::pixmap(m_item.icon, iconColor(), m_look.iconSize, devicePixelRatioF());
    // The icon is centred in the first 20 pixels at most, so beside a wrapped label it stays near
    // the first line: with content 48 high and a 14 pixel icon it sits 3 below the top.
    p.drawPixmap(QPointF(content.left(), content.top() + (std::min(content.height(), 20.0) - m_look.iconSize) / 2), pm);
    content.setLeft(content.left() + m_look.iconSize + 6);
  }
  if (m_selected) {
    p.save();
    // A 5.5 pixel square turned by 45 degrees reaches about 3.9 to each side, so a centre 4 inside
    // the edge keeps its tip within the content. The 14 pixels taken off afterwards match those in
    // heightForWidth.
    p.translate(content.right() - 4, box.center().y());
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(m_look.accent);
    p.drawRect(QRectF(-2.75, -2.75, 5.5, 5.5));
    p.restore();
    content.setRight(content.right() - 14);
  }
  p.setFont(labelFont());
  p.setPen(labelColor());
  if (m_look.oneLine)
    p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, elidedLine(m_item.label, QFontMetricsF(p.font()), content.width()));
  else
    p.drawText(content, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_item.label);
}

void GlassDropdownItemWidget::enterEvent(QEnterEvent *) {
  m_hover = true;
  if (m_item.enabled)
    m_tint.animateTo(1, 140, QEasingCurve::OutCubic);
  update();
}

void GlassDropdownItemWidget::leaveEvent(QEvent *) {
  m_hover = false;
  // Hover and keyboard focus share one tint. The pointer's leaving must not fade it while the
  // keyboard still holds the row; focusOutEvent makes the opposite check.
  if (!(m_keyFocus && hasFocus()))
    m_tint.animateTo(0, 140, QEasingCurve::OutCubic);
  update();
}

// Accepting the press keeps it from travelling up to the menu and makes this row the receiver of
// the matching release.
void GlassDropdownItemWidget::mousePressEvent(QMouseEvent *e) { e->accept(); }

void GlassDropdownItemWidget::mouseReleaseEvent(QMouseEvent *e) {
  e->accept();
  // A release outside the row chooses nothing, so a press can be taken back by dragging away. A
  // disabled row leaves the menu open.
  if (!m_item.enabled || !rect().contains(e->position().toPoint()))
    return;
  if (m_onTap)
    m_onTap();
}

void GlassDropdownItemWidget::keyPressEvent(QKeyEvent *e) {
  switch (e->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Space:
    if (m_item.enabled && m_onTap)
      m_onTap();
    return;
  case Qt::Key_Down:
    // QWidget passes this request up through the parents until it meets the menu's own
    // focusNextPrevChild, so the arrow keys and Tab take the same path.
    focusNextPrevChild(true);
    return;
  case Qt::Key_Up:
    focusNextPrevChild(false);
    return;
  default:
    QWidget::keyPressEvent(e);
  }
}

void GlassDropdownItemWidget::focusInEvent(QFocusEvent *e) {
  // A menu opened by the mouse puts the focus on its first entry quietly.
  if (e->reason() != Qt::PopupFocusReason)
    markKeyFocus();
  QWidget::focusInEvent(e);
}

// Separate from focusInEvent because a menu opened by a key has given its row the focus quietly;
// showKeyFocus then calls this to light it up.
void GlassDropdownItemWidget::markKeyFocus() {
  m_keyFocus = true;
  m_tint.animateTo(1, 140, QEasingCurve::OutCubic);
}

void GlassDropdownItemWidget::focusOutEvent(QFocusEvent *e) {
  m_keyFocus = false;
  if (!m_hover)
    m_tint.animateTo(0, 140, QEasingCurve::OutCubic);
  QWidget::focusOutEvent(e);
}

// ---- the open menu ---------------------------------------------------------------------

namespace {

class PanelFrame : public QWidget {
public:
  explicit PanelFrame(QWidget *parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = themeIsDark();
    p.setPen(QPen(withAlpha(theme().accent, dark ? 0.45 : 0.5), 0.8));
    p.setBrush(AppColors::cardBackground());
    // An inset of half the 0.8 pen keeps the whole outline inside the widget, where it is not cut
    // off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 8, 8);
  }
};

class DividerLine : public QWidget {
public:
  explicit DividerLine(QWidget *parent) : QWidget(parent) { setFixedHeight(9); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    // The line is centred in the fixed height of 9: 4.1 plus half of 0.8 is 4.5.
    p.fillRect(QRectF(12, 4.1, width() - 24, 0.8), withAlpha(theme().accent, 0.3));
  }
};

} // namespace

DropdownMenu::DropdownMenu(OverlayLayer *layer, const MenuPlacement &place, const QList<GlassDropdownItem> &items,
                           const std::optional<QVariant> &selected, std::function<void(const QVariant &)> onChosen)
    : QWidget(layer), m_place(place), m_onChosen(std::move(onChosen)), m_t(this, 0) {
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("menu"));
  // The menu covers the whole layer, not just the panel, so that a press beside the panel lands on
  // it and dismisses it.
  setGeometry(layer->rect());
  m_panel = new PanelFrame(this);
  auto *scroll = new QScrollArea(m_panel);
  scroll->setFocusPolicy(Qt::NoFocus);   // the entries take the keys, not their frame
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  auto *col = new QWidget;
  col->setAutoFillBackground(false);
  auto *v = new QVBoxLayout(col);
  v->setContentsMargins(0, 4, 0, 4);
  v->setSpacing(0);

  GlassDropdownItemWidget::Look look;
  look.dark = themeIsDark();
  look.fontSize = 12;
  look.iconSize = 14;
  look.accent = theme().accent;
  look.textColor = theme().text;
  look.mutedColor = theme().hint;
  for (const GlassDropdownItem &it : items) {
    // The divider goes above the entry that carries the flag, and the entry itself still follows.
    if (it.divider) {
      v->addWidget(new DividerLine(col));
    }
    // Without a selected value no row is marked, not even one whose own value is a null QVariant.
    const bool sel = selected && it.value == *selected;
    const QVariant value = it.value;
    auto *row = new GlassDropdownItemWidget(it, sel, look, [this, value] { choose(value); }, col);
    m_rows.append(row);
    v->addWidget(row);
  }
  scroll->setWidget(col);
  auto *pl = new QVBoxLayout(m_panel);
  pl->setContentsMargins(1, 1, 1, 1);
  pl->addWidget(scroll);

  // Real content height, capped by the room on the chosen side.
  col->setFixedWidth(int(place.width) - 2);
  // The measured height replaces placeMenu's estimate, which knows neither wrapped labels nor
  // dividers. The 2 taken from the width and added to the height is the panel layout's margin of 1
  // on each side.
  const int contentH = v->totalHeightForWidth(int(place.width) - 2) + 2;
  const double h = std::min<double>(contentH, place.maxHeight);
  // Entries that fit need no scroll bar; only a capped panel scrolls.
  scroll->setVerticalScrollBarPolicy(contentH <= place.maxHeight ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  m_place.height = h;
  // An upward menu keeps its bottom at the anchor, so its top has to follow the real height:
  // anchor 194 and height 150 give a top of 44.
  m_place.top = place.upward ? place.anchorY - h : place.anchorY;
  // The fixed width served the measuring. It is released so that the scroll area can fit the
  // column to its viewport, which is narrower when a scroll bar shows.
  col->setMinimumWidth(0);
  col->setMaximumWidth(QWIDGETSIZE_MAX);
  m_panel->setGeometry(QRect(int(std::round(m_place.left)), int(std::round(m_place.top)), int(std::round(place.width)),
                             int(std::round(h))));
  // Joining the layer shows the menu, which has to happen before a row can take the focus.
  layer->addEntry(this, true);
  // The selected entry, else the first enabled one, takes the focus; without one the menu does.
  QWidget *first = nullptr;
  // The first enabled row is taken provisionally and gives way to an enabled selected one; once a
  // selected row is held, later ones do not replace it. The cast holds because this variable is
  // assigned nothing but rows.
  for (GlassDropdownItemWidget *row : std::as_const(m_rows))
    if (row->item().enabled && (!first || (row->selected() && !static_cast<GlassDropdownItemWidget *>(first)->selected())))
      first = row;
  if (first)
    first->setFocus(Qt::PopupFocusReason);
  else
    setFocus();
  m_t.onStep = [this](double t) { applyProgress(t); };
  // This also fires at the end of the opening animation, so the closing flag decides whether the
  // menu goes away.
  m_t.onFinished = [this] {
    if (m_closing)
      deleteLater();
  };
  // Puts the panel in its starting state before the first frame, so it does not flash at full
  // size.
  applyProgress(0);
  m_t.animateTo(1, 180, QEasingCurve::OutCubic);
}

// Maps progress to position, opacity and the revealed part. The panel slides away from the trigger
// into place over 5% of its height: at height 160 and t 0.5 it is 4 pixels short, above its place
// for a downward menu and below it for an upward one.
void DropdownMenu::applyProgress(double t) {
  const double h = m_place.height;
  const double slide = (1 - t) * 0.05 * h * (m_place.upward ? 1 : -1);
  m_panel->move(int(std::round(m_place.left)), int(std::round(m_place.top + slide)));
  // At rest the effect and the mask are dropped, so the panel paints directly instead of through
  // an offscreen image.
  if (t >= 1) {
    m_panel->setGraphicsEffect(nullptr);
    m_panel->clearMask();
  } else {
    auto *fx = qobject_cast<QGraphicsOpacityEffect *>(m_panel->graphicsEffect());
    if (!fx) {
      fx = new QGraphicsOpacityEffect(m_panel);
      m_panel->setGraphicsEffect(fx);
    }
    fx->setOpacity(std::clamp(t, 0.0, 1.0));
    // The reveal grows from the edge next to the trigger: at height 160 and t 0.25, 40 pixels
    // show, and an upward menu's mask starts at y 120. At least one row of pixels stays, since an
    // empty mask would uncover the whole panel.
    const int vis = std::max(1, int(std::ceil(h * std::clamp(t, 0.0, 1.0))));
    m_panel->setMask(m_place.upward ? QRegion(0, int(h) - vis, m_panel->width(), vis)
                                    : QRegion(0, 0, m_panel->width(), vis));
  }
  update();
}

void DropdownMenu::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const double t = std::clamp(m_t.value(), 0.0, 1.0);
  const QColor barrier = theme().barrier;
  p.fillRect(rect(), withAlpha(barrier, barrier.alphaF() * t));
  p.setOpacity(t);
  const bool dark = themeIsDark();
  // The menu paints the shadow because the panel cannot draw outside its own rectangle.
  paintSoftShadow(p, QRectF(m_panel->geometry()), 8, 18, QPointF(0, 8),
                  dark ? withAlpha(theme().shadow, 0.5) : theme().shadow);
}

void DropdownMenu::mousePressEvent(QMouseEvent *e) {
  e->accept();
  // A press on the panel that no row took, such as one on a divider, is used up without closing
  // the menu.
  if (!m_panel->geometry().contains(e->position().toPoint()))
    dismiss();
}

void DropdownMenu::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  // Keys that neither a row nor Escape handled stop here, so they do not travel on to the window
  // beneath.
  e->accept();
}

bool DropdownMenu::focusNextPrevChild(bool next) { return cycleFocusWithin(this, next); }

void DropdownMenu::showKeyFocus() {
  for (GlassDropdownItemWidget *row : std::as_const(m_rows))
    if (row->hasFocus())
      row->markKeyFocus();
}

void DropdownMenu::dismiss() {
  if (m_closing)
    return;
  // Set before anything else, because handing the focus back can run other code; a second dismiss
  // or choose then returns at once.
  m_closing = true;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The focus goes back before a chosen action runs, so a dialog it opens hands it back there too.
  for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (w == this) {
      clearFocus();
      break;
    }
  // The rows live on until the fade ends, so they leave the tab order now and Tab cannot land on
  // one.
  setFocusPolicy(Qt::NoFocus);
  for (GlassDropdownItemWidget *row : std::as_const(m_rows))
    row->setFocusPolicy(Qt::NoFocus);
  m_return.restore();
  m_t.animateTo(0, 180, QEasingCurve::InCubic);
}

void DropdownMenu::choose(const QVariant &v) {
  // A row pressed during the closing animation is ignored, so the callback runs at most once per
  // menu.
  if (m_closing)
    return;
  auto cb = m_onChosen;
  dismiss();
  if (cb)
    cb(v);
}

// ---- trigger ---------------------------------------------------------------------------

GlassDropdownButton::GlassDropdownButton(QWidget *parent) : TapSurface({}, parent), m_wash(this, 0) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  syncLook();
}

void GlassDropdownButton::setChild(QWidget *child) {
  m_child = child;
  // Call this once: a widget accepts a single layout.
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(4, 2, 4, 2);
  l->addWidget(child);
  // Mouse events pass through the child to the button, which then sees hover and taps over its
  // whole area.
  child->setAttribute(Qt::WA_TransparentForMouseEvents);
  syncLook();
}

void GlassDropdownButton::setItems(const QList<GlassDropdownItem> &items) {
  m_items = items;
  syncLook();
}

void GlassDropdownButton::setEnabledFlag(bool e) {
  m_enabled = e;
  syncLook();
}

void GlassDropdownButton::syncLook() {
  setCursor(tappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(tappable() ? Qt::StrongFocus : Qt::NoFocus);
  if (m_child) {
    if (!m_enabled) {
      // setGraphicsEffect takes ownership and deletes the previous effect, so repeated calls leave
      // just one.
      auto *fx = new QGraphicsOpacityEffect(m_child);
      fx->setOpacity(0.45);
      m_child->setGraphicsEffect(fx);
    } else {
      m_child->setGraphicsEffect(nullptr);
    }
  }
  if (!tappable()) {
    // A button that stops being tappable under the pointer would otherwise stay lit; the wash is
    // cut off at once, not faded.
    m_hover = m_pressed = false;
    m_wash.jumpTo(0);
  }
  update();
}

QSize GlassDropdownButton::sizeHint() const {
  if (m_child)
    return QWidget::sizeHint();
  return QSize(18 + m_padding.left() + m_padding.right(), 18 + m_padding.top() + m_padding.bottom());
}

void GlassDropdownButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor a = theme().accent;
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (m_keyFocus && hasFocus() && tappable()) {
    p.setPen(QPen(withAlpha(a, 0.9), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }
  // With a child the button paints just the animated wash behind it. The icon form below returns
  // to plain fills that switch without a fade, with pressed outranking hover.
  if (m_child) {
    const double w = m_wash.value();
    if (w > 0.001) {
      p.setPen(QPen(withAlpha(a, 0.4 * w), 1));
      p.setBrush(withAlpha(a, 0.09 * w));
      p.drawRoundedRect(r, 6, 6);
    }
    return;
  }
  if (tappable() && (m_hover || m_pressed)) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(a, m_pressed ? 0.2 : (themeIsDark() ? 0.16 : 0.10)));
    p.drawRoundedRect(r, 6, 6);
  }
  const QString icon = m_icon.isEmpty() ? QStringLiteral("more") : m_icon;
  const QPixmap pm = Icons::pixmap(icon, theme().icons, 18, devicePixelRatioF());
  p.drawPixmap(QPointF((width() - 18) / 2.0, (height() - 18) / 2.0), pm);
}

void GlassDropdownButton::feedbackChanged() {
  m_wash.animateTo(m_hover ? 1 : 0, 150, QEasingCurve::OutCubic);
  update();
}

void GlassDropdownButton::keyPressEvent(QKeyEvent *e) {
  const int k = e->key();
  if (tappable() && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_Down)) {
    // showDropdown can return null, for instance when a menu is already up. The key is used up
    // either way, so it does not reach the base class.
    if (DropdownMenu *menu = showDropdown())
      menu->showKeyFocus();
    return;
  }
  TapSurface::keyPressEvent(e);
}

DropdownMenu *GlassDropdownButton::showDropdown() {
  if (!tappable() || m_menu)
    return nullptr;
  OverlayLayer *layer = OverlayLayer::of(this);
  MenuPlacementInput in;
  // The menu is a child of the layer, so trigger and overlay must both be in the layer's
  // coordinates.
  in.trigger = QRectF(layer->mapFromWidget(this, rect()));
  in.overlay = QSizeF(layer->size());
  // Count times height is an estimate that picks the side. The menu later measures its real height
  // but keeps that side, so a poor item height can send it the wrong way.
  in.itemCount = int(m_items.size());
  in.itemHeight = m_itemHeight;
  in.menuWidth = m_menuWidth;
  in.matchWidth = m_matchWidth;
  in.requiredWidth = requiredMenuWidth(m_items);
  const MenuPlacement place = placeMenu(in);
  QPointer<GlassDropdownButton> self(this);
  // The separate flag tells "no value set" from a value that is itself a null QVariant.
  m_menu = new DropdownMenu(layer, place, m_items, m_hasValue ? std::optional<QVariant>(m_value) : std::nullopt,
                            [self](const QVariant &v) {
                              // The button may be gone by the time an entry is chosen.
                              if (self && self->m_onChanged)
                                self->m_onChanged(v);
                            });
  m_menu->setFocusFallback(this);
  // The menu now covers the button, so the hover state is cleared here rather than left to wait
  // for a leave event.
  m_hover = false;
  m_wash.animateTo(0, 150, QEasingCurve::OutCubic);
  return m_menu;
}
