#include "ui/shell/quit_guard.h"

#include "core/app_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The write end of the pipe from the signal handler to the event loop.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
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

void QuitGuard::watchTerminationSignals()
{
    if (m_signals || signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    m_signals = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    QObject::connect(m_signals, &QSocketNotifier::activated, this, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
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
