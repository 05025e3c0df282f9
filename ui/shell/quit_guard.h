#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class AppController;
class QSocketNotifier;

// Holds a quit request of the application until the controller has shut down (sockets closed,
// terminals ended, a backend this application started stopped), then lets it through. A hard
// upper bound keeps a stuck shutdown from keeping the application alive.
class QuitGuard : public QObject
{
    Q_OBJECT

public:
    // Past the supervisor's own 8 s before it kills the backend, with room for the kill itself.
    static constexpr int defaultBoundMs = 12000;

    // quit is what finally ends the application (QCoreApplication::quit by default).
    explicit QuitGuard(AppController *controller, std::function<void()> quit = {}, QObject *parent = nullptr);

    // How long the event loop may leave a termination signal untaken (a frozen window) before
    // the program ends without it.
    static constexpr unsigned defaultSignalTakenWithinS = 3;

    void setBoundMs(int ms) { m_bound.setInterval(ms); }
    // Turns the terminate, interrupt and hang-up signals into quit requests, so that a session
    // ending or a kill from a terminal also stops the backend before the program ends. A second
    // signal, or a first one the event loop has not taken within `takenWithinS` seconds, ends
    // the program at once (exit code 128 + the signal): a logout must be able to end it even
    // while the window does not answer.
    void watchTerminationSignals(unsigned takenWithinS = defaultSignalTakenWithinS);
    bool shuttingDown() const { return m_started && !m_finished; }
    bool finished() const { return m_finished; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish();

    QPointer<AppController> m_controller;
    std::function<void()> m_quit;
    QTimer m_bound;
    QSocketNotifier *m_signals = nullptr;
    bool m_started = false;
    bool m_finished = false;
};
