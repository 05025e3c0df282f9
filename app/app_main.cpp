#include "app/app_start.h"
#include "engine/engine_host.h"

// The library's only exported symbol; everything else stays inside (see exports.map).
extern "C" __attribute__((visibility("default"))) int velquora_app_main(EngineHost *host)
{
    if (!host || host->version() != EngineHost::interfaceVersion)
        return 2;
    return startApplication(host);
}
