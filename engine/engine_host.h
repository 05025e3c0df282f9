#pragma once

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"

class QWidget;

// What the host program gives the application library when it runs the library's entry point.
// Only virtual calls cross the module boundary, so each side runs its own code.
class EngineHost
{
public:
    virtual ~EngineHost() = default;

    // The application library's end of the messenger; the host answers on the other end.
    virtual BinaryMessenger *messenger() = 0;

    // The native plug-ins, registered before the entry point runs.
    virtual PluginRegistry *plugins() = 0;

    // Places root as the content of the main window; the window takes ownership of it.
    virtual void setRootWidget(QWidget *root) = 0;

    // The version of this interface; the entry point refuses a host of another version.
    static constexpr int interfaceVersion = 1;
    virtual int version() const { return interfaceVersion; }
};

// The one symbol that the application library exports:
//   extern "C" int velquora_app_main(EngineHost *host);
// It returns 0 when the application started, anything else when it could not.
#define VELQUORA_APP_ENTRY_POINT "velquora_app_main"
using VelquoraAppMain = int (*)(EngineHost *host);
