/*
 * Carries push registration between the application library and whatever registrar the host has
 * set. A "register" call is acknowledged first and then passed to the registrar, which reports
 * back through token or fail; without a registrar, a failure is sent from the event loop. Outcomes
 * that arrive while no channel is attached are dropped.
 */
#include "host/push_bridge.h"

#include "engine/method_channel.h"

#include <QSysInfo>
#include <QTimer>

PushBridge &PushBridge::shared()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static PushBridge *bridge = new PushBridge;
    return *bridge;
}

PushBridge::PushBridge() : m_alive(std::make_shared<bool>(true)) {}

PushBridge::~PushBridge() = default;

void PushBridge::attach(BinaryMessenger *messenger)
{
    auto channel = std::make_unique<MethodChannel>(messenger, QStringLiteral("velquora/push"));
    channel->setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
        if (call.method == QLatin1String("register")) {
            // The reply goes out before registration starts, so even a registrar that answers
            // immediately cannot send its outcome ahead of it.
            result.success();
            requestRegistration();
            return;
        }
        result.notImplemented();
    });
    m_channel = std::move(channel);
}

bool PushBridge::attached() const
{
    return m_channel != nullptr;
}

void PushBridge::detach(BinaryMessenger *messenger)
{
    // A messenger that was already replaced by a later attach leaves the new channel untouched.
    if (m_channel && m_channel->messenger() == messenger)
        m_channel.reset();
}

void PushBridge::setRegistrar(PushRegistrar registrar)
{
    m_registrar = std::move(registrar);
}

void PushBridge::requestRegistration()
{
    if (m_registrar) {
        m_registrar(*this);
        return;
    }
    // This system has no push service that could hand out a device token; saying so keeps the
    // application's push status honest instead of registering a token nobody can reach.
    std::weak_ptr<bool> alive = m_alive;
    // The timer has no context object to cancel it, so the weak pointer tells whether the bridge
    // still exists; m_alive expires with the bridge and the call is then skipped.
    QTimer::singleShot(0, [this, alive] {
        if (alive.lock())
            fail(unavailableMessage());
    });
}

void PushBridge::token(const QByteArray &deviceToken)
{
    const QVariantMap arguments = tokenArguments(deviceToken, QSysInfo::machineHostName());
    if (m_channel)
        m_channel->invokeMethod(QStringLiteral("token"), arguments);
}

void PushBridge::fail(const QString &description)
{
    if (m_channel)
        m_channel->invokeMethod(QStringLiteral("error"), description);
}

QString PushBridge::tokenText(const QByteArray &deviceToken)
{
    return QString::fromLatin1(deviceToken.toHex());
}

QString PushBridge::deviceName(const QString &hostName)
{
    const QString name = hostName.trimmed();
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QVariantMap PushBridge::tokenArguments(const QByteArray &deviceToken, const QString &hostName)
{
    return {
        {QStringLiteral("token"), tokenText(deviceToken)},
        {QStringLiteral("env"), QStringLiteral("production")},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("name"), deviceName(hostName)},
    };
}

QString PushBridge::unavailableMessage()
{
    return QStringLiteral("Remote notifications are not available on this system.");
}
