/*
 * Draws one agent as a card and keeps it up to date in place. setSlot is the way in: it stores the
 * slot and context, joins what each part shows into a string key, and rebuilds the parts whose key
 * differs from the last one. A button press goes out through agentActionIn with the stored session
 * and slot, and the shared tracker's changed signal comes back to syncBusy, which greys out
 * buttons whose request is running. The height adds spare room for the other task states, measured
 * from the same button specs and styles the real buttons use.
 */
#include "ui/work/team/agent_card.h"

#include "core/app_controller.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/frame_controls.h"
#include "ui/kit/plain_text.h"
#include "ui/work/team/agent_actions.h"
#include "ui/work/team/agent_badges.h"
#include "ui/work/team/team_rules.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace team {

namespace {

// Used both to paint the buttons and, in taskStateReserve, to measure buttons that don't exist
// yet, so padding and font must be set here for the reserved height to match. Without a tint no
// colour is passed on, and value_or falls back to the theme's outlined style when no coloured one
// comes back.
ButtonStyle cardButtonStyle(Tint tint, bool filled)
{
    ButtonStyle s = filled ? AppButtons::themeFilled()
                           : AppButtons::outlinedColored(tint == Tint::None ? std::nullopt
                                                                            : std::optional<QColor>(tintColor(tint)))
                                 .value_or(AppButtons::themeOutlined());
    s.padding = QMargins(10, 6, 10, 6);
    s.fontSize = 12.5;
    s.fontWeight = 700;
    s.letterSpacing = 0.2;
    return s;
}

// A missing key and a value that isn't a string both give an empty text; callers that must tell
// "missing" apart check contains() themselves.
QString textOf(const Slot &slot, QLatin1String key)
{
    const QJsonValue v = slot.json().value(key);
    return v.isString() ? v.toString() : QString();
}

// The separator is a control character, so neighbouring fields can't run together: "ab", "c" and
// "a", "bc" give different keys, where plain joining would give "abc" for both.
QString joinKey(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QChar(0x1f));
}

} // namespace

// Lays out the parts from top to bottom while they are still empty. The avatar and the connection
// badge stay null until buildHeader makes them on the first setSlot.
AgentCard::AgentCard(AppController *app, QWidget *parent)
    : ThemedWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("agentCard"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(0);

    m_header = new QWidget(this);
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(0, 0, 0, 0);
    m_headerRow->setSpacing(10);
    auto *names = new QWidget(m_header);
    auto *nameCol = new QVBoxLayout(names);
    nameCol->setContentsMargins(0, 0, 0, 0);
    nameCol->setSpacing(2);
    m_name = new ThemedLabel(QString(), ThemedLabel::Tone::Text, uiFont(14.5, 700), names);
    m_name->setElided(true);
    m_sub = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, uiFont(12), names);
    m_sub->setElided(true);
    nameCol->addWidget(m_name);
    nameCol->addWidget(m_sub);
    m_headerRow->addWidget(names, 1);
    col->addWidget(m_header);

    col->addSpacing(10);
    m_badgeRow = new QWidget(this);
    m_badgeFlow = new FlowLayout(m_badgeRow, 6, 6);
    m_badgeFlow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_badgeRow);

    col->addSpacing(8);
    m_seat = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, AppFonts::mono(11.5), this);
    m_seat->setElided(true);
    m_seat->setToolTip(plainToolTip(::tr(QStringLiteral(
        "slot id = stable seat in the session; peer id = the running process's registration"))));
    col->addWidget(m_seat);

    m_usage = new QWidget(this);
    auto *usageCol = new QVBoxLayout(m_usage);
    usageCol->setContentsMargins(0, 4, 0, 0);
    usageCol->setSpacing(3);
    m_usageText = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, uiFont(11.5), m_usage);
    m_usageText->setWordWrap(true);
    m_usageBar = new UsageBar(0, m_usage);
    m_usageBar->setFixedHeight(4);
    usageCol->addWidget(m_usageText);
    usageCol->addWidget(m_usageBar);
    col->addWidget(m_usage);

    m_summaryBox = new QWidget(this);
    auto *summaryCol = new QVBoxLayout(m_summaryBox);
    summaryCol->setContentsMargins(0, 8, 0, 0);
    m_summary = new RichMd(QString(), nullptr, true, 12.5, m_summaryBox);
    summaryCol->addWidget(m_summary);
    col->addWidget(m_summaryBox);

    col->addSpacing(10);
    m_buttonRow = new QWidget(this);
    m_buttonFlow = new FlowLayout(m_buttonRow, 6, 6);
    m_buttonFlow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_buttonRow);
    // Cards of one board row share its height; the room left over stays below the buttons.
    col->addStretch(1);

    // The signal says nothing about which request changed, so each card looks up its own buttons
    // again. With the card as context object, the connection ends when the card is destroyed.
    connect(&AgentActionTracker::instance(), &AgentActionTracker::changed, this, [this] { syncBusy(); });
}

// This body runs before QWidget deletes the children, so the part and button pointers are still
// valid here.
AgentCard::~AgentCard()
{
    // Let go of the tours' keys only where they still mark this card's controls.
    TourKeys::agentHead.detach(m_header);
    TourKeys::agentBadges.detach(m_badgeRow);
    TourKeys::agentSeat.detach(m_seat);
    TourKeys::agentUsage.detach(m_usage);
    for (int i = 0; i < m_buttons.size(); ++i)
        TourKeys::agentButton(m_buttonKeys.at(i)).detach(m_buttons.at(i));
}

void AgentCard::setSlot(const Slot &slot, const CardContext &ctx)
{
    // Cheap way out for a push that changed nothing here. A change outside the slot and context,
    // such as the language, doesn't get past this line unless invalidate() has cleared m_hasSlot
    // first.
    if (m_hasSlot && ctx == m_ctx && slot.json() == m_slot.json())
        return;
    // Stored before any part is compared, because the build methods read m_slot and m_ctx rather
    // than the arguments.
    m_slot = slot;
    m_ctx = ctx;
    m_hasSlot = true;
    const QString lang = appLang();

    // A slot without a role puts \x01 in the key, so it differs from a role that is present but
    // empty: buildHeader shows "no role" for the first and an empty text for the second.
    const QString headerKey = joinKey({QString::number(slot.id()), slot.name(), textOf(slot, QLatin1String("agent_type")),
                                       slot.json().contains(QLatin1String("role")) ? textOf(slot, QLatin1String("role"))
                                                                                  : QStringLiteral("\x01"),
                                       agentTypeLabel(m_app, slot), slot.status(), lang});
    if (headerKey != m_headerKey) {
        m_headerKey = headerKey;
        buildHeader();
    }
    const SlotSettings &st = slot.settings();
    const QString ws = slot.workspace() ? slot.workspace()->branch() % QLatin1Char('\n') % slot.workspace()->path()
                                        : QString();
    const QString badgeKey = joinKey({slot.taskState(), slotPaused(slot) ? QStringLiteral("p") : QString(), ws,
                                      ctx.managed ? QStringLiteral("m") : QString(), st.model, st.approvalMode,
                                      st.limitHit, slot.workspace() ? QStringLiteral("w") : QString(), lang});
    if (badgeKey != m_badgeKey) {
        m_badgeKey = badgeKey;
        buildBadges();
    }
    const QString peer = textOf(slot, QLatin1String("peer_id"));
    const QString seatKey = joinKey({QString::number(slot.id()), peer, lang});
    if (seatKey != m_seatKey) {
        m_seatKey = seatKey;
        ++m_partBuilds;
        m_seat->setFullText(::tr(QStringLiteral("slot #{id} · peer {peer}"),
                                 {{QStringLiteral("id"), QString::number(slot.id())},
                                  {QStringLiteral("peer"), peer.isEmpty() ? QStringLiteral("—") : peer}}));
    }
    // Seventeen significant digits are enough to tell any two doubles apart, so even a tiny change
    // of cost alters the key. A missing session limit leaves its field empty, which differs from a
    // limit of 0.
    const QString usageKey = joinKey({QString::number(slot.inputTokens()), QString::number(slot.outputTokens()),
                                      QString::number(slot.costUsd(), 'g', 17), QString::number(st.tokenLimit),
                                      ctx.sessionLimit ? QString::number(*ctx.sessionLimit, 'g', 17) : QString(), lang});
    if (usageKey != m_usageKey) {
        m_usageKey = usageKey;
        buildUsage();
    }
    const QString summary = ctx.summary.value_or(QString());
    // The key is optional so that the first summary counts as a change even when it is empty;
    // otherwise the empty box would never be hidden. The full text is compared, though only a
    // shortened one is shown.
    if (!m_summaryKey || *m_summaryKey != summary) {
        m_summaryKey = summary;
        ++m_partBuilds;
        m_summary->setText(truncate(summary, 260));
        m_summaryBox->setVisible(!summary.isEmpty());
    }
    const QList<CardButton> specs = cardButtons(slot, ctx.archived);
    // The session id belongs to the key because buildButtons ends in syncBusy, which looks up
    // running requests under that session. Enabled state is in it too, since m_buttonEnabled is
    // filled only during a rebuild.
    QStringList keyParts{lang, ctx.sid};
    for (const CardButton &b : specs)
        keyParts << b.label % QString::number(int(b.tint)) % (b.enabled ? u'1' : u'0') % (b.filled ? u'f' : u'o');
    const QString buttonKey = keyParts.join(QChar(0x1f));
    if (buttonKey != m_buttonKey) {
        m_buttonKey = buttonKey;
        buildButtons();
    }
    // The frame is the card's own painting: it follows approval only (the parts repaint themselves).
    const bool approved = slot.taskState() == QLatin1String("approved");
    if (approved != m_approvedFrame) {
        m_approvedFrame = approved;
        update();
    }
}

// Changes nothing on screen by itself: the old widgets stay until the next setSlot. An empty key
// never matches a new one, as each joined key holds at least one separator, and the summary's key
// is reset instead because an empty summary is a valid value.
void AgentCard::invalidate()
{
    m_hasSlot = false;
    m_headerKey.clear();
    m_badgeKey.clear();
    m_seatKey.clear();
    m_usageKey.clear();
    m_buttonKey.clear();
    m_summaryKey.reset();
    m_reserveWidth = -1;
}

void AgentCard::setFirst(bool first)
{
    if (first == m_first)
        return;
    m_first = first;
    attachTourKeys();
}

// Also called at the end of buildButtons, since freshly made buttons don't carry the keys their
// predecessors had.
void AgentCard::attachTourKeys()
{
    if (!m_first)
        return;
    TourKeys::agentHead.attach(m_header);
    TourKeys::agentBadges.attach(m_badgeRow);
    TourKeys::agentSeat.attach(m_seat);
    TourKeys::agentUsage.attach(m_usage);
    for (int i = 0; i < m_buttons.size(); ++i)
        TourKeys::agentButton(m_buttonKeys.at(i)).attach(m_buttons.at(i));
}

void AgentCard::buildHeader()
{
    ++m_partBuilds;
    // Null on the first build, where delete does nothing. Deleting a widget also takes it out of
    // its layout, so the new avatar can go in at index 0 and the new connection badge at the end,
    // with the names between them.
    delete m_avatar;
    const QJsonValue type = m_slot.json().value(QLatin1String("agent_type"));
    m_avatar = Avatar::slot(m_slot.name(), m_slot.id(),
                            type.isString() ? std::optional<QString>(type.toString()) : std::nullopt, 38, std::nullopt,
                            m_header);
    m_headerRow->insertWidget(0, m_avatar, 0, Qt::AlignTop);
    m_name->setFullText(shownName(m_slot.name()));
    const QString role = m_slot.json().contains(QLatin1String("role")) ? inlineName(textOf(m_slot, QLatin1String("role")))
                                                                        : ::tr(QStringLiteral("no role"));
    m_sub->setFullText(role % QStringLiteral(" · ") % agentTypeLabel(m_app, m_slot));
    delete m_conn;
    m_conn = connBadge(m_slot.status(), m_header);
    m_headerRow->addWidget(m_conn, 0, Qt::AlignTop);
}

void AgentCard::buildBadges()
{
    ++m_partBuilds;
    // The cached reserve was worked out from the old badges, so it is dropped before they are
    // replaced.
    m_reserveWidth = -1;
    // takeAt hands the layout item over to the caller, and deleting an item doesn't delete its
    // widget, so both are deleted here.
    while (QLayoutItem *item = m_badgeFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The task state's badge must stay first: taskStateReserve swaps the first size for that of
    // each other state.
    QList<PillBadge *> badges{taskBadge(m_slot.taskState())};
    if (slotPaused(m_slot))
        badges << new PillBadge(::tr(QStringLiteral("paused")), StatusColor::amber());
    if (const auto &ws = m_slot.workspace())
        badges << new PillBadge(::tr(QStringLiteral("own workspace")), StatusColor::teal(),
                             ::tr(QStringLiteral("Branch")) % QStringLiteral(": ") % shownName(ws->branch()) %
                                 QLatin1Char('\n') % shownName(ws->path()));
    if (m_ctx.managed)
        badges << new PillBadge(::tr(QStringLiteral("managed here")), StatusColor::blue(),
                             ::tr(QStringLiteral("This dashboard launched and supervises the agent process")));
    badges << settingsBadges(m_slot);
    for (PillBadge *b : badges) {
        // The badges arrive without a parent, and setParent hides a widget, hence the explicit
        // show() below. The parent then owns them.
        b->setParent(m_badgeRow);
        m_badgeFlow->addWidget(b);
        b->show();
    }
}

void AgentCard::buildUsage()
{
    ++m_partBuilds;
    const UsageLine line = usageLine(m_slot, m_ctx.sessionLimit);
    m_usage->setVisible(line.shown);
    m_usageText->setText(line.text);
    // Without a percentage the bar is hidden but keeps its last level, so usageBarValue() means
    // something only while usageBarShown() is true.
    m_usageBar->setVisible(line.percent.has_value());
    if (line.percent)
        m_usageBar->setPercent(*line.percent);
}

void AgentCard::buildButtons()
{
    ++m_partBuilds;
    m_reserveWidth = -1;
    // The keys are detached while the old buttons still exist; after qDeleteAll the pointers would
    // dangle. The three lists run in parallel, one index for one button, and must be cleared and
    // filled together.
    for (int i = 0; i < m_buttons.size(); ++i)
        TourKeys::agentButton(m_buttonKeys.at(i)).detach(m_buttons.at(i));
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_buttonKeys.clear();
    m_buttonEnabled.clear();
    for (const CardButton &spec : cardButtons(m_slot, m_ctx.archived)) {
        const Tint tint = spec.tint;
        const bool filled = spec.filled;
        auto *b = new AppButton(::tr(spec.label), [tint, filled] { return cardButtonStyle(tint, filled); }, m_buttonRow);
        b->setObjectName(QStringLiteral("agentButton_") + spec.key);
        // The click carries the action key rather than an index, and press() looks up the current
        // position from it.
        const QString key = spec.key;
        connect(b, &QAbstractButton::clicked, this, [this, key] { press(key); });
        m_buttonFlow->addWidget(b);
        b->show();
        m_buttons << b;
        m_buttonKeys << spec.key;
        m_buttonEnabled << spec.enabled;
    }
    // The new buttons get their enabled and busy state only here, so a rebuild during a running
    // request shows them busy at once.
    syncBusy();
    attachTourKeys();
}

// A button is enabled when its spec allows it and no request of its own is running. The spec's
// answer is kept apart in m_buttonEnabled, so it can be restored afterwards: an allowed button
// goes to disabled when its request starts and back to enabled when it ends, while a forbidden one
// stays disabled throughout.
void AgentCard::syncBusy()
{
    const AgentActionTracker &tracker = AgentActionTracker::instance();
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool busy = tracker.running(m_ctx.sid, m_slot.id(), m_buttonKeys.at(i));
        m_buttons.at(i)->setBusy(busy);
        setEnabledKeepingFocus(m_buttons.at(i), m_buttonEnabled.at(i) && !busy, this);
    }
}

void AgentCard::press(const QString &key)
{
    // A key without a button gives -1 and is ignored, as is a press on a button that is forbidden
    // or busy.
    const int i = m_buttonKeys.indexOf(key);
    if (i < 0 || !m_buttonEnabled.at(i) || !m_buttons.at(i)->isEnabled())
        return;
    // The slot and session the card shows now: a later push does not redirect the action.
    agentActionIn(this, m_app, m_ctx.sid, key, m_slot);
}

// The layout's height and the reserve move in opposite directions when the task state changes,
// which keeps their sum steady.
int AgentCard::heightForWidth(int w) const
{
    return layout()->totalHeightForWidth(w) + taskStateReserve(w);
}

// Returns the tallest badge and button rows over all task states, less the rows' present heights.
// If the badges take 22 now and 50 at most, and the buttons 64 in both cases, the reserve is 28: a
// layout of 300 gives a card of 328. In the tallest state the layout itself is 328 and the reserve
// 0. The answer is cached for one width, and rebuilding badges or buttons drops it.
int AgentCard::taskStateReserve(int w) const
{
    if (w == m_reserveWidth)
        return m_reserve;
    const QMargins margins = layout()->contentsMargins();
    // With side margins of 14, a width of 300 leaves 272 for the rows; a width below 28 is held at
    // 0.
    const int inner = std::max(0, w - margins.left() - margins.right());

    // The badges as they are, the task state's (the first) swapped for each state's.
    QList<QSize> badgeSizes;
    for (int i = 0; i < m_badgeFlow->count(); ++i) {
        if (QWidget *b = m_badgeFlow->itemAt(i)->widget(); b && !b->isHidden())
            badgeSizes << b->sizeHint();
    }
    int badgeH = m_badgeFlow->heightForWidth(inner);
    if (!badgeSizes.isEmpty()) {
        // Never shown and without a parent; it exists only to measure each state's label as a
        // badge.
        PillBadge probe{QString(), QColor()};
        for (const QString &state : taskStates()) {
            probe.setText(taskLabel(state));
            badgeSizes.first() = probe.sizeHint();
            badgeH = std::max(badgeH, m_badgeFlow->heightForSizes(badgeSizes, inner));
        }
    }
    // Starting from the present height means the maximum can't fall below it, so the reserve is
    // never negative.
    int buttonH = m_buttonFlow->heightForWidth(inner);
    if (m_hasSlot) {
        for (const QString &state : taskStates()) {
            QList<QSize> sizes;
            // The specs come from a slot with the task state replaced, and the sizes are computed
            // without creating any button, so m_slot and the real row stay untouched.
            for (const CardButton &b : cardButtons(withTaskState(m_slot, state), m_ctx.archived))
                sizes << AppButton::sizeFor(cardButtonStyle(b.tint, b.filled), ::tr(b.label), false);
            buttonH = std::max(buttonH, m_buttonFlow->heightForSizes(sizes, inner));
        }
    }
    m_reserveWidth = w;
    m_reserve = badgeH - m_badgeFlow->heightForWidth(inner) + buttonH - m_buttonFlow->heightForWidth(inner);
    return m_reserve;
}

AppButton *AgentCard::button(const QString &key) const
{
    const int i = m_buttonKeys.indexOf(key);
    return i < 0 ? nullptr : m_buttons.at(i);
}

QList<PillBadge *> AgentCard::badges() const
{
    QList<PillBadge *> out;
    for (int i = 0; i < m_badgeFlow->count(); ++i) {
        if (auto *b = qobject_cast<PillBadge *>(m_badgeFlow->itemAt(i)->widget()))
            out << b;
    }
    return out;
}

// Visibility is asked relative to the card, so the answer is right even while the card itself or
// its window isn't shown.
QString AgentCard::usageText() const
{
    return m_usage->isVisibleTo(this) ? m_usageText->text() : QString();
}

bool AgentCard::usageBarShown() const
{
    return m_usage->isVisibleTo(this) && m_usageBar->isVisibleTo(this);
}

double AgentCard::usageBarValue() const
{
    return m_usageBar->level().value;
}

QString AgentCard::summaryText() const
{
    return m_summaryBox->isVisibleTo(this) ? m_summary->text() : QString();
}

void AgentCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    // Half a pixel of inset puts the one-pixel line on pixel centres: on a card 200 wide it runs
    // from 0.5 to 199.5, so it stays sharp and isn't cut off at the edge.
    p.setPen(QPen(m_approvedFrame ? withAlpha(StatusColor::green(), 0.6) : t.border, 1));
    p.setBrush(t.lowest);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::radiusCard, Metrics::radiusCard);
}

} // namespace team
