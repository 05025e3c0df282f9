#pragma once

#include "engine/binary_messenger.h"
#include "engine/standard_codec.h"

#include <functional>
#include <memory>

// The one-shot answer handle given to a method-call handler. Copies share one answer: the first
// success(), error() or notImplemented() is sent, later ones are ignored. When every copy is
// dropped unanswered the caller gets "not implemented", so a caller never waits forever.
class MethodResult
{
public:
    explicit MethodResult(BinaryReply reply);

    void success(const QVariant &value = {});
    void error(const QString &code, const QString &message = {}, const QVariant &details = {});
    void notImplemented();

    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using MethodCallHandler = std::function<void(const MethodCall &call, MethodResult result)>;
using MethodResultCallback = std::function<void(const MethodResponse &response)>;

// A named channel over a messenger that carries method calls with the standard method codec.
// Replies to calls made through a channel are delivered only while the channel exists, so a
// callback may capture the channel's owner. Destroying the channel also stops its handler
// (later calls get "not implemented").
class MethodChannel
{
public:
    MethodChannel(BinaryMessenger *messenger, const QString &name);
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return m_name; }
    BinaryMessenger *messenger() const { return m_messenger; }

    // Sends the call; onResult (optional) gets exactly one response on a later turn of the loop.
    // Arguments the codec cannot encode give an error response with the code "encode-failed".
    void invokeMethod(const QString &method, const QVariant &arguments = {},
                      MethodResultCallback onResult = {});

    // Installs (or with an empty handler removes) this side's handler. A handler that throws a
    // std::exception answers an error with the code "exception" and the exception's text.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    BinaryMessenger *m_messenger;
    QString m_name;
    std::shared_ptr<bool> m_alive;
};
