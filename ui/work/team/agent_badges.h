#pragma once

#include "core/model/records_team.h"

#include <QList>
#include <QString>

class AppController;
class PillBadge;

// The settings badges of an agent: its model (teal), its approval mode unless fully
// autonomous (purple), and "limit reached" (red) when its token limit stopped it.
QList<PillBadge *> settingsBadges(const Slot &slot);

// The agent-type text of a slot: its "agent_type" ("claude" when missing); for an "api" agent
// the provider's name, else "API".
QString agentTypeLabel(const AppController *app, const Slot &slot);
