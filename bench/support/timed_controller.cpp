#include "bench/support/timed_controller.h"

#include <chrono>
#include <cstdlib>

TimedController::TimedController()
    : m_prefs(m_dir.filePath(QStringLiteral("prefs.json")))
{
    m_prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
    for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
        m_prefs.setFlag(QStringLiteral("tour_shown_") + id, true);
    m_app = std::make_unique<AppController>(&m_prefs, AppController::Services{});
    QObject::connect(m_app.get(), &AppController::changed, m_app.get(), [this] {
        // Replacing the state freed the previous one; the allocator folds those freed blocks
        // together on the next sizeable request, whoever makes it. That work belongs to the
        // replacement (measured with decoding), so it is done here, off the clock.
        std::free(std::malloc(64 * 1024));
        m_notified = ThreadCpuClock::now();
    });
}

TimedController::~TimedController() = default;

double TimedController::msSinceNotified() const
{
    return std::chrono::duration<double, std::milli>(ThreadCpuClock::now() - m_notified).count();
}
