#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ApiClient;
class BinaryMessenger;
class MethodChannel;

// Registers this computer for remote push: asks the host for a device token on "velquora/push"
// and hands it to the backend with push/register. Keeps the outcome as a status text for the
// push settings; failures never reach anyone else.
class PushClient : public QObject
{
    Q_OBJECT

public:
    // messenger is the application's end of the host pipe; without one every registration
    // fails with the channel's "not implemented" text.
    explicit PushClient(BinaryMessenger *messenger, QObject *parent = nullptr);
    ~PushClient() override;

    // none before any result, "registered" after the backend accepted the token, else the
    // text of the last failure.
    const std::optional<QString> &status() const { return m_status; }

    // Called on every connect with that connection's client; asks the host to register again.
    void start(ApiClient *api);

Q_SIGNALS:
    // The status text changed (views that show it may refresh).
    void statusChanged();

private:
    void setStatus(const QString &text);
    void onToken(const QVariant &argument);

    BinaryMessenger *m_messenger;
    std::unique_ptr<MethodChannel> m_channel;
    QPointer<ApiClient> m_api;
    std::optional<QString> m_status;
    bool m_handlerSet = false;
};
