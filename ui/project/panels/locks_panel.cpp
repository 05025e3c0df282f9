/*
 * Shows active locks and ownership zones in two tables, with two forms below that reserve a file
 * or give patterns to an agent. The controller's changed signal drives it: sync() brings agents,
 * locks and zones in line with the state, while tick() rewrites just the time cells of the locks.
 * A request changes no row itself beyond the busy mark kept in m_releasing; its result shows with
 * a later state. Translated fixed texts are registered in m_texts while the page is built, and
 * follow() runs their setters again after a language switch, before the rows are synced.
 */
#include "ui/project/panels/locks_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/clock.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/link_host.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/rich_md.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/agent_choice.h"
#include "ui/project/panels/agent_items.h"
#include "ui/project/panels/locks_logic.h"
#include "ui/project/panels/panel_card.h"
#include "ui/project/panels/panel_label.h"
#include "ui/project/panels/panel_table.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *hintLabel(const QString &text, double px, QWidget *parent)
{
    return panelLabel(text, px, 400, true, parent);
}

// Monospaced cells, used here for file paths and zone patterns, also carry their text as a
// tooltip, so that a path cut by a narrow column can still be read whole.
TableCell textCell(const QString &text, CellTone tone = CellTone::Text, bool mono = false)
{
    TableCell c;
    c.text = text;
    c.tone = tone;
    c.mono = mono;
    c.tooltip = mono ? text : QString();
    return c;
}

// Shared by syncLocks() and tick(), so that a rebuilt row and a ticking one agree on both text and
// colour.
TableCell expiresCell(qint64 expiresAt, qint64 now)
{
    const LockTimeLeft left = lockTimeLeft(expiresAt, now);
    return textCell(left.text, left.soon ? CellTone::Amber : CellTone::Hint);
}

// A missing or unreadable id becomes 0. The id serves as row key, as entry in m_releasing and as
// lock_id of the request, so these places have to derive it the same way.
qint64 lockId(const FileLock &lock)
{
    return coerceInt(lock.json().value(QLatin1String("id"))).value_or(0);
}

} // namespace

// m_texts.add() runs its setter at once, so the widgets a setter touches must exist before it is
// added. That is why labels, buttons and tables are created empty here and filled by the setter
// that follows them. The epoch is taken at the start, so that a session signal for the same epoch
// does not clear the agents.
LocksPanel::LocksPanel(AppController *app, QWidget *parent)
    : QWidget(parent), m_app(app), m_links(ApiLinkHost::forController(app)), m_epoch(app->sessionEpoch())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new PageScroll(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    m_page = new QVBoxLayout(page);
    m_page->setContentsMargins(16, 14, 16, 14);
    m_page->setSpacing(4);

    // Active locks.
    m_locksBody = new QWidget(page);
    auto *locksLayout = new QVBoxLayout(m_locksBody);
    locksLayout->setContentsMargins(0, 0, 0, 0);
    m_noLocks = hintLabel(QString(), 13, m_locksBody);
    m_texts.add([this] { m_noLocks->setText(::tr(QStringLiteral("No active locks"))); });
    locksLayout->addWidget(m_noLocks);
    m_locks = new PanelTable({}, 36, m_locksBody);
    // The order of these columns has to match the cells built in syncLocks() and the column
    // constants used to reach them. The button column is measured from the translated label and is
    // at least 120 wide, so a language switch has to set the columns again.
    m_texts.add([this] {
        // In the centre beside a side pane the text columns give way, so that every row's
        // "Force unlock" stays on the card whole.
        m_locks->setColumns({{::tr(QStringLiteral("File")), 200, false, true, 120},
                             {::tr(QStringLiteral("Held By")), 120, false, false, 90},
                             {::tr(QStringLiteral("Purpose")), 170, false, true, 80},
                             {::tr(QStringLiteral("Acquired")), 90, false, false, 72},
                             {::tr(QStringLiteral("Expires")), 100, false, false, 76},
                             {QString(), qMax(120, PanelTable::buttonColumnWidth(::tr(QStringLiteral("Force unlock"))))}});
    });
    m_locks->setObjectName(QStringLiteral("lockTable"));
    locksLayout->addWidget(sidewaysScroll(m_locks, m_locksBody));
    // Presses in the other columns do nothing. The path is read from the table's own row, so it is
    // the name as shown.
    m_locks->onCell = [this](int row, int column) {
        if (column == UnlockColumn)
            askUnlock(row);
        else if (column == FileColumn)
            openFileRef(m_links, m_locks->tableModel()->row(row).cells.at(FileColumn).text);
    };
    // Answers true for the keys it has handled and false for the rest. Delete does not release at
    // once: it opens the same question as the button.
    m_locks->onKey = [this](int row, QKeyEvent *e) {
        if (e->key() == Qt::Key_Delete) {
            askUnlock(row);
            return true;
        }
        // Qt reports the main Enter key and the one on the number pad as two different keys.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            openFileRef(m_links, m_locks->tableModel()->row(row).cells.at(FileColumn).text);
            return true;
        }
        return false;
    };

    // Ownership zones.
    m_zonesBody = new QWidget(page);
    auto *zonesLayout = new QVBoxLayout(m_zonesBody);
    zonesLayout->setContentsMargins(0, 0, 0, 0);
    m_noZones = hintLabel(QString(), 13, m_zonesBody);
    m_texts.add([this] { m_noZones->setText(::tr(QStringLiteral("No ownership zones"))); });
    zonesLayout->addWidget(m_noZones);
    m_zones = new PanelTable({}, 34, m_zonesBody);
    m_texts.add([this] {
        m_zones->setColumns({{::tr(QStringLiteral("Pattern")), 220, false, true, 130},
                             {::tr(QStringLiteral("Owner")), 140, false, false, 90},
                             {::tr(QStringLiteral("Assigned By")), 140, false, false, 90},
                             {::tr(QStringLiteral("When")), 100, false, false, 72}});
    });
    m_zones->setObjectName(QStringLiteral("zoneTable"));
    zonesLayout->addWidget(sidewaysScroll(m_zones, m_zonesBody));

    // Reserve a file.
    auto *reserve = new QWidget(page);
    auto *reserveRow = new FlowLayout(reserve, 8, 8);
    m_reserveAgent = new AgentChoice(QStringLiteral("Pick an agent"), {}, reserve);
    reserveRow->addWidget(m_reserveAgent);
    m_path = new QLineEdit(reserve);
    m_texts.add([this] { dec(m_path, QStringLiteral("path/relative/to/project.ts")); });
    m_path->setObjectName(QStringLiteral("lockPathField"));
    m_path->setMinimumWidth(220);
    reserveRow->addWidget(m_path);
    auto *minutesBox = new QWidget(reserve);
    auto *minutesRow = new QHBoxLayout(minutesBox);
    minutesRow->setContentsMargins(0, 0, 0, 0);
    minutesRow->setSpacing(4);
    // The same number that lockMinutes() gives for an emptied field, so clearing it does not
    // change the reservation.
    m_minutes = new QLineEdit(QStringLiteral("10"), minutesBox);
    m_texts.add([this] { dec(m_minutes, QStringLiteral("min")); });
    m_minutes->setObjectName(QStringLiteral("lockMinutesField"));
    m_minutes->setFixedWidth(64);
    // This only suggests a keyboard to input methods and blocks no typed letter; lockMinutes()
    // does the checking in acquire().
    m_minutes->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    minutesRow->addWidget(m_minutes);
    QLabel *minutesUnit = hintLabel(QString(), 12, minutesBox);
    // The label is captured as a bare pointer. It is a child of the page and so lives as long as
    // the panel that owns the setters.
    m_texts.add([minutesUnit] { minutesUnit->setText(::tr(QStringLiteral("min"))); });
    minutesRow->addWidget(minutesUnit);
    reserveRow->addWidget(minutesBox);
    m_purpose = new QLineEdit(reserve);
    m_texts.add([this] { dec(m_purpose, QStringLiteral("purpose (optional)")); });
    m_purpose->setMinimumWidth(180);
    reserveRow->addWidget(m_purpose);
    m_acquire = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, reserve);
    m_texts.add([this] { m_acquire->setText(::tr(QStringLiteral("Acquire lock"))); });
    reserveRow->addWidget(m_acquire);
    connect(m_acquire, &QAbstractButton::clicked, this, &LocksPanel::acquire);
    // Enter in the path field does not go through the button, so acquire() has to check for a
    // running request itself.
    connect(m_path, &QLineEdit::returnPressed, this, &LocksPanel::acquire);

    // Assign a zone.
    auto *assign = new QWidget(page);
    auto *assignCol = new QVBoxLayout(assign);
    assignCol->setContentsMargins(0, 0, 0, 0);
    assignCol->setSpacing(8);
    auto *assignLine = new QWidget(assign);
    auto *assignRow = new FlowLayout(assignLine, 8, 8);
    m_zoneAgent = new AgentChoice(QStringLiteral("Pick an agent"), {}, assignLine);
    assignRow->addWidget(m_zoneAgent);
    m_patterns = new QLineEdit(assignLine);
    m_texts.add([this] { dec(m_patterns, QStringLiteral("src/api/**, docs/*.md")); });
    m_patterns->setObjectName(QStringLiteral("zonePatternsField"));
    m_patterns->setMinimumWidth(280);
    assignRow->addWidget(m_patterns);
    m_assign = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, assignLine);
    m_texts.add([this] { m_assign->setText(::tr(QStringLiteral("Assign"))); });
    assignRow->addWidget(m_assign);
    assignCol->addWidget(assignLine);
    QLabel *assignHint = hintLabel(QString(), 11.5, assign);
    m_texts.add([assignHint] {
        assignHint->setText(
            ::tr(QStringLiteral("Comma-separated glob patterns. Other agents are denied locks inside the zone.")));
    });
    assignCol->addWidget(assignHint);
    connect(m_assign, &QAbstractButton::clicked, this, &LocksPanel::assign);
    connect(m_patterns, &QLineEdit::returnPressed, this, &LocksPanel::assign);

    // Both cards start without a title to hold places 0 and 1 for the tables. The sync() at the
    // end of the constructor finds the stored titles still empty and puts in the real ones with
    // their counts.
    m_locksCard = replaceCard(nullptr, m_page, 0, QString(), nullptr, m_locksBody, &TourKeys::lockActive, 12);
    m_zonesCard = replaceCard(nullptr, m_page, 1, QString(), nullptr, m_zonesBody, &TourKeys::lockZones, 12);
    // A language switch makes the frames of these two cards again around the same fields.
    m_texts.add([this, reserve] {
        // The setter runs right away with no card yet, which makes the first one. On a later run
        // it passes the old card to be replaced, and the same form goes into the new frame with
        // what was typed in it.
        m_reserveCard = replaceCard(m_reserveCard, m_page, 2, ::tr(QStringLiteral("Reserve a file for an agent")),
                                    nullptr, reserve, &TourKeys::lockReserve, QMargins(14, 12, 14, 12));
    });
    m_texts.add([this, assign] {
        m_assignCard = replaceCard(m_assignCard, m_page, 3, ::tr(QStringLiteral("Assign ownership zone")), nullptr,
                                   assign, &TourKeys::lockAssign, QMargins(14, 12, 14, 12));
    });
    m_page->addStretch(1);

    connect(app, &AppController::changed, this, [this](Changes what) {
        // The session flag alone is not enough to drop the chosen agents; the epoch must have
        // moved as well. A session signal within the same epoch leaves the choice alone.
        if (what & Change::Session && m_epoch != m_app->sessionEpoch()) {
            // Agents chosen in one session never travel into another session's requests.
            m_epoch = m_app->sessionEpoch();
            m_reserveAgent->setValue(std::nullopt);
            m_zoneAgent->setValue(std::nullopt);
        }
        // The tables' rows carry translated words (times, buttons): a switch syncs them too.
        const bool language = (what & Change::Settings) && m_texts.follow();
        // The agent choices hold translated text of their own outside m_texts, so they are rebuilt
        // separately.
        if (language) {
            m_reserveAgent->rebuild();
            m_zoneAgent->rebuild();
        }
        // Slot names and translated words are part of the rows but not of a lock's JSON, so
        // comparing JSON would miss a change in them. These cases ask for fresh rows, whereas a
        // plain change of locks or zones may reuse old ones.
        const bool names = language || what & (Change::SlotsPeers | Change::SessionInfo | Change::Session);
        if (names || what & Change::LocksZones)
            sync(names);
        else if (what & Change::Tick)
            tick();
    });
    // Fills the tables from a state that may already be there, without waiting for the first
    // signal.
    sync();
}

// fresh matters to the locks alone, where it forbids reuse of old rows; the zone rows are built
// anew on each call. Without a state, both agent choices get an empty list.
void LocksPanel::sync(bool fresh)
{
    const auto &state = m_app->state();
    const QList<PickItem> items = state ? agentItems(*state) : QList<PickItem>();
    m_reserveAgent->setItems(items);
    m_zoneAgent->setItems(items);
    syncLocks(fresh);
    syncZones();
}

void LocksPanel::syncLocks(bool fresh)
{
    const auto &state = m_app->state();
    const QList<FileLock> locks = state ? state->fileLocks() : QList<FileLock>();
    const QString title = ::tr(QStringLiteral("Active Locks")) + QStringLiteral("  ") + QString::number(locks.size());
    if (title != m_locksTitle) {
        m_locksTitle = title;
        m_locksCard = replaceCard(m_locksCard, m_page, 0, title, nullptr, m_locksBody, &TourKeys::lockActive, 12);
    }
    const qint64 now = currentMsSinceEpoch();
    const TableModel *model = m_locks->tableModel();
    // m_lockJson holds the JSON behind the table's rows, position by position. If the two sizes
    // differ, position i no longer speaks for row i, and the rows are built from scratch.
    const bool reuse = !fresh && m_lockJson.size() == model->rowCount();
    QList<TableRow> rows;
    QList<QJsonObject> built;
    rows.reserve(locks.size());
    built.reserve(locks.size());
    for (qsizetype i = 0; i < locks.size(); ++i) {
        const FileLock &lock = locks.at(i);
        const QJsonObject &j = lock.json();
        const qint64 id = lockId(lock);
        // Has to come before the continue below: a kept row needs its JSON in the new list too, or
        // the positions would shift.
        built.append(j);
        // One changed lock among many costs one row: the others keep theirs, times included.
        if (reuse && i < model->rowCount() && m_lockJson.at(i) == j) {
            // Rows are compared by position, not by id. If A, B, C becomes B, C, then B is held
            // against A and C against B, so both are built again: more work, but the same result.
            const TableRow &kept = model->row(int(i));
            // The busy mark is not part of the JSON. Without this comparison the kept row would go
            // on showing the old button after m_releasing changed.
            if (kept.cells.at(UnlockColumn).busy == m_releasing.contains(id)) {
                rows.append(kept);
                continue;
            }
        }
        TableRow r;
        // tick() finds the row by this key, and askUnlock() turns it back into the lock's id.
        r.key = QString::number(id);
        // The state can be dereferenced here because without one the lock list is empty and the
        // loop does not run.
        r.cells = {textCell(shownName(textOr(j, QLatin1String("file_path"))), CellTone::Primary, true),
                   textCell(shownName(slotLabel(*state, lock.heldBySlot()))),
                   textCell(textOr(j, QLatin1String("purpose")), CellTone::Hint),
                   textCell(timeSince(coerceInt(j.value(QLatin1String("acquired_at"))).value_or(0))),
                   expiresCell(coerceInt(j.value(QLatin1String("expires_at"))).value_or(0), now),
                   TableCell{}};
        TableCell &unlock = r.cells[UnlockColumn];
        unlock.kind = TableCell::Kind::Button;
        unlock.text = ::tr(QStringLiteral("Force unlock"));
        unlock.tone = CellTone::Red;
        unlock.busy = m_releasing.contains(id);
        rows.append(r);
    }
    // Replaced together with the model's rows, which keeps the two in step for the next call.
    m_lockJson = built;
    m_locks->tableModel()->setRows(rows);
    m_noLocks->setVisible(rows.isEmpty());
    // Hides the scroller as a whole. The table's parent is the scroll area's viewport, and the
    // viewport's parent is the area itself; hiding the table alone would leave an empty frame
    // beside the "No active locks" label.
    m_locks->parentWidget()->parentWidget()->setVisible(!rows.isEmpty());
}

void LocksPanel::tick()
{
    // Only the times move between pushes; a row repaints when its text or colour changed.
    const auto &state = m_app->state();
    if (!state)
        return;
    const qint64 now = currentMsSinceEpoch();
    TableModel *model = m_locks->tableModel();
    for (const FileLock &lock : state->fileLocks()) {
        // Looked up by id and not by position, so the times land in the right row even if the
        // table's order differs from the state's. A lock that has no row yet is skipped until a
        // sync adds it.
        const int row = model->indexOfKey(QString::number(lockId(lock)));
        if (row < 0)
            continue;
        const QJsonObject &j = lock.json();
        model->setCell(row, ExpiresColumn, expiresCell(coerceInt(j.value(QLatin1String("expires_at"))).value_or(0), now));
        model->setCell(row, AcquiredColumn,
                       textCell(timeSince(coerceInt(j.value(QLatin1String("acquired_at"))).value_or(0))));
    }
}

void LocksPanel::syncZones()
{
    const auto &state = m_app->state();
    const QList<Ownership> zones = state ? state->fileOwnership() : QList<Ownership>();
    const QString title = ::tr(QStringLiteral("Ownership Zones")) + QStringLiteral("  ") + QString::number(zones.size());
    if (title != m_zonesTitle) {
        m_zonesTitle = title;
        m_zonesCard = replaceCard(m_zonesCard, m_page, 1, title, nullptr, m_zonesBody, &TourKeys::lockZones, 12);
    }
    QList<TableRow> rows;
    rows.reserve(zones.size());
    QHash<QString, int> seen;
    for (const Ownership &zone : zones) {
        const QJsonObject &j = zone.json();
        const QString pattern = textOr(j, QLatin1String("path_pattern"));
        const qint64 slot = coerceInt(j.value(QLatin1String("slot_id"))).value_or(0);
        TableRow r;
        // A pattern may be listed for two agents: the key tells them apart.
        const QString base = pattern + QLatin1Char('\n') + QString::number(slot);
        const int n = seen[base]++;
        r.key = n ? base + QLatin1Char('\n') + QString::number(n) : base;
        r.cells = {textCell(shownName(pattern), CellTone::Text, true), textCell(shownName(slotLabel(*state, slot))),
                   textCell(shownName(textOr(j, QLatin1String("assigned_by"))), CellTone::Hint),
                   textCell(timeSince(coerceInt(j.value(QLatin1String("assigned_at"))).value_or(0)))};
        rows.append(r);
    }
    m_zones->tableModel()->setRows(rows);
    m_noZones->setVisible(rows.isEmpty());
    m_zones->parentWidget()->parentWidget()->setVisible(!rows.isEmpty());
}

void LocksPanel::askUnlock(int row)
{
    const auto &state = m_app->state();
    TableModel *model = m_locks->tableModel();
    // The row number comes from the table's callbacks, so it is checked against the current rows
    // before use.
    if (row < 0 || row >= model->rowCount())
        return;
    // The release names the session shown now; without one there is nothing safe to release.
    const std::optional<QString> sid = state ? state->sessionId() : std::nullopt;
    if (!sid) {
        m_app->requireSid();
        return;
    }
    // A reference into the model. The id and both names are copied out of it before syncLocks() at
    // the end replaces the rows.
    const TableRow &r = model->row(row);
    const qint64 id = r.key.toLongLong();
    if (m_releasing.contains(id))
        return;
    // The cells hold the names as shown; the question cuts them to a part of its line.
    const QFontMetrics fm(uiFont(13, 600));
    const QString file = elidedLine(r.cells.at(FileColumn).text, fm, kInlineNameWidth);
    const QString holder = elidedLine(r.cells.at(HolderColumn).text, fm, kInlineNameWidth);
    // Marked as soon as the question opens, not when the request starts. A second press on the
    // same lock then returns early instead of opening another dialog.
    m_releasing.insert(id);
    ConfirmOptions opts;
    opts.danger = true;
    opts.sid = sid;
    QPointer<LocksPanel> self(this);
    QPointer<QWidget> back = m_locks;
    // The single way out, taken after a no and after the request ends, whether it worked or
    // failed. It lifts the mark and redraws the button; a released lock's row stays until a state
    // without it arrives.
    auto settle = [self, id] {
        if (!self)
            return;
        self->m_releasing.remove(id);
        self->syncLocks();
    };
    confirmDialog(this, QStringLiteral("Force unlock"), forceUnlockText(file, holder), ::tr(QStringLiteral("Force unlock?")),
                  opts, [self, sid, id, back, settle](bool yes) {
                      // The focus goes back to the table after either answer, so that keyboard use
                      // can go on from there. The table has its own guarded pointer because it may
                      // be gone by then.
                      if (back)
                          back->setFocus();
                      if (!self)
                          return;
                      if (!yes) {
                          settle();
                          return;
                      }
                      self->syncLocks();
                      // Session and lock are the ones captured when the question opened, even if
                      // the session was switched meanwhile. JSON numbers are doubles, which hold
                      // whole numbers exactly up to 2^53.
                      const QJsonObject body{{QStringLiteral("session_id"), *sid},
                                             {QStringLiteral("lock_id"), double(id)}};
                      self->m_app->run(QStringLiteral("Unlock"), self->m_app->postAction(QStringLiteral("files/release"), body),
                                       [settle](const std::optional<QJsonValue> &) { settle(); });
                  });
    // Shows the mark set above. Just the busy flag differs from the kept rows, so an otherwise
    // unchanged table rebuilds this one row.
    syncLocks();
}

// Checks the session, the agent, the path and the minutes in that order and stops at the first
// that fails, so the person sees one message at a time. For a bad path or bad minutes the focus
// moves to the field to correct.
void LocksPanel::acquire()
{
    if (m_acquire->busy())
        return;
    const std::optional<QString> sid = m_app->requireSid();
    if (!sid)
        return;
    const std::optional<qint64> agent = m_reserveAgent->value();
    if (!agent) {
        m_app->toast(::tr(QStringLiteral("Pick an agent")), ToastKind::Warn);
        return;
    }
    const QString path = m_path->text().trimmed();
    if (path.isEmpty()) {
        m_app->toast(::tr(QStringLiteral("Enter the path of the file to lock")), ToastKind::Warn);
        m_path->setFocus();
        return;
    }
    const std::optional<double> minutes = lockMinutes(m_minutes->text());
    if (!minutes) {
        m_app->toast(::tr(QStringLiteral("Minutes must be a positive number")), ToastKind::Warn);
        m_minutes->setFocus();
        return;
    }
    // The minutes go out as a decimal number, so 2.5 stays 2.5. The purpose is sent even when it
    // is empty.
    const QJsonObject body{{QStringLiteral("session_id"), *sid},
                           {QStringLiteral("slot_id"), double(*agent)},
                           {QStringLiteral("file_path"), path},
                           {QStringLiteral("minutes"), *minutes},
                           {QStringLiteral("purpose"), m_purpose->text().trimmed()}};
    // Set after the last check: an early return with the button already busy would leave it
    // blocked, as only the callback below lifts the mark.
    m_acquire->setBusy(true);
    // Raw field texts, not the trimmed ones in the body. The callback compares them with the
    // fields, where spaces around a path are still present.
    const QString sentPath = m_path->text();
    const QString sentPurpose = m_purpose->text();
    QPointer<LocksPanel> self(this);
    m_app->run(QStringLiteral("Acquire lock"), m_app->postAction(QStringLiteral("files/acquire"), body),
               [self, sentPath, sentPurpose](const std::optional<QJsonValue> &answer) {
                   if (!self)
                       return;
                   // Lifted after a failure as well, so the same entry can be sent again.
                   self->m_acquire->setBusy(false);
                   // What was typed while the request ran is the person's next entry: keep it.
                   if (answer && self->m_path->text() == sentPath && self->m_purpose->text() == sentPurpose) {
                       // Just these two fields are emptied. The agent and the minutes stay, ready
                       // for another file to be reserved for the same agent.
                       self->m_path->clear();
                       self->m_purpose->clear();
                   }
               });
}

void LocksPanel::assign()
{
    if (m_assign->busy())
        return;
    const std::optional<QString> sid = m_app->requireSid();
    if (!sid)
        return;
    const std::optional<qint64> agent = m_zoneAgent->value();
    if (!agent) {
        m_app->toast(::tr(QStringLiteral("Pick an agent")), ToastKind::Warn);
        return;
    }
    // An empty list goes out too: it is how the backend is told that the agent has no zone left.
    const QStringList patterns = zonePatterns(m_patterns->text());
    const QJsonObject body{{QStringLiteral("session_id"), *sid},
                           {QStringLiteral("slot_id"), double(*agent)},
                           {QStringLiteral("patterns"), QJsonArray::fromStringList(patterns)}};
    m_assign->setBusy(true);
    const QString sent = m_patterns->text();
    QPointer<LocksPanel> self(this);
    m_app->run(QStringLiteral("Assign ownership"), m_app->postAction(QStringLiteral("files/ownership"), body),
               [self, sent](const std::optional<QJsonValue> &answer) {
                   if (!self)
                       return;
                   self->m_assign->setBusy(false);
                   // The field is cleared only if it still holds what was sent and the request
                   // succeeded. The chosen agent stays in either case.
                   if (answer && self->m_patterns->text() == sent)
                       self->m_patterns->clear();
               });
}
