/*
 * Shows queued toasts one at a time and keeps the card off text fields. show() appends a request,
 * and showNext() takes the next one, fills the child widgets, starts the timer if the toast has no
 * action and calls place(). The timer, the close button and the action all lead back to
 * showNext(), which hides the widget once the queue is empty. place() runs again when the window
 * resizes or a covered field takes the focus. A value in m_current marks a toast as being shown,
 * so the handlers test it first.
 */
#include "ui/kit/toast_host.h"

#include "core/text/i18n.h"
#include "ui/kit/shadow.h"
#include "ui/kit/style.h"
#include "ui/kit/style_toast.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <limits>

namespace {
constexpr int bottomMargin = 18;
// Room around the card for its shadow.
constexpr int shadowMargin = 12;
// Between the card and a field it keeps off.
constexpr int fieldGap = 8;
constexpr char keepClearProperty[] = "velquoraToastKeepsClear";

// Where the person types: editable text of any kind, and what asked to be kept clear.
bool keepsClear(const QWidget *w)
{
    // A property that was not set reads as an invalid QVariant, which converts to false.
    if (w->property(keepClearProperty).toBool())
        return true;
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(w))
        return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(w) != nullptr;
}
} // namespace

QRect placeToastCard(const QRect &area, QSize card, int edgeMargin, const QList<QRect> &keepClear,
                     const std::optional<QRect> &focused)
{
    const int x = area.left() + (area.width() - card.width()) / 2;
    // QRect::bottom() is the last row inside, hence the + 1: in an area 600 high from 0, a card 50
    // high with a margin of 18 starts at 532.
    const QRect bottom(QPoint(x, area.bottom() + 1 - edgeMargin - card.height()), card);
    const int top = area.top() + edgeMargin;
    // The loop makes one pass more than there are rectangles, so the place reached by the last
    // move is tested too. It gives up once the card rises above the top margin.
    QRect r = bottom;
    // Each step clears at least one more rectangle, so there are at most as many as rectangles.
    for (qsizetype step = 0; step <= keepClear.size() && r.top() >= top; ++step) {
        int highest = std::numeric_limits<int>::max();
        for (const QRect &k : keepClear)
            if (k.intersects(r))
                highest = std::min(highest, k.top());
        // The limit is unchanged when the card covers nothing, so this place is free.
        if (highest == std::numeric_limits<int>::max())
            return r;
        // moveBottom() sets the last row covered: for a field at 500 that is 491, which leaves
        // rows 492 to 499 as the gap.
        r.moveBottom(highest - fieldGap - 1);
    }
    // From here only the focused field counts. If the card would cover it at the bottom and at the
    // top alike, the bottom is used.
    if (focused) {
        if (!bottom.intersects(*focused))
            return bottom;
        const QRect atTop(QPoint(x, top), card);
        if (!atTop.intersects(*focused))
            return atTop;
    }
    return bottom;
}

ToastHost::ToastHost(QWidget *window) : QWidget(window), m_window(window)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(ToastStyle::width + 2 * shadowMargin);
    auto *row = new QHBoxLayout(this);
    // Each margin starts with shadowMargin, so the contents stay inside the card and out of the
    // shadow's room.
    row->setContentsMargins(shadowMargin + 16, shadowMargin + 10, shadowMargin + 8, shadowMargin + 10);
    row->setSpacing(8);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    // Markup in a toast's text is shown as it is written.
    m_text->setTextFormat(Qt::PlainText);
    QFont f = uiFont(14, 500, 0.3);
    m_text->setFont(f);
    row->addWidget(m_text, 1);
    m_action = new QPushButton(this);
    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setFont(uiFont(13, 600, 0.6));
    row->addWidget(m_action);
    m_close = new QPushButton(QStringLiteral("✕"), this);
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(::tr(QStringLiteral("Dismiss")));
    m_close->setFixedWidth(28);
    row->addWidget(m_close);
    QObject::connect(m_action, &QPushButton::clicked, this, &ToastHost::triggerAction);
    QObject::connect(m_close, &QPushButton::clicked, this, &ToastHost::dismiss);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, &ToastHost::dismiss);
    window->installEventFilter(this);
    // A field that takes the keyboard under the toast: the toast steps aside.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // mapTo() below needs m_window as an ancestor, so focus in another window, or none at all,
        // stops here.
        if (!m_current || !now || !m_window || !m_window->isAncestorOf(now))
            return;
        // cardRect() is in this widget's coordinates; pos() moves it into the window's, where the
        // field is measured.
        const QRect card = cardRect().translated(pos());
        const QRect field(now->mapTo(m_window, QPoint(0, 0)), now->size());
        if (keepsClear(now) && card.intersects(field))
            place();
    });
    hide();
}

void ToastHost::keepClear(QWidget *widget)
{
    // Read at each placement, so a toast already shown heeds it from its next place().
    widget->setProperty(keepClearProperty, true);
}

QList<QRect> ToastHost::keepClearRects(std::optional<QRect> *focused) const
{
    QList<QRect> out;
    const QWidget *focus = QApplication::focusWidget();
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        if (w == this || isAncestorOf(w) || !w->isVisible() || !keepsClear(w))
            continue;
        // What of it shows: clipped by the scroll areas and frames around it.
        QRect r(w->mapTo(m_window, QPoint(0, 0)), w->size());
        for (const QWidget *p = w->parentWidget(); p && p != m_window; p = p->parentWidget())
            r &= QRect(p->mapTo(m_window, QPoint(0, 0)), p->size());
        r &= m_window->rect();
        // A field scrolled wholly out of view ends up empty here and does not push the card away.
        if (r.isEmpty())
            continue;
        out.append(r);
        // The focus may be on a child of a marked box; the whole box then counts as focused.
        if (focus && (focus == w || w->isAncestorOf(focus)))
            *focused = r;
    }
    return out;
}

void ToastHost::show(const ToastRequest &toast)
{
    m_queue.append(toast);
    if (!m_current)
        showNext();
}

void ToastHost::showNext()
{
    // Stopped first, or the time left from the previous toast could dismiss one that waits for its
    // action.
    m_timer.stop();
    if (m_queue.isEmpty()) {
        m_current.reset();
        hide();
        return;
    }
    m_current = m_queue.takeFirst();
    m_text->setText(m_current->text);
    const bool hasAction = !m_current->actionLabel.isEmpty();
    m_action->setVisible(hasAction);
    m_action->setText(m_current->actionLabel);
    // Only a toast that waits for its action needs a way to be put away by hand.
    m_close->setVisible(hasAction);
    // The colours are read again for each toast, so one shown after a theme switch has the new
    // ones.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToastStyle::textColor());
    p.setColor(QPalette::ButtonText, ToastStyle::actionColor());
    m_text->setPalette(p);
    m_action->setPalette(p);
    QPalette closePalette = p;
    closePalette.setColor(QPalette::ButtonText, ToastStyle::textColor());
    m_close->setPalette(closePalette);
    if (!hasAction)
        m_timer.start(m_current->kind == ToastKind::Error ? ToastStyle::errorMs : ToastStyle::otherMs);
    // Comes after the texts and the buttons' visibility are set, because the height is measured
    // from them.
    place();
    // Qualified because show(const ToastRequest &) hides the base class's show().
    QWidget::show();
    raise();
    update();
}

void ToastHost::triggerAction()
{
    if (!m_current)
        return;
    // Copied because showNext() replaces or resets m_current. The callback runs last, so a toast
    // it shows queues behind the one that has just moved up, or appears at once if there is none.
    const auto callback = m_current->onAction;
    showNext();
    if (callback)
        callback();
}

void ToastHost::dismiss()
{
    if (m_current)
        showNext();
}

void ToastHost::place()
{
    if (!m_window)
        return;
    adjustSize();
    const int h = sizeHint().height();
    resize(ToastStyle::width + 2 * shadowMargin, h);
    std::optional<QRect> focused;
    const QList<QRect> clear = keepClearRects(&focused);
    // The window's rect and the rectangles to keep clear share the window's coordinates, as do the
    // result and move().
    const QRect card = placeToastCard(m_window->rect(), cardRect().size(), bottomMargin, clear, focused);
    // The widget starts one shadow margin before its card: in a window 1000 wide the card is at x
    // = 270 and the widget at 258.
    move(card.topLeft() - QPoint(shadowMargin, shadowMargin));
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_current)
        place();
    return QWidget::eventFilter(watched, event);
}

QRect ToastHost::cardRect() const
{
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void ToastHost::paintEvent(QPaintEvent *)
{
    if (!m_current)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the thin border, drawn centred on the path, runs along pixel
    // centres instead of between two rows.
    const QRectF r = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Painted before the card, which then covers the part of the shadow beneath it.
    paintSoftShadow(p, r, ToastStyle::radius, 10, QPointF(0, 3), theme().shadow);
    QPainterPath path;
    path.addRoundedRect(r, ToastStyle::radius, ToastStyle::radius);
    p.fillPath(path, ToastStyle::background(m_current->kind));
    p.setPen(QPen(ToastStyle::border(), 0.8));
    p.drawPath(path);
}
