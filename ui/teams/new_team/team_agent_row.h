#pragma once

// One agent of the new-team form as a bordered block: type, model source or CLI, name, role,
// model, approval mode (with what it allows), task and own-workspace flag. The block edits
// its TeamAgent in place and keeps its widgets across refreshes.

#include "ui/kit/widgets.h"
#include "ui/teams/new_team/team_agent.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class RoleField;
class SuggestField;

struct TeamRowContext {
    std::function<QMap<QString, bool>()> availability;
    std::function<TeamRegistry()> registry;
    // A text changed: store the draft.
    std::function<void()> changed;
    // A choice changed: store the draft and refresh the whole form.
    std::function<void()> structural;
    std::function<void(const std::shared_ptr<TeamAgent> &)> remove;
};

class TeamAgentRow : public QFrame {
    Q_OBJECT
public:
    TeamAgentRow(std::shared_ptr<TeamAgent> agent, TeamRowContext context, QWidget *parent = nullptr);
    const std::shared_ptr<TeamAgent> &agent() const { return m_agent; }
    // Brings the choices in line with the agent and the registries; texts being typed stay.
    void refresh();

    // The type change as the type pick makes it.
    void chooseType(const QString &type);
    void chooseMode(const QString &mode);

    Pick *typePick() const { return m_typePick; }
    Pick *providerPick() const { return m_providerPick; }
    Pick *cliPick() const { return m_cliPick; }
    QLineEdit *nameEdit() const { return m_name; }
    RoleField *roleField() const { return m_role; }
    SuggestField *modelField() const { return m_model; }
    Pick *modePick() const { return m_modePick; }
    // What the chosen approval mode allows, shown under the row's second line.
    QLabel *modeNote() const { return m_modeNote; }
    QPlainTextEdit *taskEdit() const { return m_task; }
    QCheckBox *ownWorkspace() const { return m_isolated; }
    AppButton *removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rebuildSourcePicks();
    void rebuildModePick();
    QString sourceSignature() const;

    std::shared_ptr<TeamAgent> m_agent;
    TeamRowContext m_ctx;
    Pick *m_typePick = nullptr;
    QHBoxLayout *m_sourceBox = nullptr;
    QPointer<Pick> m_providerPick;
    QPointer<Pick> m_cliPick;
    QString m_sourceShown;
    QLineEdit *m_name = nullptr;
    RoleField *m_role = nullptr;
    AppButton *m_remove = nullptr;
    SuggestField *m_model = nullptr;
    QHBoxLayout *m_modeBox = nullptr;
    QPointer<Pick> m_modePick;
    int m_modeShown = -1;   // 1: unattended (fixed to bypass), 0: choosable
    QLabel *m_modeNote = nullptr;
    QPlainTextEdit *m_task = nullptr;
    QCheckBox *m_isolated = nullptr;
};
