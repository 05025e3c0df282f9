#include "ui/shell/session_centre.h"

#include "ui/project/panels/knowledge_panel.h"
#include "ui/project/panels/locks_panel.h"
#include "ui/project/panels/plan_panel.h"
#include "ui/project/panels/reviews_panel.h"
#include "ui/project/panels/usage_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/shell/banners.h"
#include "ui/shell/centre_logic.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/connection_status.h"
#include "ui/shell/session_bar.h"
#include "ui/shell/tab_strip.h"
#include "ui/terminal/terminal.h"
#include "ui/work/activity/activity_panel.h"
#include "ui/work/chat/chat_panel.h"
#include "ui/work/chat/composer.h"
#include "ui/work/chat/composer_input.h"
#include "ui/work/changes/changes_panel.h"
#include "ui/work/team/agents_panel.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

SessionCentre::SessionCentre(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("sessionCentre"));
    m_pages = new QStackedLayout(this);
    m_empty = new QWidget;
    m_pages->addWidget(m_empty);
    m_welcome = new WelcomeView(app);
    m_pages->addWidget(m_welcome);
    m_brokerNote = new EmptyNote(::tr(QStringLiteral("Broker is not running.")));
    m_pages->addWidget(m_brokerNote);

    m_sessionPage = new QWidget;
    auto *col = new QVBoxLayout(m_sessionPage);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new SessionBar(app);
    col->addWidget(m_bar);
    m_banners = new BannerStack(app);
    col->addWidget(m_banners);
    // A banner coming or going does not resize a live terminal each time: the terminal takes
    // the new size once the banners have stood still for a moment.
    connect(m_banners, &BannerStack::heightMoving, this, [this] {
        if (auto *terminal = qobject_cast<TerminalPanel *>(m_view))
            terminal->holdFit();
    });
    m_strip = new TabStrip;
    m_strip->row()->onTap = [this](const QString &id) {
        if (m_app)
            m_app->setTab(id);
    };
    TourKeys::tabs.attach(m_strip);
    col->addWidget(m_strip);
    m_viewHost = new QWidget;
    m_viewLayout = new QVBoxLayout(m_viewHost);
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewLayout->setSpacing(0);
    col->addWidget(m_viewHost, 1);
    m_pages->addWidget(m_sessionPage);

    if (app)
        connect(app, &AppController::changed, this, [this] { sync(); });
    sync();
    // Made at the start, while the first state is still on its way, the current tab's view is
    // ready for it: applying the state then only fills the view in.
    if (app && !app->state())
        ensureTabView();
}

SessionCentre::Page SessionCentre::page() const
{
    QWidget *w = m_pages->currentWidget();
    if (w == m_sessionPage)
        return Page::Session;
    if (w == m_welcome)
        return Page::Welcome;
    if (w == m_brokerNote)
        return Page::BrokerDown;
    return Page::Empty;
}

void SessionCentre::showPage(QWidget *page)
{
    if (m_pages->currentWidget() != page)
        m_pages->setCurrentWidget(page);
}

void SessionCentre::sync()
{
    AppController *app = m_app;
    if (!app || !app->state()) {
        showPage(m_empty);
        return;
    }
    const DashboardState &state = *app->state();
    if (!state.session()) {
        if (state.brokerAlive()) {
            showPage(m_welcome);
        } else {
            m_brokerNote->label()->setText(::tr(QStringLiteral("Broker is not running.")));
            showPage(m_brokerNote);
        }
        return;
    }
    syncSession();
    showPage(m_sessionPage);
}

void SessionCentre::syncSession()
{
    AppController *app = m_app;
    const DashboardState &state = *app->state();
    const Session &session = *state.session();
    const Revisions &rev = app->revisions();
    const bool first = !m_synced;
    const Changes changed = rev.since(m_seen);
    const bool langChanged = m_lang != appLang();
    // The bar and the banners read every section of the state but the messages: a push that
    // only adds a message leaves them (and their text layout) alone.
    const bool stateChanged = first || (changed & (Changes(Change::State) & ~Changes(Change::Messages)));
    const bool uiChanged = first || changed.testFlag(Change::Ui);
    const bool connectionChanged = first || (changed & (Change::Connection | Change::BackendLog));
    m_synced = true;
    m_seen = rev;
    m_lang = appLang();

    if (langChanged)
        m_bar->retranslate();
    if (stateChanged || langChanged)
        m_bar->sync(state, session);
    if (stateChanged || uiChanged || langChanged || connectionChanged) {
        // Stale data is never shown as live: a banner says so first, and what needs the
        // backend is disabled until it is back.
        const centre::ConnectionFacts facts = centre::ConnectionFacts::of(*app);
        QList<centre::Banner> banners = centre::banners(state, app->tab());
        if (const auto down = centre::connectionBanner(facts))
            banners.prepend(*down);
        m_banners->setBanners(banners, facts.online);
        setEnabledKeepingFocus(m_bar, facts.online, this);
        setEnabledKeepingFocus(m_viewHost, facts.online, this);
    }
    // Each pill is worked out again only when what it reads changed (the reviews' pill walks
    // every review, say); labels follow the language.
    const QStringList &ids = centre::tabIds();
    const bool relabel = first || langChanged;
    if (relabel || uiChanged || (changed & (Change::State | Change::Git | Change::Terminals))) {
        const centre::BadgeInputs inputs{app->changesCount(), int(app->terminals().size())};
        if (first)
            m_tabs = QList<TabStripRow::Tab>(ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            TabStripRow::Tab &tab = m_tabs[i];
            if (relabel) {
                tab.id = ids.at(i);
                tab.label = ::tr(centre::tabSourceLabel(tab.id));
            }
            if (relabel || (changed & centre::tabBadgeReads(tab.id)))
                tab.badge = centre::tabBadge(tab.id, state, inputs);
        }
        m_strip->setTabs(m_tabs, centre::tabIndex(app->tab()));
    }
    ensureTabView();
}

void SessionCentre::ensureTabView()
{
    const QString tab = centre::shownTab(m_app->tab());
    if (m_view && tab == m_viewTab && m_viewLang == appLang())
        return;
    // A placeholder note names its tab in the interface language; real views translate
    // themselves, so only a note is rebuilt for a language switch.
    if (m_view && tab == m_viewTab && !m_view->property("placeholder").toBool()) {
        m_viewLang = appLang();
        return;
    }
    const bool switched = m_view != nullptr;
    if (m_view) {
        m_viewLayout->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = createTabView(tab, m_app, m_viewHost);
    m_viewLayout->addWidget(m_view);
    m_view->show();
    m_viewTab = tab;
    m_viewLang = appLang();
    ++m_viewBuilds;
    // Switching to the activity tab while approvals wait hands the keyboard to the first of them.
    if (auto *activity = qobject_cast<ActivityPanel *>(m_view); activity && switched)
        activity->focusWork();
}

namespace {
// The first control inside `container` in tab order that the keyboard may reach.
QWidget *firstControl(QWidget *container)
{
    QWidget *w = container;
    for (int guard = 0; w && guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == container || !container->isAncestorOf(w))
            return nullptr;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}
} // namespace

void SessionCentre::focusWork()
{
    if (m_pages->currentWidget() != m_sessionPage) {
        if (QWidget *w = firstControl(m_pages->currentWidget()))
            w->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    ensureTabView();
    if (auto *chat = qobject_cast<ChatPanel *>(m_view); chat && chat->composer() && chat->composer()->input()->isEnabled()) {
        chat->composer()->input()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    if (auto *activity = qobject_cast<ActivityPanel *>(m_view); activity && activity->focusWork())
        return;
    if (QWidget *w = m_view ? firstControl(m_view) : nullptr)
        w->setFocus(Qt::ShortcutFocusReason);
    else
        m_strip->row()->setFocus(Qt::ShortcutFocusReason);
}

QWidget *SessionCentre::createTabView(const QString &tab, AppController *app, QWidget *parent)
{
    // Every id shownTab gives has its view; it gives "chat" for any id it does not know.
    const QString shown = centre::shownTab(tab);
    if (shown == QLatin1String("terminal"))
        return new TerminalPanel(app, parent);
    if (shown == QLatin1String("activity"))
        return new ActivityPanel(app, parent);
    if (shown == QLatin1String("changes")) return new ChangesPanel(app, parent);
    if (shown == QLatin1String("plan"))
        return new PlanPanel(app, parent);
    if (shown == QLatin1String("knowledge"))
        return new KnowledgePanel(app, parent);
    if (shown == QLatin1String("files")) return new LocksPanel(app, parent);
    if (shown == QLatin1String("stats")) return new UsagePanel(app, parent);
    if (shown == QLatin1String("reviews")) return new ReviewsPanel(app, parent);
    if (shown == QLatin1String("agents"))
        return new AgentsPanel(app, parent);
    return new ChatPanel(app, parent);
}

void SessionCentre::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The banners together take at most a third of the centre; the tab below keeps the rest.
    m_banners->setHeightBudget(e->size().height() / 3);
}

void SessionCentre::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().surface);
}
