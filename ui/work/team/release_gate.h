#pragma once

#include "core/model/records_team.h"
#include "ui/services/centre_actions.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class AppController;
class QWidget;

// Releases the whole team of a session (every agent that is neither idle nor released) or only
// its approved agents, after the person confirmed the list of exactly who. Only the session on
// screen has known agents: for any other one it says so and sends nothing. The request names
// those agents by slot id, so an agent whose state changed while the dialog was open is neither
// added nor dropped; when the backend's answer lists other agents than the confirmed ones, a
// warning says who was released. `progress` hears how it went, so that the control that asked
// can keep its buttons off from the confirmation until its answer (or the push after it).
void gateRelease(QWidget *context, AppController *app, const QString &sid, bool approvedOnly,
                 CentreActions::ReleaseProgress progress = {});

namespace team {
// The names of the slots the answer reports as released when they differ from the confirmed
// list; none when they match or the answer does not say.
std::optional<QStringList> releasedDifference(const QList<Slot> &confirmed, const QJsonValue &answer);
} // namespace team
