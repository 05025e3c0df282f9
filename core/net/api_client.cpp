#include "core/net/api_client.h"

#include "core/net/redact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <optional>

namespace {

const QString timedOutText = QStringLiteral("The request timed out");
const QString closedText = QStringLiteral("The API client is closed");

// The text form of a JSON value, as a query value or an error message shows it.
QString textOf(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

QString statusText(int status)
{
    return QStringLiteral("HTTP ") + QString::number(status);
}

// Strict: malformed UTF-8, an empty body or anything that is not one JSON value gives nothing.
std::optional<QJsonValue> parseJson(const QByteArray &body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return std::nullopt;
    // Wrapped in an array so that a top-level text, number or null parses too.
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]", &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// The answer of post and get: a value, or the error to raise.
struct Decoded {
    bool ok;
    QJsonValue value;
    QString error;
};

Decoded decodeAnswer(int status, const QByteArray &body)
{
    QJsonValue value;
    if (const auto parsed = parseJson(body))
        value = *parsed;
    else
        value = QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), statusText(status)}};

    if (status < 400 && !value.isObject())
        return {true, value, {}};
    if (status < 400 && value.toObject().value(QStringLiteral("ok")) != QJsonValue(false)) {
        const QJsonObject o = value.toObject();
        if (o.contains(QStringLiteral("result")))
            return {true, o.value(QStringLiteral("result")), {}};
        return {true, o, {}};
    }
    if (value.isObject()) {
        const QJsonValue error = value.toObject().value(QStringLiteral("error"));
        if (!error.isNull() && !error.isUndefined())
            return {false, {}, textOf(error)};
    }
    return {false, {}, statusText(status)};
}

// The query encoder: every byte outside the unreserved set is percent-encoded, so that "+",
// "&", "#", "%", spaces and non-ASCII text reach the server unchanged.
QByteArray encodeComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QString redactToken(const QString &text, const QString &token)
{
    return redactSecret(text, token);
}

// Whether the connection broke before the whole body arrived: a transport error after the
// status line, or fewer bytes than the announced length.
bool cutOff(const QNetworkReply &reply, const QByteArray &body)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)
        return true;
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    bool known = false;
    const qint64 announced = length.toLongLong(&known);
    return known && length.isValid() && body.size() < announced;
}

} // namespace

// ---------- ApiException ----------

ApiException::ApiException(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

// ---------- ApiReply ----------

ApiReply::ApiReply(Kind kind, QObject *parent) : QObject(parent), m_kind(kind)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ApiReply::onTimeout);
}

ApiReply::~ApiReply()
{
    // Destroyed while running (the client went away): cancel quietly.
    m_done = true;
    if (m_net) {
        disconnect(m_net, nullptr, this, nullptr);
        m_net->abort();
        m_net->deleteLater();
    }
}

ApiReply *ApiReply::then(QObject *context, std::function<void(const QJsonValue &)> onValue,
                         std::function<void(const ApiException &)> onError)
{
    QObject *ctx = context ? context : this;
    if (onValue)
        connect(this, &ApiReply::succeeded, ctx, [fn = std::move(onValue)](const QJsonValue &v) { fn(v); });
    if (onError)
        connect(this, &ApiReply::failed, ctx, [fn = std::move(onError)](const ApiException &e) { fn(e); });
    return this;
}

void ApiReply::abort()
{
    if (m_done)
        return;
    m_done = true;
    release();
}

void ApiReply::attach(QNetworkReply *reply, int timeoutMs, const QString &token)
{
    m_net = reply;
    m_token = token;
    connect(reply, &QNetworkReply::finished, this, &ApiReply::onNetworkFinished);
    // A total time-out: QNetworkRequest's transfer time-out only measures idle time.
    m_timer.start(timeoutMs);
}

void ApiReply::failLater(const ApiException &error)
{
    deliverLater(false, {}, error);
}

void ApiReply::deliverLater(bool ok, const QJsonValue &value, const ApiException &error)
{
    // Always from the event loop: the caller connects after the call, and a callback never runs
    // inside the network reply's own signal (it may destroy the client, and with it that reply).
    // A close() in between cancels it like any other request.
    QMetaObject::invokeMethod(
        this,
        [this, ok, value, error] {
            if (!m_done)
                deliver(ok, value, error);
        },
        Qt::QueuedConnection);
}

void ApiReply::onTimeout()
{
    if (m_settled || !m_net)
        return;
    m_timedOut = true;
    m_net->abort(); // emits finished, handled below as a transport failure
}

void ApiReply::onNetworkFinished()
{
    if (m_done || m_settled || !m_net)
        return;
    m_settled = true;
    m_timer.stop();
    QNetworkReply *reply = m_net;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    m_net.clear();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered = statusAttr.isValid() && !m_timedOut;
    if (!answered) {
        if (m_kind == Kind::Json) {
            deliverLater(false, {}, ApiException(ApiClient::unreachableText()));
            return;
        }
        // Qt's texts often quote the URL, and with it the token.
        deliverLater(false, {}, ApiException(redactToken(m_timedOut ? timedOutText : reply->errorString(), m_token)));
        return;
    }
    const int status = statusAttr.toInt();
    const QByteArray body = reply->readAll();
    if (cutOff(*reply, body)) {
        // Half an answer is no answer: its first bytes may even parse as something else.
        if (m_kind == Kind::Json)
            deliverLater(false, {}, ApiException(ApiClient::unreachableText()));
        else
            deliverLater(false, {}, ApiException(redactToken(reply->errorString(), m_token)));
        return;
    }
    if (m_kind == Kind::Json) {
        const Decoded d = decodeAnswer(status, body);
        if (d.ok)
            m_body = body;
        deliverLater(d.ok, d.value, ApiException(d.error));
        return;
    }
    if (status <= 399) {
        // Lenient on purpose: a file preview shows what it can.
        deliverLater(true, QString::fromUtf8(body), {});
        return;
    }
    const auto parsed = parseJson(body);
    if (parsed && parsed->isObject()) {
        const QJsonValue error = parsed->toObject().value(QStringLiteral("error"));
        if (!error.isNull() && !error.isUndefined()) {
            deliverLater(false, {}, ApiException(textOf(error)));
            return;
        }
    }
    deliverLater(false, {}, ApiException(statusText(status)));
}

void ApiReply::deliver(bool ok, const QJsonValue &value, const ApiException &error)
{
    m_done = true;
    m_timer.stop();
    // Detached from the client first: a callback may close or destroy the client.
    setParent(nullptr);
    QPointer<ApiReply> self(this);
    if (ok)
        Q_EMIT succeeded(value);
    else
        Q_EMIT failed(error);
    if (self)
        release();
}

void ApiReply::release()
{
    m_timer.stop();
    if (m_net) {
        disconnect(m_net, nullptr, this, nullptr);
        if (m_net->isRunning())
            m_net->abort();
        m_net->deleteLater();
        m_net.clear();
    }
    deleteLater();
}

// ---------- ApiClient ----------

QString ApiClient::unreachableText()
{
    return QStringLiteral("Dashboard server unreachable");
}

ApiClient::ApiClient(const QString &serverUrl, const QString &token, QObject *parent)
    : QObject(parent), m_token(token), m_net(new QNetworkAccessManager(this))
{
    static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
    QString text = serverUrl;
    text.remove(trailingSlashes);
    m_base = QUrl(text, QUrl::TolerantMode);
    // Redirects stay on the same server, so the token never travels to another one.
    m_net->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ApiClient::~ApiClient()
{
    close();
}

void ApiClient::setTimeouts(int postMs, int getMs)
{
    m_postTimeoutMs = postMs;
    m_getTimeoutMs = getMs;
}

QUrl ApiClient::url(const QString &path, const ApiQuery &query) const
{
    QList<QPair<QString, QString>> params;
    for (const auto &[key, value] : query) {
        if (value.isNull() || value.isUndefined())
            continue;
        // The client's own token replaces the caller's entry.
        if (!m_token.isEmpty() && key == QLatin1String("token"))
            continue;
        if (value.isArray()) {
            for (const QJsonValue &element : value.toArray())
                params.append({key, textOf(element)});
        } else {
            params.append({key, textOf(value)});
        }
    }
    if (!m_token.isEmpty())
        params.append({QStringLiteral("token"), m_token});

    QUrl u = m_base;
    u.setPath(m_base.path(QUrl::FullyDecoded) + path, QUrl::DecodedMode);
    if (!params.isEmpty()) {
        QByteArray encoded;
        for (const auto &[key, value] : params) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += encodeComponent(key) + '=' + encodeComponent(value);
        }
        u.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return u;
}

QUrl ApiClient::fsUrl(const QString &kind, const QString &sessionId, const ApiQuery &extra) const
{
    ApiQuery query{{QStringLiteral("session_id"), sessionId}};
    query.append(extra);
    return url(QStringLiteral("/api/fs/") + kind, query);
}

QUrl ApiClient::socketUrl(const QString &path, const ApiQuery &query) const
{
    QUrl u = url(path, query);
    u.setScheme(m_base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return u;
}

QString ApiClient::redact(const QString &text) const
{
    return redactToken(text, m_token);
}

QList<QPair<QByteArray, QByteArray>> ApiClient::headers() const
{
    QList<QPair<QByteArray, QByteArray>> h{{"Content-Type", "application/json"}};
    if (!m_token.isEmpty())
        h.append({"Authorization", "Bearer " + m_token.toUtf8()});
    return h;
}

ApiReply *ApiClient::send(ApiReply *reply, const QByteArray &method, const QUrl &target, const QByteArray &body,
                          int timeoutMs)
{
    if (m_closed) {
        reply->failLater(ApiException(reply->m_kind == ApiReply::Kind::Json ? unreachableText() : closedText));
        return reply;
    }
    QNetworkRequest req(target);
    for (const auto &[name, value] : headers())
        req.setRawHeader(name, value);
    QNetworkReply *net = method == "POST" ? m_net->post(req, body) : m_net->get(req);
    reply->attach(net, timeoutMs, m_token);
    return reply;
}

ApiReply *ApiClient::post(const QString &path, const QJsonObject &body)
{
    auto *reply = new ApiReply(ApiReply::Kind::Json, this);
    return send(reply, "POST", url(QStringLiteral("/api/") + path),
                QJsonDocument(body).toJson(QJsonDocument::Compact), m_postTimeoutMs);
}

ApiReply *ApiClient::get(const QString &path, const ApiQuery &query)
{
    auto *reply = new ApiReply(ApiReply::Kind::Json, this);
    return send(reply, "GET", url(path, query), {}, m_getTimeoutMs);
}

ApiReply *ApiClient::getText(const QUrl &target)
{
    auto *reply = new ApiReply(ApiReply::Kind::Text, this);
    return send(reply, "GET", target, {}, m_getTimeoutMs);
}

void ApiClient::close()
{
    m_closed = true;
    const auto running = findChildren<ApiReply *>(QString(), Qt::FindDirectChildrenOnly);
    for (ApiReply *reply : running)
        reply->abort();
}
