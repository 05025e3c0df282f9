#pragma once

#include "ui/teams/registries/cli_rules.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class AppButton;
class AppController;
class FormDialog;
class FormReply;
class FieldRow;
class Pick;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class CliRow;
class RegistryLabel;

// The body of the "Agent CLIs" dialog: the profiles (kept in place by id across reloads,
// each with its last test result), the section caption with "New CLI" and "Restore preset",
// and the profile form. A reload never writes into the form.
class ClisPanel : public QWidget {
    Q_OBJECT
public:
    ClisPanel(AppController *app, FormDialog *dialog);

    CliForm form() const;
    void fill(const CliForm &f);
    void edit(const QString &id);
    void newProfile();
    void setMcpKind(const QString &kind);
    void setOutput(const QString &kind);
    void tryIt(const QString &id);
    void copyInstall(const QString &id);
    void confirmDelete(const QString &id);
    void restorePreset();
    void save(const FormReply &reply);

    // The last test result per profile id and the profiles under test.
    const QHash<QString, QString> &results() const { return m_results; }
    const QSet<QString> &running() const { return m_running; }

    QStringList rowIds() const;
    QWidget *row(const QString &id) const;
    QLabel *sectionCaption() const;
    AppButton *newButton() const { return m_new; }
    AppButton *restoreButton() const { return m_restore; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *vendorField() const { return m_vendor; }
    QLineEdit *commandField() const { return m_command; }
    QPlainTextEdit *argsField() const { return m_args; }
    QPlainTextEdit *modelArgsField() const { return m_modelArgs; }
    QLineEdit *settingsFileField() const { return m_settingsFile; }
    QWidget *settingsFileRow() const;
    QPlainTextEdit *envField() const { return m_env; }
    QPlainTextEdit *modelsField() const { return m_models; }
    QPlainTextEdit *stateDirsField() const { return m_stateDirs; }
    Pick *mcpPick() const { return m_mcpPick; }
    Pick *outputPick() const { return m_outputPick; }

private:
    void syncRows();
    void syncSection();
    void syncRow(const QString &id);

    QPointer<AppController> m_app;
    QPointer<FormDialog> m_dialog;
    QString m_id;
    bool m_preset = false;
    QString m_mcpKind, m_output;
    QHash<QString, QString> m_results;
    QSet<QString> m_running;

    QVBoxLayout *m_rowsBox = nullptr;
    QHash<QString, CliRow *> m_rows;
    QStringList m_order;
    RegistryLabel *m_caption = nullptr;
    AppButton *m_new = nullptr, *m_restore = nullptr;
    QLineEdit *m_name = nullptr, *m_vendor = nullptr, *m_command = nullptr, *m_settingsFile = nullptr;
    QPlainTextEdit *m_args = nullptr, *m_modelArgs = nullptr, *m_env = nullptr, *m_models = nullptr,
                   *m_stateDirs = nullptr;
    Pick *m_mcpPick = nullptr, *m_outputPick = nullptr;
    FieldRow *m_settingsRow = nullptr;
};

// Opens "Agent CLIs" once the profile list has loaded, unless the calling view has gone by
// then. Returns at once; one dialog at a time: a second call brings the open one forward.
void clisDialog(QWidget *context, AppController *app, std::function<void()> closed = {});
FormDialog *openClisDialog();
