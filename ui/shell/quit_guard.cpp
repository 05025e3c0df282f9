#include "ui/shell/quit_guard.h"

#include "core/app_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The pipe from the signal handler to the event loop.
int signalPipe[2] = {-1, -1};
// The first termination signal seen (0: none yet), and how long the loop has to take it. Only
// the handlers write the first; they run one at a time (each blocks the others).
volatile std::sig_atomic_t firstSignal = 0;
unsigned signalTakenWithinS = QuitGuard::defaultSignalTakenWithinS;

// Only async-signal-safe work in the handlers; the event loop does the rest when it can.
void onTerminationSignal(int sig)
{
    // A second request does not wait for a loop that has not answered the first.
    if (firstSignal != 0)
        ::_exit(128 + sig);
    firstSignal = sig;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    // Taking the request cancels this; a frozen loop never does.
    ::alarm(signalTakenWithinS);
}

void onSignalNotTaken(int)
{
    ::_exit(128 + firstSignal);
}
} // namespace

QuitGuard::QuitGuard(AppController *controller, std::function<void()> quit, QObject *parent)
    : QObject(parent), m_controller(controller), m_quit(std::move(quit))
{
    if (!m_quit)
        m_quit = [] { QCoreApplication::quit(); };
    m_bound.setSingleShot(true);
    m_bound.setInterval(defaultBoundMs);
    QObject::connect(&m_bound, &QTimer::timeout, this, &QuitGuard::finish);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool QuitGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_finished)
        return QObject::eventFilter(watched, event);
    // The platform asks whether the application may quit: not yet.
    event->ignore();
    if (!m_started) {
        m_started = true;
        m_bound.start();
        if (m_controller) {
            QPointer<QuitGuard> self(this);
            m_controller->shutdown([self] {
                if (self)
                    self->finish();
            });
        } else {
            finish();
        }
    }
    return true;
}

void QuitGuard::watchTerminationSignals(unsigned takenWithinS)
{
    if (m_signals || signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    signalTakenWithinS = std::max(1u, takenWithinS);
    m_signals = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    QObject::connect(m_signals, &QSocketNotifier::activated, this, [] {
        // The loop has the request: the guarded shutdown takes it from here.
        ::alarm(0);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGALRM})
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    action.sa_handler = onSignalNotTaken;
    ::sigaction(SIGALRM, &action, nullptr);
    action.sa_handler = onTerminationSignal;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

void QuitGuard::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_bound.stop();
    // Let the next quit request through, from the event loop rather than inside the callback.
    QTimer::singleShot(0, this, [this] { m_quit(); });
}
