#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class BinaryMessenger;
class MethodChannel;
class PushBridge;

// Asks the system for a remote-notification device token. It answers later, exactly once per
// request, through PushBridge::token or PushBridge::fail.
using PushRegistrar = std::function<void(PushBridge &bridge)>;

// The host's end of "velquora/push". The application library sends "register"; the host answers
// nil at once and reports the outcome later as "token" (a map) or "error" (a text).
class PushBridge
{
public:
    static PushBridge &shared();

    PushBridge();
    ~PushBridge();
    PushBridge(const PushBridge &) = delete;
    PushBridge &operator=(const PushBridge &) = delete;

    // Creates the channel on messenger and installs the handler; a second attach replaces (and
    // releases) the first channel, so later calls go to the new endpoint only.
    void attach(BinaryMessenger *messenger);
    bool attached() const;
    // Drops the channel when it lives on messenger, which is about to go away.
    void detach(BinaryMessenger *messenger);

    // Replaces how registration is asked for. The default reports that this system has no
    // remote-notification service.
    void setRegistrar(PushRegistrar registrar);

    // The system delivered a device token: sends "token" when the channel exists.
    void token(const QByteArray &deviceToken);
    // The registration failed: sends "error" with description when the channel exists.
    void fail(const QString &description);

    // The token's bytes as lower-case hex, two digits per byte, no separators.
    static QString tokenText(const QByteArray &deviceToken);
    // The computer's name for the backend; "Linux" when the system gives none.
    static QString deviceName(const QString &hostName);
    static QVariantMap tokenArguments(const QByteArray &deviceToken, const QString &hostName);

    static QString unavailableMessage();

private:
    void requestRegistration();

    std::shared_ptr<bool> m_alive;
    std::unique_ptr<MethodChannel> m_channel;
    PushRegistrar m_registrar;
};
