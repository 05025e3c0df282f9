/*
 * Holds one shared open flag and reads the stored setup flag.
 */
#include "ui/setup_gate.h"

NotifyingFlag &setupOpen()
{
    static NotifyingFlag flag(false);
    return flag;
}

bool setupSeen(const FlagStore &prefs)
{
    return prefs.flag(QStringLiteral("setup_done_v1"));
}
