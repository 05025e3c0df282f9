/*
 * Supervises one local server, run as a bun child process, or adopts a server that already answers
 * on the port. A start goes step by step through callbacks: probe the port, find the backend
 * folder, get the login PATH, find bun, launch the child, then probe until it answers.
 * finishStart() and finishStop() are where starts and stops settle. A stop and a child that never
 * answered share terminateChild(), the kill timer and finishChildExit(), which reads stopping_ and
 * abandonError_ to tell the cases apart. generation_ goes up when a start settles or a stop
 * begins, so that late probe answers are dropped.
 */
#include "core/backend/local_backend.h"

#include "core/backend/login_path.h"
#include "core/net/redact.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <csignal>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
// Marks the supervisor's own lines, which share one log with the child's output.
const QString appPrefix = QStringLiteral("[app] ");

bool isProgramFile(const QString &path)
{
    const QFileInfo info(path);
    // The isFile() test matters because folders usually carry the execute bit too.
    return info.isFile() && info.isExecutable();
}

// A process killed by a signal reports the signal as a negative code, as the backend log
// has always shown it (-9 after a kill).
int exitCodeOf(int code, QProcess::ExitStatus status)
{
    // A child ended by signal 15 gives -15, while one that exits by itself with code 15 gives 15.
    return status == QProcess::CrashExit ? -code : code;
}
} // namespace

QString backendStatusName(BackendStatus status)
{
    switch (status) {
    case BackendStatus::Stopped:
        return QStringLiteral("stopped");
    case BackendStatus::Starting:
        return QStringLiteral("starting");
    case BackendStatus::Running:
        return QStringLiteral("running");
    case BackendStatus::External:
        return QStringLiteral("external");
    case BackendStatus::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new one is not handled.
    return QStringLiteral("stopped");
}

LocalBackendImpl::LocalBackendImpl(QObject *parent)
    : QObject(parent)
    , net_(new QNetworkAccessManager(this))
    , loginProbe_(new LoginPathProbe(this))
    , killTimer_(new QTimer(this))
{
    // The probe only ever talks to our own loopback port; a configured proxy must not see it.
    net_->setProxy(QNetworkProxy::NoProxy);
    killTimer_->setSingleShot(true);
    // The timer works in two stages. The first expiry sends the kill signal and arms the timer
    // again, the second gives the process up. With the default delay of 8 s that is 8 s and 16 s
    // after the terminate signal.
    QObject::connect(killTimer_, &QTimer::timeout, this, [this] {
        if (!process_)
            return;
        if (!killSent_) {
            killSent_ = true;
            process_->kill();
            killTimer_->start(timings_.killDelay);
            return;
        }
        // A process that outlives the kill signal (stuck in the kernel) must not hold up
        // quitting: give up on it. Deleting the QProcess would block until it ends, so it is
        // let go instead.
        QProcess *stuck = process_;
        // Disconnecting keeps a late exit of this process from being taken for that of a newer
        // child, and clearing the parent keeps our own destruction from deleting it.
        stuck->disconnect(this);
        stuck->setParent(nullptr);
        process_ = nullptr;
        append(appPrefix + QStringLiteral("the backend did not end after the kill signal (pid ") +
               QString::number(stuck->processId()) + QStringLiteral(")"));
        // No exit will be reported for the released process, so the pending start or stop is
        // settled here as if the kill had worked.
        finishChildExit(-9);
    });
    QObject::connect(loginProbe_, &LoginPathProbe::finished, this, [this](const QString &path) {
        // A path is used only while a start waits for it; one that arrives after the start has
        // settled, or once a child exists, is ignored.
        if (startPending_ && status_ == BackendStatus::Starting && !process_)
            afterLoginPath(path);
    });
}

LocalBackendImpl::~LocalBackendImpl()
{
    ++generation_;
    loginProbe_->cancel();
    if (!process_)
        return;
    // Quitting must not leave our child behind, whatever state it is in.
    process_->disconnect(this);
    // This blocks the thread: with the defaults up to 8 s after terminate and 3 s more after kill.
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(int(timings_.killDelay.count()))) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    // Reached only when we had a child. With an adopted server the destructor has already
    // returned, so the recorded id stays for a later run's stop().
    QFile::remove(pidFilePath());
}

QString LocalBackendImpl::applicationDir() const
{
    return exeDir_.isEmpty() ? QCoreApplication::applicationDirPath() : exeDir_;
}

qint64 LocalBackendImpl::childPid() const
{
    return process_ ? process_->processId() : 0;
}

QString LocalBackendImpl::pidFilePath()
{
    // There is one file whatever the port, so stop() has to check the port separately before it
    // trusts the recorded id.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backend.pid");
}

bool LocalBackendImpl::isBackend(const QString &dir)
{
    return QFileInfo(dir + QStringLiteral("/dashboard/server.ts")).isFile();
}

QString LocalBackendImpl::findBackend(const QString &dir, const QString &exeDir)
{
    // A folder the person chose is used as it is or not at all: searching elsewhere would
    // silently run another backend than the one they picked.
    if (!dir.isEmpty())
        return isBackend(dir) ? dir : QString();
    // The ".." is resolved in the text of the path: /usr/bin gives /usr/share/velquora/backend.
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/velquora/backend"));
    if (isBackend(installed))
        return installed;
    QDir folder(exeDir);
    // Twelve rounds cover exeDir and 11 ancestors. From /a/build the candidates are
    // /a/build/backend, /a/backend and /backend, and then cdUp() fails at the root and ends the
    // search.
    for (int i = 0; i < 12; ++i) {
        const QString candidate = folder.absolutePath() + QStringLiteral("/backend");
        if (isBackend(candidate))
            return candidate;
        if (!folder.cdUp())
            break;
    }
    return {};
}

QString LocalBackendImpl::findBun(const QString &path, const QString &exeDir, const QProcessEnvironment &env)
{
    // The order of this list is the order of preference: a bundled bun wins over one from the
    // PATH, and the fixed install folders come last.
    QStringList candidates{QDir::cleanPath(exeDir + QStringLiteral("/../share/velquora/bun")),
                           exeDir + QStringLiteral("/bun")};
    // Empty and relative entries would resolve against whatever folder we were started in.
    for (const QString &entry : path.split(QLatin1Char(':'))) {
        if (!entry.isEmpty() && QDir::isAbsolutePath(entry))
            candidates << entry + QStringLiteral("/bun");
    }
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = env.value(QStringLiteral("USERPROFILE"));
    if (!home.isEmpty() && QDir::isAbsolutePath(home)) {
        candidates << home + QStringLiteral("/.bun/bin/bun") << home + QStringLiteral("/.local/share/zantrel/bin/bun");
    }
    candidates << QStringLiteral("/opt/homebrew/bin/bun") << QStringLiteral("/usr/local/bin/bun");
    for (const QString &candidate : std::as_const(candidates)) {
        if (isProgramFile(candidate))
            return candidate;
    }
    return {};
}

bool LocalBackendImpl::isOurServer(qint64 pid)
{
    // kill() reads zero and negative ids as process groups, and a larger number would not survive
    // the cast to pid_t in stop().
    if (pid <= 0 || pid > INT_MAX)
        return false;
    QFile cmdline(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    QByteArray args = cmdline.readAll();
    // The kernel separates the arguments with NUL bytes; as spaces they form one readable text.
    args.replace('\0', ' ');
    return args.contains("dashboard/server.ts");
}

namespace {
// The inodes of the sockets listening on the TCP port, from one of the kernel's tables.
void listeningInodes(const QString &table, int port, QSet<QByteArray> &out)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.readLine(); // header
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (fields.size() < 10 || fields[3] != "0A") // 0A: listening
            continue;
        const QByteArray local = fields[1];
        // The port is the hexadecimal part after the last colon: 7900 appears as 1EDC. The address
        // before it is ignored, so a listener on any interface counts.
        const qsizetype colon = local.lastIndexOf(':');
        bool ok = false;
        if (colon < 0 || local.mid(colon + 1).toInt(&ok, 16) != port || !ok)
            continue;
        out.insert(fields[9]);
    }
}
} // namespace

bool LocalBackendImpl::listensOn(qint64 pid, int port)
{
    if (pid <= 0 || pid > INT_MAX || port <= 0)
        return false;
    // The lookup takes two steps: the kernel's tables lead from the port to socket inodes, and the
    // process's open descriptors show whether it holds one of them.
    QSet<QByteArray> inodes;
    listeningInodes(QStringLiteral("/proc/net/tcp"), port, inodes);
    // A server bound to an IPv6 socket is listed only in this second table, even when it also
    // accepts IPv4.
    listeningInodes(QStringLiteral("/proc/net/tcp6"), port, inodes);
    if (inodes.isEmpty())
        return false;
    const QString fdDir = QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/fd/");
    // The links in this folder that stand for sockets point to no real file, and QDir lists such
    // broken links only with the System filter. A folder we may not read gives an empty list, and
    // so the answer false.
    const QStringList fds = QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        char target[64];
        const QByteArray path = QFile::encodeName(fdDir + fd);
        // readlink() adds no terminating zero, so the length it returns has to be used to build
        // the text.
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        // For "socket:[12345]", 14 characters long, mid(8, 5) below cuts out 12345, the form in
        // which the tables give the inode.
        const QByteArray link(target, n);
        // "socket:[12345]"
        if (link.startsWith("socket:[") && link.endsWith(']') && inodes.contains(link.mid(8, link.size() - 9)))
            return true;
    }
    return false;
}

void LocalBackendImpl::set(BackendStatus status, const QString &error)
{
    // Both fields are stored before the signals go out, so a slot that asks for status() or
    // error() sees the new values. A call without an error clears the old one.
    status_ = status;
    error_ = error;
    Q_EMIT statusChanged(status_, error_);
    Q_EMIT changed();
}

void LocalBackendImpl::append(const QString &line)
{
    log_.append(line);
    // The oldest lines go first: at 801 lines one is removed.
    if (log_.size() > maxLogLines)
        log_.remove(0, log_.size() - maxLogLines);
    Q_EMIT logAppended(line);
    Q_EMIT changed();
}

void LocalBackendImpl::emitLater(void (LocalBackendImpl::*signal)())
{
    // The signal waits for the next turn of the event loop, so the caller's function returns
    // first. With this object as context, the call is dropped if the object is deleted before
    // then.
    QTimer::singleShot(0, this, [this, signal] { Q_EMIT(this->*signal)(); });
}

void LocalBackendImpl::start(const BackendOptions &options)
{
    // The status covers the time before a child exists, process_ the time after. External and
    // Failed without a child do not block, so a new start may follow them directly.
    if (process_ || status_ == BackendStatus::Starting) {
        // The start under way announces its own end; otherwise there is nothing to wait for.
        if (!startPending_)
            emitLater(&LocalBackendImpl::startFinished);
        return;
    }
    options_ = options;
    // Means that a startFinished() is still owed; finishStart() clears it, so one start gives one
    // signal.
    startPending_ = true;
    abandonError_.clear();
    set(BackendStatus::Starting);
    // The port is asked first, because a second server could not listen on a port that is already
    // taken.
    probe(options_.port, [this](bool answers) { afterProbe(answers); });
}

void LocalBackendImpl::afterProbe(bool answers)
{
    if (answers) {
        append(appPrefix + QStringLiteral("A dashboard server already answers on port ") +
               QString::number(options_.port) + QStringLiteral("; using it."));
        set(BackendStatus::External);
        finishStart();
        return;
    }
    backendDir_ = findBackend(options_.backendDir, applicationDir());
    if (backendDir_.isEmpty()) {
        set(BackendStatus::Failed, QStringLiteral("Backend folder not found (expected dashboard/server.ts)"));
        finishStart();
        return;
    }
    // Continues in afterLoginPath() through the connection made in the constructor.
    loginProbe_->start(QProcessEnvironment::systemEnvironment(), timings_.loginShellTimeout);
}

void LocalBackendImpl::afterLoginPath(const QString &path)
{
    const QString bun = findBun(path, applicationDir(), QProcessEnvironment::systemEnvironment());
    if (bun.isEmpty()) {
        set(BackendStatus::Failed, QStringLiteral("bun was not found. Install bun or set the backend folder in Settings."));
        finishStart();
        return;
    }
    if (options_.lan && options_.token.isEmpty()) {
        set(BackendStatus::Failed, QStringLiteral("LAN access needs an access token"));
        finishStart();
        return;
    }
    launch(bun, path);
}

void LocalBackendImpl::launch(const QString &bun, const QString &loginPath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folder of the chosen bun comes first, so that anything the server starts by the name
    // "bun" finds the same program.
    env.insert(QStringLiteral("PATH"), QFileInfo(bun).absolutePath() + QLatin1Char(':') + loginPath);
    env.insert(QStringLiteral("ZANTREL_NO_OPEN"), QStringLiteral("1"));
    env.insert(QStringLiteral("ZANTREL_STOP_BROKER_ON_EXIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("ZANTREL_WEB_PORT"), QString::number(options_.port));
    env.insert(QStringLiteral("ZANTREL_WEB_HOST"),
               options_.lan ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1"));
    // The inherited environment may already hold a token, which would otherwise apply to a start
    // that asked for none.
    if (options_.token.isEmpty())
        env.remove(QStringLiteral("ZANTREL_WEB_TOKEN"));
    else
        env.insert(QStringLiteral("ZANTREL_WEB_TOKEN"), options_.token);

    // The line names the program, folder and port but leaves out the token.
    append(appPrefix + bun + QStringLiteral(" dashboard/server.ts  (cwd ") + backendDir_ + QStringLiteral(", port ") +
           QString::number(options_.port) + (options_.lan ? QStringLiteral(", LAN") : QString()) +
           QStringLiteral(")"));

    // A child given up after the kill signal never had its output flushed; its unfinished line
    // must not be joined to the new child's first one.
    outDecoder_ = Utf8Stream();
    errDecoder_ = Utf8Stream();
    outPartial_.clear();
    errPartial_.clear();

    process_ = new QProcess(this);
    process_->setProgram(bun);
    // The relative path resolves against the working directory set below, and isOurServer()
    // searches for this same text in the command line.
    process_->setArguments({QStringLiteral("dashboard/server.ts")});
    process_->setWorkingDirectory(backendDir_);
    process_->setProcessEnvironment(env);
    // With an empty input a child that reads from it gets end of file instead of waiting.
    process_->setStandardInputFile(QProcess::nullDevice());
    QProcess *child = process_;
    QObject::connect(child, &QProcess::readyReadStandardOutput, this, [this] { readOutput(false, false); });
    QObject::connect(child, &QProcess::readyReadStandardError, this, [this] { readOutput(true, false); });
    QObject::connect(child, &QProcess::finished, this,
                     [this](int code, QProcess::ExitStatus status) { onChildExited(exitCodeOf(code, status)); });
    QObject::connect(child, &QProcess::errorOccurred, this, [this, child](QProcess::ProcessError error) {
        // QProcess sends no finished() after FailedToStart, so the start or stop is settled here.
        // A crash does bring finished() and is left to onChildExited().
        if (error != QProcess::FailedToStart || process_ != child)
            return;
        const QString text = child->errorString();
        // Cleared before any signal goes out, so listeners see no child. The object itself is
        // deleted later because this code runs inside one of its signals.
        process_ = nullptr;
        child->deleteLater();
        if (stopping_) {
            finishStop();
            return;
        }
        set(BackendStatus::Failed, text);
        finishStart();
    });
    QObject::connect(child, &QProcess::started, this, [this, child] {
        if (process_ != child)
            return;
        const QString file = pidFilePath();
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             out.write(QByteArray::number(child->processId())) > 0;
        if (!written) {
            // Without the file a later run could not recognise this server, so a child we
            // cannot record is not kept.
            abandonError_ = out.errorString();
            terminateChild();
            return;
        }
        out.close();
        // With the defaults, 60 probes with 500 ms between them give about 30 s, plus the time the
        // requests themselves take.
        probesLeft_ = timings_.readinessProbes;
        probeReadiness();
    });
    process_->start();
}

void LocalBackendImpl::probeReadiness()
{
    if (!process_ || stopping_ || !startPending_)
        return;
    if (probesLeft_ <= 0) {
        // A child that never answered would otherwise hold the port behind a "failed" status
        // and block every later start.
        abandonError_ = QStringLiteral("The backend did not answer within 30s");
        append(appPrefix + QStringLiteral("the backend did not answer in time; stopping it"));
        terminateChild();
        return;
    }
    --probesLeft_;
    // Remembers which start this probe belongs to; the number has moved on once that start has
    // settled or a stop has begun.
    const quint64 generation = generation_;
    probe(options_.port, [this, generation](bool answers) {
        if (generation != generation_ || !process_ || stopping_ || !abandonError_.isEmpty())
            return;
        if (answers) {
            set(BackendStatus::Running);
            finishStart();
            return;
        }
        // The wait can outlast its start. Without the comparison an old timer would add a second
        // chain of probes to a newer start and use up its probesLeft_ too fast.
        QTimer::singleShot(timings_.probeInterval, this, [this, generation] {
            if (generation == generation_)
                probeReadiness();
        });
    });
}

void LocalBackendImpl::probe(int port, std::function<void(bool)> done)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port) +
                                 QStringLiteral("/api/broker")));
    QNetworkReply *reply = net_->get(request);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    // abort() makes the reply finish, so a timeout reaches the same handler as an answer.
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    // Once the request is sent the timer starts again with the response limit: by default up to 2
    // s to connect and send, then up to 3 s for the answer.
    QObject::connect(reply, &QNetworkReply::requestSent, timer,
                     [this, timer] { timer->start(timings_.probeResponseTimeout); });
    const quint64 generation = generation_;
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, generation, done] {
        // A refused connection has no status code; the missing value reads as 0 and counts as no
        // answer.
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->readAll();
        reply->deleteLater();
        if (generation != generation_)
            return;
        // The probe sends no token, so a server that wants one may reply 401, which still shows
        // that it is up.
        done(code == 200 || code == 401);
    });
    timer->start(timings_.probeConnectTimeout);
}

void LocalBackendImpl::readOutput(bool errorChannel, bool flush)
{
    if (!process_)
        return;
    // Each channel has its own decoder and unfinished line, so pieces of the two streams never mix
    // within a line.
    Utf8Stream &decoder = errorChannel ? errDecoder_ : outDecoder_;
    QString &partial = errorChannel ? errPartial_ : outPartial_;
    const QByteArray bytes = errorChannel ? process_->readAllStandardError() : process_->readAllStandardOutput();
    partial += decoder.decode(bytes);
    if (flush)
        partial += decoder.flush();
    qsizetype from = 0;
    // Only complete lines are logged. For "a\r\nb\nc" the loop appends "a" and "b", from ends at
    // 5, and "c" stays until more output or the flush.
    for (qsizetype nl = partial.indexOf(QLatin1Char('\n')); nl >= 0; nl = partial.indexOf(QLatin1Char('\n'), from)) {
        QString line = partial.mid(from, nl - from);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        from = nl + 1;
        // Redaction works on whole lines, so a token split between two reads is in one piece again
        // by the time it is looked for.
        append(redactSecret(line, options_.token));
    }
    partial.remove(0, from);
    // At the end of the child no newline will follow, so the rest is logged as a last line.
    if (flush && !partial.isEmpty()) {
        const QString line = partial;
        partial.clear();
        append(redactSecret(line, options_.token));
    }
}

void LocalBackendImpl::onChildExited(int code)
{
    if (!process_)
        return;
    // The remaining output must be read while process_ is set, as readOutput() returns without it;
    // it also lands in the log ahead of the exit line.
    readOutput(false, true);
    readOutput(true, true);
    process_->disconnect(this);
    process_->deleteLater();
    process_ = nullptr;
    append(appPrefix + QStringLiteral("backend exited with code ") + QString::number(code));
    finishChildExit(code);
}

void LocalBackendImpl::finishChildExit(int code)
{
    // A timer left running would send its kill signal to the next child.
    killTimer_->stop();
    killSent_ = false;
    if (stopping_) {
        finishStop();
        return;
    }
    // The recorded process is gone: a later stop must not find its id, which the system may
    // hand to an unrelated process.
    QFile::remove(pidFilePath());
    if (!abandonError_.isEmpty()) {
        // Copied and cleared before the signals, because a listener of startFinished() may begin a
        // new start that must not inherit this error.
        const QString error = abandonError_;
        abandonError_.clear();
        set(BackendStatus::Failed, error);
        finishStart();
        return;
    }
    // Read before finishStart() clears the flag. An exit during the readiness probes is reported
    // by startFinished() alone, a later one by exitedUnexpectedly() alone.
    const bool wasRunning = !startPending_;
    set(BackendStatus::Failed, QStringLiteral("The backend exited (code ") + QString::number(code) +
                                   QStringLiteral("). See the backend log."));
    finishStart();
    if (wasRunning)
        Q_EMIT exitedUnexpectedly(code);
}

void LocalBackendImpl::terminateChild()
{
    if (!process_)
        return;
    process_->terminate();
    // A running timer keeps its deadline: a stop() that arrives while an unresponsive child is
    // being ended does not grant it a fresh delay.
    if (!killTimer_->isActive()) {
        killSent_ = false;
        killTimer_->start(timings_.killDelay);
    }
}

void LocalBackendImpl::finishStart()
{
    if (!startPending_)
        return;
    // The flag and the generation change before the signal, so a listener can call start() from
    // its slot.
    startPending_ = false;
    ++generation_;
    Q_EMIT startFinished();
}

void LocalBackendImpl::stop()
{
    // A second call joins the stop under way, and one stopFinished() serves both.
    if (stopping_)
        return;
    stopping_ = true;
    ++generation_;
    loginProbe_->cancel();
    // The rest follows when the child exits: finishChildExit() sees stopping_ and calls
    // finishStop(). Until then the status stays as it was.
    if (process_) {
        terminateChild();
        return;
    }
    if (status_ == BackendStatus::External) {
        QFile file(pidFilePath());
        bool ok = false;
        qint64 pid = 0;
        // With a missing or unreadable file, or text that is not a number, ok stays false and no
        // signal is sent.
        if (file.open(QIODevice::ReadOnly))
            pid = QString::fromUtf8(file.readAll()).trimmed().toLongLong(&ok);
        // The id may be stale and reused: only the backend that answers on our port is ended.
        if (ok && isOurServer(pid) && listensOn(pid, options_.port) && ::kill(pid_t(pid), SIGTERM) == 0) {
            // The server is only signalled, not waited for, so it may still hold the port for a
            // moment after stopFinished().
            append(appPrefix + QStringLiteral("stopped backend from an earlier run (pid ") + QString::number(pid) +
                   QStringLiteral(")"));
        } else {
            // The status still becomes Stopped below, although that server goes on answering.
            append(appPrefix + QStringLiteral("the server on this port was not started by this app; leaving it running"));
        }
    }
    finishStop();
}

void LocalBackendImpl::finishStop()
{
    QFile::remove(pidFilePath());
    abandonError_.clear();
    set(BackendStatus::Stopped);
    // Cleared before the two signals below, so the exit of a child started from their slots is not
    // taken for part of this stop.
    stopping_ = false;
    // A start that the stop cut short ends here, in stopped: before stopFinished, whose listeners
    // may start anew and must not have their new start ended by the old one's end.
    finishStart();
    Q_EMIT stopFinished();
}

void LocalBackendImpl::shutdown()
{
    // An adopted server meets neither condition, so it is left running and its process id file is
    // kept.
    if (!process_ && !startPending_) {
        emitLater(&LocalBackendImpl::shutdownFinished);
        return;
    }
    // Connected before stop(), which emits stopFinished() before it returns when there is no
    // child. If a stop is already under way, stop() does nothing and this waits for that one. The
    // single shot keeps later stops from reporting a shutdown.
    QObject::connect(
        this, &LocalBackendImpl::stopFinished, this, [this] { Q_EMIT shutdownFinished(); },
        Qt::SingleShotConnection);
    stop();
}
