/*
 * Shows the session's slots as a grid of cards, or a note with an add button when there are none.
 * The controller's changed signal leads to sync(), which pairs slots with existing cards by id,
 * creates and deletes the difference, and calls layoutCards() when the order differs. No Qt layout
 * places the cards, so size changes come back through the event filter: a viewport resize lays out
 * at once, a card's own request waits for the event loop. m_cards and m_order hold the same cards
 * and must be changed together.
 */
#include "ui/work/team/agents_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/widgets.h"
#include "ui/services/centre_actions.h"
#include "ui/work/team/agent_card.h"
#include "ui/work/team/team_rules.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

AgentsPanel::AgentsPanel(AppController *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("agentsPanel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack);

    m_add = new AppButton(::tr(QStringLiteral("+ Add Agent")), [] { return AppButtons::themeFilled(); });
    m_empty = new EmptyNote(::tr(QStringLiteral("No agents in this session")), m_add, m_stack);
    // The session is read at the click, so the button follows session switches without being
    // connected again.
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_app && m_app->state() && m_app->state()->sessionId())
            CentreActions::addAgentDialog(this, m_app, *m_app->state()->sessionId());
    });
    m_stack->addWidget(m_empty);

    m_scroll = new PageScroll(m_stack);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutCards() sizes the grid itself; a resizable scroll area would override that size.
    m_scroll->setWidgetResizable(false);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("agentsGrid"));
    m_grid->setAutoFillBackground(false);
    // A card growing or shrinking resizes the grid: only what it uncovers is painted again,
    // not every card on screen.
    m_grid->setAttribute(Qt::WA_StaticContents);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_stack->addWidget(m_scroll);

    m_lang = appLang();
    if (app) {
        connect(app, &AppController::changed, this, [this](Changes what) {
            if (what & Change::Session) {
                // Another session: its agents are other agents, even where slot ids repeat.
                qDeleteAll(m_order);
                m_order.clear();
                m_cards.clear();
            }
            // Settings covers more than the language, so the language is compared with the last
            // one applied.
            const bool langChanged = (what & Change::Settings) && appLang() != m_lang;
            if (langChanged || (what & Change::Registries)) {
                m_lang = appLang();
                m_add->setText(::tr(QStringLiteral("+ Add Agent")));
                m_empty->label()->setText(::tr(QStringLiteral("No agents in this session")));
                for (team::AgentCard *c : std::as_const(m_order))
                    c->invalidate();
                sync(true);
            } else if (what & (Change::State | Change::Session)) {
                // The cards are already deleted after a session switch. Without force, an
                // unchanged state revision would return early and leave the grid blank.
                sync(bool(what & Change::Session));
            }
        });
    }
    sync(true);
}

// Brings the cards in line with the state. force skips the revision check, for changes the state
// revision need not reflect, such as the language.
void AgentsPanel::sync(bool force)
{
    if (!m_app)
        return;
    const quint64 rev = m_app->revisions().state;
    if (!force && rev == m_seenState)
        return;
    m_seenState = rev;
    const auto state = m_app->state();
    // A missing state counts as no slots, so past the empty check below state can be dereferenced.
    const QList<Slot> slots = state ? state->slots() : QList<Slot>{};
    if (slots.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        qDeleteAll(m_order);
        m_order.clear();
        m_cards.clear();
        return;
    }
    m_stack->setCurrentWidget(m_scroll);

    team::CardContext base;
    base.sid = state->sessionId().value_or(QString());
    base.archived = team::sessionArchived(state.get());
    base.sessionLimit = team::sessionTokenLimit(state.get());

    const team::SummaryIndex summaries(*state);
    QList<team::AgentCard *> order;
    QHash<qint64, team::AgentCard *> kept;
    order.reserve(slots.size());
    for (const Slot &slot : slots) {
        const qint64 id = slot.id();
        team::AgentCard *card = kept.value(id);
        if (card)
            continue; // a repeated id shows once
        // take() leaves in m_cards only the cards no slot claims. With cards 1, 2, 3 and slots 2,
        // 3, 4, cards 2 and 3 are reused, 4 is created and 1 is left for deletion.
        card = m_cards.take(id);
        if (!card) {
            card = new team::AgentCard(m_app, m_grid);
            card->installEventFilter(this);
            ++m_created;
        }
        team::CardContext ctx = base;
        ctx.managed = state->managedSlots().contains(id);
        ctx.summary = summaries.of(slot);
        card->setSlot(slot, ctx);
        card->setFirst(order.isEmpty());
        kept.insert(id, card);
        order << card;
    }
    // Deleted only after the new cards exist, so no new card can have the address of an old one
    // and comparing pointers with m_order stays meaningful.
    qDeleteAll(m_cards);
    const bool orderChanged = order != m_order;
    m_cards = kept;
    m_order = order;
    // A child created while its parent is already visible stays hidden until shown.
    for (team::AgentCard *c : std::as_const(m_order))
        c->show();
    if (orderChanged)
        layoutCards();
}

bool AgentsPanel::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_scroll->viewport() && e->type() == QEvent::Resize)
        layoutCards();
    else if (e->type() == QEvent::LayoutRequest && qobject_cast<team::AgentCard *>(o))
        scheduleLayout();
    return QWidget::eventFilter(o, e);
}

// Merges the requests of several cards into one layout pass on the next turn of the event loop.
// The panel is the timer's context, so nothing runs once it is destroyed.
void AgentsPanel::scheduleLayout()
{
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QTimer::singleShot(0, this, [this] { layoutCards(); });
}

// Places cards row by row with a margin of 16 and gaps of 14; each row is as high as its tallest
// card. Two columns of width 300 with heights 100, 120 and 90 give x = 16 and 330, rows at y = 16
// and 150, and a grid height of 256.
void AgentsPanel::layoutCards()
{
    m_layoutPending = false;
    const int w = m_scroll->viewport()->width();
    m_columns = team::boardColumns(w);
    const int cardW = std::max(120, int(team::boardCardWidth(w, m_columns)));
    int y = 16;
    // Needs m_columns to be at least 1, or start would not advance.
    for (int start = 0; start < m_order.size(); start += m_columns) {
        int rowH = 0;
        const int end = std::min<int>(start + m_columns, int(m_order.size()));
        for (int i = start; i < end; ++i)
            rowH = std::max(rowH, m_order.at(i)->heightForWidth(cardW));
        for (int i = start; i < end; ++i)
            m_order.at(i)->setGeometry(16 + (i - start) * (cardW + 14), y, cardW, rowH);
        y += rowH + 14;
    }
    // y already includes the gap after the last row; it is swapped for the bottom margin.
    const int h = m_order.isEmpty() ? 0 : y - 14 + 16;
    m_grid->resize(std::max(w, 16 + cardW + 16), h);
}
