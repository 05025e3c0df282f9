/*
 * Turns the controller's connection state into what the window says when it is not live.
 * ConnectionFacts::of takes a snapshot of the controller, and the banner and the status word are
 * worked out from that snapshot alone. Both look at the backend loss before the socket, so a lost
 * backend is reported even while online still holds.
 */
#include "ui/shell/connection_status.h"

#include "core/backend/local_backend.h"
#include "core/text/i18n.h"

namespace centre {

ConnectionFacts ConnectionFacts::of(const AppController &app)
{
    ConnectionFacts f;
    f.online = app.online();
    f.local = app.mode() == ConnMode::Local;
    f.loss = app.backendLoss();
    f.restarts = app.backendRestarts();
    // Without a supervisor object the error stays empty, and the banner for a given-up backend
    // then ends after its own text.
    f.backendError = app.backend() ? app.backend()->error() : QString();
    return f;
}

std::optional<Banner> connectionBanner(const ConnectionFacts &f)
{
    // Both must hold: online with loss Restarting still gets a banner.
    if (f.online && f.loss == AppController::BackendLoss::None)
        return std::nullopt;
    // Only a local backend can be restarted from here; in any other mode the banner carries no
    // action.
    const QList<BannerAction> restart = f.local ? QList<BannerAction>{BannerAction::RestartBackend} : QList<BannerAction>{};
    const QString stale = ::tr(QStringLiteral("What you see is from before the connection was lost."));
    switch (f.loss) {
    case AppController::BackendLoss::Restarting:
        return Banner{BannerKind::Disconnected, Tone::Red,
                      QStringLiteral("⚠ ") + ::tr(QStringLiteral("The local backend stopped")),
                      ::tr(QStringLiteral("Restarting it (attempt {n} of {max})…"),
                           {{QStringLiteral("n"), f.restarts}, {QStringLiteral("max"), AppController::maxBackendRestarts}})
                          + u' ' + stale,
                      restart, false};
    case AppController::BackendLoss::GaveUp:
        // The supervisor's English error text is itself the key for the translation.
        return Banner{BannerKind::Disconnected, Tone::Red,
                      QStringLiteral("⚠ ") + ::tr(QStringLiteral("The local backend stopped")),
                      ::tr(QStringLiteral("It did not come back after {n} restarts, so it is left stopped. See the backend log."),
                           {{QStringLiteral("n"), f.restarts}})
                          + (f.backendError.isEmpty() ? QString() : u' ' + ::tr(f.backendError)),
                      restart, false};
    case AppController::BackendLoss::None:
        break;
    }
    // Reached only with loss None and online false, since a live window has returned above.
    return Banner{BannerKind::Disconnected, Tone::Red,
                  QStringLiteral("⚠ ") + ::tr(QStringLiteral("Disconnected from the dashboard server")),
                  ::tr(QStringLiteral("Reconnecting…")) + u' ' + stale, restart, false};
}

QString connectionWord(const ConnectionFacts &f)
{
    switch (f.loss) {
    case AppController::BackendLoss::Restarting:
        return ::tr(QStringLiteral("backend stopped · restarting…"));
    case AppController::BackendLoss::GaveUp:
        return ::tr(QStringLiteral("backend stopped"));
    case AppController::BackendLoss::None:
        break;
    }
    return f.online ? ::tr(QStringLiteral("live")) : ::tr(QStringLiteral("disconnected · reconnecting…"));
}

} // namespace centre
