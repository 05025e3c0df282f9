/*
 * Builds the usage page once and then refreshes its parts in place from the application's state.
 * Every relevant change goes through sync(), which detects a switch of session and passes that on
 * to the limit fields and guardrail rows, so that values typed for one session do not carry over
 * to another. Stat cards and agent rows are recomputed on each sync, while the editable parts
 * protect what is being typed. Saving works the other way: the text is parsed and posted with the
 * session id, and the button stays busy until the callback comes.
 */
#include "ui/project/panels/usage_panel.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/page_scroll.h"
#include "ui/kit/fields.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/tour_keys.h"
#include "ui/kit/widgets.h"
#include "ui/project/panels/guardrail_row.h"
#include "ui/project/panels/panel_card.h"
#include "ui/project/panels/panel_label.h"
#include "ui/project/panels/panel_numbers.h"
#include "ui/project/panels/panel_table.h"
#include "ui/project/panels/plan_limits.h"
#include "ui/project/panels/stat_card.h"
#include "ui/project/panels/synced_field.h"
#include "ui/project/panels/usage_logic.h"
#include "ui/services/work_services.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

TableCell numberCell(const QString &text, CellTone tone = CellTone::Text)
{
    TableCell c;
    c.text = text;
    c.tone = tone;
    return c;
}

// A token limit as the cards show it: whole counts in the integer form ("0", "50.0k").
QString limitTokens(double v)
{
    // Below 9e15 a double still holds every whole number exactly and fits a qint64, so the cast
    // loses nothing. Fractions and larger values stay doubles.
    return v == std::floor(v) && std::fabs(v) < 9e15 ? fmtTokens(qint64(v)) : fmtTokens(v);
}

} // namespace

// The order in which widgets join the page layout matters here: the plan limits come first and the
// totals second, and the later cards are placed by counting from the plan limits. Texts are set
// inside m_texts callbacks rather than directly, so that they can be set again when the language
// changes.
UsagePanel::UsagePanel(AppController *app, QWidget *parent) : QWidget(parent), m_app(app)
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
    m_page->setSpacing(8);

    m_planLimits = new PlanLimits(app, page);
    TourKeys::usePlans.attach(m_planLimits);
    m_page->addWidget(m_planLimits);

    // The totals. The cost card sums what every agent reports, as the table's column shows it.
    auto *statsHost = new QWidget(page);
    auto *statsFlow = new FlowLayout(statsHost, 10, 10);
    // The position in this list is the card's identity. The labels below and syncStats() address
    // the cards by the same indexes: tokens, cost, cache reads, online agents, messages.
    // Reordering one means reordering all three.
    for (CellTone tone : {CellTone::Blue, CellTone::Green, CellTone::Purple, CellTone::Green, CellTone::Teal}) {
        auto *card = new StatCard(QString(), tone, statsHost);
        statsFlow->addWidget(card);
        m_stats.append(card);
    }
    m_texts.add([this] {
        const QStringList labels{::tr(QStringLiteral("Tokens (input + output)")), ::tr(QStringLiteral("Cost (all agents)")),
                                 ::tr(QStringLiteral("Cache reads")), ::tr(QStringLiteral("Online agents")),
                                 ::tr(QStringLiteral("Messages"))};
        for (qsizetype i = 0; i < m_stats.size(); ++i)
            m_stats.at(i)->setLabel(labels.at(i));
    });
    m_page->addWidget(statsHost);

    // Usage per agent.
    auto *agentsBody = new QWidget(page);
    auto *agentsLayout = new QVBoxLayout(agentsBody);
    agentsLayout->setContentsMargins(0, 0, 0, 0);
    m_agents = new PanelTable({}, 56, agentsBody);
    m_texts.add([this] {
        // In the centre of a window with both side panes open the columns give way, so that
        // the Settings buttons stay on the card.
        m_agents->setColumns({{::tr(QStringLiteral("Agent")), 220, false, true, 140},
                              {::tr(QStringLiteral("Input")), 80, true, false, 66},
                              {::tr(QStringLiteral("Output")), 80, true, false, 66},
                              {::tr(QStringLiteral("Cache reads")), 96, true, false, 82},
                              {::tr(QStringLiteral("Cost")), 80, true, false, 62},
                              {::tr(QStringLiteral("Limit")), 200, false, false, 130},
                              {QString(), qMax(96, PanelTable::buttonColumnWidth(::tr(QStringLiteral("Settings"))))}});
    });
    m_agents->setObjectName(QStringLiteral("agentUsageTable"));
    agentsLayout->addWidget(sidewaysScroll(m_agents, agentsBody));
    // The table reports a click by row and column only. The row's key is the slot id, and the slot
    // is looked up at the moment of the click, so a row whose agent has gone meanwhile does
    // nothing.
    m_agents->onCell = [this](int row, int column) {
        if (column != SettingsCol)
            return;
        const auto &state = m_app->state();
        if (!state)
            return;
        if (const auto slot = state->slotById(m_agents->tableModel()->row(row).key.toLongLong()))
            WorkServices::agentAction(this, m_app, QStringLiteral("settings"), *slot);
    };
    m_texts.add([this, agentsBody] {
        // The plan limits are at index 0 and the totals at 1, so this card belongs at 2. The index
        // is computed again on each run because the card is replaced, not relabelled; its body is
        // reused and keeps the table with its rows.
        m_agentsCard = replaceCard(m_agentsCard, m_page, m_page->indexOf(m_planLimits) + 2,
                                   ::tr(QStringLiteral("Usage per agent")), nullptr, agentsBody, &TourKeys::useAgents,
                                   QMargins(14, 12, 14, 12));
    });

    // Session limits.
    auto *limitsBody = new QWidget(page);
    auto *limitsLayout = new QVBoxLayout(limitsBody);
    limitsLayout->setContentsMargins(0, 0, 0, 0);
    limitsLayout->setSpacing(6);
    for (const QString &key : limitKeys()) {
        auto *holder = new QWidget(limitsBody);
        auto *v = new QVBoxLayout(holder);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto *field = dec(new QLineEdit(holder), limitHint(key));
        // The limit key doubles as the object name, and the note takes the same key with a suffix,
        // so both can be found by key.
        field->setObjectName(key);
        v->addWidget(field);
        QLabel *note = panelLabel(QString(), 11.5, 400, true, holder);
        note->setObjectName(key + QStringLiteral("_note"));
        v->addWidget(note);
        auto *row = new FieldRow(limitLabel(key), holder, QString(), limitsBody);
        // Only the label and the hint are set again here; the typed text belongs to the
        // SyncedField and must survive a change of language.
        m_texts.add([row, field, key] {
            row->label()->setText(::tr(limitLabel(key)));
            dec(field, limitHint(key));
        });
        limitsLayout->addWidget(row);
        m_limitSync.insert(key, new SyncedField(field, note, this));
        // Enter in any one field saves all four limits, exactly as the button does.
        connect(field, &QLineEdit::returnPressed, this, &UsagePanel::saveLimits);
    }
    QLabel *limitsHint = panelLabel(QString(), 11.5, 400, true, limitsBody);
    m_texts.add([limitsHint] {
        limitsHint->setText(
            ::tr(QStringLiteral("An agent that reaches a limit is paused and its running turn stops. Raise the limit, then "
                                "resume it. Tokens = input + output. An agent's own limit (Settings) overrides the per-agent "
                                "limit.")));
    });
    limitsLayout->addWidget(limitsHint);
    m_saveLimits = new AppButton(QString(), [] { return AppButtons::themeFilled(); }, limitsBody);
    m_texts.add([this] { m_saveLimits->setText(::tr(QStringLiteral("Save limits"))); });
    limitsLayout->addWidget(m_saveLimits, 0, Qt::AlignLeft);
    connect(m_saveLimits, &QAbstractButton::clicked, this, &UsagePanel::saveLimits);
    m_texts.add([this, limitsBody] {
        // One place after the agents' card, which the same count puts at 2.
        m_limitsCard = replaceCard(m_limitsCard, m_page, m_page->indexOf(m_planLimits) + 3,
                                   ::tr(QStringLiteral("Limit locks")), nullptr, limitsBody, &TourKeys::useLocks,
                                   QMargins(14, 12, 14, 12));
    });

    // Guardrails: the card exists only while one qualifies.
    m_guardBody = new QWidget(page);
    m_guardLayout = new QVBoxLayout(m_guardBody);
    m_guardLayout->setContentsMargins(0, 0, 0, 0);
    m_guardLayout->setSpacing(4);
    // The stretch has to stay the last item: it takes the spare height, and the guardrail card is
    // inserted just before it.
    m_page->addStretch(1);

    connect(app, &AppController::changed, this, [this](Changes what) {
        // The rows' words are translated too; typed limits stay as they are.
        if ((what & Change::Settings) && m_texts.follow()) {
            // The guardrail card is not registered with m_texts because it may not exist. Its
            // title is therefore renewed here by replacing the card around the same body.
            if (m_guardCard)
                m_guardCard = replaceCard(m_guardCard, m_page, 0, ::tr(QStringLiteral("Guardrails")), nullptr,
                                          m_guardBody, &TourKeys::useGuard, 14);
            sync(false);
            return;
        }
        if (what & (Change::SlotsPeers | Change::Messages | Change::LimitsGuardrails | Change::SessionInfo | Change::Session
                    | Change::Registries))
            sync(false);
    });
    // The first fill: m_filled is still false, so the fields are filled by force as for a new
    // session.
    sync(false);
}

QLineEdit *UsagePanel::limitField(const QString &key) const
{
    // An unknown key gives null. saveLimits() can use the result unchecked because it passes only
    // keys from limitKeys(), each of which got a field in the constructor.
    SyncedField *s = m_limitSync.value(key);
    return s ? s->field() : nullptr;
}

void UsagePanel::sync(bool)
{
    const auto &state = m_app->state();
    // Without a state the page keeps what it last showed. The four sync functions called below
    // dereference the state without a test of their own, so they must be reached through here.
    if (!state)
        return;
    const QString sid = state->sessionId().value_or(QString());
    // Another session's values replace whatever the fields held.
    const bool newSession = !m_filled || sid != m_filledSession;
    m_filled = true;
    m_filledSession = sid;
    syncStats();
    syncAgents();
    syncLimits(newSession);
    syncGuardrails(newSession);
}

void UsagePanel::syncStats()
{
    const auto &state = m_app->state();
    const UsageTotals t = usageTotals(*state);
    const QMap<QString, double> &limits = state->limits();
    const auto limited = [&](StatCard *card, const QString &value, double used, const QString &key, auto format) {
        // Calling setValue() with the value alone resets the percentage and the limit text to
        // their defaults, so a bar disappears when its limit is removed.
        if (!limits.contains(key)) {
            card->setValue(value);
            return;
        }
        const double limit = limits.value(key);
        card->setValue(value, percentOf(used, limit),
                       ::tr(QStringLiteral("limit {value}"), {{QStringLiteral("value"), format(limit)}}));
    };
    // Only the two session-wide limits belong on the cards. The per-agent limits are shown in each
    // agent's row.
    limited(m_stats.at(0), fmtTokens(t.tokens), double(t.tokens), QStringLiteral("session_tokens"),
            [](double v) { return limitTokens(v); });
    limited(m_stats.at(1), fmtUsd(t.cost), t.cost, QStringLiteral("session_cost_usd"), [](double v) { return fmtUsd(v); });
    m_stats.at(2)->setValue(fmtTokens(t.cacheReads));
    m_stats.at(3)->setValue(QString::number(t.online));
    m_stats.at(4)->setValue(QString::number(t.messages));
}

void UsagePanel::syncAgents()
{
    const auto &state = m_app->state();
    QList<TableRow> rows;
    rows.reserve(state->slots().size());
    for (const Slot &slot : state->slots()) {
        const SlotSettings &settings = slot.settings();
        TableRow r;
        // onCell reads this key back as a number to find the slot.
        r.key = QString::number(slot.id());
        TableCell agent;
        agent.kind = TableCell::Kind::Avatar;
        agent.text = shownName(slot.name());
        agent.initials = initials(slot.name());
        agent.slot = slot.id();
        agent.sub = WorkServices::agentTypeLabel(m_app, slot) + QStringLiteral(" · ")
            + (settings.model.isEmpty() ? ::tr(QStringLiteral("default model")) : settings.model)
            + (settings.effort.isEmpty() ? QString() : QStringLiteral(" · ") + settings.effort);
        agent.tooltip = agent.text + QLatin1Char('\n') + agent.sub;
        // The same measure as the tokens card: cache reads have their own column and do not count
        // towards the limit.
        const qint64 used = slot.inputTokens() + slot.outputTokens();
        TableCell limit;
        limit.kind = TableCell::Kind::Bar;
        const AgentLimit al = agentLimit(slot, state->limits());
        // Without a limit there is nothing to fill, so the cell holds only a badge. A limit of 0
        // does not come here, because the test asks whether a limit exists.
        if (!al.limit) {
            limit.badge = ::tr(QStringLiteral("no limit"));
            limit.tone = CellTone::Hint;
        } else {
            limit.percent = percentOf(double(used), *al.limit);
            // With 50000 tokens used and a session default of 50000, the text is "50.0k / 50.0k
            // (session default)".
            limit.text = fmtTokens(used) + QStringLiteral(" / ") + limitTokens(*al.limit)
                + (al.sessionDefault ? ::tr(QStringLiteral(" (session default)")) : QString());
            if (!settings.limitHit.isEmpty())
                limit.badge = ::tr(QStringLiteral("paused: {reason}"), {{QStringLiteral("reason"), ::tr(settings.limitHit)}});
        }
        TableCell button;
        button.kind = TableCell::Kind::Button;
        button.text = ::tr(QStringLiteral("Settings"));
        button.tone = CellTone::Primary;
        // The cells must follow the column order given to setColumns(). The button comes last,
        // under the column without a title, and onCell recognises it by SettingsCol.
        r.cells = {agent,
                   numberCell(fmtTokens(slot.inputTokens())),
                   numberCell(fmtTokens(slot.outputTokens())),
                   numberCell(fmtTokens(slot.cacheReadTokens()), CellTone::Hint),
                   numberCell(reportsCost(slot) ? fmtUsd(slot.costUsd()) : QStringLiteral("—")),
                   limit,
                   button};
        rows.append(r);
    }
    m_agents->tableModel()->setRows(rows);
}

void UsagePanel::syncLimits(bool force)
{
    const QMap<QString, double> &limits = m_app->state()->limits();
    // A key the session does not have is offered as no value, which shows as an empty field, while
    // a stored 0 shows as "0". Unless forced, the offer leaves a field alone while it has focus or
    // holds changed text.
    for (const QString &key : limitKeys())
        m_limitSync.value(key)->offer(limits.contains(key) ? std::optional<double>(limits.value(key)) : std::nullopt, force);
}

// Matches the row widgets to the qualifying guardrails by id: drop the rows that have gone, create
// the missing ones, refresh all and put them in the state's order. Rows that stay are reused,
// because rebuilding them would lose the text and focus of a field in use.
void UsagePanel::syncGuardrails(bool force)
{
    const auto &state = m_app->state();
    // Two sessions may have guardrails with the same id. Dropping every row first makes sure that
    // no typed value passes from one to the other.
    if (force) {
        qDeleteAll(m_guardRows);
        m_guardRows.clear();
        m_guardOrder.clear();
    }
    QStringList order;
    // These pointers refer to the state's own guardrails and are used only within this call. Index
    // i here and in order is the same guardrail.
    QList<const Guardrail *> shown;
    for (const Guardrail &g : state->guardrails()) {
        if (!guardrailQualifies(g))
            continue;
        const QString id = textOr(g.json(), QLatin1String("id"));
        // Rows are keyed by id, so the first guardrail with an id wins and later duplicates are
        // skipped.
        if (order.contains(id))
            continue;
        order.append(id);
        shown.append(&g);
    }
    for (auto it = m_guardRows.begin(); it != m_guardRows.end();) {
        if (order.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        // erase() returns the next entry, so the iterator must not be advanced as well.
        it = m_guardRows.erase(it);
    }
    for (int i = 0; i < order.size(); ++i) {
        GuardrailRow *row = m_guardRows.value(order.at(i));
        const bool created = !row;
        if (created) {
            row = new GuardrailRow(order.at(i), [this](const QString &id) { setGuardrail(id); }, m_guardBody);
            m_guardRows.insert(order.at(i), row);
        }
        row->refresh(*shown.at(i), created);
        // A new row has index -1 and is inserted; a row already in place is not touched. Going
        // from A, B, C to C, A, B moves only C: once it is at 0, A and B are already at 1 and 2.
        if (m_guardLayout->indexOf(row) != i) {
            m_guardLayout->removeWidget(row);
            m_guardLayout->insertWidget(i, row);
        }
    }
    m_guardOrder = order;
    if (order.isEmpty()) {
        if (m_guardCard) {
            // The body outlives its card: the next qualifying guardrail brings a new card.
            m_guardBody->setParent(this);
            m_guardBody->hide();
            // Deleting a widget deletes its children too, so the body must have left the card
            // before this.
            delete m_guardCard;
        }
        return;
    }
    // The last index is the stretch. With the plan limits, the totals and two cards before it the
    // count is 5, so the card goes in at 4 and pushes the stretch down.
    if (!m_guardCard)
        m_guardCard = replaceCard(nullptr, m_page, m_page->count() - 1, ::tr(QStringLiteral("Guardrails")), nullptr,
                                  m_guardBody, &TourKeys::useGuard, 14);
}

// Sends all four limits together, an empty field as null. The fields are not refilled here: when
// the saved value comes back as a change, SyncedField sees that it equals the typed text and takes
// it as its new base.
void UsagePanel::saveLimits()
{
    // Enter in a field gets here without the button, so the busy state has to be tested to avoid a
    // second request while one is running.
    if (m_saveLimits->busy())
        return;
    const std::optional<QString> sid = m_app->requireSid();
    if (!sid)
        return;
    QMap<QString, QString> texts;
    for (const QString &key : limitKeys())
        texts.insert(key, limitField(key)->text());
    const ParsedLimits parsed = parseLimits(texts);
    if (parsed.badKey) {
        // Text that is not a number never turns into "no limit": the person says which they mean.
        m_app->toast(::tr(QStringLiteral("{field}: enter a number of 0 or more, or leave it empty for no limit"),
                          {{QStringLiteral("field"), ::tr(limitLabel(*parsed.badKey))}}),
                     ToastKind::Warn);
        limitField(*parsed.badKey)->setFocus();
        return;
    }
    const QJsonObject body{{QStringLiteral("session_id"), *sid}, {QStringLiteral("limits"), parsed.limits}};
    m_saveLimits->setBusy(true);
    // The panel may be destroyed before the answer comes; the callback then finds a null pointer
    // and does nothing.
    QPointer<UsagePanel> self(this);
    m_app->run(QStringLiteral("Limits"), m_app->postAction(QStringLiteral("session/limits"), body),
               [self](const std::optional<QJsonValue> &) {
                   if (self)
                       self->m_saveLimits->setBusy(false);
               });
}

void UsagePanel::setGuardrail(const QString &id)
{
    GuardrailRow *row = m_guardRows.value(id);
    // The row is looked up by id on each call, and a request still running for this row blocks
    // another. Other rows have buttons of their own and can be sent meanwhile.
    if (!row || row->setButton()->busy())
        return;
    const std::optional<QString> sid = m_app->requireSid();
    if (!sid)
        return;
    const std::optional<double> value = parseNumber(row->field()->text());
    // Here text without a number is refused even when the field is empty: a guardrail has no "no
    // limit" form as the session limits do.
    if (!value) {
        m_app->toast(::tr(QStringLiteral("{name}: enter a number"), {{QStringLiteral("name"), row->title()}}), ToastKind::Warn);
        row->field()->setFocus();
        return;
    }
    const QJsonObject body{{QStringLiteral("session_id"), *sid},
                           {QStringLiteral("guardrail_id"), id},
                           {QStringLiteral("value"), *value},
                           {QStringLiteral("reason"), QStringLiteral("Adjusted via web dashboard")}};
    AppController *app = m_app;
    const double sent = *value;
    // The action captures copies and the controller, not the panel or the row, so it does not
    // depend on either still existing when it runs or when its answer arrives.
    Action action = [app, body, id, sent](ActionDone done) {
        app->post(QStringLiteral("guardrail"), body, [done, id, sent](const ActionResult &r) {
            if (!r.ok) {
                done(r);
                return;
            }
            // An object, null, a boolean or no value at all counts as a plain confirmation. An
            // array, a string or a number is reported as a failure although the request itself
            // succeeded.
            if (!r.value.isObject() && !r.value.isNull() && !r.value.isUndefined() && !r.value.isBool()) {
                done(ActionResult::failure(::tr(QStringLiteral("unexpected answer"))));
                return;
            }
            // For anything but an object this is empty, and the message then uses the id as the
            // name and the sent number as the value.
            const QJsonObject a = r.value.toObject();
            const QString label = textOr(a, QLatin1String("label"));
            const QString unit = textOr(a, QLatin1String("unit"));
            const QJsonValue current = a.value(QLatin1String("current_value"));
            // The backend's own value comes first, since it may differ from the one sent: if 500
            // was sent and the answer says 200, the message says 200.
            const QString valueText = current.isDouble() ? printNumber(current.toDouble())
                                    : current.isString() ? current.toString()
                                                         : printNumber(sent);
            const QString text = ::tr(QStringLiteral("{name} set to {value} {unit}"),
                                      {{QStringLiteral("name"), label.isEmpty() ? id : ::tr(label)},
                                       {QStringLiteral("value"), valueText},
                                       {QStringLiteral("unit"), unit.isEmpty() ? QString() : ::tr(unit)}});
            done(ActionResult::success(QJsonObject{{QStringLiteral("message"), text}}));
        });
    };
    // Set before run(), so that a callback arriving at once would still have the last word and
    // free the button.
    row->setButton()->setBusy(true);
    // syncGuardrails() deletes rows when the session changes or the guardrail goes, which can
    // happen while the request is running.
    QPointer<GuardrailRow> guard(row);
    m_app->run(QStringLiteral("Guardrail"), action, [guard](const std::optional<QJsonValue> &) {
        if (guard)
            guard->setButton()->setBusy(false);
    });
}
