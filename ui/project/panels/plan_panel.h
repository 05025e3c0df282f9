#pragma once

#include "ui/project/panels/plan_task_list.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class AppController;
class CardBox;
class EmptyNote;
class Pick;
class PlanTaskModel;
class PlanTaskView;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class UsageBar;
struct PlanTaskRow;

// The plan tab: the add card, then the plan's title, completion and tasks. Every change is one
// request; the tab shows the result when the next state arrives and updates in place by id.
class PlanPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PlanPanel(AppController *app, QWidget *parent = nullptr);

    QLineEdit *taskField() const { return m_field; }
    AppButton *addButton() const { return m_add; }
    Pick *agentPick() const { return m_pick; }
    PlanTaskView *taskView() const { return m_view; }
    PlanTaskModel *taskModel() const { return m_model; }
    std::optional<qint64> chosenAgent() const { return m_agent; }
    // The agent new tasks go to (none: unassigned); what the add card's picker sets.
    void setNewTaskAgent(std::optional<qint64> slot);
    // Shown while the state has no plan: "No plan yet …"; while the plan has no tasks: "No tasks".
    QString emptyText() const;
    QString planTitle() const { return m_title; }

    // The actions of a task row, also reached by the row's zones and keys.
    void add();
    void editLabel(const PlanTaskRow &row);
    void chooseStatus(const PlanTaskRow &row, const QString &status);
    void chooseAgent(const PlanTaskRow &row, std::optional<qint64> slot);
    void askDelete(const PlanTaskRow &row);

private:
    void sync();
    void rebuildPick();
    void edit(const QString &sid, const QJsonValue &itemId, const QString &field, const QJsonValue &value);
    void openZoneMenu(const PlanTaskRow &row, int zone, QPoint anchor);

    AppController *m_app;
    QVBoxLayout *m_page = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_pickHost = nullptr;
    Pick *m_pick = nullptr;
    QWidget *m_pickBox = nullptr;
    QList<QPair<QVariant, QString>> m_pickItems;
    AppButton *m_add = nullptr;
    bool m_adding = false;
    std::optional<qint64> m_agent;
    quint64 m_epoch = 0;

    EmptyNote *m_noPlan = nullptr;
    QPointer<CardBox> m_planCard;
    QString m_title;
    // The rows built from the plan's items at the last sync, reused for every item the push
    // left alone (an unchanged item shares its data with the one before). Cleared when the
    // agents, the session or the language change, which every row shows.
    QList<QJsonObject> m_builtItems;
    QList<PlanTaskRow> m_builtRows;
    qint64 m_shownPercent = -1;
    QWidget *m_planHeader = nullptr;
    UsageBar *m_bar = nullptr;
    QLabel *m_percent = nullptr;
    QWidget *m_planBody = nullptr;
    EmptyNote *m_noTasks = nullptr;
    PlanTaskModel *m_model = nullptr;
    PlanTaskView *m_view = nullptr;
};
