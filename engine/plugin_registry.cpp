/*
 * Keeps one registrar for each plug-in key and finds published services through it. The hash owns
 * the registrars, while a separate list keeps the order of registration, which a QHash does not
 * preserve.
 */
#include "engine/plugin_registry.h"

class SimplePluginRegistry::Registrar : public PluginRegistrar
{
public:
    Registrar(const QString &key, BinaryMessenger *messenger) : m_key(key), m_messenger(messenger) {}

    QString key() const override { return m_key; }
    BinaryMessenger *messenger() override { return m_messenger; }
    void publish(void *service) override { m_service = service; }

    void *service() const { return m_service; }

private:
    QString m_key;
    BinaryMessenger *m_messenger;
    // Stays null until the plug-in publishes; a later publish replaces the pointer.
    void *m_service = nullptr;
};

SimplePluginRegistry::SimplePluginRegistry(BinaryMessenger *messenger) : m_messenger(messenger) {}

SimplePluginRegistry::~SimplePluginRegistry()
{
    // Frees the registrars only; the published services belong to others.
    qDeleteAll(m_registrars);
}

PluginRegistrar *SimplePluginRegistry::registrarForPlugin(const QString &key)
{
    // QHash gives a null pointer for an unknown key, so only the first request creates a registrar
    // and adds to the order.
    if (Registrar *existing = m_registrars.value(key))
        return existing;
    auto *registrar = new Registrar(key, m_messenger);
    m_registrars.insert(key, registrar);
    m_order.append(key);
    return registrar;
}

void *SimplePluginRegistry::lookup(const QString &key) const
{
    const Registrar *registrar = m_registrars.value(key);
    // Null means either an unknown key or a plug-in that has published nothing.
    return registrar ? registrar->service() : nullptr;
}

QStringList SimplePluginRegistry::pluginKeys() const
{
    return m_order;
}
