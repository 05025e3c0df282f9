#include "ui/kit/toast_host.h"

#include "core/text/i18n.h"
#include "ui/kit/shadow.h"
#include "ui/kit/style.h"
#include "ui/kit/style_toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
constexpr int bottomMargin = 18;
// Room around the card for its shadow.
constexpr int shadowMargin = 12;
}

ToastHost::ToastHost(QWidget *window) : QWidget(window), m_window(window)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(ToastStyle::width + 2 * shadowMargin);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(shadowMargin + 16, shadowMargin + 10, shadowMargin + 8, shadowMargin + 10);
    row->setSpacing(8);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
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
    hide();
}

void ToastHost::show(const ToastRequest &toast)
{
    m_queue.append(toast);
    if (!m_current)
        showNext();
}

void ToastHost::showNext()
{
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
    place();
    QWidget::show();
    raise();
    update();
}

void ToastHost::triggerAction()
{
    if (!m_current)
        return;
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
    move((m_window->width() - width()) / 2, m_window->height() - h - bottomMargin + shadowMargin);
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
    const QRectF r = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintSoftShadow(p, r, ToastStyle::radius, 10, QPointF(0, 3), theme().shadow);
    QPainterPath path;
    path.addRoundedRect(r, ToastStyle::radius, ToastStyle::radius);
    p.fillPath(path, ToastStyle::background(m_current->kind));
    p.setPen(QPen(ToastStyle::border(), 0.8));
    p.drawPath(path);
}
