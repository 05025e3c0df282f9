/*
 * Runs the setup guide as a frameless modal dialog with two pages over a dimmed main window.
 * showSetupWizard() decides whether to open it and, when it closes, stores the flag that setup was
 * done. Inside, m_step is the state that counts: go() changes it and sync() brings pages, buttons
 * and texts in line, also after changes of model, theme or settings. A timer that re-arms itself
 * refreshes the model, and closeWizard() shuts everything down in a fixed order.
 */
#include "ui/setup/wizard/setup_wizard.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/clock.h"
#include "ui/kit/compositing.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/shadow.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/services/setup_gate.h"
#include "ui/setup/status/setup_model.h"
#include "ui/setup/status/style_setup.h"
#include "ui/setup/wizard/agents_page.h"
#include "ui/setup/wizard/welcome_page.h"
#include "ui/setup/wizard/wizard_rules.h"
#include "ui/setup/wizard/wizard_steps.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the wizard is destroyed, so this never holds a dangling
// address.
QPointer<SetupWizard> &openWizard()
{
    static QPointer<SetupWizard> wizard;
    return wizard;
}

// Covers the main window while the wizard is open; clicks on it do nothing but bring the
// wizard forward.
class WizardScrim : public QWidget {
public:
    // Strong focus lets the scrim hold the keyboard focus, which keeps typed keys from the widgets
    // beneath it.
    WizardScrim(QWidget *layer, SetupWizard *wizard) : QWidget(layer), m_wizard(wizard)
    {
        setGeometry(layer->rect());
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), SetupStyle::wizardScrim());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // An accepted press is not passed on to the parent widgets.
        e->accept();
        if (m_wizard) {
            m_wizard->raise();
            m_wizard->activateWindow();
        }
    }
    void keyPressEvent(QKeyEvent *e) override { e->accept(); }
    // Returning true tells Qt that Tab was dealt with, so the focus cannot move from the scrim to
    // a widget of the main window.
    bool focusNextPrevChild(bool) override
    {
        if (m_wizard) {
            m_wizard->raise();
            m_wizard->activateWindow();
        }
        return true;
    }

private:
    QPointer<SetupWizard> m_wizard;
};

// Wraps a page in margins and a scroll area. Neither holder nor page needs a parent beforehand:
// the layout takes over the page, and setWidget() makes the area own the holder.
QScrollArea *scrolled(QWidget *page, QWidget *parent)
{
    auto *holder = new QWidget;
    auto *l = new QVBoxLayout(holder);
    l->setContentsMargins(36, 26, 36, 26);
    l->addWidget(page);
    auto *area = new PageScroll(parent);
    area->setWidget(holder);
    area->setWidgetResizable(true);
    // Has to follow setWidget(), which turns the automatic background on; otherwise the holder
    // would paint over the panel behind it.
    holder->setAutoFillBackground(false);
    return area;
}

// A thin horizontal rule in a colour given when painted.
class Rule : public QWidget {
public:
    // The colour is kept as a function and asked for at each paint, so after a theme change a
    // repaint is enough.
    Rule(std::function<QColor()> colour, QWidget *parent) : QWidget(parent), m_colour(std::move(colour))
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_colour());
    }

private:
    std::function<QColor()> m_colour;
};

} // namespace

// The widget focused before is noted in the initialiser list, ahead of the scrim taking the focus
// in the body. Without a context the wizard has no parent window, and the scrim and the event
// filter are left out.
SetupWizard::SetupWizard(QWidget *context, AppController *app, Clock &clock)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_app(app), m_clock(clock), m_model(new SetupModel(app, this)), m_focusBefore(QApplication::focusWidget()),
      m_margin(Compositing::desktopComposites() ? shadowMargin : 0)
{
    // The panel's rounded corners and shadow lie on clear pixels; without a compositor those
    // would be drawn black, and the panel fills its window square instead.
    if (m_margin > 0)
        setAttribute(Qt::WA_TranslucentBackground);
    // Closing does not delete the dialog; closeWizard() schedules that itself once its other work
    // is finished.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(true);
    setAccessibleName(::tr(QStringLiteral("Setup guide")));
    auto *col = new QVBoxLayout(this);
    // One pixel more than the shadow margin keeps the children off the panel's edge. The step
    // bar's corner radius below is smaller by the same pixel, so both curves run parallel.
    col->setContentsMargins(m_margin + 1, m_margin + 1, m_margin + 1, m_margin + 1);
    col->setSpacing(0);
    m_steps = new WizardSteps({QStringLiteral("Welcome"), QStringLiteral("Connect your AIs")}, [this](int i) { go(i); },
                              this);
    m_steps->setTopRadius(m_margin > 0 ? radius - 1 : 0);
    col->addWidget(m_steps);
    col->addWidget(new Rule([] { return withAlpha(theme().accent, 0.35); }, this));
    m_pages = new QStackedWidget(this);
    m_welcome = new WelcomePage(m_model, nullptr);
    m_agents = new AgentsPage(m_model, app, nullptr);
    // The stack is switched by m_step, so pages must be added in the order of the step titles
    // above.
    m_pages->addWidget(scrolled(m_welcome, m_pages));
    m_pages->addWidget(scrolled(m_agents, m_pages));
    col->addWidget(m_pages, 1);
    col->addWidget(new Rule([] { return theme().border; }, this));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 14);
    footer->setSpacing(10);
    m_leave = new AppButton(QString(), [] { return AppButtons::text(theme().hint); }, this);
    m_back = new AppButton(QString(), [] { return AppButtons::themeOutlined(); }, this);
    m_primary = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, this);
    footer->addWidget(m_leave);
    footer->addStretch(1);
    footer->addWidget(m_back);
    footer->addWidget(m_primary);
    col->addLayout(footer);
    connect(m_leave, &QAbstractButton::clicked, this, &SetupWizard::closeWizard);
    connect(m_back, &QAbstractButton::clicked, this, [this] { go(m_step - 1); });
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (m_step == Welcome)
            go(Agents);
        else
            closeWizard();
    });

    connect(m_model, &SetupModel::changed, this, &SetupWizard::sync);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        sync();
        update();
    });
    if (app)
        connect(app, &AppController::changed, this, [this](Changes what) {
            if (what & Change::Settings)
                sync();
        });

    if (QWidget *win = parentWidget()) {
        OverlayLayer *layer = OverlayLayer::of(win);
        auto *scrim = new WizardScrim(layer, this);
        m_barrier = scrim;
        // The scrim covers the main window and takes its focus. The event filter then reports when
        // that window moves or changes size, so that the wizard can follow.
        layer->addEntry(scrim, true);
        scrim->setFocus();
        win->installEventFilter(this);
    }
    openWizard() = this;
    // Fills the texts before the first refresh, so the wizard is complete even while no answer has
    // come.
    sync();
    // The list loads while the welcome page is read.
    m_model->refresh();
    scheduleRefresh();
}

// Fades the window in over 280 ms. It is called after open(), so the opacity is set to 0 directly
// instead of waiting for the first animation step.
void SetupWizard::appear()
{
    m_appear = std::make_unique<AnimatedValue>(this, 0.0);
    m_appear->onStep = [this](double v) { setWindowOpacity(v); };
    setWindowOpacity(0);
    m_appear->animateTo(1, 280, QEasingCurve::OutQuad);
}

void SetupWizard::keyPressEvent(QKeyEvent *e)
{
    // Enter moves on ("Begin", "Enter Velquora") unless a focused button takes it itself.
    if (enterPressesDefault(e, m_primary))
        return;
    QDialog::keyPressEvent(e);
}

SetupWizard::~SetupWizard()
{
    // After a normal close the scrim may already be gone, and the pointer is then null. If the
    // wizard is destroyed without closeWizard(), the scrim is removed here and does not stay over
    // the window.
    if (m_barrier)
        delete m_barrier.data();
}

// A closed wizard exists until the event loop deletes it; during that time this already returns
// null.
SetupWizard *SetupWizard::current()
{
    SetupWizard *w = openWizard();
    return w && !w->isClosed() ? w : nullptr;
}

void SetupWizard::go(int index)
{
    // Limits the index to the two pages: Back on the first page would ask for -1 and get 0, which
    // is the current step and changes nothing.
    const int next = qBound(0, index, 1);
    if (next == m_step)
        return;
    // The focus leaves the old page before that page is hidden, then goes to the primary button
    // once sync() has given it its new text.
    parkFocus(m_pages, this);
    m_step = next;
    sync();
    m_primary->setFocus(Qt::OtherFocusReason);
}

// Arms the timer for a single shot; onRefreshTimer() arms the next. The handle is kept so that
// closeWizard() can cancel it.
void SetupWizard::scheduleRefresh()
{
    QPointer<SetupWizard> self(this);
    m_timer = m_clock.after(refreshIntervalMs, this, [self] {
        if (self)
            self->onRefreshTimer();
    });
}

void SetupWizard::onRefreshTimer()
{
    // Returning without arming the timer again ends the chain.
    if (m_closed)
        return;
    // Only the agents page follows the terminal, and only while someone can see it.
    const QWidget *win = parentWidget() ? parentWidget()->window() : nullptr;
    const bool seen = isVisible() && !isMinimized() && !(win && win->isMinimized());
    if (m_step == Agents && seen)
        m_model->refresh();
    // Armed even if this round was skipped, so refreshing resumes by itself when the page can be
    // seen again.
    scheduleRefresh();
}

// The single way out, used by the buttons. m_closed is set first: it makes a second call return at
// once and also stops sync() and the timer.
void SetupWizard::closeWizard()
{
    if (m_closed)
        return;
    m_closed = true;
    m_clock.cancel(m_timer);
    // An answer still in flight must not reach a closed wizard: the model and the pages stop
    // listening now, before the wizard itself goes at the next turn of the event loop.
    m_model->disconnect(this);
    m_model->blockSignals(true);
    if (QWidget *win = parentWidget())
        win->removeEventFilter(this);
    if (m_barrier) {
        // Hidden at once to uncover the window; the deletion waits for the event loop, in case an
        // event of the scrim is still being handled.
        m_barrier->hide();
        m_barrier->deleteLater();
    }
    // Hides the modal dialog first, as the main window cannot become active while it is blocked.
    // Only then can the focus return to where it was.
    QDialog::done(QDialog::Accepted);
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    // Listeners connected directly run inside this line, while the wizard still exists; its
    // deletion is scheduled last.
    Q_EMIT wizardClosed();
    deleteLater();
}

// QDialog also passes a close request from the window system through here and ignores it if the
// dialog is still visible, so that does not close the wizard either.
void SetupWizard::reject()
{
    // Escape does not close the wizard: only its own buttons do.
}

bool SetupWizard::focusNextPrevChild(bool next)
{
    // The agents page builds its cards and steps as the status comes in: Tab follows the page
    // as laid out, not the order its pieces were made in.
    return cycleFocusInLayoutOrder(this, next);
}

bool SetupWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    // The event is only observed: the main window still receives it.
    return QDialog::eventFilter(watched, event);
}

void SetupWizard::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    place();
    // The keyboard comes along: Enter, Tab and the buttons work at once.
    activateWindow();
}

// The dialog is larger than its panel by the margin on each side: a 600 by 500 panel with a margin
// of 30 needs a 660 by 560 window. As the margin is equal all round, centring the dialog centres
// the panel too. Without a parent, a nominal area of 1000 by 760 sets the size and the position is
// left alone.
void SetupWizard::place()
{
    const QWidget *win = parentWidget() ? parentWidget()->window() : nullptr;
    const QSize area = win ? win->size() : QSize(1000, 760);
    resize(WizardRules::panelSize(area) + QSize(2 * m_margin, 2 * m_margin));
    if (win)
        move(win->geometry().center() - QPoint(width() / 2, height() / 2));
}

// Derives everything shown from m_step and the model, so it can be repeated freely. Both pages are
// updated, the hidden one too, and so are current when switched to.
void SetupWizard::sync()
{
    if (m_closed)
        return;
    m_steps->setCurrent(m_step);
    m_pages->setCurrentIndex(m_step);
    m_welcome->sync();
    m_agents->sync();
    const bool welcome = m_step == Welcome;
    m_leave->setText(welcome ? ::tr(QStringLiteral("Skip setup for now")) : ::tr(QStringLiteral("Close")));
    m_back->setText(::tr(QStringLiteral("Back")));
    m_back->setVisible(!welcome);
    m_primary->setText(welcome ? ::tr(QStringLiteral("Begin")) : ::tr(QStringLiteral("Enter Velquora")));
    for (int i = 0; i < 2; ++i)
        if (auto *b = m_steps->stepButton(i))
            b->setAccessibleName(::tr(i == 0 ? QStringLiteral("Welcome") : QStringLiteral("Connect your AIs")));
    update();
}

// The part of the dialog inside the shadow margin; with no compositor the margin is 0 and this is
// the whole window.
QRect SetupWizard::panelRect() const
{
    return rect().adjusted(m_margin, m_margin, -m_margin, -m_margin);
}

void SetupWizard::paintEvent(QPaintEvent *)
{
    // A raised panel: a deeper shadow than a form dialog's.
    QPainter p(this);
    paintFloatingPanel(p, rect(), m_margin, {radius, 22, QPointF(0, 8), 0.28, 0.45, 1});
}

void showSetupWizard(QWidget *context, AppController *app, bool force, std::function<void()> closed)
{
    showSetupWizard(context, app, force, std::move(closed), Clock::system());
}

// If a wizard is open, there is no app, or setup was seen before and force is not set, closed runs
// at once, before this returns. Otherwise it runs when the wizard reports that it was closed. An
// empty function is allowed.
void showSetupWizard(QWidget *context, AppController *app, bool force, std::function<void()> closed, Clock &clock)
{
    auto done = [closed] {
        if (closed)
            closed();
    };
    if (setupOpen().value() || !app) {
        done();
        return;
    }
    PreferencesStore *prefs = app->prefs();
    if (!force && prefs && setupSeen(*prefs)) {
        done();
        return;
    }
    // Set before the wizard is built, so a further request in the meantime takes the early return
    // above.
    setupOpen().set(true);
    auto *wizard = new SetupWizard(context, app, clock);
    // The controller may be destroyed while the wizard is open; this pointer then turns null and
    // the saving is skipped.
    QPointer<AppController> controller(app);
    QObject::connect(wizard, &SetupWizard::wizardClosed, wizard, [controller, done] {
        PreferencesStore *store = controller ? controller->prefs() : nullptr;
        // A failed save only shows a warning; closing goes on, and the guide counts as not yet
        // seen at the next check.
        if (store && !store->setFlag(QStringLiteral("setup_done_v1"), true) && controller)
            controller->toast(::tr(QStringLiteral("Could not remember that setup is done: {e}"),
                                   {{QStringLiteral("e"), store->lastError()}}),
                              ToastKind::Warn);
        // Cleared before the callback runs, so that the callback itself can open the wizard again.
        setupOpen().set(false);
        done();
    });
    // Unlike exec(), open() returns immediately; the result arrives through the signal connected
    // above.
    wizard->open();
    wizard->appear();
    wizard->primaryButton()->setFocus(Qt::OtherFocusReason);
}
