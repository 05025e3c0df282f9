/*
 * Opens the new-team form and keeps its widgets in step with one shared NewTeamState. Edits go
 * into the state, saveDraft stores them, and refresh writes the state back to the widgets when a
 * change affects other parts. newTeamDialog loads the lists and the draft one after another before
 * building the form, because the host and skill widgets are created only in its constructor.
 * Submitting checks the form, posts it and empties the draft on success; dismissing a form with
 * content asks whether to keep the draft.
 */
#include "ui/teams/new_team/new_team_dialog.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fields.h"
#include "ui/kit/focus_guard.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/services/shell_services.h"
#include "ui/teams/new_team/form_pieces.h"
#include "ui/teams/new_team/team_agent_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

// Saving, restoring and clearing all use this one key, so the form has a single draft at a time.
const QString newTeamDraftKey = QStringLiteral("new-team");

namespace {

// The restored-draft banner: a light tint of the accent behind its line.
class Banner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The accent is read at each paint, so a changed theme shows with the next repaint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = theme().accent;
        tint.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QWidget *column(QWidget *parent, const QList<QWidget *> &children)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    for (QWidget *c : children)
        v->addWidget(c);
    return w;
}

// Translates the text itself, so callers pass the English source. Code that changes the text later
// has to translate it, as refresh does for the test button.
AppButton *outlined(const QString &text, QWidget *parent)
{
    return new AppButton(::tr(text), [] { return AppButtons::outlined(theme().dark ? theme().accent : theme().primary); },
                         parent);
}

// The one new-team dialog that is open or opening, so a second click raises it.
QPointer<FormDialog> &openDialog()
{
    // Turns null by itself when the dialog is deleted, so a stale dialog is never raised.
    static QPointer<FormDialog> dialog;
    return dialog;
}
// True while the lists load before the dialog exists. openDialog cannot cover that time, and
// without this flag a second click would start a second chain of loads.
bool &opening()
{
    static bool flag = false;
    return flag;
}

} // namespace

// Creates the widgets and connects them, then leaves agent rows, ticks and visibility to the
// refresh at the end. The state must already hold the offered skills and hosts, because their
// widgets are not created again later.
NewTeamForm::NewTeamForm(AppController *app, std::shared_ptr<NewTeamState> state, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_state(std::move(state))
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    // The restored-draft banner.
    m_banner = new Banner(this);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 6, 6, 6);
    bannerRow->addWidget(new ToneLabel(QStringLiteral("💾 ") + ::tr(QStringLiteral("Draft restored from cache")),
                                       [] { return theme().text; }, 13, 400, m_banner),
                         1);
    m_clearDraft = new AppButton(::tr(QStringLiteral("Clear draft")), [] { return AppButtons::themeText(); }, m_banner);
    connect(m_clearDraft, &QAbstractButton::clicked, this, &NewTeamForm::clearDraft);
    bannerRow->addWidget(m_clearDraft);
    v->addWidget(m_banner);

    // Project.
    v->addWidget(sectionLabel(QStringLiteral("Project"), {}, this));
    auto *dir = new DirField(m_app && m_app->mode() == ConnMode::Local, {}, {}, this);
    m_dir = dir->lineEdit();
    // Filled before the connection below, so the initial text does not count as an edit and does
    // not save a draft. The goal and plan fields keep the same order.
    m_dir->setText(m_state->dir);
    connect(m_dir, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_state->dir = t;
        saveDraft();
    });
    v->addWidget(new FieldRow(QStringLiteral("Working directory"), dir, {}, this));
    m_name = dec(new QLineEdit(m_state->name, this), QStringLiteral("e.g. 食物过敏论文 / Manuscript Revision"));
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_state->name = t;
        saveDraft();
    });
    v->addWidget(new FieldRow(QStringLiteral("Session name"), m_name, {}, this));
    m_goal = growingEdit(3, 8, this);
    m_goal->setPlainText(m_state->goal);
    connect(m_goal, &QPlainTextEdit::textChanged, this, [this] {
        m_state->goal = m_goal->toPlainText();
        saveDraft();
    });
    v->addWidget(new FieldRow(QStringLiteral("Team goal / prompt"), m_goal, {}, this));

    // Team template.
    QList<PickItem> items;
    for (const TemplateChoiceItem &item : templateChoiceItems())
        items.append({item.value, item.translate ? ::tr(item.label) : item.label});
    QVariantList dividers;
    for (const QString &d : templateChoiceDividers())
        dividers.append(d);
    // An invalid value from the pick is passed on as an empty template choice.
    m_template = new Pick(m_state->templateChoice, items,
                          [this](const QVariant &value) { chooseTemplate(value.isValid() ? value.toString() : QString()); },
                          {}, dividers);
    m_templateHelp = new ToneLabel(QString(), [] { return theme().hint; }, 12, 400, this);
    v->addWidget(new FieldRow(QStringLiteral("Team template"), column(this, {boxed(m_template, this), m_templateHelp}), {},
                              this));

    // Agents.
    v->addWidget(sectionLabel(QStringLiteral("Agents"), {}, this));
    // Holds agent rows only, so a row's place in this layout can be compared directly with its
    // index in the agent list. syncRows depends on that.
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setSpacing(8);
    v->addLayout(m_rowsBox);
    auto *agentButtons = new QHBoxLayout;
    m_addAgent = outlined(QStringLiteral("+ Add agent"), this);
    connect(m_addAgent, &QAbstractButton::clicked, this, &NewTeamForm::addAgent);
    m_manageProviders = outlined(QStringLiteral("Manage providers…"), this);
    connect(m_manageProviders, &QAbstractButton::clicked, this, [this] {
        // The form refreshes with the new list when the registries change.
        ShellServices::providersDialog(window(), m_app);
    });
    agentButtons->addWidget(m_addAgent);
    agentButtons->addWidget(m_manageProviders);
    agentButtons->addStretch(1);
    v->addLayout(agentButtons);

    // Plan.
    v->addWidget(sectionLabel(QStringLiteral("Plan (optional)"), {}, this));
    m_plan = dec(growingEdit(3, 8, this), QStringLiteral(
        "One task per line. Prefix with an agent name and a colon to assign it, e.g. \"Claude Reviewer: Review the API\""));
    m_plan->setPlainText(m_state->plan);
    connect(m_plan, &QPlainTextEdit::textChanged, this, [this] {
        m_state->plan = m_plan->toPlainText();
        saveDraft();
    });
    v->addWidget(m_plan);

    // Skills, only when the backend offers some.
    buildSkills(v);

    // Workflow gates.
    v->addWidget(sectionLabel(QStringLiteral("Workflow"), {}, this));
    // The member pointer lets one loop connect every gate to its own flag in the state. The order
    // of the table must match the flags array in refresh, which pairs ticks with rows by index; a
    // new gate has to be added in both places.
    struct Gate {
        const char *title;
        const char *subtitle;
        bool NewTeamState::*flag;
    };
    static const Gate gates[] = {
        {"Require reviewer approval", "Work counts as finished only after an explicit approve.", &NewTeamState::requireApproval},
        {"Require actionable feedback before revision", "Reviewers must say concretely what to change.",
         &NewTeamState::requireFeedback},
        {"Pause for human approval before release",
         "Human gate: once everything is approved the session waits for you (Approve & Release / Send back) instead of ending itself.",
         &NewTeamState::humanRelease},
        {"Keep agents inside the project folder",
         "Project sandbox: reading or writing outside the working directory needs your approval; Gemini agents are blocked from writing outside it.",
         &NewTeamState::confineToProject},
    };
    for (const Gate &g : gates) {
        auto *row = new CheckRow(::tr(QString::fromUtf8(g.title)), ::tr(QString::fromUtf8(g.subtitle)), this);
        const auto flag = g.flag;
        connect(row, &CheckRow::toggled, this, [this, flag](bool on) {
            (*m_state).*flag = on;
            saveDraft();
            refresh();
        });
        m_workflow.append(row);
        v->addWidget(row);
    }

    // The SSH host, only when the backend names hosts.
    m_ssh = new QWidget(this);
    auto *sshBox = new QVBoxLayout(m_ssh);
    sshBox->setContentsMargins(0, 0, 0, 0);
    sshBox->setSpacing(4);
    m_sshRow = new CheckRow(::tr(QStringLiteral("Compute on a server (SSH)")),
                            ::tr(QStringLiteral("Data downloads and analyses run on the server (more cores and memory, and its network); scripts stay in the project, results and figures come back. Uses a Host from ~/.ssh/config with key login.")),
                            m_ssh);
    connect(m_sshRow, &CheckRow::toggled, this, &NewTeamForm::setRemoteEnabled);
    sshBox->addWidget(m_sshRow);
    m_hostLine = new QWidget(m_ssh);
    auto *hostRow = new QHBoxLayout(m_hostLine);
    hostRow->setContentsMargins(28, 0, 0, 0);
    hostRow->setSpacing(8);
    QList<PickItem> hosts;
    for (const QString &h : m_state->remoteHosts)
        hosts.append({h, listedName(h)});
    // The items are fixed here from the host list as it stands when the form is built.
    m_hostPick = new Pick(m_state->remoteHost, hosts, [this](const QVariant &value) {
        if (value.isValid())
            chooseHost(value.toString());
    });
    hostRow->addWidget(boxed(m_hostPick, m_hostLine));
    m_test = outlined(QStringLiteral("Test connection"), m_hostLine);
    connect(m_test, &QAbstractButton::clicked, this, &NewTeamForm::testConnection);
    hostRow->addWidget(m_test);
    hostRow->addStretch(1);
    sshBox->addWidget(m_hostLine);
    auto *result = new ToneLabel(QString(), [] { return theme().hint; }, 12, 400, m_ssh);
    result->setMaxLines(8);
    m_testResult = result;
    m_testResult->setContentsMargins(28, 0, 0, 0);
    m_testResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sshBox->addWidget(m_testResult);
    v->addWidget(m_ssh);

    if (m_app) {
        // The change signal can announce registries whose revision was already handled.
        // Remembering the last one seen avoids a needless refresh of the whole form.
        m_registriesSeen = m_app->revisions().registries;
        connect(m_app, &AppController::changed, this, [this](Changes what) {
            if (!(what & Change::Registries) || !m_app || m_app->revisions().registries == m_registriesSeen)
                return;
            m_registriesSeen = m_app->revisions().registries;
            refresh();
        });
    }
    refresh();
    m_dir->setFocus();
}

// refresh pairs these rows with offeredSkillNames by index, so they have to be added in the same
// order as the offered list and none may be skipped.
void NewTeamForm::buildSkills(QVBoxLayout *into)
{
    if (m_state->offeredSkills.isEmpty())
        return;
    into->addWidget(sectionLabel(QStringLiteral("Skills"), {}, this));
    for (const OfferedSkill &skill : m_state->offeredSkills) {
        // A skill's title stands alone on its row: one line, what it holds shown, cut when long.
        auto *row = new CheckRow(listedName(skill.name, uiFont(13, 600)), skill.description, this, 3);
        // Copied because the handler runs long after the loop, when a reference into the list
        // might no longer be valid.
        const QString name = skill.name;
        connect(row, &CheckRow::toggled, this, [this, name](bool on) {
            m_state->toggleSkill(name, on);
            saveDraft();
            refresh();
        });
        m_skills.append(row);
        into->addWidget(row);
    }
}

// Read from the controller at each call, so rows and the launch check see the current lists.
// Without a controller both lists are empty.
TeamRegistry NewTeamForm::registry() const
{
    TeamRegistry reg;
    if (m_app) {
        reg.providers = m_app->providers();
        reg.clis = m_app->clis();
    }
    return reg;
}

// Brings the rows in line with the agent list: drops rows whose agent is gone, reuses or creates
// one per agent, then corrects the layout order. Rows are matched by the agent object itself, so
// renaming an agent keeps its row, with its focus and cursor.
void NewTeamForm::syncRows()
{
    // Rows are kept by their agent: a refresh reuses every block still listed.
    QList<TeamAgentRow *> kept;
    for (TeamAgentRow *row : std::as_const(m_rows)) {
        if (m_state->agents.contains(row->agent())) {
            kept.append(row);
        } else {
            // Focus inside a row that is about to disappear goes to the Add agent button first, so
            // keyboard use continues from a visible place.
            if (row->isAncestorOf(QApplication::focusWidget()))
                m_addAgent->setFocus();
            row->hide();
            // Removal can be asked for by the row itself through its remove callback. Deleting it
            // at once would destroy it while its own handler is still running.
            row->deleteLater();
        }
    }
    QList<TeamAgentRow *> ordered;
    for (const auto &agent : std::as_const(m_state->agents)) {
        auto it = std::find_if(kept.begin(), kept.end(), [&](TeamAgentRow *r) { return r->agent() == agent; });
        if (it != kept.end()) {
            (*it)->refresh();
            ordered.append(*it);
            continue;
        }
        TeamRowContext ctx;
        // These callbacks look things up when called instead of holding copies, so a row kept
        // through many refreshes still sees current values.
        ctx.availability = [this] { return m_state->availability; };
        ctx.registry = [this] { return registry(); };
        // For edits that leave the set of rows and their layout alone: the draft and the template
        // help are updated without a full refresh.
        ctx.changed = [this] {
            saveDraft();
            m_templateHelp->setText(m_state->templateHelpLine());
        };
        // For edits that other parts of the form must follow, so everything is refreshed,
        // including the calling row.
        ctx.structural = [this] {
            saveDraft();
            refresh();
        };
        ctx.remove = [this](const std::shared_ptr<TeamAgent> &a) { removeAgent(a); };
        ordered.append(new TeamAgentRow(agent, ctx, this));
    }
    // A removed row stays in the layout until its deletion. With rows A, B, C and B removed, C is
    // still at index 2 but belongs at 1, so it is taken out and inserted there, ahead of the
    // hidden B.
    for (int i = 0; i < ordered.size(); ++i) {
        if (m_rowsBox->indexOf(ordered.at(i)) != i) {
            m_rowsBox->removeWidget(ordered.at(i));
            m_rowsBox->insertWidget(i, ordered.at(i));
        }
        ordered.at(i)->show();
    }
    m_rows = ordered;
}

// Copies the state into the widgets and never the other way, so it may run after any change. The
// guard flag returns to its earlier value on leaving, so a refresh nested inside another does not
// lift it too soon.
void NewTeamForm::refresh()
{
    // Fields set from the state below echo their change; that is not the person's edit.
    const QScopedValueRollback<bool> quiet(m_refreshing, true);
    const NewTeamState &s = *m_state;
    m_banner->setVisible(s.draftRestored);
    setTextKeeping(m_dir, s.dir);
    setTextKeeping(m_name, s.name);
    setTextKeeping(m_goal, s.goal);
    dec(m_goal, s.goalFieldHint);
    setTextKeeping(m_plan, s.plan);
    m_template->setValue(s.templateChoice);
    m_templateHelp->setText(s.templateHelpLine());
    m_templateHelp->setVisible(!s.agents.isEmpty());
    syncRows();
    const QStringList offered = s.offeredSkillNames();
    // Set quietly, because a toggled signal here would write to the state and start another
    // refresh.
    for (int i = 0; i < m_skills.size() && i < offered.size(); ++i)
        m_skills.at(i)->setCheckedQuietly(s.selectedSkills.contains(offered.at(i)));
    // Same order as the gates table in the constructor.
    const bool flags[] = {s.requireApproval, s.requireFeedback, s.humanRelease, s.confineToProject};
    for (int i = 0; i < m_workflow.size(); ++i)
        m_workflow.at(i)->setCheckedQuietly(flags[i]);
    // Only a host from the backend's own list is ever shown as chosen, tested or sent.
    const QString host = hostToSend(s.remoteHost, s.remoteHosts);
    m_ssh->setVisible(s.sshShown());
    // The tick, the host line and the test button all follow from the same host value. A
    // remembered host that is no longer offered therefore leaves the row unticked and the rest
    // hidden.
    m_sshRow->setCheckedQuietly(!host.isEmpty());
    m_hostLine->setVisible(!host.isEmpty());
    m_hostPick->setValue(host);
    m_test->setText(::tr(s.testing ? QStringLiteral("Testing…") : QStringLiteral("Test connection")));
    setEnabledKeepingFocus(m_test, !s.testing && !host.isEmpty(), m_hostPick->button());
    m_testResult->setText(s.testResult.value_or(QString()));
    m_testResult->setVisible(!host.isEmpty() && s.testResult.has_value());
}

// Does nothing during a refresh, whose field changes are only echoes, and nothing after a launch,
// when a late change would bring back the draft that submit has emptied.
void NewTeamForm::saveDraft()
{
    // A form emptied by hand stores nothing: the last draft stays for the next opening.
    if (m_launched || m_refreshing || !m_app || !m_state->hasContent())
        return;
    m_app->saveDraft(newTeamDraftKey, m_state->draftText());
}

void NewTeamForm::chooseTemplate(const QString &value)
{
    m_state->chooseTemplate(value);
    saveDraft();
    refresh();
}

void NewTeamForm::addAgent()
{
    m_state->addAgent();
    saveDraft();
    // The new agent's row is created by this refresh, so the focus can move to its name field only
    // afterwards.
    refresh();
    if (!m_rows.isEmpty())
        m_rows.last()->nameEdit()->setFocus();
}

void NewTeamForm::removeAgent(const std::shared_ptr<TeamAgent> &agent)
{
    // Removes by identity, so another agent with the same name and settings stays.
    m_state->agents.removeAll(agent);
    saveDraft();
    refresh();
}

void NewTeamForm::clearDraft()
{
    // Stored directly, because the form's own saveDraft skips a form without content and would
    // leave the old draft in place.
    if (m_app)
        m_app->saveDraft(newTeamDraftKey, QString());
    m_state->clearDraft();
    // Focus leaves the Clear draft button before the refresh, which can hide the banner holding
    // it.
    m_dir->setFocus();
    refresh();
    if (m_app)
        m_app->toast(::tr(QStringLiteral("Draft cleared")), ToastKind::Info);
}

// The refresh sets the tick again from the chosen host, so switching on without a usable host
// leaves the row unticked.
void NewTeamForm::setRemoteEnabled(bool on)
{
    m_state->setRemoteEnabled(on);
    saveDraft();
    refresh();
}

void NewTeamForm::chooseHost(const QString &host)
{
    // Keeps a host outside the offered list from entering the state through this path.
    if (!m_state->remoteHosts.contains(host))
        return;
    m_state->remoteHost = host;
    // A test result describes the host it was made for, so it must not stay on show for another
    // one.
    m_state->testResult.reset();
    saveDraft();
    refresh();
}

void NewTeamForm::testConnection()
{
    const QString host = hostToSend(m_state->remoteHost, m_state->remoteHosts);
    if (m_state->testing || host.isEmpty() || !m_app)
        return;
    // Set before the refresh so that the button reads "Testing…" and is disabled while waiting. It
    // also makes a second call return early until the answer arrives.
    m_state->testing = true;
    refresh();
    // The dialog can be closed while the request is running; the answer is then dropped.
    QPointer<NewTeamForm> self(this);
    m_app->post(QStringLiteral("remote/test"), QJsonObject{{QStringLiteral("host"), host}}, [self](const ActionResult &r) {
        if (!self)
            return;
        self->m_state->testResult = r.ok ? remoteTestText(r.value) : remoteTestFailureText(::tr(r.error));
        // Cleared for success and failure alike, otherwise the button would stay disabled after a
        // failed test.
        self->m_state->testing = false;
        self->refresh();
    });
}

void NewTeamForm::submit(const FormReply &reply)
{
    if (!m_app) {
        reply.reject(QStringLiteral("Dashboard server unreachable"));
        return;
    }
    // One snapshot serves both the check and the request body, so what was checked is what is
    // sent.
    const TeamLaunchForm form = m_state->launchForm();
    if (const auto refusal = checkTeamLaunch(form, registry(), m_state->availability)) {
        reply.reject(refusal->translated());
        return;
    }
    const QString sessionName = form.name.trimmed();
    // Shared with the callback, which may run before post returns or long after this method has
    // ended.
    auto answered = std::make_shared<bool>(false);
    QPointer<NewTeamForm> self(this);
    QPointer<AppController> app(m_app);
    app->post(QStringLiteral("team/create"), teamCreateBody(form), [self, app, reply, answered, sessionName](const ActionResult &r) {
        *answered = true;
        if (!r.ok) {
            reply.reject(r.error);
            return;
        }
        // Set before the stored draft is emptied, so that nothing the form does while closing can
        // save it again.
        if (self)
            self->m_launched = true;
        if (!app)
            return;
        app->saveDraft(newTeamDraftKey, QString());
        // A missing id is not treated as a failure: the backend has already accepted the team, so
        // the dialog still closes and a warning names the session to look for.
        if (const auto id = startedSessionId(r.value)) {
            app->toast(::tr(QStringLiteral("Team started: {id}"), {{QStringLiteral("id"), *id}}), ToastKind::Ok);
        } else {
            app->toast(::tr(QStringLiteral("The backend accepted the team but named no session for it: look for \"{name}\" in the session list"),
                            {{QStringLiteral("name"), sessionName}}),
                       ToastKind::Warn);
        }
        reply.accept();
    });
    // Announced only once the request is on its way (a missing connection fails at once).
    if (!*answered)
        app->toast(::tr(QStringLiteral("Starting team — agents take 15–60s to connect…")), ToastKind::Info);
}

// Asks about the draft only when there is something to keep and a controller to store it. The
// answer is true on every path, so the question decides the fate of the draft and not whether the
// dialog closes.
void NewTeamForm::dismiss(const std::function<void(bool)> &answer)
{
    if (!m_state->hasContent() || !m_app) {
        answer(true);
        return;
    }
    QPointer<NewTeamForm> self(this);
    QPointer<AppController> app(m_app);
    auto discarded = std::make_shared<bool>(false);
    ConfirmOptions opts;
    opts.cancelLabel = QStringLiteral("Discard");
    ConfirmDialog *question = confirmDialog(
        window(), QStringLiteral("Save draft"),
        ::tr(QStringLiteral("Would you like to keep your changes as a draft for next time?")),
        ::tr(QStringLiteral("Save draft?")), opts, [self, app, discarded, answer](bool save) {
            if (app && self) {
                // Discard and Esc both arrive with save as false, so the separate flag tells them
                // apart. Only an explicit save is confirmed with a toast.
                if (*discarded) {
                    app->saveDraft(newTeamDraftKey, QString());
                } else {
                    // Saving, and also Esc or closing the question: the draft is kept.
                    app->saveDraft(newTeamDraftKey, self->m_state->draftText());
                    if (save)
                        app->toast(::tr(QStringLiteral("Draft saved")), ToastKind::Info);
                }
            }
            answer(true);
        });
    // Only the explicit Discard button deletes the draft.
    QObject::disconnect(question->cancelButton, &QAbstractButton::clicked, question, nullptr);
    QObject::connect(question->cancelButton, &QAbstractButton::clicked, question, [question, discarded] {
        *discarded = true;
        question->finish(QDialog::Rejected);
    });
}

// Returns before the dialog exists when loading takes time, which is why the dialog and its form
// are handed over through the opened callback.
void newTeamDialog(QWidget *context, AppController *app, std::function<void(FormDialog *, NewTeamForm *)> opened,
                   std::function<void()> closed)
{
    if (!app)
        return;
    if (FormDialog *d = openDialog(); d && !d->finished()) {
        d->raise();
        d->activateWindow();
        return;
    }
    if (opening())
        return;
    opening() = true;
    QPointer<QWidget> ctx(context);
    QPointer<AppController> guard(app);
    auto state = std::make_shared<NewTeamState>();
    // If the window that asked is closed or hidden during loading, no dialog should appear over
    // whatever came after it.
    const auto shown = [ctx] { return ctx && ctx->isVisible(); };
    // Each early return in the chain below calls this; a path that missed it would leave the flag
    // set, and later clicks would do nothing.
    const auto stop = [] { opening() = false; };

    const auto open = [=] {
        stop();
        // The builder writes this local by reference, so it has to run before formDialog returns.
        // The lines after that call rely on it.
        NewTeamForm *formWidget = nullptr;
        const FormBuilder build = [guard, state, &formWidget](FormDialog *dialog) {
            formWidget = new NewTeamForm(guard, state, dialog);
            return formWidget;
        };
        // The dismiss and submit handlers are made before the form exists, so they share this
        // holder, which is filled once the dialog is built. It turns null if the form is deleted,
        // and both handlers have an answer for that.
        auto form = std::make_shared<QPointer<NewTeamForm>>();
        FormOptions opts;
        opts.wide = true;
        opts.onDismiss = [form](std::function<void(bool)> answer) {
            if (*form)
                (*form)->dismiss(answer);
            else
                answer(true);
        };
        FormDialog *dialog = formDialog(ctx, build, [form](FormReply reply) {
            if (*form)
                (*form)->submit(reply);
            else
                reply.reject(QStringLiteral("Dashboard server unreachable"));
        }, QStringLiteral("Start Team"), QStringLiteral("New team"), opts, [closed](bool) {
            if (closed)
                closed();
        });
        *form = formWidget;
        // Recorded so that the next call raises this dialog instead of loading everything again.
        openDialog() = dialog;
        if (formWidget) {
            dialog->activateWindow();
            formWidget->dirEdit()->setFocus();
        }
        if (opened)
            opened(dialog, formWidget);
    };

    // The steps run strictly one after another, and each checks that the controller still exists
    // before using it.
    app->availability([=](const QMap<QString, bool> &availability) {
        if (!guard)
            return stop();
        state->availability = availability;
        // The delivered lists are ignored here and in the next step, because the form reads both
        // from the controller through registry().
        guard->loadProviders([=](const QList<ApiProvider> &) {
            if (!guard)
                return stop();
            guard->loadClis([=](const QList<CliProfile> &) {
                if (!guard || !shown())
                    return stop();
                // The fields are restored now; the returned draft is held until hosts and skills
                // have been answered and is then given to restoreAgents.
                const auto draft = state->restoreFields(guard->draft(newTeamDraftKey));
                guard->post(QStringLiteral("remote/hosts"), QJsonObject(), [=](const ActionResult &hosts) {
                    if (!guard)
                        return stop();
                    // A failed answer does not keep the dialog from opening; the state simply
                    // keeps the hosts it had.
                    if (hosts.ok)
                        state->setRemoteHosts(hosts.value);
                    guard->post(QStringLiteral("skills/list"), QJsonObject(), [=](const ActionResult &skills) {
                        if (!guard || !shown())
                            return stop();
                        // Must come before the form is built. If no skills are offered,
                        // buildSkills leaves out the whole section.
                        if (skills.ok)
                            state->setOfferedSkills(skills.value);
                        state->restoreAgents(draft);
                        open();
                    });
                });
            });
        });
    });
}
