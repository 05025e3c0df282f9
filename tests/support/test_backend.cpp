/*
 * Runs a real server process for tests and talks to it over loopback HTTP from the test's own
 * thread. Starting and restarting share one launch step that polls the server until it answers,
 * and a failed launch is retried only when the port was taken. Requests funnel into a single
 * exchange that waits in a local event loop, so the test's own timers and sockets keep running
 * meanwhile, and slots may fire before a call returns. The control helpers build on that exchange
 * and turn an undefined answer into false or an empty value. The error text is written on failure
 * and not cleared by a later success, so read it straight after a failed call.
 */
#include "tests/support/test_backend.h"

#include "tests/support/free_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Bounds on every wait of the fixture, so that a broken server fails a test instead of hanging it.
constexpr int startWaitMs = 20000;
constexpr int requestWaitMs = 15000;
// Kept far below startWaitMs so that one silent connection costs a single probe and not the whole
// start. The deadline is checked between probes, so a start can overrun it by about one probe and
// one pause.
constexpr int probeWaitMs = 1500;

// Waits in an event loop instead of sleeping, so the server's output is still collected and its
// exit noticed during the wait.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString encodeQuery(const QueryList &query)
{
    // Percent-encode every reserved character so that the server reads exactly these values.
    QStringList parts;
    // Order and repeated keys are kept. The pair "a b" and "x&y=1" becomes "a%20b=x%26y%3D1", so
    // the only bare "=" and "&" are the separators.
    for (const auto &[key, value] : query) {
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) % QLatin1Char('=')
                     % QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return parts.join(QLatin1Char('&'));
}

} // namespace

QJsonValue HttpResult::json() const
{
    QJsonParseError err{};
    // Wrapped in an array so that top-level texts, numbers and null parse too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &err);
    // The size check rejects what the wrapping would otherwise let through: an empty body parses
    // as [] with no element, and "1,2" as two. A body of "null" gives a null value, which differs
    // from undefined.
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

// Undefined also when the object has no "result" key, while a "result" of null comes back as null.
QJsonValue HttpResult::result() const
{
    const QJsonValue v = json();
    if (!v.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return v.toObject().value(QStringLiteral("result"));
}

TestBackend::TestBackend(const QString &token) : m_token(token), m_net(new QNetworkAccessManager)
{
    // The fixture talks to loopback only; a proxy from the environment must not get in the way.
    m_net->setProxy(QNetworkProxy::NoProxy);
}

// Stopping here gives the server a chance to end by itself; destroying a running QProcess would
// kill it at once.
TestBackend::~TestBackend()
{
    stop();
}

QString TestBackend::backendDir() const
{
    QString source = qEnvironmentVariable("VELQUORA_SOURCE_DIR");
    // A variable that is set but empty counts as unset and falls back to the path built into the
    // program.
    if (source.isEmpty())
        source = QStringLiteral(VELQUORA_SOURCE_DIR_FALLBACK);
    return QDir(source).filePath(QStringLiteral("tests/backend"));
}

bool TestBackend::start()
{
    if (isRunning())
        return true;
    QString reason;
    // Another process can take the port between its choice and the server's bind, so each attempt
    // picks a new one. Other failures would only repeat, so they end the loop at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool portTaken = false;
        if (startOnce(&reason, &portTaken))
            return true;
        if (!portTaken)
            break;
    }
    m_error = reason;
    return false;
}

bool TestBackend::restart()
{
    const quint16 port = m_port;
    stop();
    // Port 0 means that no launch has chosen a port yet, so there is none to keep.
    if (port == 0)
        return start();
    QString reason;
    // The old server's socket may take a moment to release the port.
    for (int attempt = 0; attempt < 20; ++attempt) {
        bool portTaken = false;
        if (startOnce(&reason, &portTaken, port))
            return true;
        if (!portTaken)
            break;
        // Twenty attempts with this pause give the port about 5 seconds to come free, plus the
        // time the launches take.
        pause(250);
    }
    m_error = reason;
    return false;
}

// Makes one launch attempt; port 0 asks for a free one. The caller must set *portTaken to false
// first, because it is written only when the process exits before answering. Success leaves the
// server running in m_process, and a failure after the launch leaves m_process empty.
bool TestBackend::startOnce(QString *reason, bool *portTaken, quint16 port)
{
    const QString dir = backendDir();
    const QString bun = QDir(dir).filePath(QStringLiteral("node_modules/.bin/bun"));
    if (!QFileInfo(bun).isExecutable()) {
        *reason = QStringLiteral("bun not found at %1 (run scripts/setup)").arg(bun);
        return false;
    }
    m_port = port != 0 ? port : freeTestPort();
    if (m_port == 0) {
        *reason = QStringLiteral("no free loopback port");
        return false;
    }
    // Emptied for each attempt, so that a port message from an earlier one is not taken for this
    // one's when the output is searched below.
    m_output.clear();
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZANTREL_WEB_PORT"), QString::number(m_port));
    env.insert(QStringLiteral("ZANTREL_WEB_HOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("ZANTREL_NO_OPEN"), QStringLiteral("1"));
    env.insert(QStringLiteral("VELQUORA_TEST_PARENT_PID"),
               QString::number(m_parentPid != 0 ? m_parentPid : QCoreApplication::applicationPid()));
    // A token inherited from the surrounding environment would make the server differ from what
    // m_token says, so it goes even when the fixture has none.
    env.remove(QStringLiteral("ZANTREL_WEB_TOKEN"));
    if (!m_token.isEmpty())
        env.insert(QStringLiteral("ZANTREL_WEB_TOKEN"), m_token);
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(dir);
    // With both channels merged, reading standard output also collects the error messages that the
    // port check needs.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QProcess *proc = m_process.get();
    // The process is the connection's context, so the lambda goes away with it and cannot run for
    // a process that was replaced.
    QObject::connect(proc, &QProcess::readyReadStandardOutput, proc,
                     [this, proc] { m_output += proc->readAllStandardOutput(); });
    m_process->start(bun, {QStringLiteral("dashboard/server.ts")});
    if (!m_process->waitForStarted(5000)) {
        *reason = QStringLiteral("bun did not start: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < startWaitMs) {
        if (m_process->state() != QProcess::Running) {
            // Fetches what the signal has not delivered yet; the reason for an early exit is often
            // in these last bytes.
            m_output += m_process->readAllStandardOutput();
            *portTaken = m_output.contains("EADDRINUSE") || m_output.contains("in use");
            *reason = QStringLiteral("the test backend exited (code %1) before answering:\n%2")
                          .arg(m_process->exitCode())
                          .arg(serverOutput());
            m_process.reset();
            return false;
        }
        QNetworkRequest req(url(QStringLiteral("/api/broker")));
        req.setTransferTimeout(probeWaitMs);
        if (!m_token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        QNetworkReply *reply = m_net->get(req);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        // A refused connection has no status attribute, which reads as 0, so the loop tries again.
        // Any other status but 200 is retried too, until the deadline.
        if (status == 200)
            return true;
        pause(50);
    }
    *reason = QStringLiteral("the test backend did not answer GET /api/broker within %1 ms:\n%2")
                  .arg(startWaitMs)
                  .arg(serverOutput());
    stop();
    return false;
}

void TestBackend::stop()
{
    if (!m_process)
        return;
    // A polite end gets 3 seconds and a kill 3 more, so stopping takes about 6 seconds at worst.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    // The last output stays readable after the stop, until the next launch clears it.
    m_output += m_process->readAllStandardOutput();
    m_process.reset();
}

// False also for a server that exited by itself, even while m_process still holds it; start() then
// launches a new one.
bool TestBackend::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString TestBackend::errorString() const
{
    return m_error;
}

QString TestBackend::serverOutput() const
{
    return QString::fromUtf8(m_output);
}

qint64 TestBackend::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}

void TestBackend::setParentPid(qint64 pid)
{
    m_parentPid = pid;
}

// Keeps its value after stop(), which is how restart() finds the port to use again.
quint16 TestBackend::port() const
{
    return m_port;
}

QString TestBackend::token() const
{
    return m_token;
}

QUrl TestBackend::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl TestBackend::url(const QString &path, const QueryList &query, bool withToken) const
{
    QUrl u = url();
    u.setPath(path);
    QueryList q = query;
    if (withToken && !m_token.isEmpty())
        q.append({QStringLiteral("token"), m_token});
    // The text is already encoded, so strict mode takes it without corrections. The query a=1 with
    // the token t gives "?a=1&token=t", and an empty list leaves no "?" at all.
    if (!q.isEmpty())
        u.setQuery(encodeQuery(q), QUrl::StrictMode);
    return u;
}

QUrl TestBackend::wsUrl(const QString &path, const QueryList &query, bool withToken) const
{
    QUrl u = url(path, query, withToken);
    u.setScheme(QStringLiteral("ws"));
    return u;
}

// Sends just the given headers and adds no token; get() and post() do that.
HttpResult TestBackend::request(const QByteArray &method, const QUrl &target, const QByteArray &body,
                                const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest req(target);
    for (const auto &[name, value] : headers)
        req.setRawHeader(name, value);
    QNetworkReply *reply = m_net->sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Limits the whole exchange, even an answer that keeps trickling in. The abort makes the reply
    // emit finished, so the loop ends the same way as for a normal answer.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    guard.start(requestWaitMs);
    loop.exec();
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // An HTTP error such as 404 sets this as well as the status, so look at the status to tell a
    // refusal from no answer.
    result.error = reply->error();
    result.errorText = reply->errorString();
    reply->deleteLater();
    return result;
}

HttpResult TestBackend::get(const QString &path, const QueryList &query, bool withToken)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (withToken && !m_token.isEmpty())
        headers.append({"Authorization", "Bearer " + m_token.toUtf8()});
    return request("GET", url(path, query, withToken), {}, headers);
}

HttpResult TestBackend::post(const QString &path, const QJsonValue &body, bool withToken)
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    if (withToken && !m_token.isEmpty())
        headers.append({"Authorization", "Bearer " + m_token.toUtf8()});
    // QJsonDocument holds only an object or an array, so a bare value travels inside an array and
    // loses the brackets again: the text x becomes ["x"], then "x". Compact output has no trailing
    // newline, so cutting one byte at each end is exact.
    QJsonArray wrapped{body};
    QByteArray bytes = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    bytes = bytes.mid(1, bytes.size() - 2);
    return request("POST", url(path, {}, withToken), bytes, headers);
}

QJsonValue TestBackend::control(const QByteArray &method, const QString &route, const QJsonValue &body)
{
    const QString path = QStringLiteral("/__control/") + route;
    const HttpResult r = method == "GET" ? get(path) : post(path, body.isUndefined() ? QJsonObject() : body);
    const QJsonValue v = r.json();
    // Success needs all three: status 200, an object, and an "ok" that is the boolean true; 1 or
    // "true" does not pass.
    if (r.status != 200 || !v.isObject() || v.toObject().value(QStringLiteral("ok")) != QJsonValue(true)) {
        m_error = QStringLiteral("control %1 %2 failed: HTTP %3 %4 %5")
                      .arg(QString::fromLatin1(method), route)
                      .arg(r.status)
                      .arg(r.errorText, QString::fromUtf8(r.body.left(500)));
        return QJsonValue(QJsonValue::Undefined);
    }
    const QJsonObject o = v.toObject();
    // Tests for the key and not its value, so a null or false result still counts as success for
    // callers that check isUndefined().
    return o.contains(QStringLiteral("result")) ? o.value(QStringLiteral("result")) : QJsonValue(true);
}

bool TestBackend::reset()
{
    return !control("POST", QStringLiteral("reset")).isUndefined();
}

bool TestBackend::loadState(const QJsonObject &model)
{
    return !control("POST", QStringLiteral("state"), model).isUndefined();
}

// An empty object can mean a failed call, because an undefined value converts to one.
QJsonObject TestBackend::model()
{
    return control("GET", QStringLiteral("state")).toObject();
}

QJsonObject TestBackend::dashboard()
{
    return control("GET", QStringLiteral("dashboard")).toObject();
}

bool TestBackend::pushState()
{
    return !control("POST", QStringLiteral("push")).isUndefined();
}

bool TestBackend::holdPushes(bool hold)
{
    return !control("POST", QStringLiteral("push/hold"), QJsonObject{{QStringLiteral("hold"), hold}}).isUndefined();
}

bool TestBackend::sendWsText(const QString &text)
{
    return !control("POST", QStringLiteral("ws/text"), QJsonObject{{QStringLiteral("text"), text}}).isUndefined();
}

bool TestBackend::closeSockets(const QString &which, int code)
{
    const QJsonObject body{{QStringLiteral("which"), which}, {QStringLiteral("code"), code}};
    return !control("POST", QStringLiteral("ws/close"), body).isUndefined();
}

bool TestBackend::refuseUpgrades(int count, int status, const QString &path)
{
    QJsonObject body{{QStringLiteral("count"), count}, {QStringLiteral("status"), status}};
    if (!path.isEmpty())
        body.insert(QStringLiteral("path"), path);
    return !control("POST", QStringLiteral("ws/refuse"), body).isUndefined();
}

QJsonObject TestBackend::sockets()
{
    return control("GET", QStringLiteral("sockets")).toObject();
}

// Sends only the fields that are set, leaving the rest to the server's defaults. A delayMs of 200
// alone on "/api/x" posts {"delay_ms":200,"path":"/api/x"}.
bool TestBackend::setFault(const BackendFault &fault)
{
    QJsonObject body{{QStringLiteral("path"), fault.path}};
    if (!fault.method.isEmpty())
        body.insert(QStringLiteral("method"), fault.method);
    if (fault.delayMs > 0)
        body.insert(QStringLiteral("delay_ms"), fault.delayMs);
    if (fault.status >= 0) {
        body.insert(QStringLiteral("status"), fault.status);
        // Base64 carries bytes that a JSON text could not, such as invalid UTF-8. The body goes
        // along only when a status is set.
        body.insert(QStringLiteral("body_base64"), QString::fromLatin1(fault.body.toBase64()));
    }
    if (!fault.contentType.isEmpty())
        body.insert(QStringLiteral("content_type"), fault.contentType);
    if (fault.hang)
        body.insert(QStringLiteral("hang"), true);
    if (fault.trickleMs > 0)
        body.insert(QStringLiteral("trickle_ms"), fault.trickleMs);
    if (fault.times > 0)
        body.insert(QStringLiteral("times"), fault.times);
    if (!fault.headers.isEmpty())
        body.insert(QStringLiteral("headers"), fault.headers);
    return !control("POST", QStringLiteral("fault"), body).isUndefined();
}

bool TestBackend::clearFaults()
{
    return !control("POST", QStringLiteral("faults/clear")).isUndefined();
}

// Fetches the whole log and filters it here by exact path, keeping the order. An empty array means
// no match or a failed call.
QJsonArray TestBackend::requestLog(const QString &path)
{
    const QJsonArray all = control("GET", QStringLiteral("log")).toObject().value(QStringLiteral("requests")).toArray();
    if (path.isEmpty())
        return all;
    QJsonArray some;
    for (const QJsonValue &entry : all) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            some.append(entry);
    }
    return some;
}

bool TestBackend::clearLog()
{
    return !control("POST", QStringLiteral("log/clear")).isUndefined();
}

QJsonArray TestBackend::terminals()
{
    return control("GET", QStringLiteral("term")).toArray();
}

bool TestBackend::termSend(const QByteArray &bytes, int id)
{
    QJsonObject body{{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}};
    // A negative id is left out of the message, so the choice of terminal is the server's.
    if (id >= 0)
        body.insert(QStringLiteral("id"), id);
    return !control("POST", QStringLiteral("term/send"), body).isUndefined();
}

bool TestBackend::termSendText(const QString &text, int id)
{
    QJsonObject body{{QStringLiteral("text"), text}};
    if (id >= 0)
        body.insert(QStringLiteral("id"), id);
    return !control("POST", QStringLiteral("term/send"), body).isUndefined();
}

bool TestBackend::termExit(const QJsonValue &code, const QString &error, int id)
{
    QJsonObject body{{QStringLiteral("code"), code}};
    // Tests for null, not empty: the default QString() sends no "error", while an empty text is
    // sent as one.
    if (!error.isNull())
        body.insert(QStringLiteral("error"), error);
    if (id >= 0)
        body.insert(QStringLiteral("id"), id);
    return !control("POST", QStringLiteral("term/exit"), body).isUndefined();
}
