#pragma once

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include "core/terminal/utf8_stream.h"
#include <QStringList>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QProcess;
class QTimer;
class LoginPathProbe;

// What the controller asks of one start of the local backend.
struct BackendOptions {
    int port = 7900;
    bool lan = false;
    QString token;      // "" = no token
    QString backendDir; // "" = search beside the application
};

enum class BackendStatus {
    Stopped,
    Starting,
    Running,  // a child this supervisor started answers
    External, // a server that already answered on the port is used
    Failed,
};

// "stopped", "starting", "running", "external" or "failed".
QString backendStatusName(BackendStatus status);

// The waits of the supervisor. Tests shorten them; the application keeps the defaults.
struct BackendTimings {
    int readinessProbes = 60;
    std::chrono::milliseconds probeInterval{500};
    std::chrono::milliseconds killDelay{8000};
    std::chrono::milliseconds loginShellTimeout{8000};
    std::chrono::milliseconds probeConnectTimeout{2000};
    std::chrono::milliseconds probeResponseTimeout{3000};
};

// Runs the local backend (bun dashboard/server.ts) as a child process, or finds one that
// already answers on the port. Everything happens on the thread that owns the object; the
// operations return at once and report through the signals.
//
// Where things are looked for, relative to the folder of the running executable (exeDir):
//   backend folder: exeDir/../share/velquora/backend (an installed tree), then the first
//                   "backend" folder beside exeDir or beside one of its 11 nearest ancestors
//                   (a build or unpacked tree);
//   bun program:    exeDir/../share/velquora/bun, then exeDir/bun, then the login PATH and the
//                   usual per-user install folders.
class LocalBackendImpl : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLogLines = 800;

    explicit LocalBackendImpl(QObject *parent = nullptr);
    // Stops a child this supervisor started, waiting for it (terminate, kill after the delay).
    ~LocalBackendImpl() override;

    void setTimings(const BackendTimings &timings) { timings_ = timings; }
    const BackendTimings &timings() const { return timings_; }
    // The folder the bundled backend and bun are looked for from; the executable's by default.
    void setApplicationDir(const QString &dir) { exeDir_ = dir; }
    QString applicationDir() const;

    BackendStatus status() const { return status_; }
    QString error() const { return error_; }
    QString backendDir() const { return backendDir_; }
    QStringList log() const { return log_; }
    bool stopping() const { return stopping_; }
    // True while a child process that this supervisor started exists.
    bool hasChild() const { return process_ != nullptr; }
    qint64 childPid() const;

    // Settles in Running, External or Failed (or Stopped when stop() interrupts it) and then
    // emits startFinished(). Ignored while starting or while a child exists; startFinished()
    // then still follows (at once, or when the start under way settles).
    void start(const BackendOptions &options);
    // Ends in Stopped and emits stopFinished(). A child gets the terminate signal and, when it
    // has not exited after the kill delay, the kill signal. An external server is ended only
    // when the process id file and its command line show that this application started it and
    // that process is the one listening on the port.
    void stop();
    // For quitting: stops any child this supervisor started, whatever the status, and cancels
    // a start under way; an external server keeps running. Always emits shutdownFinished().
    void shutdown();

    static QString pidFilePath();
    static bool isBackend(const QString &dir);
    static QString findBackend(const QString &dir, const QString &exeDir);
    static QString findBun(const QString &path, const QString &exeDir, const QProcessEnvironment &env);
    // Whether the process is a backend server: its command line names dashboard/server.ts.
    static bool isOurServer(qint64 pid);
    // Whether the process holds a socket listening on the TCP port.
    static bool listensOn(qint64 pid, int port);

Q_SIGNALS:
    void statusChanged(BackendStatus status, const QString &error);
    void logAppended(const QString &line);
    // After every status change and every log line.
    void changed();
    void startFinished();
    // A child that had come up (status running) ended without being asked to; the status is
    // already failed with the exit code in the error.
    void exitedUnexpectedly(int code);
    void stopFinished();
    void shutdownFinished();

private:
    void set(BackendStatus status, const QString &error = {});
    void append(const QString &line);
    void probe(int port, std::function<void(bool)> done);
    void afterProbe(bool answers);
    void afterLoginPath(const QString &path);
    void launch(const QString &bun, const QString &loginPath);
    void probeReadiness();
    void readOutput(bool errorChannel, bool flush);
    void onChildExited(int code);
    void finishChildExit(int code);
    void terminateChild();
    void finishStart();
    void finishStop();
    void emitLater(void (LocalBackendImpl::*signal)());

    BackendTimings timings_;
    QString exeDir_;
    QProcess *process_ = nullptr;
    BackendStatus status_ = BackendStatus::Stopped;
    QString error_;
    QString backendDir_;
    QStringList log_;
    bool stopping_ = false;
    // Set when we stop a child because it never answered (or could not be recorded): its exit
    // then ends the start with this error.
    QString abandonError_;
    bool startPending_ = false;
    // Bumped whenever a start is settled or cancelled, so late answers of its probes are dropped.
    quint64 generation_ = 0;
    int probesLeft_ = 0;
    BackendOptions options_;
    QNetworkAccessManager *net_ = nullptr;
    LoginPathProbe *loginProbe_ = nullptr;
    QTimer *killTimer_ = nullptr;
    bool killSent_ = false;
    Utf8Stream outDecoder_;
    Utf8Stream errDecoder_;
    QString outPartial_;
    QString errPartial_;
};
