#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The one error that leaves the API client. Its text form is the message alone: the server's
// "error", "HTTP " and the status code, or "Dashboard server unreachable". It never carries the
// access token. It can be thrown as well as passed to a failure callback.
class ApiException : public std::exception {
public:
    ApiException() = default;
    explicit ApiException(const QString &message);

    QString message() const { return m_message; }
    QString toString() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
Q_DECLARE_METATYPE(ApiException)

// A query in the caller's order. Values are JSON values: null (and undefined) entries are left
// out, an array repeats the parameter once per element, anything else is sent as its text form
// (3 as "3", true as "true").
using ApiQuery = QList<QPair<QString, QJsonValue>>;

// One request in flight.
//
// How every caller uses the client (the one asynchronous pattern of the application):
//
//     api->post(QStringLiteral("messages/send"), body)
//         ->then(this, [this](const QJsonValue &answer) { … }, [this](const ApiException &e) { … });
//
// or connects to succeeded/failed itself. Exactly one of the two signals is emitted, once, always
// from the event loop (never inside the call that started the request, so connecting right after
// the call is always in time), unless the request is cancelled first: by abort(), by
// ApiClient::close(), by destroying the client, or, for then(), by destroying the context
// object. A cancelled request delivers nothing. The reply deletes itself after delivering or
// after being cancelled; keep it in a QPointer if you want to abort it later.
class ApiReply final : public QObject {
    Q_OBJECT
public:
    ~ApiReply() override;

    // Attaches both callbacks with a context object (like QObject::connect): they do not run once
    // the context is gone. onError may be empty. Returns this reply.
    ApiReply *then(QObject *context, std::function<void(const QJsonValue &)> onValue,
                   std::function<void(const ApiException &)> onError = {});

    // Cancels the request; nothing is delivered afterwards.
    void abort();
    bool isFinished() const { return m_done; }
    // post and get: the answer's text as it came, once it has (what the decoded value loses,
    // such as the order of an object's keys, can be read from it while `succeeded` runs).
    const QByteArray &body() const { return m_body; }

Q_SIGNALS:
    // post and get: the decoded answer. getText: the body as a JSON string value.
    void succeeded(const QJsonValue &value);
    void failed(const ApiException &error);

private:
    friend class ApiClient;
    enum class Kind { Json, Text };
    ApiReply(Kind kind, QObject *parent);
    void attach(QNetworkReply *reply, int timeoutMs, const QString &token);
    void failLater(const ApiException &error);
    void deliverLater(bool ok, const QJsonValue &value, const ApiException &error);
    void onNetworkFinished();
    void onTimeout();
    void deliver(bool ok, const QJsonValue &value, const ApiException &error);
    void release();

    Kind m_kind;
    QPointer<QNetworkReply> m_net;
    QTimer m_timer;
    QString m_token; // only to strip it from error texts
    QByteArray m_body;
    bool m_done = false;     // delivered or cancelled: nothing more happens
    bool m_settled = false;  // the network part is over; the delivery may still be queued
    bool m_timedOut = false;
};

// The HTTP JSON client of one connection to the backend, and the factory of its sockets.
// One exists per connection; all of it runs on the UI thread.
class ApiClient final : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultPostTimeoutMs = 180 * 1000;
    static constexpr int defaultGetTimeoutMs = 60 * 1000;
    static QString unreachableText();

    // serverUrl may end in any number of "/"; token "" means no token.
    ApiClient(const QString &serverUrl, const QString &token, QObject *parent = nullptr);
    ~ApiClient() override;

    QUrl base() const { return m_base; }
    QString token() const { return m_token; }

    // The base URL followed by path, with the query (token last, replacing any "token" entry of
    // the caller's). Values are percent-encoded so that the server reads exactly what was given.
    QUrl url(const QString &path, const ApiQuery &query = {}) const;
    // "/api/fs/<kind>" with "session_id" first, then extra in its order.
    QUrl fsUrl(const QString &kind, const QString &sessionId, const ApiQuery &extra = {}) const;
    // url() with the scheme ws, or wss when the base's scheme is https.
    QUrl socketUrl(const QString &path, const ApiQuery &query = {}) const;

    // POST "/api/" + path with the JSON body; total time-out 180 s.
    ApiReply *post(const QString &path, const QJsonObject &body = QJsonObject());
    // GET of a whole path ("/api/live") with a query; total time-out 60 s.
    ApiReply *get(const QString &path, const ApiQuery &query = {});
    // GET of a complete URL (from url() or fsUrl()); succeeds with the body as text (malformed
    // UTF-8 replaced); transport failures keep their own (token-free) text. Time-out 60 s.
    ApiReply *getText(const QUrl &url);

    // Cancels every request in flight without delivering anything; later requests fail with
    // "Dashboard server unreachable" (getText: with its own closed-client text).
    void close();
    bool isClosed() const { return m_closed; }

    // Tests use short total time-outs.
    void setTimeouts(int postMs, int getMs);

    // Replaces every trace of the token in a text (a URL in an error message) by "***".
    QString redact(const QString &text) const;

private:
    QList<QPair<QByteArray, QByteArray>> headers() const;
    ApiReply *send(ApiReply *reply, const QByteArray &method, const QUrl &url, const QByteArray &body,
                   int timeoutMs);

    QUrl m_base;
    QString m_token;
    QNetworkAccessManager *m_net = nullptr;
    bool m_closed = false;
    int m_postTimeoutMs = defaultPostTimeoutMs;
    int m_getTimeoutMs = defaultGetTimeoutMs;
};
