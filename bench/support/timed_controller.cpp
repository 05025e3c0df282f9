#include "bench/support/timed_controller.h"

#include <chrono>

TimedController::TimedController()
    : m_prefs(m_dir.filePath(QStringLiteral("prefs.json")))
{
    m_prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
    for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
        m_prefs.setFlag(QStringLiteral("tour_shown_") + id, true);
    m_app = std::make_unique<AppController>(&m_prefs, AppController::Services{});
    // Nothing is done before the clock starts: whatever the replaced state left to the
    // allocator (freed blocks folded together on the next sizeable request) is paid where the
    // program pays it, inside the views' work.
    QObject::connect(m_app.get(), &AppController::changed, m_app.get(), [this] { m_notified = ThreadCpuClock::now(); });
}

TimedController::~TimedController() = default;

double TimedController::msSinceNotified() const
{
    return std::chrono::duration<double, std::milli>(ThreadCpuClock::now() - m_notified).count();
}
