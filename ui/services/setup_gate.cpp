/*
 * Supplies one process-wide open flag and reads completion from stored preferences.
 */
#include "ui/services/setup_gate.h"

NotifyingFlag &setupOpen()
{
    static NotifyingFlag flag(false);
    return flag;
}

bool setupSeen(const PreferencesStore &prefs)
{
    return prefs.flag(QStringLiteral("setup_done_v1")).value_or(false);
}
