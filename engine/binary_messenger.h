#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Called once with the reply bytes of a message; empty bytes mean "nobody handles this".
using BinaryReply = std::function<void(const QByteArray &reply)>;

// Receives a message sent to a channel and answers it through reply. The reply may be called
// later, from a later turn of the event loop; when the last copy of reply is dropped without
// being called, the sender still gets its one (empty) reply.
using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

// One end of the byte pipe between the host program and the application library. Each end has
// its own handler table; a message sent from one end is handled by the other end's handler for
// that channel. Delivery and replies are always asynchronous and each message gets exactly one
// reply (empty when the other end has no handler). Everything runs on the thread of the event
// loop that owns the endpoint.
class BinaryMessenger
{
public:
    virtual ~BinaryMessenger() = default;

    // Sends message on channel. reply may be empty when the sender does not want the answer.
    virtual void send(const QString &channel, const QByteArray &message, BinaryReply reply = {}) = 0;

    // Installs, replaces or (with an empty handler) removes this end's handler for channel.
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;
};

// Two connected endpoints in one process: the host's end and the application library's end.
// Messages travel as queued calls on the event loop, so a handler never runs inside send().
class LocalMessengerPair : public QObject
{
    Q_OBJECT

public:
    explicit LocalMessengerPair(QObject *parent = nullptr);
    ~LocalMessengerPair() override;

    BinaryMessenger *hostEnd();
    BinaryMessenger *appEnd();

private:
    class Endpoint;
    std::unique_ptr<Endpoint> m_host;
    std::unique_ptr<Endpoint> m_app;
};
