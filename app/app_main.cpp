#include "app/app_shell.h"
#include "engine/engine_host.h"

// The library's only exported symbol; everything else stays inside (see exports.map).
extern "C" __attribute__((visibility("default"))) int velquora_app_main(EngineHost *host)
{
    if (!host || host->version() != EngineHost::interfaceVersion)
        return 2;
    host->setRootWidget(new AppShell(host));
    return 0;
}
