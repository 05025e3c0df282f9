#include "ui/shell/banners.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "ui/services/centre_actions.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/press_guard.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/pointer_hold.h"
#include "ui/shell/session_bar.h"
#include "core/text/i18n.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

#include <cmath>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using centre::Banner;
using centre::BannerAction;

namespace {
// What a folded banner's title says when hovered: the whole title and its text.
QString foldedTip(const Banner &banner)
{
    return banner.text.isEmpty() ? banner.title : banner.title + u'\n' + banner.text;
}
} // namespace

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
    m_foldTitle = new ElideLine(ElideLine::Role::Strong);
    m_foldTitle->setText(banner.title);
    m_foldTitle->hide();
    col->addWidget(m_title);
    col->addWidget(m_text);
    col->addWidget(m_foldTitle);
    m_grid->addLayout(col, 0, 0);
    m_grid->setColumnStretch(0, 1);
    m_actions = new QWidget(m_box);
    m_actionRow = new QBoxLayout(QBoxLayout::LeftToRight, m_actions);
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(8);
    m_actionRow->addStretch(1);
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
        m_actionRow->addWidget(b, 0, Qt::AlignVCenter);
        m_buttons.append(b);
    }
    m_grid->addWidget(m_actions, 0, 1, Qt::AlignVCenter);
    m_actions->setVisible(!m_buttons.isEmpty());
    // The buttons never hold the banner wide: too narrow for them beside the text, they move
    // under it (arrange), so the row itself asks for no minimum.
    m_actions->setMinimumWidth(1);
    m_toggle = new AppButton(QString(), [] {
        ButtonStyle s = AppButtons::themeText();
        s.padding = QMargins(5, 5, 5, 5);
        return s;
    }, m_box);
    m_toggle->setIconName(QStringLiteral("expand_more"));
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_toggle->hide();
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        if (onToggle)
            onToggle();
    });
    m_grid->addWidget(m_toggle, 0, 2, Qt::AlignTop);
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

bool BannerView::setBanner(const Banner &banner)
{
    const bool changed = banner.title != m_banner.title || banner.text != m_banner.text;
    if (banner.title != m_banner.title) {
        m_title->setText(banner.title);
        m_foldTitle->setText(banner.title);
    }
    if (banner.text != m_banner.text) {
        m_text->setText(banner.text);
        m_text->setVisible(!banner.text.isEmpty() && (m_fold == Fold::Whole || m_fold == Fold::Opened));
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
    const bool folded = m_fold == Fold::Folded || m_fold == Fold::Line;
    m_foldTitle->setToolTip(folded ? plainToolTip(foldedTip(m_banner)) : QString());
    arrange(width());
    return changed;
}

void BannerView::setFold(Fold fold, int width)
{
    if (fold != m_fold) {
        m_fold = fold;
        const bool folded = fold == Fold::Folded || fold == Fold::Line;
        // A folded line is a line: slimmer margins than a whole banner.
        m_grid->setContentsMargins(14, folded ? 5 : 10, 12, folded ? 5 : 10);
        m_title->setVisible(!folded);
        m_text->setVisible(!folded && !m_banner.text.isEmpty());
        m_foldTitle->setVisible(folded);
        m_foldTitle->setToolTip(folded ? plainToolTip(foldedTip(m_banner)) : QString());
        m_toggle->setVisible(fold != Fold::Whole);
        m_grid->setAlignment(m_toggle, folded ? Qt::AlignVCenter : Qt::AlignTop);
        m_toggle->setIconName(folded ? QStringLiteral("expand_more") : QStringLiteral("expand_less"));
        m_toggle->setToolTip(folded ? ::tr(QStringLiteral("Expand")) : ::tr(QStringLiteral("Collapse")));
        relayoutNow();
    }
    arrange(width);
}

void BannerView::resizeEvent(QResizeEvent *e)
{
    ThemedWidget::resizeEvent(e);
    arrange(width());
}

BannerView::Actions BannerView::placeFor(Fold fold, int width) const
{
    const QMargins m = m_grid->contentsMargins();
    const int gap = m_grid->horizontalSpacing();
    const int inner = width - m.left() - m.right();
    const int room = fold == Fold::Whole ? inner : inner - m_toggle->sizeHint().width() - gap;
    const int row = actionsRowWidth();
    if (fold == Fold::Line)
        return Actions::Hidden;
    if (fold == Fold::Folded)
        return room - gap - row >= minFoldedTitle ? Actions::Beside : Actions::Hidden;
    if (room - gap - row >= minTextWidth)
        return Actions::Beside;
    return row <= inner ? Actions::Under : Actions::Stacked;
}

int BannerView::actionsRowWidth() const
{
    int w = 0;
    for (const AppButton *b : m_buttons)
        w += b->sizeHint().width() + (w > 0 ? m_actionRow->spacing() : 0);
    return w;
}

void BannerView::arrange(int width)
{
    if (!m_buttons.isEmpty())
        placeActions(placeFor(m_fold, width));
}

void BannerView::placeActions(Actions place)
{
    if (place == m_place)
        return;
    m_place = place;
    m_grid->removeWidget(m_actions);
    m_actions->setVisible(place != Actions::Hidden);
    m_actionRow->setDirection(place == Actions::Stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // One per line, the buttons stand at the right edge, as the row does.
    for (AppButton *b : std::as_const(m_buttons))
        m_actionRow->setAlignment(b, place == Actions::Stacked ? Qt::AlignRight : Qt::AlignVCenter);
    if (place == Actions::Beside)
        m_grid->addWidget(m_actions, 0, 1, Qt::AlignVCenter);
    else if (place != Actions::Hidden)
        m_grid->addWidget(m_actions, 1, 0, 1, 3, Qt::AlignRight);
    relayoutNow();
}

void BannerView::relayoutNow()
{
    // The stack measures the banner right after a change: every level from the box up forgets
    // its measures now rather than at the next layout pass.
    for (QWidget *w = m_box; w; w = w == this ? nullptr : w->parentWidget()) {
        if (QLayout *l = w->layout()) {
            l->invalidate();
            l->activate();
        }
        w->updateGeometry();
    }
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
    // Banners that waited for a held button come in once it is let go, after the release has
    // reached the control it was meant for.
    connect(&PointerHold::instance(), &PointerHold::released, this, [this] {
        if (std::optional<Pending> p = std::exchange(m_deferred, std::nullopt))
            setBanners(p->banners, p->online);
    }, Qt::QueuedConnection);
}

void BannerStack::glideTo(int from, int target)
{
    if (isHidden() && target == 0)
        return;
    if (!parentWidget() || !parentWidget()->isVisible() || from == target) {
        setVisible(!m_views.isEmpty());
        return;
    }
    Q_EMIT heightMoving();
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

int BannerStack::contentHeight(int width) const
{
    if (m_views.isEmpty())
        return 0;
    const QMargins m = m_layout->contentsMargins();
    const int w = qMax(1, width - m.left() - m.right());
    int h = m.top() + m.bottom() + m_layout->spacing() * int(m_views.size() - 1);
    for (BannerView *v : std::as_const(m_views))
        h += v->hasHeightForWidth() ? v->heightForWidth(w) : v->sizeHint().height();
    return h;
}

void BannerStack::refold()
{
    if (m_views.isEmpty())
        return;
    // Measured whole first, as laid out: past the budget every banner folds but the opened one.
    const QMargins m = m_layout->contentsMargins();
    const int w = qMax(1, width() - m.left() - m.right());
    for (BannerView *v : std::as_const(m_views))
        v->setFold(BannerView::Fold::Whole, w);
    if (contentHeight(width()) <= m_budget)
        return;
    for (BannerView *v : std::as_const(m_views))
        v->setFold(m_opened == v->kind() ? BannerView::Fold::Opened : BannerView::Fold::Folded, w);
    if (contentHeight(width()) <= m_budget)
        return;
    // Still too tall (a short window): the folded lines leave their buttons to the chevron.
    for (BannerView *v : std::as_const(m_views))
        if (v->fold() == BannerView::Fold::Folded)
            v->setFold(BannerView::Fold::Line, w);
}

void BannerStack::toggle(centre::BannerKind kind)
{
    m_opened = m_opened == kind ? std::nullopt : std::optional(kind);
    const int shown = height();
    refold();
    if (m_layout->isEnabled()) {
        // The person asked for it: the stack takes its new height at once.
        m_layout->activate();
        updateGeometry();
    } else {
        glideTo(shown, contentHeight(width()));
    }
}

void BannerStack::setHeightBudget(int height)
{
    if (height == m_budget)
        return;
    m_budget = height;
    if (m_views.isEmpty())
        return;
    refold();
    if (!m_layout->isEnabled())
        glideTo(this->height(), contentHeight(width()));
}

void BannerStack::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (e->size().width() != e->oldSize().width() && !m_views.isEmpty())
        refold();
    if (!m_layout->isEnabled())
        placeWhole();
}

void BannerStack::setBanners(const QList<Banner> &banners, bool online)
{
    // A press in progress keeps what it pressed where it is: the banners wait for the release.
    if (PointerHold::instance().held() && parentWidget() && parentWidget()->isVisible()) {
        m_deferred = Pending{banners, online};
        return;
    }
    m_deferred.reset();
    apply(banners, online);
}

void BannerStack::apply(const QList<Banner> &banners, bool online)
{
    // The height shown now: the glide starts here, whatever the layout does meanwhile.
    const int shownHeight = isHidden() ? 0 : height();
    QList<BannerView *> next;
    bool textChanged = false;
    for (const Banner &b : banners) {
        BannerView *view = nullptr;
        for (BannerView *v : std::as_const(m_views))
            if (v->kind() == b.kind)
                view = v;
        if (view) {
            textChanged = view->setBanner(b) || textChanged;
        } else {
            view = new BannerView(m_app, b, this);
            const centre::BannerKind kind = b.kind;
            view->onToggle = [this, kind] { toggle(kind); };
        }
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
    if (m_opened && std::none_of(m_views.cbegin(), m_views.cend(), [this](BannerView *v) { return v->kind() == *m_opened; }))
        m_opened.reset();
    // What they ask for needs the backend; the connection's own banner (restart the local
    // backend) works without it.
    for (BannerView *v : std::as_const(m_views))
        setEnabledKeepingFocus(v, online || v->kind() == centre::BannerKind::Disconnected, this);
    // The stack has margins of its own: top and bottom spacing only while it holds banners.
    m_layout->setContentsMargins(16, m_views.isEmpty() ? 0 : 10, 16, m_views.isEmpty() ? 0 : 2);
    int target = 0;
    if (!m_views.isEmpty()) {
        // A new banner counts in the height now, not when the layout would show it later.
        for (BannerView *v : std::as_const(m_views))
            if (v->isHidden())
                v->show();
        // Folding is measured again only when what it measures changed.
        if (!sameOrder || textChanged)
            refold();
        m_layout->activate();
        target = width() > 0 ? contentHeight(width()) : m_layout->totalSizeHint().height();
    }
    if (sameOrder && !m_height.animating() && isHidden() == m_views.isEmpty())
        return;   // same banners: their own text changes relayout as usual
    glideTo(shownHeight, target);
}
