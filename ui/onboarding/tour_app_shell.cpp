/*
 * Answers the tours' questions from the application controller, reading its current values at the
 * time of the call, and hands out a tours reset request once before clearing it through the event
 * loop.
 */
#include "ui/onboarding/tour_app_shell.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"

#include <QMetaObject>

ControllerTourShell::ControllerTourShell(AppController &a, std::function<void(std::function<void()>)> wizard)
    : app(a), openWizard(std::move(wizard))
{
}

bool ControllerTourShell::isLocalMode() const
{
    return app.mode() == ConnMode::Local;
}

bool ControllerTourShell::hasSession() const
{
    const auto &state = app.state();
    return state && state->session().has_value();
}

QString ControllerTourShell::currentTab() const
{
    return app.tab();
}

bool ControllerTourShell::takeToursReset()
{
    // Until the queued clear has run the request still reads as set, so the flag turns repeat
    // calls away.
    if (!app.toursReset() || *clearing)
        return false;
    *clearing = true;
    // The lambda shares ownership of the flag, so it may run after this shell is gone.
    QMetaObject::invokeMethod(
        &app,
        [flag = clearing, target = &app] {
            *flag = false;
            target->setToursReset(false);
        },
        Qt::QueuedConnection);
    return true;
}

void ControllerTourShell::showSetupWizard(std::function<void()> closed)
{
    if (openWizard)
        openWizard(std::move(closed));
    else
        closed();
}
