#pragma once

// How the window tells the person that what it shows is not live: the banner above the tabs
// and the words of the top bar. Worked out from plain facts so that the rules are a table.

#include "core/app_controller.h"
#include "ui/shell/centre_logic.h"

#include <QString>

#include <optional>

namespace centre {

struct ConnectionFacts {
    bool online = true;  // a state arrived and the dashboard socket is open
    bool local = true;   // this program runs the backend
    AppController::BackendLoss loss = AppController::BackendLoss::None;
    int restarts = 0;    // automatic restarts so far
    QString backendError; // the supervisor's error text (English)

    static ConnectionFacts of(const AppController &app);
};

// The banner while the window is not live; none while it is.
std::optional<Banner> connectionBanner(const ConnectionFacts &facts);
// The top bar's status word (translated) and whether it reads as a failure.
QString connectionWord(const ConnectionFacts &facts);

} // namespace centre
