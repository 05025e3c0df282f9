/*
 * Carries method calls over a messenger channel in both directions. An outgoing call is encoded,
 * sent, and its reply bytes decoded for the caller's callback. An incoming message is decoded and
 * given to the handler with a MethodResult, whose answer is encoded and returned through the
 * messenger's reply. Closures left with the messenger hold no pointer to the channel; they check a
 * shared flag that the destructor clears.
 */
#include "engine/method_channel.h"

#include <QDebug>
#include <QTimer>

#include <exception>

struct MethodResult::State
{
    // Emptied by the first answer. If the last State goes away with this still set, dropping it is
    // what makes the messenger send its empty reply.
    BinaryReply reply;
    bool done = false;

    void send(const QByteArray &bytes)
    {
        if (done) {
            qWarning("a method call was answered twice; the second answer is ignored");
            return;
        }
        // Set before the reply runs, so an answer given from inside that reply is already seen as
        // the second one.
        done = true;
        // Moving out drops our copy at once, so the messenger sees the reply only once.
        BinaryReply r = std::move(reply);
        // A moved-from std::function may still hold something; assigning null makes it surely
        // empty.
        reply = nullptr;
        if (r)
            r(bytes);
    }
};

MethodResult::MethodResult(BinaryReply reply) : m_state(std::make_shared<State>())
{
    m_state->reply = std::move(reply);
}

void MethodResult::success(const QVariant &value)
{
    QString why;
    const auto bytes = StandardMethodCodec::encodeSuccessEnvelope(value, &why);
    // A value the codec cannot encode still uses up the one answer: the caller gets
    // "encode-failed" with the codec's reason.
    if (!bytes) {
        m_state->send(StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("encode-failed"), why));
        return;
    }
    m_state->send(*bytes);
}

void MethodResult::error(const QString &code, const QString &message, const QVariant &details)
{
    m_state->send(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented()
{
    // Empty bytes are also what the messenger sends for a missing handler, so the caller sees both
    // cases alike.
    m_state->send(QByteArray());
}

bool MethodResult::answered() const
{
    return m_state->done;
}

MethodChannel::MethodChannel(BinaryMessenger *messenger, const QString &name)
    : m_messenger(messenger), m_name(name), m_alive(std::make_shared<bool>(true))
{
}

MethodChannel::~MethodChannel()
{
    *m_alive = false;
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments,
                                 MethodResultCallback onResult)
{
    QString why;
    const auto bytes = StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments}, &why);
    if (!bytes) {
        if (onResult) {
            // Still asynchronous, like every other answer.
            std::weak_ptr<bool> alive = m_alive;
            // The timer has no context object, so the flag alone keeps onResult from running after
            // the channel is gone.
            QTimer::singleShot(0, [alive, onResult, why] {
                if (auto a = alive.lock(); a && *a)
                    onResult(MethodResponse::error(QStringLiteral("encode-failed"), why));
            });
        }
        return;
    }
    if (!onResult) {
        m_messenger->send(m_name, *bytes);
        return;
    }
    // A weak pointer, so that a waiting reply does not keep the flag alive. A failed lock or a
    // false flag both mean the channel was destroyed, and the reply is dropped.
    std::weak_ptr<bool> alive = m_alive;
    m_messenger->send(m_name, *bytes, [alive, onResult](const QByteArray &reply) {
        if (auto a = alive.lock(); a && *a)
            onResult(StandardMethodCodec::decodeEnvelope(reply));
    });
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // Copied for the error text, because the messenger can keep this closure longer than the
    // channel lives.
    const QString name = m_name;
    m_messenger->setMessageHandler(
        m_name, [alive, name, handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
            // Takes over the reply before any check, so each path below answers through the same
            // one-shot handle.
            MethodResult result(std::move(reply));
            if (auto a = alive.lock(); !a || !*a) {
                result.notImplemented();
                return;
            }
            QString why;
            const auto call = StandardMethodCodec::decodeMethodCall(message, &why);
            if (!call) {
                result.error(QStringLiteral("malformed-call"),
                             QStringLiteral("The call on %1 could not be read: %2").arg(name, why));
                return;
            }
            try {
                handler(*call, result);
            } catch (const std::exception &e) {
                // If the handler had answered before it threw, this error is the second answer and
                // is ignored with a warning.
                result.error(QStringLiteral("exception"), QString::fromLocal8Bit(e.what()));
            }
        });
}
