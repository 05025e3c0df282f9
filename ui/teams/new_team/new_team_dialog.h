#pragma once

// "New team": the form that starts a whole team in one step. It loads what it offers (agent
// availability, providers, CLI profiles, SSH hosts, skills), restores the stored draft, keeps
// the draft while the person types and posts team/create on "Start Team".

#include "ui/teams/new_team/new_team_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppButton;
class AppController;
class CheckRow;
class FormDialog;
class FormReply;
class Pick;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class TeamAgentRow;

// The draft key of the form.
extern const QString newTeamDraftKey;

class NewTeamForm : public QWidget {
    Q_OBJECT
public:
    NewTeamForm(AppController *app, std::shared_ptr<NewTeamState> state, QWidget *parent = nullptr);
    NewTeamState &state() { return *m_state; }

    // Brings every part in line with the state, keeping the widgets (and what is being typed).
    void refresh();
    // Stores the draft as the state stands (removes it once the form holds nothing).
    void saveDraft();

    void chooseTemplate(const QString &value);
    void addAgent();
    void removeAgent(const std::shared_ptr<TeamAgent> &agent);
    void clearDraft();
    void setRemoteEnabled(bool on);
    void chooseHost(const QString &host);
    void testConnection();
    void submit(const FormReply &reply);
    // The form's Cancel and close button: asks whether to keep the draft.
    void dismiss(const std::function<void(bool)> &answer);

    QWidget *banner() const { return m_banner; }
    AppButton *clearDraftButton() const { return m_clearDraft; }
    QLineEdit *dirEdit() const { return m_dir; }
    QLineEdit *nameEdit() const { return m_name; }
    QPlainTextEdit *goalEdit() const { return m_goal; }
    QPlainTextEdit *planEdit() const { return m_plan; }
    Pick *templatePick() const { return m_template; }
    QLabel *templateHelp() const { return m_templateHelp; }
    QList<TeamAgentRow *> agentRows() const { return m_rows; }
    AppButton *addAgentButton() const { return m_addAgent; }
    AppButton *manageProvidersButton() const { return m_manageProviders; }
    QList<CheckRow *> skillRows() const { return m_skills; }
    QList<CheckRow *> workflowRows() const { return m_workflow; }
    QWidget *sshSection() const { return m_ssh; }
    CheckRow *sshRow() const { return m_sshRow; }
    QWidget *hostLine() const { return m_hostLine; }
    Pick *hostPick() const { return m_hostPick; }
    AppButton *testButton() const { return m_test; }
    QLabel *testResultLabel() const { return m_testResult; }

private:
    void buildSkills(QVBoxLayout *into);
    void syncRows();
    TeamRegistry registry() const;

    QPointer<AppController> m_app;
    std::shared_ptr<NewTeamState> m_state;
    bool m_launched = false;
    bool m_refreshing = false;
    quint64 m_registriesSeen = 0;

    QWidget *m_banner = nullptr;
    AppButton *m_clearDraft = nullptr;
    QLineEdit *m_dir = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_goal = nullptr;
    QPlainTextEdit *m_plan = nullptr;
    Pick *m_template = nullptr;
    QLabel *m_templateHelp = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QList<TeamAgentRow *> m_rows;
    AppButton *m_addAgent = nullptr;
    AppButton *m_manageProviders = nullptr;
    QList<CheckRow *> m_skills;
    QList<CheckRow *> m_workflow;
    QWidget *m_ssh = nullptr;
    CheckRow *m_sshRow = nullptr;
    QWidget *m_hostLine = nullptr;
    Pick *m_hostPick = nullptr;
    AppButton *m_test = nullptr;
    QLabel *m_testResult = nullptr;
};

// Opens the dialog once its loads have answered (nothing opens when the calling view has gone
// meanwhile); `opened` gets the dialog and its form, `closed` runs when it has closed.
void newTeamDialog(QWidget *context, AppController *app,
                   std::function<void(FormDialog *, NewTeamForm *)> opened = {},
                   std::function<void()> closed = {});
