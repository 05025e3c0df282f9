/*
 * Keeps a vertical list of agent rows in step with the controller's state. TeamRoster reacts to
 * the changed signal; its sync() checks two section revisions, orders the slots and pairs them
 * with existing rows by slot id. Each RosterRow then compares keys in setSlot() and redoes only
 * the parts whose inputs changed, while ClampedText wraps the subtitle and remembers its heights.
 * Input goes the other way: a tap messages the slot, and a menu entry acts on the slot and session
 * captured when the menu opened.
 */
#include "ui/work/team/team_roster.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/dropdown.h"
#include "ui/services/centre_actions.h"
#include "ui/kit/frame_controls.h"
#include "ui/kit/plain_text.h"
#include "ui/work/team/agent_actions.h"
#include "ui/work/team/team_rules.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

namespace team {

// ---- ClampedText ---------------------------------------------------------------------------

ClampedText::ClampedText(double pixelSize, QWidget *parent)
    : QWidget(parent)
    , m_font(uiFont(pixelSize))
{
    // The hint is as wide as the whole text on one line; ignoring it keeps a long subtitle from
    // widening the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

void ClampedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Must be measured while m_text still holds the old text.
    const int before = heightForWidth(width());
    m_text = text;
    // The remembered heights belong to the old text. Left in place, they would make the comparison
    // below find no change.
    m_measured[0] = m_measured[1] = Measured{};
    // Same number of lines at the width it has: the list around it need not lay out again.
    if (width() <= 0 || heightForWidth(width()) != before)
        updateGeometry();
    update();
}

// Creates at most two layout lines: the first as wrapped, the second from its start to the end of
// the text, elided to fit. Empty text or a width of zero or less gives no lines.
QStringList ClampedText::linesFor(int w) const
{
    QStringList out;
    if (m_text.isEmpty() || w <= 0)
        return out;
    QTextLayout layout(m_text, m_font);
    QTextOption opt;
    // Breaks inside a word only when the word alone is wider than the line, as with a long path.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    int shown = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        if (shown == 1) {
            // The second line takes the rest, cut at the width.
            const QString rest = m_text.mid(line.textStart());
            out << QFontMetrics(m_font).elidedText(rest, Qt::ElideRight, w);
            break;
        }
        out << m_text.mid(line.textStart(), line.textLength()).trimmed();
        ++shown;
    }
    layout.endLayout();
    return out;
}

// Remembers the two latest widths measured, newest first. Asking for 200, 260, then 200 again
// measures twice; asking for 300 next pushes out 200. Empty text still counts as one line, so a
// row without a subtitle keeps its height.
int ClampedText::heightForWidth(int w) const
{
    for (const Measured &m : m_measured) {
        if (m.width == w)
            return m.height;
    }
    const int lines = std::max<int>(1, int(linesFor(w).size()));
    m_measured[1] = m_measured[0];
    m_measured[0] = Measured{w, QFontMetrics(m_font).lineSpacing() * lines};
    return m_measured[0].height;
}

// Before the first layout there is no width to measure at, so 200 stands in for it.
QSize ClampedText::sizeHint() const
{
    return {QFontMetrics(m_font).horizontalAdvance(m_text), heightForWidth(width() > 0 ? width() : 200)};
}

// Uses the same lines and line spacing as heightForWidth(), so the painted text fills the height
// that was asked for.
void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(theme().hint);
    const QFontMetrics fm(m_font);
    int y = 0;
    for (const QString &line : linesFor(width())) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

// ---- RosterRow -----------------------------------------------------------------------------

RosterRow::RosterRow(AppController *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("rosterRow"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 6, 6, 6);
    m_row->setSpacing(10);
    auto *text = new QWidget(this);
    // Clicks on the texts pass through to the row, which handles the tap.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *col = new QVBoxLayout(text);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    m_name = new ThemedLabel(QString(), ThemedLabel::Tone::Text, uiFont(13, 600), text);
    // The name takes its own width while there is room and is cut with "…" when there is not.
    m_name->setElided(true);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_role = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, uiFont(11.5), text);
    m_role->setElided(true);
    // A long name leaves the role a few letters.
    m_role->setMinimumWidth(48);
    titleRow->addWidget(m_name);
    titleRow->addWidget(m_role, 1);
    col->addLayout(titleRow);
    m_subtitle = new ClampedText(11.5, text);
    col->addWidget(m_subtitle);
    m_row->addWidget(text, 1);
    m_menu = new GlassDropdownButton(this);
    m_menu->setIcon(QStringLiteral("more_horiz"));
    m_menu->setPadding(QMargins(5, 5, 5, 5));
    m_menu->setTooltipText(::tr(QStringLiteral("Actions")));
    m_menu->setMenuWidth(160);
    m_menu->setItemHeight(32);
    m_menu->setMatchWidth(false);
    m_menu->setHasValue(false);
    // eventFilter() needs the button's presses to capture the slot before the menu opens.
    m_menu->installEventFilter(this);
    m_menu->setOnChanged([this](const QVariant &v) {
        // Acts on the slot and session taken when the menu opened.
        agentActionIn(this, m_app, m_menuSid, v.toString(), m_menuSlot);
        // focusInEvent() treats this reason like the keyboard, so the row is highlighted after a
        // menu action.
        setFocus(Qt::OtherFocusReason);
    });
    m_row->addWidget(m_menu, 0, Qt::AlignVCenter);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { update(); });
}

// Filters in stages: an unchanged record returns at once, an unchanged key of shown values returns
// next, and then the avatar and the menu entries have keys of their own. A status change, for
// example, recolours the avatar and refreshes the menu but builds no new avatar.
void RosterRow::setSlot(const Slot &slot, const QString &sid, const std::optional<QString> &summary)
{
    // The same agent as last time: nothing to redo (a language switch clears m_key).
    if (!m_key.isEmpty() && sid == m_sid && summary == m_summary && slot.json() == m_slot.json())
        return;
    m_summary = summary;
    const bool paused = slotPaused(slot);
    const QString subtitle = rosterSubtitle(slot, summary);
    const QJsonValue typeValue = slot.json().value(QLatin1String("agent_type"));
    const QString type = typeValue.isString() ? typeValue.toString() : QStringLiteral("claude");
    const QJsonValue roleValue = slot.json().value(QLatin1String("role"));
    const QString role = roleValue.isString() ? roleValue.toString() : QString();
    // The separator keeps neighbouring fields apart: "ab" and "c" must not give the same key as
    // "a" and "bc".
    const QString key = QStringList{sid, QString::number(slot.id()), slot.name(), type, role, subtitle, slot.status(),
                                    slot.taskState(), paused ? QStringLiteral("p") : QString(), appLang()}
                            .join(QChar(0x1f));
    // Stored before the key check, so taps and the menu use the newest record even when nothing
    // visible changed.
    m_slot = slot;
    m_sid = sid;
    if (key == m_key)
        return;
    m_key = key;
    ++m_builds;
    // Holds just the values the Avatar constructor takes from the slot; the status is set
    // separately below.
    const QString avatarKey = slot.name() % QChar(0x1f) % type % QChar(0x1f) % QString::number(slot.id());
    if (avatarKey != m_avatarKey) {
        m_avatarKey = avatarKey;
        // Deleting the old avatar also takes it out of the layout, so the new one can go in at
        // index 0. The first time the pointer is null and delete does nothing.
        delete m_avatar;
        m_avatar = new Avatar(slot.name(), Palette::slot(slot.id()), 32, type, std::nullopt, this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row->insertWidget(0, m_avatar, 0, Qt::AlignVCenter);
    }
    // Pause wins over connection: a connected but paused slot is amber, not green.
    m_avatar->setStatus(paused ? StatusColor::amber()
                               : slot.status() == QLatin1String("connected") ? StatusColor::green() : StatusColor::grey());
    m_name->setFullText(shownName(slot.name()));
    // The title row has no spacing, so the gap between name and role is these two spaces.
    // titleText() relies on them too.
    m_role->setFullText(role.isEmpty() ? QString() : QStringLiteral("  ") + shownName(role));
    m_subtitle->setText(subtitle);
    // The menu's entries follow the pause, connection and release state only.
    const QString menuKey = QStringList{paused ? QStringLiteral("p") : QString(), slot.status(),
                                        slot.released() ? QStringLiteral("r") : QString(), appLang()}
                                .join(QChar(0x1f));
    if (menuKey != m_menuKey) {
        m_menuKey = menuKey;
        m_menu->setItems(agentMenuItems(slot));
        m_menu->setTooltipText(::tr(QStringLiteral("Actions")));
    }
    // m_fade doubles as the dimmed flag. Qt deletes the installed effect when another or null is
    // set, so the pointer must be cleared with it.
    const bool released = slot.released();
    if (released && !m_fade) {
        m_fade = new QGraphicsOpacityEffect(this);
        m_fade->setOpacity(0.55);
        setGraphicsEffect(m_fade);
    } else if (!released && m_fade) {
        setGraphicsEffect(nullptr);
        m_fade = nullptr;
    }
    setCursor(released ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QString RosterRow::titleText() const
{
    return m_name->fullText() + m_role->fullText();
}

QString RosterRow::subtitleText() const
{
    return m_subtitle->text();
}

bool RosterRow::dimmed() const
{
    return m_fade != nullptr;
}

// Freezes what the menu acts on: a push may call setSlot() and replace m_slot while the menu is
// open.
void RosterRow::capture()
{
    m_menuSlot = m_slot;
    m_menuSid = m_sid;
}

// Captures by itself, because opening from the keyboard sends no mouse press through
// eventFilter().
void RosterRow::openMenu()
{
    capture();
    m_menu->showDropdown();
}

void RosterRow::tap()
{
    if (m_app && !m_slot.released())
        m_app->messageSlot(m_slot.id());
}

bool RosterRow::eventFilter(QObject *o, QEvent *e)
{
    // The menu opens on a press: the slot is taken then, not when an entry is chosen.
    if (o == m_menu && e->type() == QEvent::MouseButtonPress)
        capture();
    return QWidget::eventFilter(o, e);
}

// Highlights a hovered row unless it is released; keyboard focus is shown on released rows as
// well.
void RosterRow::paintEvent(QPaintEvent *)
{
    if (!(m_hover && !m_slot.released()) && !m_keyFocus)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme().accent, 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
}

void RosterRow::focusInEvent(QFocusEvent *e)
{
    // Only a row reached with the keyboard shows where the focus is.
    m_keyFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                 e->reason() == Qt::OtherFocusReason;
    update();
}

void RosterRow::focusOutEvent(QFocusEvent *)
{
    m_keyFocus = false;
    update();
}

void RosterRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void RosterRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

// Acts on release, and only inside the row, so dragging off before letting go cancels the tap.
void RosterRow::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tap();
}

// Return and Enter message the agent, Space and Menu open the actions; other keys go to the base
// class.
void RosterRow::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        tap();
        return;
    case Qt::Key_Space:
    case Qt::Key_Menu:
        openMenu();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

} // namespace team

// ---- TeamRoster --------------------------------------------------------------------------------

TeamRoster::TeamRoster(AppController *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("teamRoster"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack);
    m_noSession = new EmptyNote(::tr(QStringLiteral("No session selected")), nullptr, m_stack);
    m_stack->addWidget(m_noSession);
    m_add = new AppButton(::tr(QStringLiteral("+ Add Agent")), [] { return AppButtons::themeFilled(); });
    m_noAgents = new EmptyNote(::tr(QStringLiteral("No agents yet")), m_add, m_stack);
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        if (m_app && m_app->state() && m_app->state()->sessionId())
            CentreActions::addAgentDialog(this, m_app, *m_app->state()->sessionId());
    });
    m_stack->addWidget(m_noAgents);
    m_scroll = new PageScroll(m_stack);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, and its layout sets the height from the rows.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 6, 0, 6);
    m_listLayout->setSpacing(0);
    // Keeps a short list at the top. sync() inserts rows at indexes from 0, so this stretch stays
    // last.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_stack->addWidget(m_scroll);

    m_lang = appLang();
    if (app) {
        connect(app, &AppController::changed, this, [this](Changes what) {
            // Slot ids may repeat in another session, so its agents must not inherit these rows.
            if (what & Change::Session)
                clearRows();
            if ((what & Change::Settings) && appLang() != m_lang) {
                m_lang = appLang();
                m_noSession->label()->setText(::tr(QStringLiteral("No session selected")));
                m_noAgents->label()->setText(::tr(QStringLiteral("No agents yet")));
                m_add->setText(::tr(QStringLiteral("+ Add Agent")));
                for (team::RosterRow *r : std::as_const(m_order))
                    r->invalidate();
                sync(true);
            } else if (what & (Change::SlotsPeers | Change::SessionInfo | Change::Session)) {
                // The rows are gone after a session switch, so the sync must not stop at unchanged
                // revisions.
                sync(bool(what & Change::Session));
            }
        });
    }
    sync(true);
}

QWidget *TeamRoster::currentPage() const
{
    return m_stack->currentWidget();
}

// Both containers hold the same rows: they are deleted through one and must be cleared in both.
void TeamRoster::clearRows()
{
    qDeleteAll(m_order);
    m_order.clear();
    m_rows.clear();
}

// Reconciles the rows with the state. Without force it returns only when both revisions are
// unchanged; either one moving is enough to go on. Both start at the highest quint64 value, and
// the constructor forces the first run anyway.
void TeamRoster::sync(bool force)
{
    if (!m_app)
        return;
    const Revisions &rev = m_app->revisions();
    if (!force && rev.slotsPeers == m_seenSlots && rev.sessionInfo == m_seenSession)
        return;
    m_seenSlots = rev.slotsPeers;
    m_seenSession = rev.sessionInfo;
    ++m_syncs;
    const auto state = m_app->state();
    // Picks one of three pages: no session, a session without agents, or the list. The rows are
    // dropped for the first two.
    if (!state || !state->session() || !state->sessionId()) {
        clearRows();
        m_stack->setCurrentWidget(m_noSession);
        return;
    }
    if (state->slots().isEmpty()) {
        clearRows();
        m_stack->setCurrentWidget(m_noAgents);
        return;
    }
    m_stack->setCurrentWidget(m_scroll);
    const QString sid = *state->sessionId();
    const team::SummaryIndex summaries(*state);
    QList<team::RosterRow *> order;
    QHash<qint64, team::RosterRow *> kept;
    // When an id repeats, the first one in roster order gets the row.
    for (const Slot &slot : team::rosterOrder(state->slots())) {
        if (kept.contains(slot.id()))
            continue;
        team::RosterRow *row = m_rows.take(slot.id());
        if (!row) {
            row = new team::RosterRow(m_app, m_list);
            ++m_created;
        }
        row->setSlot(slot, sid, summaries.of(slot));
        kept.insert(slot.id(), row);
        order << row;
    }
    // What is left belongs to slots that are gone. It is deleted after the new rows are made, so
    // the pointer comparison below cannot mistake a new row for an old one.
    qDeleteAll(m_rows);
    m_rows = kept;
    if (order != m_order) {
        // All rows come out before any goes back, so index i is the final position. Going from A,
        // B, C to C, A: B is already deleted, C goes in at 0, A at 1 and the stretch ends up at 2.
        // Removing a new row that is not in the layout yet does nothing.
        for (team::RosterRow *r : std::as_const(order))
            m_listLayout->removeWidget(r);
        for (int i = 0; i < order.size(); ++i)
            m_listLayout->insertWidget(i, order.at(i));
        m_order = order;
        // Keyboard order follows the list.
        for (int i = 1; i < m_order.size(); ++i)
            QWidget::setTabOrder(m_order.at(i - 1), m_order.at(i));
    }
    // Rows created while the list is on screen start hidden; for visible ones this changes
    // nothing.
    for (team::RosterRow *r : std::as_const(m_order))
        r->show();
}
