/*
 * Shows the session's plan as an add form and a card of tasks, and sends the edits to the backend.
 * Controller changes run sync(), which refreshes the agent picker, shows or hides the card and
 * updates the task model, rebuilding only rows whose JSON differs from the last push. Clicks in
 * the list arrive through onZone and open a prompt, a menu or a question, and these post an edit
 * or a deletion. Nothing is changed locally on such an action; the rows follow the controller's
 * state. Requests carry the session id taken when the action began.
 */
#include "ui/project/panels/plan_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fields.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/style.h"
#include "ui/kit/text_bounds.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/agent_items.h"
#include "ui/project/panels/panel_card.h"
#include "ui/project/panels/plan_task_list.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// More than a task row's one line shows at any width.
constexpr qsizetype taskLineChars = 1000;
// What the delete question quotes of a task: enough to tell which one it is.
constexpr qsizetype quoteChars = 500;
constexpr qsizetype quoteLines = 6;

// An action that posts and answers the tab's own success text, so the toast says it in the
// person's language whatever the backend answers.
Action postWithText(AppController *app, const QString &path, const QJsonObject &body, const QString &successText)
{
    // Everything is captured by value, because the action may run after the caller has returned. A
    // failed result passes through unchanged, so its own error is what gets reported; only a
    // success is replaced.
    return [app, path, body, successText](ActionDone done) {
        app->post(path, body, [done, successText](const ActionResult &r) {
            if (!r.ok) {
                done(r);
                return;
            }
            done(ActionResult::success(QJsonObject{{QStringLiteral("message"), successText}}));
        });
    };
}

QJsonValue slotJson(std::optional<qint64> slot)
{
    // No slot is sent as an explicit null, so the field is present in the body either way. JSON
    // numbers are doubles, which hold whole ids exactly up to 2^53.
    return slot ? QJsonValue(double(*slot)) : QJsonValue(QJsonValue::Null);
}

} // namespace

PlanPanel::PlanPanel(AppController *app, QWidget *parent)
    : QWidget(parent), m_app(app), m_epoch(app->sessionEpoch())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new PageScroll(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    m_page = new QVBoxLayout(page);
    m_page->setContentsMargins(16, 14, 16, 14);
    m_page->setSpacing(4);

    // The add card.
    auto *addBody = new QWidget(page);
    auto *row = new QHBoxLayout(addBody);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_field = dec(new QLineEdit(addBody), QStringLiteral("Task description"));
    m_field->setObjectName(QStringLiteral("planTaskField"));
    row->addWidget(m_field, 1);
    // A fixed place in the row for the picker: rebuildPick() swaps the picker inside it without
    // disturbing the field or the button.
    m_pickHost = new QWidget(addBody);
    auto *pickLayout = new QHBoxLayout(m_pickHost);
    pickLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pickHost);
    m_add = new AppButton(::tr(QStringLiteral("Add")), [] { return AppButtons::themeFilled(); }, addBody);
    row->addWidget(m_add);
    m_page->addWidget(new CardBox(::tr(QStringLiteral("Add task")), nullptr, addBody, {14, 12, 14, 12},
                                  &TourKeys::planAdd, page));
    // The button and the Enter key share add(), which itself refuses a second run while one is
    // under way.
    connect(m_add, &QAbstractButton::clicked, this, &PlanPanel::add);
    connect(m_field, &QLineEdit::returnPressed, this, &PlanPanel::add);

    m_noPlan = new EmptyNote(::tr(QStringLiteral("No plan yet — add the first task above.")), nullptr, page);
    m_page->addWidget(m_noPlan);

    // The plan card's header and body live across pushes; only the card frame is remade when
    // the title changes.
    m_planHeader = new QWidget(page);
    auto *header = new QHBoxLayout(m_planHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_bar = new UsageBar(0, m_planHeader);
    m_bar->setFixedWidth(120);
    header->addWidget(m_bar, 0, Qt::AlignVCenter);
    m_percent = new QLabel(m_planHeader);
    m_percent->setTextFormat(Qt::PlainText);
    m_percent->setFont(uiFont(13, 700));
    header->addWidget(m_percent);
    m_planBody = new QWidget(page);
    auto *body = new QVBoxLayout(m_planBody);
    body->setContentsMargins(0, 0, 0, 0);
    m_noTasks = new EmptyNote(::tr(QStringLiteral("No tasks")), nullptr, m_planBody);
    body->addWidget(m_noTasks);
    m_model = new PlanTaskModel(this);
    m_view = new PlanTaskView(m_model, m_planBody);
    m_view->setObjectName(QStringLiteral("planTaskList"));
    body->addWidget(m_view);
    // The delegate's zone decides the action. Status and agent share one menu function, which
    // tells them apart by the zone passed as an int.
    m_view->onZone = [this](const PlanTaskRow &r, PlanTaskDelegate::Zone zone, QPoint anchor) {
        switch (zone) {
        case PlanTaskDelegate::Zone::Label: editLabel(r); break;
        case PlanTaskDelegate::Zone::Delete: askDelete(r); break;
        case PlanTaskDelegate::Zone::Status:
        case PlanTaskDelegate::Zone::Agent: openZoneMenu(r, int(zone), anchor); break;
        case PlanTaskDelegate::Zone::None: break;
        }
    };
    // Added before the first sync(), which inserts the plan card by index right after m_noPlan, so
    // the stretch stays last and the cards stay at the top.
    m_page->addStretch(1);

    connect(app, &AppController::changed, this, [this](Changes what) {
        if (what & Change::Session) {
            // A chosen agent belongs to the session it was chosen in.
            if (m_epoch != m_app->sessionEpoch()) {
                // Reset before sync() runs below, so that the picker is rebuilt without the old
                // session's choice.
                m_epoch = m_app->sessionEpoch();
                m_agent.reset();
            }
        }
        // The tasks, the agents they name and the language; nothing else of a push shows here.
        if (what & (Change::SlotsPeers | Change::Session | Change::Settings)) {
            // Agent names and translated words are part of the built rows but not of the items'
            // JSON. Without emptying both caches, unchanged items would keep their old texts.
            m_builtItems.clear();
            m_builtRows.clear();
            m_shownPercent = -1;   // the bar's tooltip is in the person's language
        }
        // A change to the plan alone keeps the caches, which is what lets sync() touch just the
        // edited rows.
        if (what & (Change::Plan | Change::SlotsPeers | Change::Session | Change::Settings))
            sync();
    });
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { m_view->viewport()->update(); });
    sync();
}

QString PlanPanel::emptyText() const
{
    // isHidden() reads the note's own flag, so the answer is right even while the whole panel is
    // not on screen. The order matters: m_noTasks may keep an old flag while there is no plan.
    if (!m_noPlan->isHidden())
        return m_noPlan->label()->text();
    if (!m_noTasks->isHidden())
        return m_noTasks->label()->text();
    return {};
}

// Brings every widget in line with the controller's state and can be called at any time. It ends
// in one of three ways: no plan, an in-place update of a few rows, or a full list handed to the
// model.
void PlanPanel::sync()
{
    const auto &state = m_app->state();
    // Runs before the plan is looked at, because the add form needs its agents even when there is
    // no plan yet.
    rebuildPick();
    // Both the state and the plan in it may be absent; the dereferences below rely on this test.
    const bool hasPlan = state && state->plan() && state->plan()->plan();
    m_noPlan->label()->setText(::tr(QStringLiteral("No plan yet — add the first task above.")));
    m_noTasks->label()->setText(::tr(QStringLiteral("No tasks")));
    m_noPlan->setVisible(!hasPlan);
    if (!hasPlan) {
        if (m_planCard)
            m_planCard->hide();
        // The caches empty together with the model, so the next plan takes the full path and sets
        // the visibility of the list and its note again.
        m_builtItems.clear();
        m_builtRows.clear();
        m_model->setRows({});
        return;
    }
    const Plan &plan = *state->plan();
    if (!m_planCard || m_title != plan.title()) {
        m_title = plan.title();
        // The new frame goes to the place right after the empty note and is given the same header
        // and body, so the bar, the list and its model survive a new title.
        m_planCard = replaceCard(m_planCard, m_page, m_page->indexOf(m_noPlan) + 1, m_title, m_planHeader,
                                 m_planBody, &TourKeys::planList, 6);
    }
    m_planCard->show();
    const qint64 percent = plan.completion();
    if (percent != m_shownPercent) {
        m_shownPercent = percent;
        m_bar->setPercent(double(percent));
        m_percent->setText(QString::number(percent) + QStringLiteral("%"));
    }

    // Agent labels by slot id, released agents included: a row shows its own agent even then.
    // Made only when a row is built.
    std::optional<QHash<qint64, QString>> agents;
    // Turns one item into a row. The agent table is filled on the first call and reused for the
    // rest of this sync(), so a push with no changed item never walks the slots. Where two slots
    // share an id, the first one gives the label.
    auto buildRow = [&](const QJsonObject &j) {
        if (!agents) {
            agents.emplace();
            for (const Slot &slot : state->slots())
                if (!agents->contains(slot.id()))
                    agents->insert(slot.id(), agentLabel(slot));
        }
        PlanTaskRow r;
        r.id = j.value(QLatin1String("id"));
        // A missing or null id becomes 0, so the row has a usable key, and later edits send that
        // 0.
        if (r.id.isUndefined() || r.id.isNull())
            r.id = QJsonValue(0);
        r.key = jsonTextForm(r.id);
        r.label = textOr(j, QLatin1String("label"));
        // Only the painted text is shortened; r.label keeps the full text, which the edit prompt
        // starts from.
        r.shownLabel = plainPart(r.label, taskLineChars, -1);
        r.status = textOr(j, QLatin1String("status"), QStringLiteral("pending"));
        r.slot = coerceInt(j.value(QLatin1String("assigned_to_slot")));
        // A slot id that the state does not list gives an empty label, unlike a task without a
        // slot, which reads as unassigned.
        r.agentLabel = r.slot ? agents->value(*r.slot) : ::tr(QStringLiteral("unassigned"));
        return r;
    };

    const QList<PlanItem> &items = plan.items();
    // The usual push edits a few tasks in place: compare item by item (an unchanged item shares
    // its data with the one before, so the comparison stops at once) and touch only the rows of
    // those, without copying or walking the rows again.
    if (!items.isEmpty() && items.size() == m_builtItems.size()) {
        QList<std::pair<int, PlanTaskRow>> changes;
        bool sameTasks = true;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonObject &j = items.at(i).json();
            if (m_builtItems.at(i) == j)
                continue;
            PlanTaskRow r = buildRow(j);
            // A different key at the same place means tasks were added, removed or moved. Swapping
            // the first two tasks stops here at index 0, and the full path below takes over.
            if (r.key != m_builtRows.at(i).key) {
                sameTasks = false;
                break;
            }
            changes.append({int(i), std::move(r)});
        }
        // The caches are written only once the whole list has passed, so a break above leaves them
        // intact for the full path. If the third of five tasks got a new status, changes holds one
        // pair with index 2. The count is unchanged and not zero, so the note and the list already
        // have the right visibility.
        if (sameTasks) {
            for (const auto &[i, r] : changes) {
                m_builtItems[i] = items.at(i).json();
                m_builtRows[i] = r;
            }
            m_model->replaceRows(changes);
            return;
        }
    }

    QList<PlanTaskRow> rows;
    QList<QJsonObject> built;
    rows.reserve(items.size());
    built.reserve(items.size());
    for (const PlanItem &item : items) {
        const QJsonObject &j = item.json();
        // The number of rows so far is this item's index. Reuse goes by position, so a task
        // inserted at the front makes the ones behind it compare against other items and be built
        // again.
        const qsizetype at = rows.size();
        built.append(j);
        // Same data as the item built at this place last time: its row stands as it was.
        if (at < m_builtItems.size() && m_builtItems.at(at) == j) {
            rows.append(m_builtRows.at(at));
            continue;
        }
        rows.append(buildRow(j));
    }
    // Both lists have the same length and order: the row at an index was built from the item at
    // that index. The in-place path depends on this pairing.
    m_builtItems = built;
    m_builtRows = rows;
    m_model->setRows(rows);
    m_noTasks->setVisible(rows.isEmpty());
    m_view->setVisible(!rows.isEmpty());
}

// Keeps the existing picker when its choices are the same and makes a new one otherwise. It runs
// on every sync(), so replacing the widget each time would disturb someone who is using it.
void PlanPanel::rebuildPick()
{
    QList<PickItem> items;
    if (const auto &state = m_app->state())
        items = agentItems(*state, true);
    // The value and label pairs serve as the comparison key for what the picker offers, so a
    // renamed agent counts as a change.
    QList<QPair<QVariant, QString>> flat;
    for (const PickItem &i : items)
        flat.append({i.value, i.label});
    // An invalid QVariant stands for no agent, and the picker's callback below turns it back into
    // an empty optional.
    const QVariant value = m_agent ? QVariant(*m_agent) : QVariant();
    if (m_pick && flat == m_pickItems) {
        if (m_pick->value() != value)
            m_pick->setValue(value);
        return;
    }
    m_pickItems = flat;
    // Read before the old picker is hidden, since hiding moves the focus away. With no focused
    // widget the answer is false.
    const bool hadFocus = m_pick && m_pick->isAncestorOf(QApplication::focusWidget());
    // The picker may be the sender of this change: let it finish before it goes.
    if (m_pickBox) {
        // Hidden at once, because deletion waits for the event loop and both pickers would
        // otherwise show side by side.
        m_pickBox->hide();
        m_pickBox->deleteLater();
    }
    m_pick = new Pick(value, items,
                      [this](const QVariant &v) {
                          setNewTaskAgent(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
                      },
                      ::tr(QStringLiteral("unassigned")));
    m_pickBox = boxed(m_pick, m_pickHost);
    m_pickHost->layout()->addWidget(m_pickBox);
    if (hadFocus)
        m_pick->button()->setFocus();
}

void PlanPanel::setNewTaskAgent(std::optional<qint64> slot)
{
    // Stored first, because rebuildPick() takes the picker's value from m_agent. With unchanged
    // choices it then only sets the value, or does nothing if the picker already has it.
    m_agent = slot;
    rebuildPick();
}

void PlanPanel::add()
{
    // Disabling the button does not stop Enter in the field, so this flag is what prevents the
    // same task from being sent twice.
    if (m_adding)
        return;
    // Text of spaces alone is not sent. The request carries the trimmed text.
    const QString text = m_field->text().trimmed();
    if (text.isEmpty())
        return;
    const std::optional<QString> sid = m_app->requireSid();
    if (!sid)
        return;
    const QJsonObject body{{QStringLiteral("session_id"), *sid}, {QStringLiteral("label"), text},
                           {QStringLiteral("slot_id"), slotJson(m_agent)}};
    m_adding = true;
    m_add->setBusy(true);
    setEnabledKeepingFocus(m_add, false, this);
    // The untrimmed text is kept, since the answer is compared with the raw field. For "Write docs
    // " the trimmed form would not match, and the field would not clear.
    const QString sent = m_field->text();
    // The panel may be destroyed before the answer comes; the guarded pointer then reads null and
    // the callback leaves.
    QPointer<PlanPanel> self(this);
    m_app->run(QStringLiteral("Add task"),
               postWithText(m_app, QStringLiteral("plan/add"), body, ::tr(QStringLiteral("Task added"))),
               [self, sent](const std::optional<QJsonValue> &answer) {
                   if (!self)
                       return;
                   // The form is released whatever the outcome. Without an answer the text stays,
                   // so the person can try again.
                   self->m_adding = false;
                   self->m_add->setBusy(false);
                   setEnabledKeepingFocus(self->m_add, true, self);
                   // Text typed while the request ran is the person's next task: keep it.
                   if (answer && self->m_field->text() == sent)
                       self->m_field->clear();
               });
}

// Changes one field of one task. The caller passes the session id, because a prompt may close
// after another session has been selected.
void PlanPanel::edit(const QString &sid, const QJsonValue &itemId, const QString &field, const QJsonValue &value)
{
    const QJsonObject body{{QStringLiteral("session_id"), sid}, {QStringLiteral("item_id"), itemId}, {field, value}};
    m_app->run(QStringLiteral("Update task"),
               postWithText(m_app, QStringLiteral("plan/edit"), body, ::tr(QStringLiteral("Task updated"))));
}

void PlanPanel::editLabel(const PlanTaskRow &row)
{
    // The task belongs to the session shown now; the edit goes there even if another is
    // selected before the prompt closes.
    const std::optional<QString> sid = m_app->requireSid();
    if (!sid)
        return;
    QPointer<PlanPanel> self(this);
    // Copied because the callback runs after this function has returned, when the row reference
    // may no longer be valid.
    const QJsonValue id = row.id;
    PromptOptions opts;
    opts.multiline = true;
    opts.value = row.label;
    // A cancelled prompt or an empty text sends nothing, so a label cannot be emptied this way. A
    // text of spaces alone does pass.
    promptDialog(this, QStringLiteral("Task"), sid, ::tr(QStringLiteral("Edit task")), opts,
                 [self, sid, id](const std::optional<QString> &text) {
                     if (self && text && !text->isEmpty())
                         self->edit(*sid, id, QStringLiteral("label"), *text);
                 });
}

void PlanPanel::chooseStatus(const PlanTaskRow &row, const QString &status)
{
    const std::optional<QString> sid = m_app->requireSid();
    if (sid)
        edit(*sid, row.id, QStringLiteral("status"), status);
}

void PlanPanel::chooseAgent(const PlanTaskRow &row, std::optional<qint64> slot)
{
    const std::optional<QString> sid = m_app->requireSid();
    // The new agent goes out as slot_id, while sync() reads it from assigned_to_slot. An empty
    // slot is sent as null.
    if (sid)
        edit(*sid, row.id, QStringLiteral("slot_id"), slotJson(slot));
}

void PlanPanel::openZoneMenu(const PlanTaskRow &row, int zone, QPoint anchor)
{
    const auto &state = m_app->state();
    if (!state)
        return;
    // Remembered when the menu opens and compared again when an entry is chosen: a choice made
    // after the session changed is dropped.
    const std::optional<QString> sid = m_app->sid();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PlanPanel> self(this);
    if (zone == int(PlanTaskDelegate::Zone::Status)) {
        for (const QString &s : taskStatuses()) {
            QAction *a = menu->addAction(taskStatusLabel(s));
            a->setCheckable(true);
            a->setChecked(s == row.status);
            // The row is captured by value, because a push may replace the model's rows while the
            // menu is open.
            connect(a, &QAction::triggered, this, [self, row, s, sid] {
                // A menu opened in one session never edits another's task.
                if (self && self->m_app->sid() == sid)
                    self->chooseStatus(row, s);
            });
        }
    } else {
        for (const PickItem &item : agentItems(*state, true, row.slot)) {
            QAction *a = menu->addAction(item.label);
            const std::optional<qint64> slot =
                item.value.isValid() ? std::optional<qint64>(item.value.toLongLong()) : std::nullopt;
            a->setCheckable(true);
            // Two empty optionals compare equal, so the entry without an agent is ticked for an
            // unassigned task.
            a->setChecked(slot == row.slot);
            connect(a, &QAction::triggered, this, [self, row, slot, sid] {
                if (self && self->m_app->sid() == sid)
                    self->chooseAgent(row, slot);
            });
        }
    }
    // The keyboard goes back to the list however the menu closes, and the pointer guards against
    // the view being gone by then.
    QPointer<QWidget> back = m_view;
    connect(menu, &QMenu::aboutToHide, this, [back] {
        if (back)
            back->setFocus();
    });
    // popup() returns at once, so the choice arrives later through the connections above.
    menu->popup(anchor);
}

void PlanPanel::askDelete(const PlanTaskRow &row)
{
    const auto &state = m_app->state();
    // The delete names the session shown now; without one there is nothing safe to delete from.
    const std::optional<QString> sid = state ? state->sessionId() : std::nullopt;
    if (!sid) {
        // Called for its effect alone: its answer is not used, and the deletion ends here either
        // way.
        m_app->requireSid();
        return;
    }
    ConfirmOptions opts;
    opts.danger = true;
    opts.sid = sid;
    QPointer<PlanPanel> self(this);
    const QJsonValue id = row.id;
    QPointer<QWidget> back = m_view;
    // The question quotes a shortened label, while the deletion goes by the copied id. Focus
    // returns to the list before the answer is looked at, so a "no" restores it too. The request
    // uses the session captured here, not the one selected when the dialog closes.
    confirmDialog(this, QStringLiteral("Delete"), plainPart(row.label, quoteChars, quoteLines), ::tr(QStringLiteral("Delete task?")), opts,
                  [self, sid, id, back](bool yes) {
                      if (back)
                          back->setFocus();
                      if (!self || !yes)
                          return;
                      const QJsonObject body{{QStringLiteral("session_id"), *sid}, {QStringLiteral("item_id"), id}};
                      self->m_app->run(QStringLiteral("Delete task"),
                                       postWithText(self->m_app, QStringLiteral("plan/delete"), body,
                                                    ::tr(QStringLiteral("Task deleted"))));
                  });
}
