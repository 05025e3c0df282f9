#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QProcess;

// One plain HTTP exchange made by the fixture itself (not by the code under test).
struct HttpResult {
    int status = 0; // 0 when no answer arrived
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;

    // The body parsed as JSON; undefined when it is not JSON.
    QJsonValue json() const;
    // The envelope's "result"; undefined when the body is no object.
    QJsonValue result() const;
};

using QueryList = QList<QPair<QString, QString>>;

// A fault installed on one /api/ path of the test backend. Unset fields keep the real answer:
// a delay alone delays it, a status with a body replaces it, hang never answers.
struct BackendFault {
    QString path;            // "/api/…"
    QString method;          // empty: every method
    int delayMs = 0;
    int status = -1;         // -1: keep the real answer
    QByteArray body;         // sent as raw bytes (may be invalid UTF-8)
    QString contentType;     // empty: application/json
    bool hang = false;
    int trickleMs = 0;       // sends the body one byte per trickleMs
    int times = -1;          // -1: until cleared
    QJsonObject headers;     // further answer headers, such as a redirect's "location"
};

// The test backend (tests/backend/dashboard/server.ts run by the pinned bun) on a free loopback
// port. start() waits, bounded, until GET /api/broker answers; the destructor stops the server
// (terminate, then kill). The control helpers talk to the server's control API synchronously
// through a local event loop; each returns false (or an empty value) on failure and leaves the
// reason in errorString().
class TestBackend {
public:
    explicit TestBackend(const QString &token = QString());
    ~TestBackend();
    TestBackend(const TestBackend &) = delete;
    TestBackend &operator=(const TestBackend &) = delete;

    bool start();
    void stop();
    // Stops the server and starts a new one on the same port (a backend that went away and came
    // back, as a client sees it).
    bool restart();
    bool isRunning() const;
    QString errorString() const;
    // Everything the server printed so far (standard output and error).
    QString serverOutput() const;
    // The server's process id while it runs (0 otherwise), for tests that signal it.
    qint64 processId() const;
    // The process whose end the server follows (see server.ts); this program's by default.
    // Takes effect at the next start.
    void setParentPid(qint64 pid);

    quint16 port() const;
    QString token() const;
    // "http://127.0.0.1:<port>" without a trailing slash.
    QUrl url() const;
    // The server URL with a path and a query; the token goes last when withToken and one is set.
    QUrl url(const QString &path, const QueryList &query = {}, bool withToken = true) const;
    // The same with the ws scheme, for /ws and /ws/term.
    QUrl wsUrl(const QString &path = QStringLiteral("/ws"), const QueryList &query = {},
               bool withToken = true) const;

    // Plain requests carrying the token as the application does (query "token" and bearer
    // header) when withToken and a token is set.
    HttpResult get(const QString &path, const QueryList &query = {}, bool withToken = true);
    HttpResult post(const QString &path, const QJsonValue &body = QJsonObject(), bool withToken = true);
    HttpResult request(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                       const QList<QPair<QByteArray, QByteArray>> &headers = {});

    // The control API. control() gives the answer's "result" (true when it has none) or an
    // undefined value on failure.
    QJsonValue control(const QByteArray &method, const QString &route, const QJsonValue &body = {});
    bool reset();
    bool loadState(const QJsonObject &model);
    QJsonObject model();
    QJsonObject dashboard();
    bool pushState();
    // While held, the model's changes push nothing, so an answer reaches the client before the
    // push it caused; releasing sends one push when any was held back.
    bool holdPushes(bool hold);
    bool sendWsText(const QString &text);
    bool closeSockets(const QString &which = QStringLiteral("ws"), int code = 1001);
    bool refuseUpgrades(int count, int status = 403, const QString &path = QString());
    QJsonObject sockets();
    bool setFault(const BackendFault &fault);
    bool clearFaults();
    // Every request the server received (/api/ and socket upgrades), in order; only those
    // to one path when path is given.
    QJsonArray requestLog(const QString &path = QString());
    bool clearLog();
    QJsonArray terminals();
    bool termSend(const QByteArray &bytes, int id = -1);
    bool termSendText(const QString &text, int id = -1);
    bool termExit(const QJsonValue &code, const QString &error = QString(), int id = -1);

private:
    bool startOnce(QString *reason, bool *portTaken, quint16 port = 0);
    QString backendDir() const;

    QString m_token;
    quint16 m_port = 0;
    qint64 m_parentPid = 0;
    QString m_error;
    QByteArray m_output;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_net;
};
