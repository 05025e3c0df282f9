#pragma once

// The session-wide actions of the session bar and the banners, and the agent dialogs and the
// release gate that the centre and the work views open. Each takes the values the button
// showed when it was drawn, so a tap acts on what the person saw even when a newer state has
// arrived since. The dialogs and the gate belong to their screen families; the shell hands them
// in at start (ui/shell/screen_services.cpp).

#include <QString>

#include <functional>
#include <optional>

class AppController;
class Slot;
class QWidget;

namespace CentreActions {

// Switches the selected session's Q&A mode: on after a confirmation, off at once.
void toggleQa(QWidget *context, AppController *app);
// Sends the opposite of the human gate the badge showed; no confirmation.
void switchHumanGate(AppController *app, const QString &sid, bool shownOn);
// Sends the opposite of the sandbox the badge showed; turning it off asks first.
void switchSandbox(QWidget *context, AppController *app, const QString &sid, bool shownOn);
void pause(QWidget *context, AppController *app, const QString &sid);
void resume(AppController *app, const QString &sid);
void restartBroker(QWidget *context, AppController *app);

// The agent dialogs, acting on the session (and agent) given here whatever is shown later.
void addAgentDialog(QWidget *context, AppController *app, const QString &sid);
// With a slot id only that agent is preselected.
void sendBackDialog(QWidget *context, AppController *app, const QString &sid,
                    std::optional<qint64> slotId = std::nullopt);
void roleDialog(QWidget *context, AppController *app, const QString &sid, const Slot &slot);
void settingsDialog(QWidget *context, AppController *app, const QString &sid, const Slot &slot);

// How a release went, for the control that asked for it: nothing was sent (refused, nothing to
// release, the person said no), the confirmed request went out, the backend released, or it failed.
enum class ReleaseStep { Dropped, Sent, Released, Failed };
using ReleaseProgress = std::function<void(ReleaseStep)>;

// Releases the whole team, or only its approved agents, after the person confirmed who.
void gateRelease(QWidget *context, AppController *app, const QString &sid, bool approvedOnly,
                 ReleaseProgress progress = {});

struct Implementations {
    std::function<void(QWidget *, AppController *, const QString &)> addAgentDialog;
    std::function<void(QWidget *, AppController *, const QString &, std::optional<qint64>)> sendBackDialog;
    std::function<void(QWidget *, AppController *, const QString &, const Slot &)> roleDialog;
    std::function<void(QWidget *, AppController *, const QString &, const Slot &)> settingsDialog;
    std::function<void(QWidget *, AppController *, const QString &, bool, ReleaseProgress)> gateRelease;
};
// Hands in the implementations; a call whose implementation is missing does nothing and says
// so in the log.
void provide(Implementations implementations);

} // namespace CentreActions
