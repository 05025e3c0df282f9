#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class AgentsPage;
class AnimatedValue;
class AppButton;
class AppController;
class Clock;
class QStackedWidget;
class SetupModel;
class WelcomePage;
class WizardSteps;

// The first-run setup wizard: a modal panel over the main window with a welcome page and an
// agents page. It owns its status model, loads it when it opens and reloads it every 10 s
// while the agents page is shown and the panel is visible. It closes only by its own buttons;
// every way of closing counts as "setup done".
class SetupWizard : public QDialog {
    Q_OBJECT
public:
    static constexpr int refreshIntervalMs = 10000;
    // The panel's corners, and the clear room around it for its shadow (when the desktop
    // composites windows).
    static constexpr int radius = 14;
    static constexpr int shadowMargin = 28;
    enum Step { Welcome = 0, Agents = 1 };

    SetupWizard(QWidget *context, AppController *app, Clock &clock);
    ~SetupWizard() override;

    // The wizard that is open now, if any.
    static SetupWizard *current();

    int step() const { return m_step; }
    void go(int index);
    // Closes the wizard (Skip, Close, Enter Velquora); later calls do nothing.
    void closeWizard();
    bool isClosed() const { return m_closed; }

    SetupModel *model() const { return m_model; }
    WizardSteps *stepsHeader() const { return m_steps; }
    WelcomePage *welcomePage() const { return m_welcome; }
    AgentsPage *agentsPage() const { return m_agents; }
    AppButton *leaveButton() const { return m_leave; }
    AppButton *backButton() const { return m_back; }
    AppButton *primaryButton() const { return m_primary; }
    // The panel inside the window, which also holds the room for its shadow.
    QRect panelRect() const;

Q_SIGNALS:
    void wizardClosed();

public:
    // Comes in over 280 ms, fading in.
    void appear();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void reject() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void place();
    void scheduleRefresh();
    void onRefreshTimer();
    QPointer<AppController> m_app;
    Clock &m_clock;
    SetupModel *m_model;
    int m_step = Welcome;
    int m_timer = 0;
    bool m_closed = false;
    QPointer<QWidget> m_barrier;
    QPointer<QWidget> m_focusBefore;
    WizardSteps *m_steps;
    QStackedWidget *m_pages;
    WelcomePage *m_welcome;
    AgentsPage *m_agents;
    AppButton *m_leave;
    AppButton *m_back;
    AppButton *m_primary;
    std::unique_ptr<AnimatedValue> m_appear;
    int m_margin;
};

// Opens the wizard unless one is open, or (without force) the setup was done before. closed
// runs once the wizard has closed and "setup_done_v1" is stored, or at once when it does not
// open. While it is open setupOpen() is true.
void showSetupWizard(QWidget *context, AppController *app, bool force, std::function<void()> closed);
void showSetupWizard(QWidget *context, AppController *app, bool force, std::function<void()> closed, Clock &clock);
