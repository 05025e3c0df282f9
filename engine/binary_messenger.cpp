#include "engine/binary_messenger.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

// Holds the sender's reply callback for one message. Whatever happens on the receiving side
// (answered once, answered twice, never answered), the callback runs exactly once.
class ReplyOnce
{
public:
    ReplyOnce(QPointer<QObject> context, BinaryReply reply)
        : m_context(std::move(context)), m_reply(std::move(reply))
    {
    }
    ReplyOnce(const ReplyOnce &) = delete;
    ReplyOnce &operator=(const ReplyOnce &) = delete;

    ~ReplyOnce() { deliver(QByteArray()); }

    void deliver(const QByteArray &bytes)
    {
        if (m_done)
            return;
        m_done = true;
        if (!m_reply || !m_context)
            return;
        // Replies arrive on a later turn of the loop too, never inside the handler that answers.
        QTimer::singleShot(0, m_context.data(), [reply = std::move(m_reply), bytes] { reply(bytes); });
    }

private:
    QPointer<QObject> m_context;
    BinaryReply m_reply;
    bool m_done = false;
};

} // namespace

class LocalMessengerPair::Endpoint : public BinaryMessenger
{
public:
    explicit Endpoint(LocalMessengerPair *owner) : m_owner(owner) {}

    void setPeer(Endpoint *peer) { m_peer = peer; }

    void send(const QString &channel, const QByteArray &message, BinaryReply reply) override
    {
        auto once = std::make_shared<ReplyOnce>(QPointer<QObject>(m_owner), std::move(reply));
        Endpoint *peer = m_peer;
        QTimer::singleShot(0, m_owner, [peer, channel, message, once]() mutable {
            peer->receive(channel, message, std::move(once));
        });
    }

    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override
    {
        if (handler)
            m_handlers.insert(channel, std::move(handler));
        else
            m_handlers.remove(channel);
    }

private:
    void receive(const QString &channel, const QByteArray &message, std::shared_ptr<ReplyOnce> once)
    {
        const auto it = m_handlers.constFind(channel);
        if (it == m_handlers.constEnd())
            return; // `once` goes out of scope: the sender gets the empty reply.
        // A copy, so that a handler that replaces itself keeps running safely.
        const BinaryMessageHandler handler = it.value();
        try {
            handler(message, [once](const QByteArray &bytes) { once->deliver(bytes); });
        } catch (...) {
            // An exception must not unwind through the event loop; the sender gets the empty reply.
            qWarning("message handler for %s threw", qPrintable(channel));
        }
    }

    LocalMessengerPair *m_owner;
    Endpoint *m_peer = nullptr;
    QHash<QString, BinaryMessageHandler> m_handlers;
};

LocalMessengerPair::LocalMessengerPair(QObject *parent)
    : QObject(parent), m_host(std::make_unique<Endpoint>(this)), m_app(std::make_unique<Endpoint>(this))
{
    m_host->setPeer(m_app.get());
    m_app->setPeer(m_host.get());
}

LocalMessengerPair::~LocalMessengerPair() = default;

BinaryMessenger *LocalMessengerPair::hostEnd()
{
    return m_host.get();
}

BinaryMessenger *LocalMessengerPair::appEnd()
{
    return m_app.get();
}
