#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_host.h"
#include "engine/plugin_registry.h"

#include <functional>

// The host's side of the engine: the messenger pair between host and application library, and
// the plug-in registry on the host's end. The application library receives it as EngineHost.
class HostEngine : public EngineHost
{
public:
    using RootPlacer = std::function<void(QWidget *root)>;

    explicit HostEngine(RootPlacer placeRoot);
    ~HostEngine() override;
    HostEngine(const HostEngine &) = delete;
    HostEngine &operator=(const HostEngine &) = delete;

    BinaryMessenger *messenger() override { return m_pair.appEnd(); }
    PluginRegistry *plugins() override { return &m_registry; }
    void setRootWidget(QWidget *root) override;

    // The host's own end, where the fonts channel, the push bridge and the plug-ins answer.
    BinaryMessenger *hostMessenger() { return m_pair.hostEnd(); }
    SimplePluginRegistry &registry() { return m_registry; }

private:
    LocalMessengerPair m_pair;
    SimplePluginRegistry m_registry;
    RootPlacer m_placeRoot;
};
