#pragma once

#include "engine/plugins/preferences_store.h"
#include "ui/services/notifying_flag.h"

// The two values of the first-run setup wizard that the tours wait on. The wizard itself
// sets setupOpen while it is shown; until it does, the flag simply stays false.
NotifyingFlag &setupOpen();

// Whether the first-run setup has been completed ("setup_done_v1"; false when absent).
bool setupSeen(const PreferencesStore &prefs);
