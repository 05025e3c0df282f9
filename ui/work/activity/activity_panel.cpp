/*
 * Builds the activity tab from a wrapping filter bar, an approval area and a timeline, and keeps
 * the three in step with the controller. Changes arrive through onChanged, which passes state to
 * syncState and the log to syncLog; each compares a stored revision first, so a repeated push
 * costs little. Filter choices from the picker, the boxes or the controller meet in m_filter, and
 * applyFilter hands that to the timeline. The approval area and the "Newest steps" button get
 * their size or place by hand, so resizing and content changes have to call placeCards or
 * placeNewest.
 */
#include "ui/work/activity/activity_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/services/centre_actions.h"
#include "ui/work/activity/approval_area.h"
#include "ui/work/activity/approval_cards.h"
#include "ui/work/activity/timeline_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {
QString emptyText()
{
    return ::tr(QStringLiteral("No activity yet. Steps appear here as agents think, read, edit and run commands.")) + QStringLiteral("\n\n")
        + ::tr(QStringLiteral("Claude and Codex agents report every step; Gemini reports its tool calls."));
}

// An invalid QVariant stands for "all agents" in the picker, and slotOf turns it back into no
// filter. Validity is what counts, not the number, so a slot with id 0 would still be a real
// choice.
QVariant slotValue(std::optional<qint64> slot) { return slot ? QVariant::fromValue(*slot) : QVariant(); }

std::optional<qint64> slotOf(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}
} // namespace

std::optional<Slot> settingsAgent(const DashboardState *state, std::optional<qint64> slotFilter)
{
    if (!state)
        return std::nullopt;
    if (slotFilter)
        if (auto slot = state->slotById(*slotFilter))
            return slot;
    const QList<Slot> live = state->liveSlots();
    if (live.isEmpty())
        return std::nullopt;
    return live.first();
}

// Both forms are whole literals, so each can be translated on its own. Just 1 takes the singular:
// 0 gives "0 steps".
QString stepCountText(int n)
{
    return ::tr(n == 1 ? QStringLiteral("{n} step") : QStringLiteral("{n} steps"), {{QStringLiteral("n"), n}});
}

ActivityPanel::ActivityPanel(AppController *app, QWidget *parent)
    : QWidget(parent), m_app(app)
{
    m_filter.slot = app->activitySlotFilter();
    m_lang = appLang();
    m_epoch = app->sessionEpoch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The filter bar, wrapping when narrow.
    m_bar = new QWidget(this);
    auto *flow = new FlowLayout(m_bar, 10, 6);
    flow->setContentsMargins(12, 8, 12, 8);
    // The host holds the picker's place and width in the flow, because rebuildPick deletes the
    // picker and makes a new one inside it.
    m_pickHost = new QWidget(m_bar);
    auto *pickLayout = new QVBoxLayout(m_pickHost);
    pickLayout->setContentsMargins(0, 0, 0, 0);
    m_pickHost->setFixedWidth(180);
    flow->addWidget(m_pickHost);
    m_team = new QCheckBox(m_bar);
    m_teamLabel = new QLabel(m_bar);
    m_thinking = new QCheckBox(m_bar);
    // Checked before toggled is connected below: setShowThinking leads to applyFilter, which uses
    // m_timeline, and that does not exist yet.
    m_thinking->setChecked(true);
    m_thinkingLabel = new QLabel(m_bar);
    for (QLabel *l : {m_teamLabel, m_thinkingLabel}) {
        l->setTextFormat(Qt::PlainText);
        l->installEventFilter(this);   // the label toggles its box, like a check box's own text
    }
    // Puts a box and its label under one widget, so the flow layout wraps them as a unit and never
    // parts a label from its box.
    auto pair = [this](QCheckBox *box, QLabel *label) {
        auto *w = new QWidget(m_bar);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        box->setParent(w);
        label->setParent(w);
        h->addWidget(box);
        h->addWidget(label);
        return w;
    };
    flow->addWidget(pair(m_team, m_teamLabel));
    flow->addWidget(pair(m_thinking, m_thinkingLabel));
    m_count = new QLabel(m_bar);
    m_count->setTextFormat(Qt::PlainText);
    flow->addWidget(m_count);
    m_settings = new AppButton(QString(), [] { return AppButtons::inBar(AppButtons::themeOutlined()); }, m_bar);
    flow->addWidget(m_settings);
    layout->addWidget(m_bar);
    TourKeys::actFilters.attach(m_bar);
    TourKeys::actSettings.attach(m_settings);
    connect(m_team, &QCheckBox::toggled, this, &ActivityPanel::setShowTeam);
    connect(m_thinking, &QCheckBox::toggled, this, &ActivityPanel::setShowThinking);
    connect(m_settings, &QAbstractButton::clicked, this, &ActivityPanel::openAgentSettings);

    // Pending approvals, outside the timeline's scrolling: as tall as the cards, up to what the
    // tab can give while the timeline keeps a few rows; beyond that they scroll card by card.
    m_area = new ApprovalArea(app, this);
    m_area->cards()->installEventFilter(this);
    connect(m_area->cards(), &ApprovalCards::focusFreed, this, &ActivityPanel::focusList);
    layout->addWidget(m_area);
    TourKeys::actApprovals.attach(m_area);

    // The timeline, or the note while the log is empty.
    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 4, 0, 0);
    m_timeline = new TimelineView(m_body);
    m_timeline->setOpenPath([app = QPointer<AppController>(app)](const QString &path) {
        if (app)
            app->openPreview(path);
    });
    m_empty = new EmptyNote(QString(), nullptr, m_body);
    m_empty->label()->setTextFormat(Qt::PlainText);
    bodyLayout->addWidget(m_timeline);
    bodyLayout->addWidget(m_empty);
    layout->addWidget(m_body, 1);
    TourKeys::actList.attach(m_body);
    // A child of m_body but in no layout, so it floats over the timeline; placeNewest gives it its
    // geometry.
    m_newest = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, m_body);
    m_newest->hide();
    connect(m_newest, &QAbstractButton::clicked, this, [this] {
        setShowNewest(false);
        m_timeline->scrollToEnd();
    });
    connect(m_timeline, &TimelineView::scrolled, this, [this] {
        if (m_showNewest && m_timeline->atEnd())
            setShowNewest(false);
    });

    // The order matters. The filter goes in before entries arrive, retranslate makes the first
    // picker and needs the widgets above, and syncState gives the timeline its state before
    // syncLog fills it.
    m_timeline->setFilter(m_filter);
    retranslate();
    syncState();
    syncLog();
    connect(app, &AppController::changed, this, &ActivityPanel::onChanged);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateCount();   // the count is in the hint colour
        update();
    });
}

void ActivityPanel::onChanged(Changes what)
{
    // Comes first so that the syncLog call below, which a Session change also triggers, already
    // sees the cleared revision. A Session change with the same epoch keeps the reader's place.
    if (what & Change::Session && m_app->sessionEpoch() != m_epoch)
        resetSession();
    if (what & (Change::Settings | Change::Ui) && appLang() != m_lang)
        retranslate();
    if (what & Change::Ui)
        mirrorControllerFilter();
    if (what & (Change::State | Change::Session)) {
        syncState();
    } else if (m_app->revisions().state != m_stateRev) {
        // A push that changed nothing still tells an answered card that the backend kept it.
        m_stateRev = m_app->revisions().state;
        approvals()->sync();
    }
    if (what & (Change::Activity | Change::Session))
        syncLog();
    if (what & Change::Tick)
        approvals()->refreshAges();
}

void ActivityPanel::resetSession()
{
    m_epoch = m_app->sessionEpoch();
    setShowNewest(false);
    // The next log is another session's: follow it from its end.
    m_seenRevision = -1;
}

// Sets the texts that were left empty at construction as well as those of a new language. The
// button is placed again at the end because its width follows its text.
void ActivityPanel::retranslate()
{
    m_lang = appLang();
    m_teamLabel->setText(::tr(QStringLiteral("team messages")));
    m_thinkingLabel->setText(::tr(QStringLiteral("thinking")));
    m_settings->setText(::tr(QStringLiteral("Agent settings")));
    m_newest->setText(::tr(QStringLiteral("Newest steps")) + QStringLiteral(" ↓"));
    m_newest->adjustSize();
    m_empty->label()->setText(emptyText());
    m_slotsKey.clear();   // the "all agents" choice is translated
    rebuildPick();
    updateCount();
    approvals()->retranslate();
    m_timeline->invalidateAll();
    placeNewest();
}

void ActivityPanel::rebuildPick()
{
    const DashboardState *state = m_app->state().get();
    QString key;
    QList<PickItem> items{{QVariant(), ::tr(QStringLiteral("all agents"))}};
    if (state)
        for (const Slot &s : state->slots()) {
            items.append({QVariant::fromValue(s.id()), inlineName(s.name())});
            // The key joins id and name with separators, so a name cannot run into the next id:
            // slots 1 "a" and 2 "b" give 1, \x1f, a, \x1e, 2, \x1f, b, \x1e. An added, removed,
            // renamed or reordered slot changes it.
            key += QString::number(s.id()) + QLatin1Char('\x1f') + s.name() + QLatin1Char('\x1e');
        }
    if (m_pick && key == m_slotsKey && m_pick->value() == slotValue(m_filter.slot))
        return;
    m_slotsKey = key;
    // Asked before the delete, which would lose the focus; the new picker takes it back below.
    const bool hadFocus = m_pick && m_pick->isAncestorOf(QApplication::focusWidget());
    delete m_pick;
    m_pick = new Pick(slotValue(m_filter.slot), items, [this](const QVariant &v) { setSlotFilter(slotOf(v)); }, {}, {}, {}, m_pickHost);
    m_pickHost->layout()->addWidget(m_pick);
    if (hadFocus)
        m_pick->setFocus(Qt::OtherFocusReason);
}

void ActivityPanel::mirrorControllerFilter()
{
    const auto wanted = m_app->activitySlotFilter();
    // Only a set filter is taken over. If the controller has none while the panel shows agent 3,
    // the panel stays on agent 3.
    if (wanted && wanted != m_filter.slot) {
        m_filter.slot = wanted;
        rebuildPick();
        applyFilter();
    }
}

void ActivityPanel::setSlotFilter(std::optional<qint64> slot)
{
    // Stored before the controller is told, so if that call reports a Ui change at once,
    // mirrorControllerFilter finds both equal and does nothing.
    m_filter.slot = slot;
    if (m_app->activitySlotFilter() != slot)
        m_app->setActivitySlotFilter(slot);
    rebuildPick();
    applyFilter();
}

void ActivityPanel::setShowTeam(bool on)
{
    // A call from code moves the box, whose toggled signal enters this method again. The inner
    // call finds the box already right and applies the filter; the outer one then stops at
    // applyFilter's comparison.
    if (m_team->isChecked() != on)
        m_team->setChecked(on);
    m_filter.showTeam = on;
    applyFilter();
}

void ActivityPanel::setShowThinking(bool on)
{
    if (m_thinking->isChecked() != on)
        m_thinking->setChecked(on);
    m_filter.showThinking = on;
    applyFilter();
}

void ActivityPanel::applyFilter()
{
    if (m_timeline->model().filter() == m_filter)
        return;
    // Read before the filter changes the rows, since afterwards the old position no longer tells
    // whether the reader was following the end.
    const bool wasAtEnd = m_timeline->atEnd();
    m_timeline->setFilter(m_filter);
    if (wasAtEnd)
        m_timeline->scrollToEnd();
    updateCount();
}

void ActivityPanel::syncState()
{
    const quint64 rev = m_app->revisions().state;
    // m_stateRev starts at 0, so m_stateSeen is needed to let the first call through even when the
    // controller's revision is 0 too.
    if (m_stateSeen && rev == m_stateRev)
        return;
    m_stateSeen = true;
    m_stateRev = rev;
    m_timeline->setState(m_app->state());
    approvals()->sync();
    rebuildPick();
    placeCards();
}

void ActivityPanel::syncLog()
{
    const ActivityLog &log = m_app->activityLog();
    if (qint64(log.revision()) == m_seenRevision)
        return;
    const bool first = m_seenRevision == -1;
    const bool follow = first || m_timeline->atEnd();
    const QList<ActivityEntry> &entries = log.entries();
    // The log only appends, except when it is reset or drops its oldest entries: then the
    // entries the timeline holds are no longer its start, and the rows are built again.
    const bool appends = !first && m_consumed > 0 && entries.size() >= m_consumed
        && entries.first().json() == m_firstJson && entries[m_consumed - 1].json() == m_lastJson;
    // Taken before the update, so that a new log revision which adds nothing to the timeline does
    // not bring up the button.
    const int before = int(m_timeline->model().entries().size());
    if (appends) {
        m_timeline->appendEntries(entries.mid(m_consumed));
    } else {
        m_timeline->resetEntries(entries);
    }
    m_consumed = int(entries.size());
    m_firstJson = entries.isEmpty() ? QJsonObject() : entries.first().json();
    m_lastJson = entries.isEmpty() ? QJsonObject() : entries.last().json();
    m_seenRevision = qint64(log.revision());

    const bool empty = entries.isEmpty();
    m_timeline->setVisible(!empty);
    m_empty->setVisible(empty);
    if (empty)
        setShowNewest(false);
    else if (follow)
        m_timeline->scrollToEnd();
    else if (!appends || int(m_timeline->model().entries().size()) > before)
        setShowNewest(true);
    updateCount();
}

void ActivityPanel::updateCount()
{
    m_count->setText(stepCountText(m_timeline->model().shownSteps()));
    QPalette pal = m_count->palette();
    pal.setColor(QPalette::WindowText, theme().hint);
    m_count->setPalette(pal);
}

void ActivityPanel::setShowNewest(bool on)
{
    // Kept apart from the widget's own visibility, which is false whenever the tab itself is
    // hidden.
    m_showNewest = on;
    m_newest->setVisible(on);
    if (on) {
        placeNewest();
        m_newest->raise();
    }
}

void ActivityPanel::placeNewest()
{
    // Centred, 16 pixels above the bottom: a 120 by 30 button in a 600 by 400 body lands at 240,
    // 354.
    const QSize s = m_newest->sizeHint();
    m_newest->setGeometry((m_body->width() - s.width()) / 2, m_body->height() - s.height() - 16, s.width(), s.height());
}

ApprovalCards *ActivityPanel::approvals() const { return m_area->cards(); }

void ActivityPanel::placeCards()
{
    // The cards come first: they get what one card needs to show whole, and the timeline keeps
    // a few rows of the rest. In a short window the timeline keeps only its least height, and a
    // card taller than its frame scrolls there.
    const int barHeight = m_bar->hasHeightForWidth() ? m_bar->heightForWidth(width()) : m_bar->sizeHint().height();
    const int free = height() - barHeight;
    // With 560 free and a least room of 200, the cards may take 420. With 260 free, 120 is too
    // little, so they get 200, and a body minimum of 80 then cuts that to 180.
    int room = qMax(m_area->leastRoom(), free - minTimelineRoom);
    // Without free height the cap is skipped, so the room stays at leastRoom or more instead of
    // falling to 0.
    if (free > 0)
        room = qMax(0, qMin(room, free - m_body->minimumSizeHint().height()));
    m_area->place(room);
}

bool ActivityPanel::focusWork()
{
    const QList<ApprovalCard *> cards = approvals()->cards();
    // False leaves the focus where it was, also when the first card's note is disabled and cannot
    // take typing.
    if (cards.isEmpty() || !cards.first()->noteField()->isEnabled())
        return false;
    m_area->reveal(cards.first());
    cards.first()->takeFocus();
    return true;
}

// Also runs when the cards give up the focus (focusFreed). The timeline is hidden while the log is
// empty, hence the picker as the other target.
void ActivityPanel::focusList()
{
    if (m_timeline->isVisible())
        m_timeline->setFocus(Qt::ShortcutFocusReason);
    else
        m_pick->setFocus(Qt::ShortcutFocusReason);
}

void ActivityPanel::openAgentSettings()
{
    const auto agent = settingsAgent(m_app->state().get(), m_filter.slot);
    const auto sid = m_app->requireSid();
    if (!agent) {
        m_app->toast(::tr(QStringLiteral("No agent selected")), ToastKind::Warn);
        return;
    }
    if (!sid)
        return;
    CentreActions::settingsDialog(this, m_app, *sid, *agent);
}

void ActivityPanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeNewest();
    placeCards();
}

void ActivityPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme().surface);
    // bottom() is the bar's last pixel row, so a bar 40 high at the top has its line at 39, inside
    // its own area.
    const int y = m_bar->geometry().bottom();
    p.fillRect(QRect(0, y, width(), 1), theme().border);
    // Under the cards a line: a timeline row cut there reads as the list's own edge.
    if (m_area->isVisible())
        p.fillRect(QRect(0, m_body->geometry().top(), width(), 1), theme().border);
}

bool ActivityPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A card's content changed its height (a diff shown whole, a note wrapped): place again.
    if (m_area && watched == m_area->cards() && event->type() == QEvent::LayoutRequest && !m_placing) {
        m_placing = true;
        placeCards();
        m_placing = false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_teamLabel)
            m_team->toggle();
        else if (watched == m_thinkingLabel)
            m_thinking->toggle();
    }
    return QWidget::eventFilter(watched, event);
}
