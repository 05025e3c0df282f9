/*
 * Edits one shared TeamAgent through its widgets: each handler writes the new value into the agent
 * first and then calls the owner back through m_ctx. Name, model and task edits report changed;
 * role edits and choices report structural, which is meant to come back as refresh. There the
 * agent and a fresh copy of the registry are read again, and the source and mode picks are either
 * updated in place or replaced. m_sourceShown and m_modeShown record what the present picks were
 * built for, and keyboard focus is handed on when a pick is replaced.
 */
#include "ui/teams/new_team/team_agent_row.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fields.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/teams/fields/agent_tables.h"
#include "ui/teams/fields/approval_mode_chooser.h"
#include "ui/teams/new_team/form_pieces.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// A missing key, null or a non-string value such as 5 gives an empty string.
QString jsonText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Only a JSON true counts. A missing flag, 1 or the string "true" all mean not installed.
bool installed(const CliProfile &c)
{
    return c.json().value(QLatin1String("installed")) == QJsonValue(true);
}

// The box a Pick sits in, so that a pick can be replaced as a whole.
QWidget *boxOf(Pick *pick)
{
    return pick ? pick->parentWidget() : nullptr;
}

// Hides the box at once because deleteLater only frees it when control returns to the event loop,
// and until then the old pick would still show beside its successor. The delay also matters when
// the change began in the pick's own callback, which must be able to return. The pointer is
// cleared here so that callers see no pick straight away.
void dropBox(QPointer<Pick> &pick)
{
    if (QWidget *box = boxOf(pick)) {
        box->hide();
        box->deleteLater();
    }
    pick = nullptr;
}

// The pick's focus is kept when it is replaced by its successor.
bool hasFocusWithin(QWidget *w)
{
    QWidget *f = QApplication::focusWidget();
    return w && f && (f == w || w->isAncestorOf(f));
}
} // namespace

// All five functions of the context must be set, since they are called without a check.
// availability and registry already run during construction. Initial texts and the check state of
// name, task and own workspace are set before their signals are connected, so building a row does
// not report those as edits.
TeamAgentRow::TeamAgentRow(std::shared_ptr<TeamAgent> agent, TeamRowContext context, QWidget *parent)
    : QFrame(parent)
    , m_agent(std::move(agent))
    , m_ctx(std::move(context))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(6);

    // Line 1: type, model source or CLI, name, role, remove.
    auto *line1 = new QHBoxLayout;
    line1->setSpacing(6);
    // The list of types is taken once, here; refresh later moves only the selected value. An
    // invalid value from the pick falls back to the agent's current type.
    m_typePick = new Pick(m_agent->agentType, typeItems(m_ctx.availability()),
                          [this](const QVariant &value) { chooseType(value.isValid() ? value.toString() : m_agent->agentType); });
    line1->addWidget(boxed(m_typePick, this));
    m_sourceBox = new QHBoxLayout;
    m_sourceBox->setSpacing(6);
    line1->addLayout(m_sourceBox);
    m_name = dec(new QLineEdit(m_agent->name, this), QStringLiteral("Name"));
    m_name->setMinimumWidth(120);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_agent->name = t;
        m_ctx.changed();
    });
    line1->addWidget(m_name, 1);
    // A role edit counts as structural, so a refresh can follow while the person is typing. That
    // works because refresh never writes to this field.
    m_role = new RoleField(m_agent->role, [this](const QString &t) {
        m_agent->role = t;
        m_ctx.structural();
    }, this);
    line1->addWidget(m_role, 1);
    m_remove = new AppButton(QString(), [] { return AppButtons::text(theme().hint); }, this);
    m_remove->setIconName(QStringLiteral("close"));
    m_remove->setToolTip(::tr(QStringLiteral("Remove")));
    m_remove->setAccessibleName(::tr(QStringLiteral("Remove")));
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_ctx.remove(m_agent); });
    line1->addWidget(m_remove);
    v->addLayout(line1);

    // Line 2: model and approval mode, then what the mode allows.
    auto *line2 = new QHBoxLayout;
    line2->setSpacing(6);
    m_model = new SuggestField({}, {}, [this](const QString &t) {
        m_agent->model = t;
        m_ctx.changed();
    }, this);
    m_model->lineEdit()->setText(m_agent->model);
    line2->addWidget(m_model, 1);
    m_modeBox = new QHBoxLayout;
    line2->addLayout(m_modeBox);
    v->addLayout(line2);
    m_modeNote = new ToneLabel(QString(), [] { return theme().hint; }, 12, 400, this);
    v->addWidget(m_modeNote);

    // Line 3: the task.
    m_task = dec(growingEdit(2, 5, this), QStringLiteral("Agent-specific task (optional — the team goal is shared with everyone)"));
    m_task->setPlainText(m_agent->task);
    connect(m_task, &QPlainTextEdit::textChanged, this, [this] {
        m_agent->task = m_task->toPlainText();
        m_ctx.changed();
    });
    v->addWidget(m_task);

    // Line 4: own workspace.
    m_isolated = new QCheckBox(::tr(QStringLiteral("Own workspace (git worktree)")), this);
    m_isolated->setFont(uiFont(12));
    m_isolated->setChecked(m_agent->isolated);
    connect(m_isolated, &QCheckBox::toggled, this, [this](bool on) {
        m_agent->isolated = on;
        m_ctx.structural();
    });
    v->addWidget(m_isolated);

    // Fills what the steps above left empty: the source and mode boxes, the model suggestions and
    // the mode note. It needs all the widgets to exist, so it stays last.
    refresh();
}

void TeamAgentRow::chooseType(const QString &type)
{
    changeAgentType(*m_agent, type, m_ctx.registry());
    m_ctx.structural();
}

// An empty mode, which is also what an invalid pick value turns into, is stored as "bypass".
void TeamAgentRow::chooseMode(const QString &mode)
{
    m_agent->mode = mode.isEmpty() ? QStringLiteral("bypass") : mode;
    m_ctx.structural();
}

// Describes everything the source pick's items depend on, so that comparing two strings tells
// whether the pick must be rebuilt. A custom agent with an installed profile c1 named Foo gives
// "custom|c1=Foo+;", and the same profile uninstalled ends in "-;". The selected provider or CLI
// is left out on purpose of the comparison: selecting another one only needs setValue. Other types
// give just the type and a bar.
QString TeamAgentRow::sourceSignature() const
{
    const TeamRegistry reg = m_ctx.registry();
    QString sig = m_agent->agentType + u'|';
    if (m_agent->agentType == QLatin1String("api")) {
        for (const ApiProvider &p : reg.providers)
            sig += p.id() + u'=' + p.name() + u';';
    } else if (m_agent->agentType == QLatin1String("claude")) {
        for (const ApiProvider &p : reg.claudeProviders())
            sig += p.id() + u'=' + p.name() + u';';
    } else if (m_agent->agentType == QLatin1String("custom")) {
        for (const CliProfile &c : reg.clis)
            sig += jsonText(c.json(), "id") + u'=' + c.name() + (installed(c) ? u'+' : u'-') + u';';
    }
    return sig;
}

void TeamAgentRow::rebuildSourcePicks()
{
    const QString sig = sourceSignature();
    // Same items as before: the existing pick stays, with its focus, and only its value is brought
    // in line.
    if (sig == m_sourceShown) {
        if (m_providerPick)
            m_providerPick->setValue(m_agent->provider);
        if (m_cliPick) {
            const TeamRegistry reg = m_ctx.registry();
            // A stored CLI id the registry no longer knows is shown as no choice, while the agent
            // keeps the id.
            m_cliPick->setValue(reg.cliById(m_agent->cli) ? QVariant(m_agent->cli) : QVariant());
        }
        return;
    }
    // Must be read before the boxes are dropped, because hiding a box takes the focus away from
    // it.
    const bool focused = hasFocusWithin(boxOf(m_providerPick)) || hasFocusWithin(boxOf(m_cliPick));
    dropBox(m_providerPick);
    dropBox(m_cliPick);
    m_sourceShown = sig;
    const TeamRegistry reg = m_ctx.registry();
    const QString type = m_agent->agentType;
    const auto setProvider = [this](const QVariant &v) {
        m_agent->provider = v.isValid() ? v.toString() : QString();
        m_ctx.structural();
    };
    if (type == QLatin1String("api")) {
        QList<PickItem> items;
        for (const ApiProvider &p : reg.providers)
            items.append({p.id(), listedName(p.name())});
        m_providerPick = new Pick(m_agent->provider, items, setProvider, ::tr(QStringLiteral("Provider")));
        m_sourceBox->addWidget(boxed(m_providerPick, this));
    } else if (type == QLatin1String("claude") && !reg.claudeProviders().isEmpty()) {
        // The empty id is the entry for no separate model source; an agent with an empty provider
        // selects it. Without any Claude provider there is nothing to choose, so no pick is built.
        QList<PickItem> items{{QString(), QStringLiteral("Anthropic")}};
        for (const ApiProvider &p : reg.claudeProviders())
            items.append({p.id(), listedName(p.name())});
        m_providerPick = new Pick(m_agent->provider, items, setProvider);
        m_providerPick->setToolTip(::tr(QStringLiteral("Model source")));
        m_sourceBox->addWidget(boxed(m_providerPick, this));
    } else if (type == QLatin1String("custom")) {
        QList<PickItem> items;
        for (const CliProfile &c : reg.clis)
            items.append({jsonText(c.json(), "id"),
                          listedName(c.name()) + (installed(c) ? QString() : ::tr(QStringLiteral(" (not installed)")))});
        const QVariant value = reg.cliById(m_agent->cli) ? QVariant(m_agent->cli) : QVariant();
        m_cliPick = new Pick(value, items, [this](const QVariant &v) {
            m_agent->cli = v.isValid() ? v.toString() : QString();
            m_ctx.structural();
        }, QStringLiteral("CLI"));
        m_sourceBox->addWidget(boxed(m_cliPick, this));
    }
    // At most one of the two picks exists now. If the new type has neither, focus goes to the type
    // pick so that keyboard users stay in this row.
    if (focused) {
        if (m_providerPick)
            m_providerPick->button()->setFocus();
        else if (m_cliPick)
            m_cliPick->button()->setFocus();
        else
            m_typePick->button()->setFocus();
    }
}

void TeamAgentRow::rebuildModePick()
{
    const bool unattended = unattendedType(m_agent->agentType);
    const QString shown = effectiveMode(*m_agent);
    // The items are the same for both kinds of type; what differs is whether a choice is accepted.
    // The pick is therefore replaced only when the agent moves between attended and unattended.
    if (m_modePick && m_modeShown == int(unattended)) {
        m_modePick->setValue(shown);
    } else {
        const bool focused = hasFocusWithin(boxOf(m_modePick));
        dropBox(m_modePick);
        QList<PickItem> items;
        for (const ApprovalMode &row : approvalModes())
            items.append({row.value, ::tr(row.title)});
        // Stays empty for an unattended type, so its pick has no way to call chooseMode. The mode
        // stored in the agent is kept and shows again once an attended type is chosen, unless the
        // type change itself altered it.
        std::function<void(const QVariant &)> onChanged;
        if (!unattended)
            onChanged = [this](const QVariant &v) { chooseMode(v.isValid() ? v.toString() : QString()); };
        m_modePick = new Pick(shown, items, onChanged);
        m_modePick->setToolTip(::tr(QStringLiteral("Who approves this agent's steps")));
        m_modeBox->addWidget(boxed(m_modePick, this));
        m_modeShown = int(unattended);
        if (focused)
            (unattended ? m_typePick->button() : m_modePick->button())->setFocus();
    }
    // What the mode allows, in plain words, before the team starts.
    const auto row = approvalModeRow(shown);
    QString note = row ? ::tr(row->description) : QString();
    if (const QString extra = unattendedNote(m_agent->agentType); !extra.isEmpty())
        note += u' ' + extra;
    m_modeNote->setText(note);
}

void TeamAgentRow::refresh()
{
    m_typePick->setValue(m_agent->agentType);
    rebuildSourcePicks();
    const TeamRegistry reg = m_ctx.registry();
    m_model->setSuggestions(rowModelSuggestions(*m_agent, reg, allModelNames()));
    dec(m_model->lineEdit(), rowModelHint(*m_agent, reg));
    rebuildModePick();
    // On a real difference setChecked emits toggled, whose handler reports structural and may lead
    // back here. By then box and agent agree, so the nested call stops.
    if (m_isolated->isChecked() != m_agent->isolated)
        m_isolated->setChecked(m_agent->isolated);
}

void TeamAgentRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme().border, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel of inset centres the 1-pixel pen inside the widget. At a width of 100 the
    // outline runs from 0.5 to 99.5; without the inset its outer half would be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
