#include "ui/shell/banners.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "ui/services/centre_actions.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/press_guard.h"

#include <QEvent>

#include <cmath>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using centre::Banner;
using centre::BannerAction;

QColor toneColor(centre::Tone tone)
{
    switch (tone) {
    case centre::Tone::Green:
        return StatusColor::green();
    case centre::Tone::Amber:
        return StatusColor::amber();
    case centre::Tone::Red:
        return StatusColor::red();
    case centre::Tone::Grey:
        return StatusColor::grey();
    case centre::Tone::Purple:
        return StatusColor::purple();
    case centre::Tone::Blue:
        return StatusColor::blue();
    }
    return StatusColor::grey();
}

BannerView::BannerView(AppController *app, const Banner &banner, QWidget *parent)
    : ThemedWidget(parent), m_app(app), m_banner(banner)
{
    setObjectName(QStringLiteral("banner"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_box = new QWidget;
    m_grid = new QGridLayout(m_box);
    m_grid->setContentsMargins(14, 10, 12, 10);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(8);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    m_title = new QLabel(banner.title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_text = new QLabel(banner.text);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Only ever hidden here: showing a widget that has no parent yet opens it as a window.
    if (banner.text.isEmpty())
        m_text->hide();
    col->addWidget(m_title);
    col->addWidget(m_text);
    m_grid->addLayout(col, 0, 0);
    m_grid->setColumnStretch(0, 1);
    m_actions = new QWidget(m_box);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    m_guard = new PressGuard(this);
    for (BannerAction a : banner.actions) {
        const bool filled = centre::bannerActionFilled(a);
        auto *b = new AppButton(centre::bannerActionLabel(a), [filled] {
            ButtonStyle s = filled ? AppButtons::themeFilled() : *AppButtons::outlinedColored(StatusColor::red());
            // The same size as the session bar's buttons: a banner asks, it does not shout.
            s.fontSize = 13;
            s.letterSpacing = 0.3;
            s.padding = QMargins(12, 7, 12, 7);
            return s;
        });
        b->setCursor(Qt::PointingHandCursor);
        // A label is never clipped: the row makes room, or the actions wrap under the text.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_guard->guard(b);
        // The session is taken when the press begins: the one whose banner the person saw.
        connect(b, &QAbstractButton::pressed, this, [this] {
            m_pressedSid = m_app && m_app->state() ? m_app->state()->sessionId().value_or(QString()) : QString();
        });
        connect(b, &QAbstractButton::clicked, this, [this, a] { act(a, std::exchange(m_pressedSid, QString())); });
        row->addWidget(b, 0, Qt::AlignVCenter);
        m_buttons.append(b);
    }
    m_grid->addWidget(m_actions, 0, 1, Qt::AlignVCenter);
    m_actions->setVisible(!m_buttons.isEmpty());
    if (banner.tapOpensActivity) {
        QPointer<AppController> guard(app);
        outer->addWidget(new HoverInk(m_box, [guard] {
            if (guard)
                guard->setTab(QStringLiteral("activity"));
        }, 8));
    } else {
        outer->addWidget(m_box);
    }
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
    // A push after the answer that still shows the banner means the backend kept it waiting.
    if (app)
        connect(app, &AppController::changed, this, [this] {
            if (m_answer == Answer::Answered && m_app && m_app->revisions().state > m_answeredAt)
                setAnswer(Answer::None);
        });
}

void BannerView::setAnswer(Answer answer)
{
    const bool wasOff = m_answer != Answer::None;
    m_answer = answer;
    for (AppButton *b : std::as_const(m_buttons))
        setEnabledKeepingFocus(b, m_answer == Answer::None, this);
    // Buttons that come back are inert for a moment, as when they appear.
    if (wasOff && m_answer == Answer::None)
        m_guard->restart();
}

void BannerView::setBanner(const Banner &banner)
{
    if (banner.title != m_banner.title)
        m_title->setText(banner.title);
    if (banner.text != m_banner.text) {
        m_text->setText(banner.text);
        m_text->setVisible(!banner.text.isEmpty());
    }
    if (banner.tone != m_banner.tone)
        update();
    // The buttons of a kind never change; only their labels follow the language.
    for (qsizetype i = 0; i < m_buttons.size() && i < banner.actions.size(); ++i) {
        const QString label = centre::bannerActionLabel(banner.actions[i]);
        if (m_buttons[i]->text() != label) {
            m_buttons[i]->setText(label);
            m_buttons[i]->updateGeometry();
        }
    }
    m_banner = banner;
    arrange(width());
}

void BannerView::resizeEvent(QResizeEvent *e)
{
    ThemedWidget::resizeEvent(e);
    arrange(width());
}

void BannerView::arrange(int width)
{
    const QMargins m = m_grid->contentsMargins();
    const int need = m.left() + m.right() + minTextWidth + m_grid->horizontalSpacing() + m_actions->sizeHint().width();
    const bool wrap = !m_buttons.isEmpty() && width < need;
    if (wrap == m_wrapped)
        return;
    m_wrapped = wrap;
    m_grid->removeWidget(m_actions);
    if (wrap)
        m_grid->addWidget(m_actions, 1, 0, Qt::AlignRight);
    else
        m_grid->addWidget(m_actions, 0, 1, Qt::AlignVCenter);
    updateGeometry();
}

void BannerView::restyle()
{
    m_title->setFont(uiFont(13.5, 700));
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, theme().text);
    m_title->setPalette(tp);
    m_text->setFont(uiFont(12.5));
    QPalette hp = m_text->palette();
    hp.setColor(QPalette::WindowText, theme().hint);
    m_text->setPalette(hp);
    update();
}

void BannerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = toneColor(m_banner.tone);
    p.setPen(QPen(withAlpha(c, 0.45), 1));
    p.setBrush(withAlpha(c, 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void BannerView::act(BannerAction action, const QString &sid)
{
    AppController *app = m_app;
    if (!app || !app->state() || answering())
        return;
    switch (action) {
    case BannerAction::SendBack:
        CentreActions::sendBackDialog(this, app, sid);
        break;
    case BannerAction::ApproveRelease: {
        QPointer<BannerView> self(this);
        CentreActions::gateRelease(this, app, sid, true, [self](CentreActions::ReleaseStep step) {
            if (!self)
                return;
            switch (step) {
            case CentreActions::ReleaseStep::Dropped:
                break;
            case CentreActions::ReleaseStep::Sent:
                self->setAnswer(Answer::Sending);
                break;
            case CentreActions::ReleaseStep::Released:
                self->m_answeredAt = self->m_app ? self->m_app->revisions().state : 0;
                self->setAnswer(Answer::Answered);
                break;
            case CentreActions::ReleaseStep::Failed:
                self->setAnswer(Answer::None);
                break;
            }
        });
        break;
    }
    case BannerAction::EndQa:
        CentreActions::toggleQa(this, app);
        break;
    case BannerAction::RestartBroker:
        CentreActions::restartBroker(this, app);
        break;
    case BannerAction::Review:
        app->setTab(QStringLiteral("activity"));
        break;
    case BannerAction::RestartBackend:
        app->restartLocalBackend();
        break;
    }
}

BannerStack::BannerStack(AppController *app, QWidget *parent) : QWidget(parent), m_app(app), m_height(this, 0)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 0, 16, 0);
    m_layout->setSpacing(8);
    m_height.onStep = [this](double h) { setFixedHeight(int(std::lround(h))); };
    m_height.onFinished = [this] {
        // Settled: the stack follows its content again (a banner's text may wrap anew).
        m_layout->setEnabled(true);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setVisible(!m_views.isEmpty());
        m_layout->activate();
    };
    setVisible(false);
}

void BannerStack::glideTo(int from, int target)
{
    if (isHidden() && target == 0)
        return;
    if (!parentWidget() || !parentWidget()->isVisible() || from == target) {
        setVisible(!m_views.isEmpty());
        return;
    }
    setVisible(true);
    m_height.jumpTo(from);
    setFixedHeight(from);
    m_layout->setEnabled(false);
    placeWhole();
    m_height.animateTo(target, heightMs, QEasingCurve::OutCubic);
}

void BannerStack::placeWhole()
{
    const QMargins m = m_layout->contentsMargins();
    const int w = qMax(1, width() - m.left() - m.right());
    int y = m.top();
    for (BannerView *v : std::as_const(m_views)) {
        const int h = v->hasHeightForWidth() ? v->heightForWidth(w) : v->sizeHint().height();
        v->setGeometry(m.left(), y, w, h);
        y += h + m_layout->spacing();
    }
}

void BannerStack::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (!m_layout->isEnabled())
        placeWhole();
}

void BannerStack::setBanners(const QList<Banner> &banners)
{
    // The height shown now: the glide starts here, whatever the layout does meanwhile.
    const int shownHeight = isHidden() ? 0 : height();
    QList<BannerView *> next;
    for (const Banner &b : banners) {
        BannerView *view = nullptr;
        for (BannerView *v : std::as_const(m_views))
            if (v->kind() == b.kind)
                view = v;
        if (view)
            view->setBanner(b);
        else
            view = new BannerView(m_app, b, this);
        next.append(view);
    }
    for (BannerView *v : std::as_const(m_views)) {
        if (!next.contains(v)) {
            // A push never moves the focus to the next control: it stays with the stack.
            parkFocus(v, parentWidget() ? parentWidget() : this);
            m_layout->removeWidget(v);
            v->hide();
            v->deleteLater();
        }
    }
    const bool sameOrder = next == m_views;
    m_views = next;
    if (!sameOrder) {
        for (BannerView *v : std::as_const(m_views))
            m_layout->removeWidget(v);
        for (BannerView *v : std::as_const(m_views))
            m_layout->addWidget(v);
    }
    // The stack has margins of its own: top and bottom spacing only while it holds banners.
    m_layout->setContentsMargins(16, m_views.isEmpty() ? 0 : 10, 16, m_views.isEmpty() ? 0 : 2);
    int target = 0;
    if (!m_views.isEmpty()) {
        // A new banner counts in the height now, not when the layout would show it later.
        for (BannerView *v : std::as_const(m_views))
            if (v->isHidden())
                v->show();
        m_layout->activate();
        target = m_layout->hasHeightForWidth() && width() > 0 ? m_layout->totalHeightForWidth(width())
                                                              : m_layout->totalSizeHint().height();
    }
    if (sameOrder && !m_height.animating() && isHidden() == m_views.isEmpty())
        return;   // same banners: their own text changes relayout as usual
    glideTo(shownHeight, target);
}
