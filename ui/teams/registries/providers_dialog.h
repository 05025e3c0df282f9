#pragma once

#include "ui/teams/registries/provider_rules.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class AppController;
class FormDialog;
class FormReply;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class SuggestField;
class ProviderRow;

// The body of the "Model providers" dialog: the list of providers (kept in place and updated
// by id when the registry reloads), the preset buttons and the provider form. The form's
// fields are only ever written by the person's own actions (edit, preset), never by a reload.
class ProvidersPanel : public QWidget {
    Q_OBJECT
public:
    ProvidersPanel(AppController *app, FormDialog *dialog);

    ProviderForm form() const;
    void fill(const ProviderForm &f);
    void edit(const QString &id);
    void pickPreset(int index);
    void fetchModels();
    void confirmDelete(const QString &id);
    // The dialog's submit action.
    void save(const FormReply &reply);

    bool fetching() const { return m_fetching; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *baseUrlField() const { return m_baseUrl; }
    QLineEdit *anthropicField() const { return m_anthropic; }
    QLineEdit *keyField() const { return m_key; }
    SuggestField *modelField() const { return m_model; }
    QLineEdit *inputPriceField() const { return m_inputPrice; }
    QLineEdit *outputPriceField() const { return m_outputPrice; }
    QLineEdit *contextField() const { return m_context; }
    QPlainTextEdit *extraField() const { return m_extra; }
    AppButton *fetchButton() const { return m_fetch; }
    QLabel *emptyLine() const { return m_empty; }
    QList<AppButton *> presetButtons() const { return m_presets; }
    // The shown rows in order: each row's id.
    QStringList rowIds() const;
    QWidget *row(const QString &id) const;

private:
    void syncRows();
    void setFetching(bool on);
    // Runs `go` once the person agreed that the saved key may go to the form's base URL, or
    // at once when it would not move; `refused` otherwise.
    void checkKey(std::function<void()> go, std::function<void()> refused);

    QPointer<AppController> m_app;
    QPointer<FormDialog> m_dialog;
    // What the form holds besides its fields.
    QString m_id, m_keyHint, m_savedBaseUrl;
    QStringList m_suggestions;
    bool m_fetching = false;

    QLabel *m_empty = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QHash<QString, ProviderRow *> m_rows;
    QStringList m_order;
    QList<AppButton *> m_presets;
    QLineEdit *m_name = nullptr, *m_baseUrl = nullptr, *m_anthropic = nullptr, *m_key = nullptr;
    SuggestField *m_model = nullptr;
    AppButton *m_fetch = nullptr;
    QLineEdit *m_inputPrice = nullptr, *m_outputPrice = nullptr, *m_context = nullptr;
    QPlainTextEdit *m_extra = nullptr;
};

// Opens "Model providers" once the provider list has loaded, unless the calling view has gone
// by then. Returns at once; one dialog at a time: a second call brings the open one forward.
// `closed` runs when the dialog has closed (or did not open).
void providersDialog(QWidget *context, AppController *app, std::function<void()> closed = {});
// The open dialog, if any.
FormDialog *openProvidersDialog();
