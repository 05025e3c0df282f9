/*
 * Lists the saved model providers above a form that edits one of them, and sends fetch, save and
 * delete requests through AppController. The rows follow the controller's list on each registry
 * change, while the form's fields are written through fill(), which edit() and pickPreset() call.
 * form() reads the fields back together with the id, key hint and saved address that have no field
 * of their own. Fetching and saving both pass checkKey() before they post. Confirmations and
 * replies can arrive after the panel has gone, so their callbacks hold QPointers and test them
 * first.
 */
#include "ui/teams/registries/providers_dialog.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/teams/agent_dialogs/form_keys.h"
#include "ui/teams/registries/registry_widgets.h"
#include "ui/teams/registries/registry_window.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Both free functions at the end of the file use this one state, which is how a second call can
// find the dialog that is already open. It is built on first use, so it does not depend on the
// order of static initialisation.
RegistryWindowState &windowState()
{
    static RegistryWindowState state;
    return state;
}

// Reads a scalar from a backend answer as text, whatever JSON type it came in. Null, a missing
// value, an array or an object gives "", which the callers treat as no message.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // Fifteen significant digits keep 64000 as "64000" and 0.27 as "0.27"; seventeen would show
    // the binary rounding error of 0.27.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

// One provider of the list: title, address, summary line, Edit and Delete.
class ProviderRow : public QWidget {
public:
    // Builds the row empty; syncRows() calls setProvider() right after, and again on each later
    // reload. The row is a child of its parent widget, so Qt deletes it with the panel at the
    // latest.
    ProviderRow(ProvidersPanel *panel, QWidget *parent)
        : QWidget(parent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(0);
        m_name = new RegistryLabel(QString(), 14, RegistryLabel::Tone::Text, this, false, 600);
        // RegistryLabel turns word wrap on by default; the name and address share one line, so
        // both turn it off again.
        m_name->setWordWrap(false);
        m_url = new RegistryLabel(QString(), 12, RegistryLabel::Tone::Hint, this, true);
        m_url->setWordWrap(false);
        titleRow->addWidget(m_name);
        titleRow->addSpacing(12);
        titleRow->addWidget(m_url, 1);
        texts->addLayout(titleRow);
        m_sub = new RegistryLabel(QString(), 12, RegistryLabel::Tone::Hint, this);
        texts->addWidget(m_sub);
        h->addLayout(texts, 1);
        m_edit = rowButton(::tr(QStringLiteral("Edit")), this);
        m_delete = rowButton(::tr(QStringLiteral("Delete")), this, true);
        h->addWidget(m_edit, 0, Qt::AlignVCenter);
        h->addWidget(m_delete, 0, Qt::AlignVCenter);
        // The handlers read m_id at the time of the click, so they follow whatever provider the
        // row holds then. With the panel as context object, the connections end when it is
        // destroyed.
        QObject::connect(m_edit, &QAbstractButton::clicked, panel, [this, panel] { panel->edit(m_id); });
        QObject::connect(m_delete, &QAbstractButton::clicked, panel, [this, panel] { panel->confirmDelete(m_id); });
    }

    // Refreshes the row in place. m_id comes first because the object name and the button handlers
    // depend on it.
    void setProvider(const ApiProvider &p)
    {
        m_id = p.id();
        setObjectName(QStringLiteral("providerRow:") + m_id);
        setTextIfChanged(m_name, inlineName(p.name(), m_name->font()));
        // The address is read from the raw JSON; a value that is not a string leaves the label
        // blank.
        const QJsonValue url = p.json().value(QLatin1String("base_url"));
        setTextIfChanged(m_url, url.isString() ? url.toString() : QString());
        setTextIfChanged(m_sub, providerSubtitle(p));
    }

    // Public because rowIds() and row() read it: the panel's own row keys carry a suffix and are
    // not ids.
    QString m_id;
    RegistryLabel *m_name, *m_url, *m_sub;
    AppButton *m_edit, *m_delete;
};

// Order matters here: fill() writes to each field and syncRows() needs m_rowsBox and m_empty, so
// both run only after the widgets exist. A null app is allowed and leaves an empty list.
ProvidersPanel::ProvidersPanel(AppController *app, FormDialog *dialog)
    : QWidget(dialog), m_app(app), m_dialog(dialog)
{
    setObjectName(QStringLiteral("providersPanel"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(new RegistryLabel(
        ::tr(QStringLiteral("Any service with an OpenAI-compatible chat API can run an agent: DeepSeek, Qwen, Kimi, GLM, "
                            "OpenRouter, a local Ollama… Keys stay on this computer (~/.zantrel/providers.json) and "
                            "are never sent to the page.")),
        12, RegistryLabel::Tone::Hint, this));
    v->addSpacing(6);
    m_empty = new RegistryLabel(
        ::tr(QStringLiteral("No API provider yet. Pick a preset or fill in any OpenAI-compatible endpoint.")), 13,
        RegistryLabel::Tone::Hint, this);
    m_empty->setObjectName(QStringLiteral("providersEmpty"));
    v->addWidget(m_empty);
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setSpacing(0);
    v->addLayout(m_rowsBox);

    // Each button keeps its index and looks the preset up when clicked. The object name uses the
    // English name, so it stays the same in every interface language, unlike the label.
    for (int i = 0; i < providerPresets().size(); ++i) {
        auto *b = rowButton(::tr(providerPresets().at(i).name), this);
        b->setObjectName(QStringLiteral("preset:") + providerPresets().at(i).name);
        connect(b, &QAbstractButton::clicked, this, [this, i] { pickPreset(i); });
        m_presets.append(b);
    }
    // A QList of AppButton pointers does not convert to a QList of QWidget pointers, so the
    // buttons are copied one by one for the section label.
    QList<QWidget *> trailing;
    for (AppButton *b : m_presets)
        trailing.append(b);
    v->addWidget(sectionLabel(QStringLiteral("Add or edit"), trailing, this));

    auto addRow = [this, v](const QString &label, QWidget *field, const QString &help = {}) {
        v->addWidget(new FieldRow(label, field, help.isEmpty() ? QString() : ::tr(help), this));
    };
    m_name = dec(new QLineEdit(this), QStringLiteral("DeepSeek"));
    addRow(QStringLiteral("Name"), m_name);
    m_baseUrl = dec(new QLineEdit(this));
    m_baseUrl->setPlaceholderText(QStringLiteral("https://api.example.com/v1"));
    addRow(QStringLiteral("Base URL"), m_baseUrl, QStringLiteral("The address before /chat/completions."));
    m_anthropic = dec(new QLineEdit(this));
    m_anthropic->setPlaceholderText(QStringLiteral("https://api.example.com/anthropic"));
    addRow(QStringLiteral("Anthropic-compatible URL"), m_anthropic,
           QStringLiteral("Optional. With it, Claude Code agents can run on this provider's models (Claude agent → "
                          "Model source). Presets follow the vendors' docs as of 2026-11; check them there."));
    m_key = dec(new QLineEdit(this));
    m_key->setEchoMode(QLineEdit::Password);
    // Besides hiding the text, ask input methods not to predict from the key or store it in their
    // dictionaries.
    m_key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    addRow(QStringLiteral("API key"), m_key,
           QStringLiteral("Or $NAME to read it from an environment variable. Leave empty to keep the saved key; local "
                          "servers need none."));

    // A FieldRow takes one field widget, so the model field and its button share a container; the
    // two prices below do the same.
    auto *modelLine = new QWidget(this);
    auto *mh = new QHBoxLayout(modelLine);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->setSpacing(8);
    m_model = new SuggestField({}, QStringLiteral("model name"), {}, modelLine);
    m_fetch = rowButton(::tr(QStringLiteral("Fetch models")), modelLine);
    m_fetch->setObjectName(QStringLiteral("fetchModels"));
    connect(m_fetch, &QAbstractButton::clicked, this, [this] { fetchModels(); });
    mh->addWidget(m_model, 1);
    mh->addWidget(m_fetch);
    addRow(QStringLiteral("Default model"), modelLine);

    auto *prices = new QWidget(this);
    auto *ph = new QHBoxLayout(prices);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(8);
    m_inputPrice = dec(new QLineEdit(prices), QStringLiteral("input"));
    m_outputPrice = dec(new QLineEdit(prices), QStringLiteral("output"));
    for (QLineEdit *e : {m_inputPrice, m_outputPrice}) {
        // The hint only picks a suitable on-screen keyboard. It does not restrict what is typed,
        // which is why save() still checks the number fields.
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ph->addWidget(e, 1);
    }
    addRow(QStringLiteral("Price (USD / 1M tokens)"), prices);
    m_context = dec(new QLineEdit(this));
    m_context->setPlaceholderText(QStringLiteral("64000"));
    m_context->setInputMethodHints(Qt::ImhDigitsOnly);
    addRow(QStringLiteral("Context window"), m_context);
    m_extra = growingText(this, 2, 4, true);
    m_extra->setPlaceholderText(QStringLiteral("{\"enable_search\": true}"));
    addRow(QStringLiteral("Extra request fields"), m_extra,
           QStringLiteral("JSON merged into every request, for provider options such as Qwen's built-in web search."));

    // Enter in a one-line field saves, as the submit button would.
    submitOnEnter(m_dialog, this, {m_name, m_baseUrl, m_anthropic, m_key, m_inputPrice, m_outputPrice, m_context});

    // Start as a new provider: empty id, no saved address and the "sk-…" placeholder in the key
    // field.
    fill(ProviderForm());
    syncRows();
    if (app)
        connect(app, &AppController::changed, this, [this](Changes what) {
            // The signal carries a set of change flags; changes that leave the registries alone do
            // not touch the rows.
            if (what & Change::Registries)
                syncRows();
        });
}

// Takes a snapshot of the form. Field texts are returned as typed, untrimmed, so code that tests
// for emptiness has to trim them itself, as save() does.
ProviderForm ProvidersPanel::form() const
{
    ProviderForm f;
    f.id = m_id;
    f.keyHint = m_keyHint;
    f.savedBaseUrl = m_savedBaseUrl;
    f.suggestions = m_suggestions;
    f.name = m_name->text();
    f.baseUrl = m_baseUrl->text();
    f.anthropicUrl = m_anthropic->text();
    f.apiKey = m_key->text();
    f.defaultModel = m_model->text();
    f.inputPrice = m_inputPrice->text();
    f.outputPrice = m_outputPrice->text();
    f.contextTokens = m_context->text();
    f.extraBody = m_extra->toPlainText();
    return f;
}

// Replaces the whole form, typed text included. The values without a field must change together
// with the fields: a leftover id would direct the next save at another provider, and a leftover
// saved address would make checkKey() compare against the wrong one.
void ProvidersPanel::fill(const ProviderForm &f)
{
    m_id = f.id;
    m_keyHint = f.keyHint;
    m_savedBaseUrl = f.savedBaseUrl;
    m_suggestions = f.suggestions;
    setTextKeeping(m_name, f.name);
    setTextKeeping(m_baseUrl, f.baseUrl);
    setTextKeeping(m_anthropic, f.anthropicUrl);
    setTextKeeping(m_key, f.apiKey);
    setTextKeeping(m_model->lineEdit(), f.defaultModel);
    setTextKeeping(m_inputPrice, f.inputPrice);
    setTextKeeping(m_outputPrice, f.outputPrice);
    setTextKeeping(m_context, f.contextTokens);
    setTextKeeping(m_extra, f.extraBody);
    m_model->setSuggestions(m_suggestions);
    // Only the placeholder gets the masked hint. m_keyHint keeps the value as given, so form()
    // returns what fill() received.
    const QString hint = maskedKeyHint(f.keyHint);
    m_key->setPlaceholderText(hint.isEmpty() ? QStringLiteral("sk-…")
                                             : ::tr(QStringLiteral("saved: {hint}"), {{QStringLiteral("hint"), hint}}));
}

// An id that is no longer in the list leaves the form as it was, so nothing typed is lost.
void ProvidersPanel::edit(const QString &id)
{
    if (!m_app)
        return;
    const std::optional<ApiProvider> p = m_app->providerById(id);
    if (!p)
        return;
    fill(providerFormFor(*p));
    m_name->setFocus(Qt::OtherFocusReason);
}

// Turns the form into a new provider, even if one was being edited. The focus goes to the key
// because a preset does not supply one. An index outside the preset list is ignored.
void ProvidersPanel::pickPreset(int index)
{
    if (index < 0 || index >= providerPresets().size())
        return;
    fill(providerFormFor(providerPresets().at(index)));
    m_key->setFocus(Qt::OtherFocusReason);
}

// Follows m_order, since a QHash has no stable order. Each key in m_order must have a row in
// m_rows, because the pointer is used without a test. A repeated id is listed once per row.
QStringList ProvidersPanel::rowIds() const
{
    QStringList ids;
    for (const QString &key : m_order)
        ids.append(m_rows.value(key)->m_id);
    return ids;
}

// With a repeated id, the first row in shown order is returned; with an unknown id, nullptr.
QWidget *ProvidersPanel::row(const QString &id) const
{
    for (const QString &key : m_order)
        if (m_rows.value(key)->m_id == id)
            return m_rows.value(key);
    return nullptr;
}

// Brings the rows in line with the controller's list and reuses existing widgets where the key
// matches, so a reload does not rebuild the list. The form is left alone, which keeps unsaved
// typing.
void ProvidersPanel::syncRows()
{
    const QList<ApiProvider> list = m_app ? m_app->providers() : QList<ApiProvider>();
    QStringList order;
    // Counts how often each id has come up so far, starting from 0: the ids a, b, a give the keys
    // "a#0", "b#0" and "a#1".
    QHash<QString, int> seen;
    for (const ApiProvider &p : list) {
        // Rows are kept by id; a repeated id gets a row per occurrence.
        const QString key = p.id() + u'#' + QString::number(seen[p.id()]++);
        order.append(key);
        ProviderRow *r = m_rows.value(key);
        if (!r) {
            r = new ProviderRow(this, this);
            m_rows.insert(key, r);
        }
        r->setProvider(p);
    }
    // The panel stands in when the dialog is null or already destroyed. The cast gives both
    // branches the type QWidget *.
    arrangeRows(m_rows, m_rowsBox, order, m_dialog ? static_cast<QWidget *>(m_dialog) : this);
    m_order = order;
    m_empty->setVisible(list.isEmpty());
}

// The flag and the button change together: the button shows the state, while the flag also stops
// calls to fetchModels() that do not come from the button.
void ProvidersPanel::setFetching(bool on)
{
    m_fetching = on;
    setEnabledKeepingFocus(m_fetch, !on, m_model->lineEdit());
    m_fetch->setBusy(on);
}

// May run `go` before it returns, or much later from the confirmation, so callers must capture
// what they need and check again that it is alive. If the panel is destroyed while the question is
// open, neither function runs.
void ProvidersPanel::checkKey(std::function<void()> go, std::function<void()> refused)
{
    const ProviderForm f = form();
    if (!savedKeyWouldMove(f)) {
        go();
        return;
    }
    // The backend puts the saved key in when the field is empty; it must never reach an
    // address the person did not save it for without being asked.
    QPointer<ProvidersPanel> self(this);
    ConfirmOptions opts;
    // Cancelling here means going back to the key field, which is where both callers put the focus
    // in `refused`.
    opts.cancelLabel = QStringLiteral("Type a key");
    confirmDialog(this, QStringLiteral("Use saved key"),
                  ::tr(QStringLiteral("The saved key of {name} belongs to {saved}. Type the key for {url} in the API key "
                                      "field, or confirm to let the saved key be sent there."),
                       {{QStringLiteral("name"), inlineName(f.name.trimmed())},
                        {QStringLiteral("saved"), f.savedBaseUrl},
                        {QStringLiteral("url"), f.baseUrl.trimmed()}}),
                  ::tr(QStringLiteral("Send the saved key to a new address?")), opts,
                  [self, go = std::move(go), refused = std::move(refused)](bool ok) {
                      if (!self)
                          return;
                      if (ok)
                          go();
                      else
                          refused();
                  });
}

void ProvidersPanel::fetchModels()
{
    if (m_fetching || !m_app)
        return;
    QPointer<ProvidersPanel> self(this);
    checkKey(
        [self] {
            // Tested again because the confirmation may have stayed open for a while, during which
            // the controller could go or another fetch could start.
            if (!self || !self->m_app || self->m_fetching)
                return;
            // Set before posting, so the flag is already up if the reply comes quickly. The body
            // is built from the form as it is now, not as it was at the click.
            self->setFetching(true);
            self->m_app->post(QStringLiteral("providers/models"), providerModelsBody(self->form()),
                              [self](const ActionResult &r) {
                                  if (!self)
                                      return;
                                  if (r.ok) {
                                      // An answer that is no object, or has no "models" array,
                                      // yields an empty list and so clears the suggestions.
                                      const QJsonObject answer = r.value.toObject();
                                      QStringList models;
                                      for (const QJsonValue &m : answer.value(QLatin1String("models")).toArray())
                                          models.append(textOf(m));
                                      // Kept in the member as well, so that form() returns the
                                      // same suggestions the field offers. The model name already
                                      // typed is not changed.
                                      self->m_suggestions = models;
                                      self->m_model->setSuggestions(models);
                                      const QString message = textOf(answer.value(QLatin1String("message")));
                                      if (!message.isEmpty() && self->m_app)
                                          self->m_app->toast(::tr(message), ToastKind::Ok);
                                  } else if (self->m_app) {
                                      self->m_app->toast(::tr(r.error), ToastKind::Error);
                                  }
                                  // Runs after success and failure alike; otherwise the button
                                  // would stay busy and later fetches would be turned away.
                                  self->setFetching(false);
                              });
        },
        [self] {
            if (self)
                self->m_key->setFocus(Qt::OtherFocusReason);
        });
}

// Checks the form locally first, then asks about the key, posts, reloads the list and only then
// accepts. Each refusal goes back through `reply` with its reason.
void ProvidersPanel::save(const FormReply &reply)
{
    // This copy is what gets posted, so edits made while the confirmation is open do not slip into
    // the request.
    const ProviderForm f = form();
    if (f.name.trimmed().isEmpty() || f.baseUrl.trimmed().isEmpty()) {
        reply.reject(QStringLiteral("Name and base URL are required"));
        return;
    }
    // "50k" or "-5" is refused with the field named: sent as null, it would clear the price and
    // still read "Saved".
    if (const auto bad = providerNumberProblem(f)) {
        // Maps the problem to its field so that the rejection can point at it; whatever is not a
        // price is the context window.
        QLineEdit *field = *bad == ProviderNumber::InputPrice    ? m_inputPrice
                           : *bad == ProviderNumber::OutputPrice ? m_outputPrice
                                                                 : m_context;
        reply.reject(providerNumberError(*bad), field);
        return;
    }
    if (!m_app) {
        reply.reject(QStringLiteral("Dashboard server unreachable"));
        return;
    }
    QPointer<ProvidersPanel> self(this);
    checkKey(
        [self, reply, f] {
            if (!self || !self->m_app) {
                reply.reject(QStringLiteral("Dashboard server unreachable"));
                return;
            }
            // From here on only the controller is needed, so the reply is handled even if the
            // panel has been destroyed meanwhile.
            QPointer<AppController> app = self->m_app;
            app->post(QStringLiteral("providers/save"), providerSaveBody(f), [app, reply](const ActionResult &r) {
                if (!r.ok) {
                    reply.reject(r.error);
                    return;
                }
                if (!app)
                    return;
                const QString message = textOf(r.value.toObject().value(QLatin1String("message")));
                app->invalidateAvailability();
                // The dialog is accepted only once the list has been reloaded. If the person
                // closed it in the meantime, there is nothing left to accept and no toast is
                // shown.
                app->loadProviders([app, reply, message](const QList<ApiProvider> &) {
                    if (!reply.stillOpen())
                        return;
                    if (app)
                        app->toast(message.isEmpty() ? ::tr(QStringLiteral("Saved")) : ::tr(message), ToastKind::Ok);
                    reply.accept();
                });
            });
        },
        [self, reply] {
            // The reply is answered even without the panel; only the focus change needs it.
            reply.reject(QStringLiteral("Type the API key for the new base URL, or confirm that the saved key may be "
                                        "sent there."));
            if (self)
                self->m_key->setFocus(Qt::OtherFocusReason);
        });
}

void ProvidersPanel::confirmDelete(const QString &id)
{
    if (!m_app)
        return;
    const std::optional<ApiProvider> p = m_app->providerById(id);
    // The provider may have left the list since the row was drawn; the question then names the id
    // instead.
    const QString name = p ? p->name() : id;
    QPointer<ProvidersPanel> self(this);
    ConfirmOptions opts;
    opts.danger = true;
    // The handler copies the id: the argument refers to the row's own m_id, which a reload may
    // change before the person answers.
    confirmDialog(this, QStringLiteral("Delete"),
                  ::tr(QStringLiteral("Agents already running on it keep running until they restart.")),
                  ::tr(QStringLiteral("Delete {name}?"), {{QStringLiteral("name"), inlineName(name)}}), opts, [self, id](bool ok) {
                      if (!ok || !self || !self->m_app)
                          return;
                      QPointer<AppController> app = self->m_app;
                      app->run(QStringLiteral("Delete"),
                               app->postAction(QStringLiteral("providers/delete"), QJsonObject{{QStringLiteral("id"), id}}),
                               [app](const std::optional<QJsonValue> &) {
                                   if (!app)
                                       return;
                                   // No row is removed here; syncRows() runs when the controller
                                   // signals the registry change.
                                   app->invalidateAvailability();
                                   app->loadProviders();
                               });
                  });
}

FormDialog *openProvidersDialog()
{
    return windowState().shown();
}

void providersDialog(QWidget *context, AppController *app, std::function<void()> closed)
{
    const RegistryWindow window{QStringLiteral("providersDialog"), QStringLiteral("Model providers"), QStringLiteral("Save provider"),
                                [](AppController *a, std::function<void()> ready) {
                                    // The loaded list is dropped because the panel reads it from
                                    // the controller in its constructor. Waiting for the load
                                    // means the dialog does not open on a list that is still
                                    // missing.
                                    a->loadProviders([ready](const auto &) { ready(); });
                                }};
    openRegistryWindow<ProvidersPanel>(windowState(), window, context, app, std::move(closed));
}
