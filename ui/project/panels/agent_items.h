#pragma once

#include "ui/kit/widgets.h"

#include <QList>

#include <optional>

class DashboardState;
class Slot;

// A slot's picker label: its "display_name" (else "Slot <id>"), then " · " and its "role" when it has one.
QString agentLabel(const Slot &slot);

// The choices of an agent picker in the plan and locks tabs: optionally "unassigned" (value
// none) first, then every slot of the state in order as (slot id, "name · role"). Released
// slots are left out, except the one whose id is `keep`, so that a task assigned to a released
// agent still shows that agent in its own row.
QList<PickItem> agentItems(const DashboardState &state, bool unassigned = false,
                           std::optional<qint64> keep = std::nullopt);
