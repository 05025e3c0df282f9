#pragma once

#include "bench/support/thread_clock.h"
#include "core/app_controller.h"
#include "engine/plugins/settings_preferences_store.h"

#include <QTemporaryDir>

#include <memory>

// A controller for the window benchmarks: preferences of its own in remote mode (nothing is
// started), the tours seen (no overlay covers the views), and the UI thread's CPU clock read at
// each notification. Made before any view, its handler runs first: the state is in the
// controller and no view has started.
class TimedController
{
public:
    TimedController();
    ~TimedController();

    AppController &app() { return *m_app; }
    // UI-thread CPU milliseconds since the last notification began.
    double msSinceNotified() const;

private:
    QTemporaryDir m_dir;
    SettingsPreferencesStore m_prefs;
    std::unique_ptr<AppController> m_app;
    ThreadCpuClock::time_point m_notified;
};
