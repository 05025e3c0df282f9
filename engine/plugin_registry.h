#pragma once

#include "engine/binary_messenger.h"

#include <QHash>
#include <QString>
#include <QStringList>

// What one plug-in gets when it registers: the messenger for channels of its own and a place to
// publish its native service object under the plug-in's key.
class PluginRegistrar
{
public:
    virtual ~PluginRegistrar() = default;

    virtual QString key() const = 0;
    virtual BinaryMessenger *messenger() = 0;

    // Publishes the plug-in's service; the registrar does not take ownership. The object must
    // stay alive as long as the registry.
    virtual void publish(void *service) = 0;
};

// The plug-ins known to one engine, by key, in the order they registered.
//
// Services are kept as untyped pointers on purpose: the host and the application library are
// separate modules with hidden symbols, so run-time type checks (dynamic_cast, qobject_cast) do
// not work across them. A service interface declares its key as `static constexpr const char
// *pluginKey`, and service<T>() looks it up under that key.
class PluginRegistry
{
public:
    virtual ~PluginRegistry() = default;

    // The registrar for key, created on first use; the same object for the same key.
    virtual PluginRegistrar *registrarForPlugin(const QString &key) = 0;

    virtual void *lookup(const QString &key) const = 0;
    virtual QStringList pluginKeys() const = 0;

    template<typename T>
    T *service() const
    {
        return static_cast<T *>(lookup(QString::fromLatin1(T::pluginKey)));
    }
};

// The registry the host owns; the application library sees it only as PluginRegistry.
class SimplePluginRegistry : public PluginRegistry
{
public:
    explicit SimplePluginRegistry(BinaryMessenger *messenger);
    ~SimplePluginRegistry() override;
    SimplePluginRegistry(const SimplePluginRegistry &) = delete;
    SimplePluginRegistry &operator=(const SimplePluginRegistry &) = delete;

    PluginRegistrar *registrarForPlugin(const QString &key) override;
    void *lookup(const QString &key) const override;
    QStringList pluginKeys() const override;

private:
    class Registrar;
    BinaryMessenger *m_messenger;
    QStringList m_order;
    QHash<QString, Registrar *> m_registrars;
};
