/*
 * Builds the body of the agent CLI dialog: a list of profile rows above one form that holds a
 * single profile at a time. syncRows brings the rows in line with the controller's list at
 * construction, on a registry change and around each test run, while a row's buttons only hand
 * their profile id back to the panel. fill writes the form and form() reads it back, carrying the
 * id and preset flag that a save or restore depends on. Requests go out through the controller,
 * and their callbacks check guarded pointers because the dialog may have closed before the answer
 * arrives.
 */
#include "ui/teams/registries/clis_dialog.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/frame_controls.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/teams/agent_dialogs/form_keys.h"
#include "ui/teams/registries/registry_widgets.h"
#include "ui/teams/registries/registry_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A function-local static, made on first use, so clisDialog and openClisDialog work on the same
// window state.
RegistryWindowState &windowState()
{
    static RegistryWindowState state;
    return state;
}

// Strings pass through and numbers are printed with up to 15 significant digits, so 3.0 reads "3".
// A bool, null, array, object or missing value gives an empty string, which the callers treat as
// nothing to show.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}

// A missing id or one that is not a string becomes "", so several profiles can end up with the
// same id; the row keys in syncRows allow for that.
QString profileId(const CliProfile &p)
{
    const QJsonValue id = p.json().value(QLatin1String("id"));
    return id.isString() ? id.toString() : QString();
}

// Searches the controller's current list on each call, so a button acts on the profile as it is
// now and not as it was when the row was painted. With duplicate ids the first one wins; an
// unknown id or a null controller gives nullopt.
std::optional<CliProfile> profileById(AppController *app, const QString &id)
{
    if (!app)
        return std::nullopt;
    for (const CliProfile &p : app->clis())
        if (profileId(p) == id)
            return p;
    return std::nullopt;
}

// Only the label is translated. The value stays as it is because setMcpKind compares it with
// "settings" and form() puts it into the form data.
QList<PickItem> pickItems(const QList<CliKind> &kinds)
{
    QList<PickItem> items;
    for (const CliKind &k : kinds)
        items.append({k.value, ::tr(k.label)});
    return items;
}

} // namespace

// One profile of the list: mark, name, vendor, command, notes, buttons and the last result.
class CliRow : public QWidget {
public:
    // Creates every widget once, without profile data; setProfile fills them in afterwards and can
    // do so again for the same row on each later pass.
    CliRow(ClisPanel *panel, QWidget *parent)
        : QWidget(parent), m_panel(panel)
    {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 5, 0, 5);
        v->setSpacing(4);
        auto *h = new QHBoxLayout;
        h->setSpacing(8);
        m_mark = new InstalledMark(this);
        h->addWidget(m_mark, 0, Qt::AlignVCenter);
        m_name = new ThemedLabel(QString(), ThemedLabel::Tone::Text, uiFont(14, 600), this);
        m_vendor = new ThemedLabel(QString(), ThemedLabel::Tone::Hint, uiFont(12), this);
        // Name and vendor take their own width while the row has room and are cut with "…" when
        // it has not, so the row's buttons stay in it.
        for (ThemedLabel *l : {m_name, m_vendor}) {
            l->setElided(true);
            l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        }
        m_command = new RegistryLabel(QString(), 11.5, RegistryLabel::Tone::Hint, this, true);
        m_notInstalled = new RegistryLabel(::tr(QStringLiteral("not installed")), 12, RegistryLabel::Tone::Hint, this);
        m_untried = new RegistryLabel(::tr(QStringLiteral("preset not yet tried here")), 11.5,
                                      RegistryLabel::Tone::Hint, this);
        // The casts give the braced list one element type; ThemedLabel and RegistryLabel pointers
        // mixed together would not deduce one.
        for (QLabel *l : {static_cast<QLabel *>(m_name), static_cast<QLabel *>(m_vendor),
                          static_cast<QLabel *>(m_command), static_cast<QLabel *>(m_notInstalled),
                          static_cast<QLabel *>(m_untried)}) {
            l->setWordWrap(false);
            h->addWidget(l, 0, Qt::AlignVCenter);
            h->addSpacing(4);
        }
        h->addStretch(1);
        m_copy = rowButton(::tr(QStringLiteral("Copy install command")), this);
        m_try = rowButton(::tr(QStringLiteral("Try it")), this);
        m_edit = rowButton(::tr(QStringLiteral("Edit")), this);
        m_delete = rowButton(::tr(QStringLiteral("Delete")), this, true);
        for (AppButton *b : {m_copy, m_try, m_edit, m_delete})
            h->addWidget(b, 0, Qt::AlignVCenter);
        v->addLayout(h);
        m_result = new ResultBox(this);
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(24, 0, 0, 0);
        indent->addWidget(m_result);
        v->addLayout(indent);
        m_result->hide();
        // m_id is read when the click arrives, not when the connection is made, so these
        // connections stay right whatever profile setProfile last put in the row. The buttons are
        // children of the row, so the connections end with it.
        QObject::connect(m_copy, &QAbstractButton::clicked, panel, [this] { m_panel->copyInstall(m_id); });
        QObject::connect(m_try, &QAbstractButton::clicked, panel, [this] { m_panel->tryIt(m_id); });
        QObject::connect(m_edit, &QAbstractButton::clicked, panel, [this] { m_panel->edit(m_id); });
        QObject::connect(m_delete, &QAbstractButton::clicked, panel, [this] { m_panel->confirmDelete(m_id); });
    }

    // Runs for new and reused rows alike, so every state has to be set both ways, shown and
    // hidden, enabled and disabled. Here nullopt means no test result, while an empty string still
    // counts as one and shows the box.
    void setProfile(const CliProfile &p, const std::optional<QString> &result, bool running, QWidget *keeper)
    {
        m_id = profileId(p);
        setObjectName(QStringLiteral("cliRow:") + m_id);
        const CliRowControls c = cliRowControls(p);
        m_mark->setInstalled(!c.notInstalled);
        m_name->setFullText(shownName(p.name()));
        const QString vendor = textOf(p.json().value(QLatin1String("vendor")));
        m_vendor->setFullText(shownName(vendor));
        // A long name leaves the vendor a few letters.
        m_vendor->setMinimumWidth(std::min(48, m_vendor->sizeHint().width()));
        m_vendor->setVisible(!vendor.isEmpty());
        setTextIfChanged(m_command, p.command());
        m_notInstalled->setVisible(c.notInstalled);
        m_untried->setVisible(c.untriedPreset);
        // The install command is only ever copied for the person to run; it is shown as text.
        m_copy->setToolTip(plainToolTip(p.install()));
        showIf(m_copy, c.copyInstall, keeper);
        showIf(m_try, c.tryIt, keeper);
        showIf(m_delete, c.remove, keeper);
        const QString tryText = running ? ::tr(QStringLiteral("Running…")) : ::tr(QStringLiteral("Try it"));
        // "Running…" and "Try it" differ in width, so a change needs a new layout pass; the
        // comparison avoids one on the many syncs where the text stays the same.
        if (m_try->text() != tryText) {
            m_try->setText(tryText);
            m_try->updateGeometry();
        }
        // The disabled button is only the visible half of the rule of one test at a time per
        // profile; tryIt also refuses an id that is already in m_running.
        setEnabledKeepingFocus(m_try, !running, keeper);
        // Without a result the box is just hidden and keeps its old text, which the next result
        // overwrites before the box is shown again.
        if (result)
            m_result->setText(*result);
        m_result->setVisible(result.has_value());
    }

    // Focus is parked before the widget is hidden, since Qt would otherwise move it to some other
    // widget by itself. isVisible() is also false while a parent is hidden, so a row not yet on
    // screen parks nothing.
    static void showIf(QWidget *w, bool visible, QWidget *keeper)
    {
        if (!visible && w->isVisible())
            parkFocus(w, keeper);
        w->setVisible(visible);
    }

    // Not owned by the row: the panel is also the row's parent widget and so outlives it.
    ClisPanel *m_panel;
    // Id of the profile shown now, replaced on each setProfile; it is "" when the profile has no
    // string id.
    QString m_id;
    InstalledMark *m_mark;
    ThemedLabel *m_name, *m_vendor;
    RegistryLabel *m_command, *m_notInstalled, *m_untried;
    AppButton *m_copy, *m_try, *m_edit, *m_delete;
    ResultBox *m_result;
};

// The order matters: every field, both picks and the settings row must exist before fill runs,
// because it writes to all of them, and m_rowsBox must exist before syncRows places rows in it.
ClisPanel::ClisPanel(AppController *app, FormDialog *dialog)
    : QWidget(dialog), m_app(app), m_dialog(dialog)
{
    setObjectName(QStringLiteral("clisPanel"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(new RegistryLabel(
        ::tr(QStringLiteral("Any agent CLI that runs a prompt non-interactively can join a team as \"Other agent CLI\". "
                            "With MCP support it also gets the team tools (messages, plan, reviews). Each turn is one "
                            "run of the CLI; a message starts it again.")),
        12, RegistryLabel::Tone::Hint, this));
    v->addSpacing(6);
    // An empty layout that holds the place above the form, so rows arriving later still land
    // there.
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setSpacing(0);
    v->addLayout(m_rowsBox);

    // The caption changes with the form, so it is a row of its own rather than a fixed label.
    auto *section = new QWidget(this);
    auto *sh = new QHBoxLayout(section);
    sh->setContentsMargins(0, 14, 0, 8);
    sh->setSpacing(8);
    m_caption = new RegistryLabel(QString(), 11, RegistryLabel::Tone::Hint, section, false, 700);
    m_caption->setWordWrap(false);
    m_caption->setObjectName(QStringLiteral("cliSection"));
    m_new = rowButton(::tr(QStringLiteral("New CLI")), section);
    m_restore = rowButton(::tr(QStringLiteral("Restore preset")), section);
    sh->addWidget(m_caption);
    sh->addWidget(m_new);
    sh->addWidget(m_restore);
    sh->addStretch(1);
    v->addWidget(section);
    connect(m_new, &QAbstractButton::clicked, this, [this] { newProfile(); });
    connect(m_restore, &QAbstractButton::clicked, this, [this] { restorePreset(); });

    // Translates the help text and hands the label on unchanged. The row is returned because the
    // settings file row has to be hidden as a whole later.
    auto addRow = [this, v](const QString &label, QWidget *field, const QString &help = {}) {
        auto *row = new FieldRow(label, field, help.isEmpty() ? QString() : ::tr(help), this);
        v->addWidget(row);
        return row;
    };
    m_name = dec(new QLineEdit(this), QStringLiteral("My agent CLI"));
    addRow(QStringLiteral("Name"), m_name);
    m_vendor = dec(new QLineEdit(this), QStringLiteral("optional"));
    addRow(QStringLiteral("Vendor"), m_vendor);
    m_command = dec(new QLineEdit(this));
    m_command->setPlaceholderText(QStringLiteral("mycli"));
    addRow(QStringLiteral("Command"), m_command,
           QStringLiteral("The executable, found on your PATH (or an absolute path)."));
    m_args = growingText(this, 3, 8, true);
    m_args->setPlaceholderText(QStringLiteral("-p\n{prompt}"));
    addRow(QStringLiteral("Arguments"), m_args,
           QStringLiteral("One argument per line. {prompt} is the task, {mcp_file} the MCP config file, {cwd} the "
                          "project folder. Include the CLI's non-interactive and auto-approve flags."));
    m_modelArgs = growingText(this, 2, 3, true);
    m_modelArgs->setPlaceholderText(QStringLiteral("--model\n{model}"));
    addRow(QStringLiteral("Model arguments"), m_modelArgs, QStringLiteral("Added only when the agent has a model set."));
    // A choice by hand goes through the same setter that fill uses, so the settings row follows
    // the kind whether the person picked it or a profile brought it.
    m_mcpPick = new Pick(QStringLiteral("file"), pickItems(mcpKinds()),
                         [this](const QVariant &kind) { setMcpKind(kind.toString()); });
    addRow(QStringLiteral("Team tools (MCP)"), boxed(m_mcpPick, this));
    m_settingsFile = dec(new QLineEdit(this));
    m_settingsFile->setPlaceholderText(QStringLiteral(".mycli/settings.json"));
    m_settingsRow = addRow(QStringLiteral("Settings file"), m_settingsFile,
                           QStringLiteral("Inside the project; the team-tools server is merged under \"mcpServers\"."));
    m_outputPick = new Pick(QStringLiteral("text"), pickItems(outputKinds()),
                            [this](const QVariant &kind) { setOutput(kind.toString()); });
    addRow(QStringLiteral("Output"), boxed(m_outputPick, this));
    m_stateDirs = growingText(this, 1, 3, false);
    m_stateDirs->setPlaceholderText(QStringLiteral(".mycli"));
    addRow(QStringLiteral("State folders"), m_stateDirs,
           QStringLiteral("Folders in your home folder the CLI writes its own state to (login, sessions). The project "
                          "sandbox lets it write there; one per line."));
    m_env = growingText(this, 1, 4, true);
    m_env->setPlaceholderText(QStringLiteral("NAME=value"));
    addRow(QStringLiteral("Environment"), m_env);
    m_models = dec(growingText(this, 1, 4, false), QStringLiteral("suggested model names, one per line"));
    addRow(QStringLiteral("Models"), m_models);

    // Only the single-line fields submit on Enter; in the others Enter has to start a new line, as
    // arguments and folders are written one per line.
    submitOnEnter(m_dialog, this, {m_name, m_vendor, m_command, m_settingsFile});

    fill(newCliForm());
    syncRows();
    // Other kinds of change are skipped, and with the panel as context object the connection ends
    // when the panel is destroyed.
    if (app)
        connect(app, &AppController::changed, this, [this](Changes what) {
            if (what & Change::Registries)
                syncRows();
        });
}

// Takes a snapshot by value. The id, preset flag and the two kinds come from members because no
// text field holds them; the texts are copied as typed, without trimming.
CliForm ClisPanel::form() const
{
    CliForm f;
    f.id = m_id;
    f.preset = m_preset;
    f.mcpKind = m_mcpKind;
    f.output = m_output;
    f.name = m_name->text();
    f.vendor = m_vendor->text();
    f.command = m_command->text();
    f.args = m_args->toPlainText();
    f.modelArgs = m_modelArgs->toPlainText();
    f.settingsFile = m_settingsFile->text();
    f.env = m_env->toPlainText();
    f.models = m_models->toPlainText();
    f.stateDirs = m_stateDirs->toPlainText();
    return f;
}

// Replaces the whole form, unsaved typing included. The id and preset flag are set first since
// syncSection, called last, reads them; the kinds go through their setters so that member, pick
// and settings row agree.
void ClisPanel::fill(const CliForm &f)
{
    m_id = f.id;
    m_preset = f.preset;
    setTextKeeping(m_name, f.name);
    setTextKeeping(m_vendor, f.vendor);
    setTextKeeping(m_command, f.command);
    setTextKeeping(m_args, f.args);
    setTextKeeping(m_modelArgs, f.modelArgs);
    setTextKeeping(m_settingsFile, f.settingsFile);
    setTextKeeping(m_env, f.env);
    setTextKeeping(m_models, f.models);
    setTextKeeping(m_stateDirs, f.stateDirs);
    setMcpKind(f.mcpKind);
    setOutput(f.output);
    syncSection();
}

// The single place that changes the kind. The member is what form() reports, the pick is what the
// person sees, and the settings row shows only for "settings".
void ClisPanel::setMcpKind(const QString &kind)
{
    m_mcpKind = kind;
    m_mcpPick->setValue(kind);
    const bool settings = kind == QLatin1String("settings");
    // Has to come before the row is hidden, so that focus inside it can go to the pick that stays
    // visible.
    if (!settings)
        parkFocus(m_settingsRow, m_mcpPick);
    // Hidden, the typed path stays in its field; it is sent only while the kind is "settings".
    m_settingsRow->setVisible(settings);
}

// Keeps member and pick in step; unlike the MCP kind, no other field depends on the output kind.
void ClisPanel::setOutput(const QString &kind)
{
    m_output = kind;
    m_outputPick->setValue(kind);
}

// Defined here because the header only forward-declares FieldRow, so the conversion to QWidget *
// would not compile inline there.
QWidget *ClisPanel::settingsFileRow() const
{
    return m_settingsRow;
}

// Kept out of the header for the same reason: the conversion from RegistryLabel to QLabel needs
// the full class.
QLabel *ClisPanel::sectionCaption() const
{
    return m_caption;
}

// Called at the end of fill, so caption and buttons follow the loaded profile and not the typing.
// A new form (id "", no preset) shows neither button, a profile of the person's own shows "New
// CLI", and a preset shows both.
void ClisPanel::syncSection()
{
    const CliForm f = form();
    // Translated first and upper-cased after, because the lookup needs the English text in its
    // original case.
    setTextIfChanged(m_caption, ::tr(cliSectionTitle(f)).toUpper());
    const bool holdsProfile = !m_id.isEmpty() || m_preset;
    // A click on "New CLI" leads here with the focus likely on that very button, which is about to
    // vanish; the name field takes it over.
    if (!holdsProfile)
        parkFocus(m_new, m_name);
    m_new->setVisible(holdsProfile);
    if (!m_preset)
        parkFocus(m_restore, m_name);
    m_restore->setVisible(m_preset);
}

// If the profile has left the list since the row was painted, the form stays as it is. Otherwise
// its content is replaced and the cursor goes to the name.
void ClisPanel::edit(const QString &id)
{
    const std::optional<CliProfile> p = profileById(m_app, id);
    if (!p)
        return;
    fill(cliFormFor(*p));
    m_name->setFocus(Qt::OtherFocusReason);
}

void ClisPanel::newProfile()
{
    fill(newCliForm());
    m_name->setFocus(Qt::OtherFocusReason);
}

// Walks m_order because a QHash has no order of its own, and reads the ids from the rows because
// the keys carry a "#n" suffix. Each key in m_order must have a row in m_rows; the lookup result
// is not checked for null.
QStringList ClisPanel::rowIds() const
{
    QStringList ids;
    for (const QString &key : m_order)
        ids.append(m_rows.value(key)->m_id);
    return ids;
}

// With duplicate ids this gives the first row in list order, and nullptr when no row has the id.
QWidget *ClisPanel::row(const QString &id) const
{
    for (const QString &key : m_order)
        if (m_rows.value(key)->m_id == id)
            return m_rows.value(key);
    return nullptr;
}

// Reuses a row as long as its key returns, so its widgets survive a reload. The key is the id plus
// a count of earlier occurrences: ids a, b, a become "a#0", "b#0", "a#1", which keeps duplicates,
// and profiles without an id, in rows of their own.
void ClisPanel::syncRows()
{
    const QList<CliProfile> list = m_app ? m_app->clis() : QList<CliProfile>();
    // The widget that takes the focus when a control or row holding it goes away; the panel stands
    // in once the dialog pointer is null.
    QWidget *keeper = m_dialog ? static_cast<QWidget *>(m_dialog) : this;
    QStringList order;
    QHash<QString, int> seen;
    for (const CliProfile &p : list) {
        const QString id = profileId(p);
        const QString key = id + u'#' + QString::number(seen[id]++);
        order.append(key);
        CliRow *r = m_rows.value(key);
        if (!r) {
            r = new CliRow(this, this);
            m_rows.insert(key, r);
        }
        // contains() is asked separately so that an empty result text still counts as a result.
        // Results are stored by id and not by row key, so duplicates share one.
        const std::optional<QString> result =
            m_results.contains(id) ? std::optional<QString>(m_results.value(id)) : std::nullopt;
        r->setProfile(p, result, m_running.contains(id), keeper);
    }
    arrangeRows(m_rows, m_rowsBox, order, keeper);
    m_order = order;
}

void ClisPanel::syncRow(const QString &)
{
    // Rows are few; one pass keeps every row's running mark and result in step.
    syncRows();
}

// Trimming serves only the test for a blank command, which leaves the clipboard alone; what gets
// copied is the command exactly as stored.
void ClisPanel::copyInstall(const QString &id)
{
    const std::optional<CliProfile> p = profileById(m_app, id);
    if (!p || p->install().trimmed().isEmpty())
        return;
    // Copied for the person to read and run in a terminal of their choosing; never run here.
    QApplication::clipboard()->setText(p->install());
    if (m_app)
        m_app->toast(::tr(QStringLiteral("Copied: {cmd}"), {{QStringLiteral("cmd"), p->install()}}), ToastKind::Ok);
}

// m_running is the guard: a second call for the same id returns while the first is under way, but
// different profiles can be tested side by side. Results are kept in the panel by id, so they do
// not depend on a particular row.
void ClisPanel::tryIt(const QString &id)
{
    if (!m_app || m_running.contains(id))
        return;
    // Inserted before the sync so the row shows "Running…" at once. Both answer branches take the
    // id out again before they sync; otherwise the button would stay disabled.
    m_running.insert(id);
    syncRow(id);
    QPointer<ClisPanel> self(this);
    m_app->post(QStringLiteral("clis/test"), QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("run"), true}},
                [self, id](const ActionResult &r) {
                    if (!self)
                        return;
                    // r.ok only says that the request was answered. Whether the test itself passed
                    // is the "ok" flag inside the answer, so a CLI that failed to run also comes
                    // through here, with a warning toast.
                    if (r.ok) {
                        const QJsonObject answer = r.value.toObject();
                        self->m_results.insert(id, cliTestText(answer));
                        self->m_running.remove(id);
                        self->syncRow(id);
                        const QString message = textOf(answer.value(QLatin1String("message")));
                        if (!message.isEmpty() && self->m_app)
                            self->m_app->toast(::tr(message),
                                               flagOf(answer, "ok") ? ToastKind::Ok : ToastKind::Warn);
                        return;
                    }
                    // A failed request has no answer to format, so its error text becomes the
                    // row's result, replacing any earlier one, and no toast is shown.
                    self->m_results.insert(id, r.error);
                    self->m_running.remove(id);
                    self->syncRow(id);
                });
}

// Built-in profiles stop here; their edits are undone through restorePreset, which posts to the
// same path.
void ClisPanel::confirmDelete(const QString &id)
{
    const std::optional<CliProfile> p = profileById(m_app, id);
    if (!p || flagOf(p->json(), "builtin"))
        return;
    QPointer<ClisPanel> self(this);
    ConfirmOptions opts;
    opts.danger = true;
    confirmDialog(this, QStringLiteral("Delete"),
                  ::tr(QStringLiteral("Agents already running on it keep running until they restart.")),
                  ::tr(QStringLiteral("Delete {name}?"), {{QStringLiteral("name"), inlineName(p->name())}}), opts,
                  [self, id](bool ok) {
                      if (!ok || !self || !self->m_app)
                          return;
                      // From here on only the controller is captured, not the panel, so the
                      // deletion and the reload of the list still finish if the dialog closes
                      // meanwhile.
                      QPointer<AppController> app = self->m_app;
                      app->run(QStringLiteral("Delete"),
                               app->postAction(QStringLiteral("clis/delete"), QJsonObject{{QStringLiteral("id"), id}}),
                               [app](const std::optional<QJsonValue> &) {
                                   if (!app)
                                       return;
                                   app->invalidateAvailability();
                                   app->loadClis();
                               });
                  });
}

// Posts the same "clis/delete" as a removal; for a preset the answer is read through
// restoreOutcome. After any of the three outcomes the list is loaded again and the form refilled
// from it.
void ClisPanel::restorePreset()
{
    if (!m_app || !m_preset)
        return;
    // Copied because m_id changes when another profile is put into the form; the request and the
    // refill both concern the preset that was asked for.
    const QString id = m_id;
    QPointer<ClisPanel> self(this);
    QPointer<AppController> app = m_app;
    // Stays busy through the post and the reload after it, and is released in the reload's
    // callback.
    m_restore->setBusy(true);
    app->post(QStringLiteral("clis/delete"), QJsonObject{{QStringLiteral("id"), id}}, [self, app, id](const ActionResult &r) {
        // Closed meanwhile: nothing of this dialog is on screen any more.
        if (!self || !app)
            return;
        switch (restoreOutcome(r)) {
        case RestoreOutcome::Restored:
            app->toast(::tr(QStringLiteral("Preset restored")), ToastKind::Ok);
            break;
        case RestoreOutcome::NotEdited:
            app->toast(::tr(QStringLiteral("This preset has not been edited")), ToastKind::Info);
            break;
        case RestoreOutcome::Failed:
            // A lost connection or a server failure is not the preset's state: say what happened.
            app->toast(::tr(QStringLiteral("{label} failed: {error}"),
                            {{QStringLiteral("label"), ::tr(QStringLiteral("Restore preset"))},
                             {QStringLiteral("error"), ::tr(r.error)}}),
                       ToastKind::Error);
            break;
        }
        app->loadClis([self, id](const QList<CliProfile> &) {
            if (!self)
                return;
            self->m_restore->setBusy(false);
            // Looked up again in the fresh list, since the old copy still holds the edits. If the
            // preset is no longer listed, the form falls back to a new profile.
            const std::optional<CliProfile> p = profileById(self->m_app, id);
            self->fill(p ? cliFormFor(*p) : newCliForm());
        });
    });
}

// Accepts only after the save has succeeded and the list has been loaded again, so the rows' data
// is current by then; a refusal passes the server's error to the form. The body is built at the
// call, so later typing does not change what is sent.
void ClisPanel::save(const FormReply &reply)
{
    if (!m_app) {
        reply.reject(QStringLiteral("Dashboard server unreachable"));
        return;
    }
    QPointer<AppController> app = m_app;
    app->post(QStringLiteral("clis/save"), cliSaveBody(form()), [app, reply](const ActionResult &r) {
        if (!r.ok) {
            reply.reject(r.error);
            return;
        }
        if (!app)
            return;
        // Taken out now because r is a reference that need not outlive this callback, while the
        // reload answers later.
        const QString message = textOf(r.value.toObject().value(QLatin1String("message")));
        app->invalidateAvailability();
        app->loadClis([app, reply, message](const QList<CliProfile> &) {
            // The dialog can close during the reload; then there is nobody to accept for and no
            // toast is shown.
            if (!reply.stillOpen())
                return;
            if (app)
                app->toast(message.isEmpty() ? ::tr(QStringLiteral("Saved")) : ::tr(message), ToastKind::Ok);
            reply.accept();
        });
    });
}

FormDialog *openClisDialog()
{
    return windowState().shown();
}

// The loader drops the list that loadClis hands over, because the panel reads it from the
// controller itself; ready only signals that it has arrived.
void clisDialog(QWidget *context, AppController *app, std::function<void()> closed)
{
    const RegistryWindow window{QStringLiteral("clisDialog"), QStringLiteral("Agent CLIs"), QStringLiteral("Save CLI"),
                                [](AppController *a, std::function<void()> ready) {
                                    a->loadClis([ready](const auto &) { ready(); });
                                }};
    openRegistryWindow<ClisPanel>(windowState(), window, context, app, std::move(closed));
}
