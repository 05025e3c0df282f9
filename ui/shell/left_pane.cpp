/*
 * Builds the side pane once in the constructor and afterwards only updates it through sync(),
 * which pulls titles, tooltips, enabled states and the choice between list and empty note from the
 * controller. A revision key lets sync() return early when nothing it depends on has changed.
 * Folding the Sessions section is separate from that: it hides the holder around the list and the
 * note, so sync() can switch between the two without unfolding the section.
 */
#include "ui/shell/left_pane.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/frame_controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/project/files/explorer.h"
#include "ui/services/shell_services.h"
#include "ui/shell/session_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// The header of a section: chevron and title in a hover-ink area, then icon buttons.
class SectionHeader : public QWidget {
public:
    // The tap area takes the stretch, which pushes the buttons to the right edge. Buttons added
    // later go into the same row but outside the tap area, so clicking one does not run onTap. The
    // title starts empty and the chevron blank until the owner sets them.
    SectionHeader(std::function<void()> onTap, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 6, 4);
        row->setSpacing(2);
        auto *inner = new QWidget;
        auto *il = new QHBoxLayout(inner);
        il->setContentsMargins(4, 2, 4, 2);
        il->setSpacing(4);
        m_chevron = new QLabel;
        m_chevron->setFixedSize(16, 16);
        il->addWidget(m_chevron);
        m_title = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, uiFont(11.5, 700, 0.5));
        m_title->setElided(true);
        il->addWidget(m_title, 1);
        m_ink = new HoverInk(inner, std::move(onTap), 6);
        row->addWidget(m_ink, 1);
        m_buttons = row;
        // The chevron is a pixmap with the theme's colour painted in, so a theme change has to
        // draw it again, from the remembered open state.
        connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { setChevron(m_open); });
    }
    void setTitle(const QString &t) { m_title->setFullText(t); }
    QString title() const { return m_title->fullText(); }
    void setChevron(bool open)
    {
        m_open = open;
        m_chevron->setPixmap(Icons::pixmap(open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                           theme().hint, 16, devicePixelRatioF()));
    }
    void addButton(QWidget *b) { m_buttons->addWidget(b); }

private:
    QLabel *m_chevron;
    ThemedLabel *m_title;
    HoverInk *m_ink;
    QHBoxLayout *m_buttons;
    bool m_open = true;
};

LeftPane::LeftPane(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("leftPane"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_sessionsHeader = new SectionHeader(
        [this] {
            // Read at click time, so the callback may be set after construction. With a callback
            // the pane does not fold itself; whoever set it has to call setSessionsOpen, or the
            // click changes nothing here.
            if (m_onToggle)
                m_onToggle();
            else
                setSessionsOpen(!m_sessionsOpen);
        },
        this);
    m_newTeam = new ToolIconButton(QStringLiteral("add"), ::tr(QStringLiteral("New team")), 17, 26);
    m_newSession = new ToolIconButton(QStringLiteral("create_new_folder"), ::tr(QStringLiteral("New empty session")),
                                      16, 26);
    connect(m_newTeam, &QAbstractButton::clicked, this, [this] { ShellServices::newTeamDialog(this, m_app); });
    connect(m_newSession, &QAbstractButton::clicked, this, [this] { ShellServices::newSessionDialog(this, m_app); });
    m_sessionsHeader->addButton(m_newTeam);
    m_sessionsHeader->addButton(m_newSession);
    col->addWidget(m_sessionsHeader);

    m_listHolder = new QWidget(this);
    auto *hl = new QVBoxLayout(m_listHolder);
    hl->setContentsMargins(0, 0, 0, 4);
    hl->setSpacing(0);
    m_list = new SessionList(app, m_listHolder);
    hl->addWidget(m_list);
    m_empty = new EmptyNote(QString(), nullptr, m_listHolder);
    hl->addWidget(m_empty);
    // Stretch 2 against the explorer's 3: of 500 px to share, about 200 go here and 300 to the
    // explorer, size limits aside. While the holder is hidden the explorer gets the height.
    col->addWidget(m_listHolder, 2);

    m_divider = new Hairline(Qt::Horizontal, this);
    col->addWidget(m_divider);

    // The explorer section does not fold: its tap does nothing and its chevron stays open.
    m_explorerHeader = new SectionHeader([] {}, this);
    m_explorerHeader->setChevron(true);
    m_refresh = new ToolIconButton(QStringLiteral("refresh"), ::tr(QStringLiteral("Refresh")), 16, 26);
    m_collapse = new ToolIconButton(QStringLiteral("unfold_less"), ::tr(QStringLiteral("Collapse folders")), 16, 26);
    m_explorerHeader->addButton(m_refresh);
    m_explorerHeader->addButton(m_collapse);
    col->addWidget(m_explorerHeader);
    m_explorer = new Explorer(app, this);
    connect(m_refresh, &QAbstractButton::clicked, m_explorer, &Explorer::refresh);
    connect(m_collapse, &QAbstractButton::clicked, m_explorer, &Explorer::collapseAll);
    col->addWidget(m_explorer, 3);

    TourKeys::sidebar.attach(this);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
    // Comes after the header and the holder are built, because it uses both; it also draws the
    // Sessions chevron for the first time. The sync() after it fills in the titles, which are
    // still empty.
    setSessionsOpen(true);
    sync();
}

void LeftPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().lowest);
}

// Applies the state without calling the toggle callback, so the callback's owner can call this
// without a loop.
void LeftPane::setSessionsOpen(bool open)
{
    m_sessionsOpen = open;
    m_sessionsHeader->setChevron(open);
    m_listHolder->setVisible(open);
}

void LeftPane::setAfterPick(std::function<void()> f)
{
    m_list->setAfterPick(std::move(f));
}

// Returns the note only when it would show if the pane itself were shown: a hidden pane does not
// matter, but a folded Sessions section gives null, since the holder is then hidden.
QWidget *LeftPane::emptyNote() const
{
    return m_empty->isVisibleTo(const_cast<LeftPane *>(this)) ? m_empty : nullptr;
}

QString LeftPane::explorerTitle() const
{
    return m_explorerHeader->title();
}

// Cheap to call on every change. Anything new that is shown here must be covered by a part of the
// key, or it will stay out of date until another part changes.
void LeftPane::sync()
{
    if (!m_app)
        return;
    const Revisions &rev = m_app->revisions();
    // Language and theme are part of the key because the texts set below are translated here and
    // must be set again after a switch, even when the controller has not changed.
    const SyncKey key{rev.state, rev.connection, rev.settings, 0, appLang(), themeGeneration()};
    if (key == m_seen)
        return;
    m_seen = key;
    const auto &state = m_app->state();
    m_sessionsHeader->setTitle(::tr(QStringLiteral("Sessions")).toUpper());
    QString dir;
    if (state && state->session())
        dir = baseName(sessionProjectDir(*state->session()));
    // Only the translated word is put in capitals; the folder keeps its own case, as in "EXPLORER
    // myApp". Without a session the folder part is empty.
    m_explorerHeader->setTitle(::tr(QStringLiteral("Explorer")).toUpper() + QStringLiteral("  ") + dir);
    m_newTeam->setToolTip(::tr(QStringLiteral("New team")));
    m_newSession->setToolTip(::tr(QStringLiteral("New empty session")));
    m_refresh->setToolTip(::tr(QStringLiteral("Refresh")));
    m_collapse->setToolTip(::tr(QStringLiteral("Collapse folders")));
    // What needs the backend waits for it; a push or a reconnect never moves the focus.
    const bool online = m_app->online();
    // Starting a team or a session needs a state as well as the connection; refreshing and the
    // explorer need only the connection.
    setEnabledKeepingFocus(m_newTeam, state && online, this);
    setEnabledKeepingFocus(m_newSession, state && online, this);
    setEnabledKeepingFocus(m_refresh, online, this);
    setEnabledKeepingFocus(m_explorer, online, this);
    m_list->setActionsEnabled(online);
    m_list->sync();
    // False without a state too, so a missing state is not announced as having no sessions.
    const bool empty = state && state->sessions().isEmpty();
    if (empty) {
        const QString note = state->brokerAlive() ? ::tr(QStringLiteral("No sessions yet — use + to start a team."))
                                                  : ::tr(QStringLiteral("Broker is not running."));
        // Set only when it differs, so an unchanged note causes no new layout.
        if (m_empty->label()->text() != note)
            m_empty->label()->setText(note);
    }
    m_empty->setVisible(empty);
    // Without a state both the list and the note are hidden; with one, exactly one of them is
    // shown.
    m_list->setVisible(!empty && state);
}
