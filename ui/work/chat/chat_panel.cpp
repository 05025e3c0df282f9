#include "ui/work/chat/chat_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/link_host.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/work/chat/chat_list.h"
#include "ui/work/chat/chat_toolbar.h"
#include "ui/work/chat/composer.h"

#include <QEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The last items whose rows a rebuild at the end makes at once: pages and pages of the view.
constexpr qsizetype firstRowsItems = 300;
// The items whose rows one slice of idle time makes.
constexpr qsizetype headSliceItems = 800;
} // namespace

ChatPanel::ChatPanel(AppController *app, QWidget *parent)
    : QWidget(parent), m_app(app), m_links(app ? ApiLinkHost::forController(app) : nullptr)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_toolbar = new ChatToolbar(app);
    col->addWidget(m_toolbar);

    auto *area = new QWidget;
    m_stack = new QStackedLayout(area);
    m_empty = new EmptyNote(::tr(QStringLiteral("No messages yet. Say something to the team below.")));
    m_stack->addWidget(m_empty);
    m_listHost = new QWidget;
    auto *hostCol = new QVBoxLayout(m_listHost);
    hostCol->setContentsMargins(0, 0, 0, 0);
    m_list = new ChatList(m_links);
    m_list->setStream(&m_stream);
    // A long history is shown from its end: the rows of the items before the last ones are
    // made on idle time once the list has been painted, a slice at a time, or at once when the
    // reader scrolls up to them.
    m_head = new QTimer(this);
    m_head->setSingleShot(true);
    m_head->setInterval(0);
    connect(m_head, &QTimer::timeout, this, [this] { growHead(headSliceItems); });
    m_list->setHeadSource([this] { growHead(m_stream.items().size()); });
    // After a frame of the list, not before it.
    connect(m_list, &ChatList::painted, this, [this] {
        if (!m_stream.complete() && !m_head->isActive())
            m_head->start();
    });
    hostCol->addWidget(m_list);
    TourKeys::chatList.attach(m_list);
    m_stack->addWidget(m_listHost);
    col->addWidget(area, 1);

    m_newButton = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, m_listHost);
    m_newButton->hide();
    connect(m_newButton, &QAbstractButton::clicked, this, [this] {
        setNewBelow(false);
        toBottom();
    });
    m_listHost->installEventFilter(this);

    m_composer = new Composer(app, [this] { toBottom(); });
    col->addWidget(m_composer);

    connect(m_list, &ChatList::reachedBottom, this, [this] { setNewBelow(false); });
    connect(m_list, &ChatList::liveToggleRequested, this, [this] {
        if (m_app)
            m_app->toggleLiveExpanded();
    });
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        m_list->restyle();
        update();
    });
    if (app)
        connect(app, &AppController::changed, this, [this](Changes what) { sync(what); });
    sync(Changes(Change::State));
}

ChatPanel::~ChatPanel()
{
    // The key marks our list only while it exists.
    TourKeys::chatList.detach(m_list);
}

bool ChatPanel::showsEmptyNote() const
{
    return m_stack->currentWidget() == m_empty;
}

QString ChatPanel::slotsSignature() const
{
    // What rows show of the slots: names, roles, peers and agent types.
    QString sig;
    for (const Slot &s : m_app->state()->slots()) {
        const QJsonObject &j = s.json();
        sig += QString::number(s.id()) + u'\x1f' + s.name() + u'\x1f' + textOr(j, QLatin1String("role")) + u'\x1f'
            + textOr(j, QLatin1String("peer_id")) + u'\x1f' + textOr(j, QLatin1String("agent_type")) + u'\x1e';
    }
    return sig;
}

void ChatPanel::sync(Changes what)
{
    if (!m_app || !m_app->state())
        return;
    // The tick alone only moves the live rows' elapsed times.
    if (m_built && !(what & ~Changes(Change::Tick))) {
        if (!m_list->live().isEmpty())
            m_list->tick();
        return;
    }
    const DashboardState &state = *m_app->state();
    const Revisions &rev = m_app->revisions();
    const std::optional<QString> sid = state.sessionId();
    const ChatFilter filter = chatFilterOf(*m_app);
    const QString lang = appLang();
    const QString slots = !m_built || rev.slotsPeers != m_slotsRev ? slotsSignature() : m_slots;
    const bool sessionChanged = !m_built || sid != m_sessionId;
    bool rowsTouched = false;

    // At the end (where a new session starts too) the rows of the last items come first; a
    // reader up in the history keeps the row they read, so everything is made at once then.
    const auto firstItems = [&]() -> std::optional<qsizetype> {
        if (sessionChanged || m_list->pinned())
            return firstRowsItems;
        return std::nullopt;
    };
    if (sessionChanged) {
        m_sessionId = sid;
        m_list->expanded().clear();
        m_list->rowsChanged(m_stream.rebuild(state, filter, firstItems()));
        rowsTouched = true;
    } else if (filter != m_filter || lang != m_lang || slots != m_slots) {
        m_list->rowsChanged(m_stream.rebuild(state, filter, firstItems()));
        rowsTouched = true;
    } else if (rev.messages != m_messagesRev) {
        // The controller's delta is against the push before; one missed in between rebuilds.
        const ChatDelta delta = rev.messages == m_messagesRev + 1 ? chatDeltaOf(m_app->messageDelta()) : ChatDelta{};
        const ChatStream::Update update = m_stream.apply(state, filter, delta);
        m_list->rowsChanged(update);
        rowsTouched = update.kind != ChatStream::Update::Kind::None;
    }
    if (lang != m_lang) {
        m_empty->label()->setText(::tr(QStringLiteral("No messages yet. Say something to the team below.")));
        m_newButton->setText(::tr(QStringLiteral("New messages")) + QStringLiteral(" ↓"));
        m_newButton->adjustSize();
        m_list->restyle();
    }
    const bool liveChanged = !m_built || rev.live != m_liveRev || slots != m_slots || rowsTouched
        || m_liveExpanded != m_app->liveExpanded() || lang != m_lang;
    m_built = true;
    m_filter = filter;
    m_lang = lang;
    m_slots = slots;
    m_messagesRev = rev.messages;
    m_slotsRev = rev.slotsPeers;
    m_stateRev = rev.state;
    m_liveRev = rev.live;
    m_liveExpanded = m_app->liveExpanded();

    // Follow the end only while the reader is there; otherwise say that more came.
    const qsizetype count = m_stream.items().size();
    if (sessionChanged) {
        setNewBelow(false);
        m_list->toBottom();
    } else if (count != m_lastCount) {
        if (m_list->atBottom())
            m_list->toBottom();
        else if (count > m_lastCount)
            setNewBelow(true);
    }
    m_lastCount = count;
    if (liveChanged)
        syncLive();
    if ((what & Change::Tick) && !m_list->live().isEmpty())
        m_list->tick();
    // Each listens only to what it shows, and returns at once when that is unchanged.
    if (what & (Change::Messages | Change::SlotsPeers | Change::Settings | Change::Ui | Change::Session))
        m_toolbar->sync(state, count);
    if (what & (Change::SlotsPeers | Change::SessionInfo | Change::Flags | Change::Settings | Change::Ui | Change::Session))
        m_composer->sync();
    QWidget *page = (count == 0 && m_list->live().isEmpty()) ? static_cast<QWidget *>(m_empty) : m_listHost;
    if (m_stack->currentWidget() != page)
        m_stack->setCurrentWidget(page);
}

void ChatPanel::growHead(qsizetype items)
{
    if (!m_app || !m_app->state() || m_stream.complete())
        return;
    m_list->rowsChanged(m_stream.extendHead(*m_app->state(), items));
    if (!m_stream.complete())
        m_head->start();
}

void ChatPanel::syncLive()
{
    const DashboardState &state = *m_app->state();
    QList<LiveRowData> rows;
    const QMap<qint64, LiveActivity> live = m_app->live();
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        if (!it->busy())
            continue;
        const auto slot = state.slotById(it.key());
        if (!slot)
            continue;
        // The list draws the name and role as names: isolated, one line, cut to the row.
        rows.append({slot->id(), slot->name(), optText(slot->json(), QLatin1String("role")),
                     optText(slot->json(), QLatin1String("agent_type")), *it});
    }
    const bool follow = m_list->atBottom();
    m_list->setLive(std::move(rows), m_app->liveExpanded());
    // A growing live text keeps its end in view.
    if (!m_list->live().isEmpty() && follow)
        m_list->toBottom();
}

void ChatPanel::toBottom()
{
    m_list->toBottom();
}

void ChatPanel::setNewBelow(bool on)
{
    if (m_newBelow == on)
        return;
    m_newBelow = on;
    if (on) {
        m_newButton->setText(::tr(QStringLiteral("New messages")) + QStringLiteral(" ↓"));
        m_newButton->adjustSize();
        placeNewButton();
        m_newButton->raise();
    }
    m_newButton->setVisible(on);
}

void ChatPanel::placeNewButton()
{
    const QSize s = m_newButton->sizeHint();
    m_newButton->setGeometry((m_listHost->width() - s.width()) / 2, m_listHost->height() - 12 - s.height(), s.width(),
                             s.height());
}

bool ChatPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listHost && event->type() == QEvent::Resize)
        placeNewButton();
    return QWidget::eventFilter(watched, event);
}

void ChatPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().surface);
}
