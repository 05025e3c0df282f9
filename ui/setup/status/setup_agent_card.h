#pragma once

#include "ui/setup/status/tool_steps.h"

#include <QWidget>

class AppButton;
class QLabel;
class QVBoxLayout;
class SetupModel;
class StatusSeal;
class TestResultBox;
class ToolStepRow;

// One agent tool on the setup wizard's agents page. Collapsed it tells the tool's name, maker,
// role and state and offers a quick test; expanded it lists the setup steps. It updates in
// place when its model notifies: unchanged steps are left alone, so a selection in a command
// survives the periodic refresh; the expanded flag lives as long as the card.
class SetupAgentCard : public QWidget {
    Q_OBJECT
public:
    SetupAgentCard(SetupModel *model, const QString &id, QWidget *parent = nullptr);

    QString id() const { return m_id; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }
    void sync();

    StatusSeal *seal() const { return m_seal; }
    AppButton *headerTestButton() const { return m_test; }
    QWidget *header() const { return m_header; }
    // The result under the header (collapsed), or null.
    TestResultBox *headerResult() const { return m_headerResult; }
    AppButton *guideButton() const { return m_guide; }
    const QList<ToolStep> &steps() const { return m_steps; }
    QList<ToolStepRow *> stepRows() const { return m_stepRows; }
    // How many times the step rows were made anew.
    int stepBuilds() const { return m_stepBuilds; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void syncSteps();
    SetupModel *m_model;
    QString m_id;
    bool m_expanded = false;
    QWidget *m_header;
    QLabel *m_name;
    QLabel *m_vendor;
    class ElidedText *m_role;
    StatusSeal *m_seal;
    AppButton *m_test;
    QWidget *m_chevron;
    TestResultBox *m_headerResult = nullptr;
    QVBoxLayout *m_headerResultSlot;
    QWidget *m_body;
    QVBoxLayout *m_stepsLayout;
    QLabel *m_waiting;
    AppButton *m_guide;
    QList<ToolStep> m_steps;
    QList<ToolStepRow *> m_stepRows;
    int m_stepBuilds = 0;
};

// One numbered step: a circle (its number, or a tick when done), the title, the body, its
// commands to copy and, for the test step, the "Run the test" button with the last result.
class ToolStepRow : public QWidget {
    Q_OBJECT
public:
    ToolStepRow(SetupModel *model, const QString &id, const ToolStep &step, int number, QWidget *parent = nullptr);
    const ToolStep &step() const { return m_step; }
    int number() const { return m_number; }
    AppButton *runButton() const { return m_run; }
    TestResultBox *result() const { return m_result; }
    // The test step's button and result follow the model.
    void syncAction();

private:
    SetupModel *m_model;
    QString m_id;
    ToolStep m_step;
    int m_number;
    AppButton *m_run = nullptr;
    TestResultBox *m_result = nullptr;
    QVBoxLayout *m_col;
};
