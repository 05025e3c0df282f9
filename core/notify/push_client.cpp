/*
 * Runs push registration as a chain of asynchronous steps. start() calls "register" on the
 * channel, a "token" call from the host reaches onToken(), and that posts the arguments to the
 * backend. Outcomes end in setStatus(), which signals only a changed text.
 */
#include "core/notify/push_client.h"

#include "core/net/api_client.h"
#include "core/text/i18n.h"

#include "engine/method_channel.h"

#include <QJsonObject>

namespace {
const QString channelName = QStringLiteral("velquora/push");

QString failureText(const MethodResponse &response)
{
    if (response.isNotImplemented())
        return QStringLiteral("No implementation found for method register on channel velquora/push");
    if (!response.errorMessage.isEmpty())
        return response.errorMessage;
    return response.errorCode;
}
} // namespace

PushClient::PushClient(BinaryMessenger *messenger, QObject *parent) : QObject(parent), m_messenger(messenger)
{
    if (m_messenger)
        m_channel = std::make_unique<MethodChannel>(m_messenger, channelName);
}

PushClient::~PushClient() = default;

void PushClient::setStatus(const QString &text)
{
    if (m_status == text)
        return;
    m_status = text;
    Q_EMIT statusChanged();
}

void PushClient::start(ApiClient *api)
{
    // Stored before the host is asked, because onToken() posts through it. After a reconnect, a
    // token goes out through the newest client.
    m_api = api;
    if (!m_channel) {
        setStatus(QStringLiteral("No implementation found for method register on channel velquora/push"));
        return;
    }
    // The handler is installed once and survives later start() calls; it is in place before
    // "register" goes out, so an early answer finds it.
    if (!m_handlerSet) {
        m_handlerSet = true;
        QPointer<PushClient> self(this);
        m_channel->setMethodCallHandler([self](const MethodCall &call, MethodResult result) {
            result.success();
            if (!self)
                return;
            if (call.method == QLatin1String("token"))
                self->onToken(call.arguments);
            else if (call.method == QLatin1String("error"))
                self->setStatus(call.arguments.toString());
        });
    }
    QPointer<PushClient> self(this);
    m_channel->invokeMethod(QStringLiteral("register"), {}, [self](const MethodResponse &response) {
        // Success leaves the status alone, since "registered" is set only once the backend has
        // accepted the post.
        if (self && !response.isSuccess())
            self->setStatus(failureText(response));
    });
}

void PushClient::onToken(const QVariant &argument)
{
    QJsonObject body = QJsonObject::fromVariantMap(argument.toMap());
    // Inserted after the host's map, so it replaces any "lang" entry there. An argument that is
    // not a map leaves a body with "lang" alone.
    body.insert(QStringLiteral("lang"), appLang());
    if (!m_api) {
        setStatus(QStringLiteral("Dashboard server unreachable"));
        return;
    }
    m_api->post(QStringLiteral("push/register"), body)
        ->then(
            this, [this](const QJsonValue &) { setStatus(QStringLiteral("registered")); },
            [this](const ApiException &e) { setStatus(e.message()); });
}
