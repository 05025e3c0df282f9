// The supervisor with real child processes: our test backend run by the real bun, and small
// fake bun programs for children that fail, never answer or flood the log.
#include "core/backend/local_backend.h"
#include "tests/support/free_port.h"

#include "tests/support/test_backend.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {
// Empty when the variable is not set. The paths built on it then start at "/tests/backend", and
// the check for bun in initTestCase() stops the run.
QString sourceDir()
{
    return qEnvironmentVariable("VELQUORA_SOURCE_DIR");
}

QString testBackendDir()
{
    return sourceDir() + "/tests/backend";
}

QString realBun()
{
    return testBackendDir() + "/node_modules/.bin/bun";
}

// The status of GET /api/broker, 0 when nothing answers.
int brokerStatus(quint16 port)
{
    // The manager bypasses any proxy set for the machine, so the answer can only come from the
    // loopback port itself.
    QNetworkAccessManager net;
    net.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/broker").arg(port))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the wait to 5 seconds. The loop is the timer's context object, so a timer still
    // pending when the function returns is dropped with it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // A refused connection also finishes the reply but carries no status attribute, and toInt()
    // turns that into 0. An answer such as 401 counts as a network error for Qt, yet its status is
    // still there.
    const int status = reply->isFinished() ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    // Ends a request that ran into the time limit; a reply that has finished is not affected.
    reply->abort();
    reply->deleteLater();
    return status;
}

// True while the process exists and has not ended. A child that has exited but was not yet waited
// for still has an entry in the process table, so the signal test alone would call it alive; its
// state in /proc decides.
bool alive(qint64 pid)
{
    // Signal 0 sends nothing and only tests for existence. Ids of 0 and below are refused first,
    // because kill() takes them as process groups or as every process it may reach.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself contain a ')', so the last one marks
    // its end. In "42 (sh) Z 1" it is at index 6, and the state letter follows at index 8.
    const qsizetype close = line.lastIndexOf(')');
    // Z marks a process that has ended and waits to be collected, which counts as dead here. A
    // line without ')' counts as alive.
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// Reads the environment the process was started with, so the tests see what the supervisor really
// handed to its child. The map is empty when the process is gone or may not be read.
QMap<QString, QString> environmentOf(qint64 pid)
{
    QMap<QString, QString> env;
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return env;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const qsizetype eq = entry.indexOf('=');
        // The first '=' ends the name, so a value may contain more of them: "A=b=c" gives "b=c".
        // The empty piece after the last zero byte has no '=' and is skipped.
        if (eq > 0)
            env.insert(QString::fromUtf8(entry.left(eq)), QString::fromUtf8(entry.mid(eq + 1)));
    }
    return env;
}

// A missing file gives a null string. Tests compare the content with the bare number, so even a
// line end after the id would make them fail.
QString readPidFile()
{
    QFile file(LocalBackendImpl::pidFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// QVERIFY in a helper returns from the helper only: the test is marked as failed but its remaining
// steps still run. The same holds for makeProgram().
void writePidFile(const QByteArray &content)
{
    QDir().mkpath(QFileInfo(LocalBackendImpl::pidFilePath()).absolutePath());
    QFile file(LocalBackendImpl::pidFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void makeProgram(const QString &path, const QByteArray &script)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(script);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
public:
    // A null value removes the variable, while an empty one that is not null sets it to nothing.
    // The name is kept as a pointer, so it must outlive the guard; the tests pass literals.
    EnvGuard(const char *name, const QByteArray &value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Runs on early returns too, so a failed QVERIFY or QCOMPARE does not leak the changed
    // variable into the next test.
    ~EnvGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    // Tells a variable that was not set from one that was set but empty, which qgetenv() alone
    // would not make plain.
    bool had_;
    QByteArray old_;
};

// How long a child may take to end after the terminate signal before it is killed. A backend
// that should end cleanly gets far longer than it needs on a loaded machine: its exit ends the
// wait, so the grace costs nothing. Children that ignore the signal are killed sooner.
constexpr std::chrono::milliseconds cleanExitGrace{30000};
constexpr std::chrono::milliseconds killSoon{400};

// Fields not assigned here keep the defaults of BackendTimings. Tests that need other probe
// settings change them on the returned copy.
BackendTimings quickTimings(std::chrono::milliseconds killDelay = cleanExitGrace)
{
    BackendTimings t;
    t.killDelay = killDelay;
    t.loginShellTimeout = std::chrono::milliseconds(5000);
    return t;
}

// QSignalSpy::wait() only notices signals that arrive after it is called, so one already recorded
// must be checked first or the wait would run to its limit. A spy used twice has to be cleared in
// between, as the old count would end the second wait at once.
bool waitFor(QSignalSpy &spy, int ms = 60000)
{
    return spy.count() > 0 || spy.wait(ms);
}

// Counts lines, not occurrences: a line that holds the part twice adds one. An empty part matches
// every line.
int countLines(const QStringList &log, const QString &part)
{
    int n = 0;
    for (const QString &line : log)
        n += line.contains(part) ? 1 : 0;
    return n;
}
} // namespace

// Each test builds its own supervisor and uses a port of its own. What they share is the home
// folder, the folder with the bun link and the one pid file path, so tests in this process must
// run one after another.
class TestLocalBackend : public QObject {
    Q_OBJECT
private:
    QTemporaryDir appDir_; // stands for the folder of the installed executable, with bun beside it
    QTemporaryDir home_;   // a home of our own: other checkouts run this test at the same time

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        // Guards the real user's files: the tests delete and overwrite the pid file, so its path
        // must lie in the temporary home before any of them runs.
        QVERIFY(LocalBackendImpl::pidFilePath().startsWith(home_.path()));
        QVERIFY2(QFileInfo(realBun()).isExecutable(), "run scripts/setup to install the test backend's bun");
        // Servers we start end themselves if this test dies before it can stop them.
        qputenv("VELQUORA_TEST_PARENT_PID", QByteArray::number(QCoreApplication::applicationPid()));
        // A symbolic link is enough: the supervisor finds bun under this folder's path, which the
        // launch line and PATH are later compared with, while the real program runs.
        QVERIFY(QFile::link(realBun(), appDir_.path() + "/bun"));
    }

    void init()
    {
        // Runs before every test and every data row. A pid file left by a failed test would
        // otherwise be taken for the trace of an earlier run.
        QFile::remove(LocalBackendImpl::pidFilePath());
    }

    // The rows combine a token given in the options with one already in the environment. The
    // options alone decide: without a token there the child must get none, even if the app
    // inherited one.
    void startsChosenBackendAndStopsItOnShutdown_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("inherited");
        QTest::newRow("no token") << QString() << QByteArray();
        QTest::newRow("token") << QStringLiteral("s3cret+T0ken") << QByteArray();
        QTest::newRow("inherited token is removed") << QString() << QByteArray("inherited-T0ken");
        QTest::newRow("own token replaces the inherited one") << QStringLiteral("mine-T0ken") << QByteArray("inherited-T0ken");
    }
    void startsChosenBackendAndStopsItOnShutdown()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, inherited);
        // An empty column becomes a null value, which unsets the variable. A token set in the
        // shell that runs the tests therefore cannot change the rows that expect none.
        EnvGuard inheritedToken("ZANTREL_WEB_TOKEN", inherited.isEmpty() ? QByteArray() : inherited);
        LocalBackendImpl backend;
        backend.setTimings(quickTimings());
        backend.setApplicationDir(appDir_.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        QSignalSpy statuses(&backend, &LocalBackendImpl::statusChanged);
        const quint16 port = freeTestPort();
        // The fields are the port, LAN access, the token and the backend folder. The result does
        // not come from the call but later, through startFinished.
        backend.start(BackendOptions{port, false, token, testBackendDir()});
        QCOMPARE(backend.status(), BackendStatus::Starting);
        QVERIFY(waitFor(started));
        QCOMPARE(backend.status(), BackendStatus::Running);
        QCOMPARE(backend.error(), QString());
        QCOMPARE(backend.backendDir(), testBackendDir());
        // One change to Starting and one to Running; a repeated or extra notification would raise
        // the count.
        QCOMPARE(statuses.count(), 2);
        QVERIFY(backend.hasChild());

        const qint64 pid = backend.childPid();
        QCOMPARE(readPidFile(), QString::number(pid));
        QVERIFY(LocalBackendImpl::isOurServer(pid));
        const QString launch = "[app] " + appDir_.path() + "/bun dashboard/server.ts  (cwd " + testBackendDir() +
                               ", port " + QString::number(port) + ")";
        // The count matches parts of lines and rules out a second launch. The check after it needs
        // a whole line, so nothing may be added to the text either.
        QCOMPARE(countLines(backend.log(), launch), 1);
        QVERIFY(backend.log().contains(launch));

        const QMap<QString, QString> env = environmentOf(pid);
        QCOMPARE(env.value("ZANTREL_NO_OPEN"), QStringLiteral("1"));
        QCOMPARE(env.value("ZANTREL_STOP_BROKER_ON_EXIT"), QStringLiteral("1"));
        QCOMPARE(env.value("ZANTREL_WEB_PORT"), QString::number(port));
        QCOMPARE(env.value("ZANTREL_WEB_HOST"), QStringLiteral("127.0.0.1"));
        // Without a token the variable must be absent, not merely empty; value() alone would
        // return an empty string in both cases.
        QCOMPARE(env.contains("ZANTREL_WEB_TOKEN"), !token.isEmpty());
        QCOMPARE(env.value("ZANTREL_WEB_TOKEN"), token);
        // The colon makes sure that the first entry is this very folder and not one whose name
        // only begins the same way.
        QVERIFY2(env.value("PATH").startsWith(appDir_.path() + ":"), qPrintable(env.value("PATH")));
        // The server demands the token exactly when one was given.
        QCOMPARE(brokerStatus(port), token.isEmpty() ? 200 : 401);
        if (!token.isEmpty())
            QCOMPARE(countLines(backend.log(), token), 0);
        // The control character stands in when nothing was inherited: an empty search text would
        // match every log line and the count could not be 0.
        QCOMPARE(countLines(backend.log(), QString::fromUtf8(inherited.isEmpty() ? "\x01" : inherited.constData())), 0);

        // The spy exists before the call, so the signal is recorded even if it is sent from within
        // shutdown().
        QSignalSpy down(&backend, &LocalBackendImpl::shutdownFinished);
        backend.shutdown();
        QVERIFY(waitFor(down));
        QCOMPARE(down.count(), 1);
        QCOMPARE(backend.status(), BackendStatus::Stopped);
        QVERIFY(!backend.hasChild());
        QVERIFY(!QFile::exists(LocalBackendImpl::pidFilePath()));
        QVERIFY(!alive(pid));
        // Code 0 shows that the server ended by itself after the terminate signal. A kill after
        // the grace period would show as -9.
        QCOMPARE(backend.log().last(), QStringLiteral("[app] backend exited with code 0"));
        QCOMPARE(brokerStatus(port), 0);
    }

    void killsChildThatIgnoresTerminate()
    {
        // The child inherits this variable from the test, which makes the server report the
        // terminate signal and carry on.
        EnvGuard ignore("VELQUORA_TEST_IGNORE_SIGTERM", "1");
        LocalBackendImpl backend;
        // The server says that it ignored the signal: it needs the time to print that line
        // before the kill, even on a loaded machine.
        backend.setTimings(quickTimings(std::chrono::milliseconds(5000)));
        backend.setApplicationDir(appDir_.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        const quint16 port = freeTestPort();
        backend.start(BackendOptions{port, false, QString(), testBackendDir()});
        QVERIFY(waitFor(started));
        QCOMPARE(backend.status(), BackendStatus::Running);
        const qint64 pid = backend.childPid();

        QSignalSpy stopped(&backend, &LocalBackendImpl::stopFinished);
        backend.stop();
        // stop() returns while the child is still running; stopping() stays true until the end of
        // the child is reported through stopFinished.
        QVERIFY(backend.stopping());
        QVERIFY(waitFor(stopped));
        QVERIFY(!backend.stopping());
        QCOMPARE(backend.status(), BackendStatus::Stopped);
        QCOMPARE(backend.error(), QString());
        QVERIFY(!alive(pid));
        const QStringList log = backend.log();
        const qsizetype ignored = log.indexOf("ignoring SIGTERM");
        QVERIFY2(ignored >= 0, "the terminate signal came first");
        // An end by a signal is logged as the negative signal number, so SIGKILL gives -9 and
        // SIGTERM would give -15.
        QCOMPARE(log.last(), QStringLiteral("[app] backend exited with code -9"));
        QVERIFY(!QFile::exists(LocalBackendImpl::pidFilePath()));
    }

    // A refusal with 401 is an answer too: it proves that a server holds the port, so no second
    // one may be started there. The supervisor gets no token in either row.
    void usesServerThatAlreadyAnswers_data()
    {
        QTest::addColumn<QString>("serverToken");
        QTest::newRow("open server") << QString();
        QTest::newRow("server that demands a token (401)") << QStringLiteral("other");
    }
    void usesServerThatAlreadyAnswers()
    {
        QFETCH(QString, serverToken);
        TestBackend server(serverToken);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        LocalBackendImpl backend;
        backend.setTimings(quickTimings());
        backend.setApplicationDir(appDir_.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        backend.start(BackendOptions{server.port(), false, QString(), testBackendDir()});
        QVERIFY(waitFor(started));
        QCOMPARE(backend.status(), BackendStatus::External);
        QCOMPARE(backend.error(), QString());
        QVERIFY(!backend.hasChild());
        // Compares the whole log, so a launch line or any other extra entry would fail the test as
        // well.
        QCOMPARE(backend.log(), QStringList{QStringLiteral("[app] A dashboard server already answers on port %1; using it.")
                                                .arg(server.port())});
        QVERIFY(!QFile::exists(LocalBackendImpl::pidFilePath()));

        // Quitting leaves a server that we did not start alone.
        QSignalSpy down(&backend, &LocalBackendImpl::shutdownFinished);
        backend.shutdown();
        QVERIFY(waitFor(down));
        QCOMPARE(backend.status(), BackendStatus::External);
        QVERIFY(server.isRunning());
        // brokerStatus() sends no token, so the open server gives 200 and the other one 401. A
        // result of 0 would mean that quitting had ended it.
        QVERIFY(brokerStatus(server.port()) == 200 || brokerStatus(server.port()) == 401);
    }

    // A pid file is only a hint, since its number may be stale, reused or damaged. Only the first
    // row names a process that stop() may end; in the others that process and the server on the
    // port must both survive.
    void stopOfExternalServerChecksPidFile_data()
    {
        QTest::addColumn<QString>("pidFile"); // "earlier run", "other program", or the file's content
        QTest::addColumn<bool>("ours");
        QTest::newRow("our backend from an earlier run") << "earlier run" << true;
        QTest::newRow("another program") << "other program" << false;
        // A stale id now used by a process whose command line happens to name the server file,
        // while our backend's port is served by another process.
        QTest::newRow("unrelated process naming the server") << "naming the server" << false;
        QTest::newRow("not a number") << "abc" << false;
        // As a target for kill(), -1 means every process the user may signal and 0 the caller's
        // own process group, so neither may ever be passed on.
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("empty") << "" << false;
        // A null string writes no file, unlike the empty string above, which writes an empty one.
        QTest::newRow("no file") << QString() << false;
    }
    void stopOfExternalServerChecksPidFile()
    {
        QFETCH(QString, pidFile);
        QFETCH(bool, ours);
        std::unique_ptr<TestBackend> fixture;
        QProcess earlier;
        QProcess other;
        quint16 port = 0;
        qint64 pid = 0;
        // Plays a backend left by an earlier run: the real server, started here without the
        // supervisor. The other rows use the fixture as the server and need the pid file to point
        // elsewhere.
        if (pidFile == "earlier run") {
            port = freeTestPort();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ZANTREL_WEB_PORT", QString::number(port));
            earlier.setProcessEnvironment(env);
            earlier.setWorkingDirectory(testBackendDir());
            earlier.start(realBun(), {"dashboard/server.ts"});
            QVERIFY(earlier.waitForStarted());
            // A started process does not listen yet. The supervisor must find the port answering,
            // or it would try to launch a child of its own.
            QTRY_COMPARE_WITH_TIMEOUT(brokerStatus(port), 200, 30000);
            pid = earlier.processId();
        } else {
            fixture = std::make_unique<TestBackend>();
            QVERIFY2(fixture->start(), qPrintable(fixture->errorString()));
            port = fixture->port();
        }
        if (pidFile == "naming the server") {
            // The word after the command string becomes the shell's $0, so the server's name
            // appears in its command line. The trailing ":" keeps the shell from replacing itself
            // with sleep, which would lose that word. isOurServer() accepts this process, so
            // stop() must look at more than the name.
            other.start("sh", {"-c", "sleep 60; :", "dashboard/server.ts"});
            QVERIFY(other.waitForStarted());
            pid = other.processId();
            // The child may not have replaced its image yet when the start is reported.
            QTRY_VERIFY_WITH_TIMEOUT(LocalBackendImpl::isOurServer(pid), 10000);
        }
        if (pidFile == "other program") {
            other.start("sleep", {"60"});
            QVERIFY(other.waitForStarted());
            pid = other.processId();
        }
        // Rows with a real process write its id and the others their literal text. In the "no
        // file" row neither branch applies.
        if (pid)
            writePidFile(QByteArray::number(pid));
        else if (!pidFile.isNull())
            writePidFile(pidFile.toUtf8());

        LocalBackendImpl backend;
        backend.setTimings(quickTimings());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        // No backend folder or application folder is given: with a server already on the port, the
        // start settles as External without needing either.
        backend.start(BackendOptions{port, false, QString(), QString()});
        QVERIFY(waitFor(started));
        QCOMPARE(backend.status(), BackendStatus::External);

        QSignalSpy stopped(&backend, &LocalBackendImpl::stopFinished);
        backend.stop();
        QVERIFY(waitFor(stopped));
        // Stopped describes the supervisor, not the port: the status is the same whether the
        // server was ended or left running.
        QCOMPARE(backend.status(), BackendStatus::Stopped);
        QVERIFY(!QFile::exists(LocalBackendImpl::pidFilePath()));
        if (ours) {
            QCOMPARE(backend.log().last(), QStringLiteral("[app] stopped backend from an earlier run (pid %1)").arg(pid));
            // The server is a child of this test, not of the supervisor, so its end has to be
            // collected here.
            QVERIFY(earlier.waitForFinished(10000));
        } else {
            QCOMPARE(backend.log().last(),
                     QStringLiteral("[app] the server on this port was not started by this app; leaving it running"));
            QVERIFY(brokerStatus(port) == 200);
            // Rows with literal content leave the id at 0. Otherwise it belongs to the other
            // program, which must have been spared and is ended here so that it does not outlive
            // the test.
            if (pid) {
                QVERIFY(alive(pid));
                other.kill();
                other.waitForFinished();
            }
        }
    }

    void childExitingOnItsOwnRemovesThePidFile()
    {
        LocalBackendImpl backend;
        backend.setTimings(quickTimings());
        backend.setApplicationDir(appDir_.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        QSignalSpy lost(&backend, &LocalBackendImpl::exitedUnexpectedly);
        const quint16 port = freeTestPort();
        backend.start(BackendOptions{port, false, QString(), testBackendDir()});
        QVERIFY(waitFor(started));
        QCOMPARE(backend.status(), BackendStatus::Running);
        const qint64 pid = backend.childPid();
        QCOMPARE(readPidFile(), QString::number(pid));
        // Together these show that the check depends on the port: the same process is accepted for
        // the port it serves and refused for another free one.
        QVERIFY(LocalBackendImpl::listensOn(pid, port));
        QVERIFY(!LocalBackendImpl::listensOn(pid, freeTestPort()));

        // Kills the child from outside, without stop(), so the supervisor has to treat the end as
        // a loss.
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(waitFor(lost));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.first().first().toInt(), -9);
        QCOMPARE(backend.status(), BackendStatus::Failed);
        QCOMPARE(backend.error(), QStringLiteral("The backend exited (code -9). See the backend log."));
        QVERIFY(!backend.hasChild());
        // The id is no longer ours: nothing may find it later and end whatever now has it.
        QVERIFY(!QFile::exists(LocalBackendImpl::pidFilePath()));
        // The start was already reported, so the later loss arrives only through
        // exitedUnexpectedly and does not settle the start again.
        QCOMPARE(started.count(), 1);
    }

    // A child that prints the token, raw or encoded as an address or a form would carry it.
    void logHidesEveryFormOfTheToken()
    {
        // Built from characters that encodings treat differently. Its letters are lower case, so
        // toLower() below changes only the hex digits, as in "%2B" to "%2b".
        const QString token = QStringLiteral("t0k+/=&~!* (x)");
        // The forms differ in detail: percent encoding leaves "~" as it is, the fourth form also
        // keeps "!*()", and the form body writes the space as "+" and "~" as "%7E". Masking just
        // one spelling would let the others through.
        const QStringList forms{
            token,
            QString::fromLatin1(QUrl::toPercentEncoding(token)),
            QString::fromLatin1(QUrl::toPercentEncoding(token)).toLower(),
            QString::fromLatin1(QUrl::toPercentEncoding(token, "!*'()")),
            QStringLiteral("t0k%2B%2F%3D%26%7E%21*+%28x%29"), // a form body's encoding
        };
        QTemporaryDir tmp;
        QByteArray script = "#!/bin/sh\n";
        // Each form is printed twice on a line, as a query value and in plain text, so masking
        // only the first occurrence would show. The text is an argument to "%s", which keeps
        // printf from reading the percent signs as formats.
        for (const QString &form : forms)
            script += "printf '%s\\n' 'GET /ws?session=1&token=" + form.toUtf8() + "&x=1 seen " + form.toUtf8() + "'\n";
        script += "exit 3\n";
        makeProgram(tmp.path() + "/bun", script);
        LocalBackendImpl backend;
        BackendTimings timings = quickTimings();
        // Longer than the 15 seconds waited below, so the start has to settle through the child's
        // exit and not through a later probe.
        timings.probeInterval = std::chrono::milliseconds(20000);
        backend.setTimings(timings);
        backend.setApplicationDir(tmp.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        backend.start(BackendOptions{freeTestPort(), false, token, testBackendDir()});
        QVERIFY(waitFor(started, 15000));
        const QStringList log = backend.log();
        QCOMPARE(countLines(log, "seen ***"), forms.size());
        for (const QString &line : log) {
            for (const QString &form : forms)
                QVERIFY2(!line.contains(form), qPrintable(line));
            // All forms begin with these three characters, so this also catches a token that was
            // masked only in part.
            QVERIFY2(!line.contains(QStringLiteral("t0k")), qPrintable(line));
        }
    }

    // Each row breaks one condition and leaves the others intact, so the exact error text shows
    // which check ended the start.
    void failsBeforeStartingAChild_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("error");
        QTest::newRow("chosen folder without the script")
            << "folder" << "Backend folder not found (expected dashboard/server.ts)";
        QTest::newRow("no bun anywhere") << "bun" << "bun was not found. Install bun or set the backend folder in Settings.";
        QTest::newRow("LAN without a token") << "lan" << "LAN access needs an access token";
    }
    void failsBeforeStartingAChild()
    {
        QFETCH(QString, case_);
        QFETCH(QString, error);
        QTemporaryDir tmp;
        // A login shell that only knows an empty folder, and a home without bun.
        makeProgram(tmp.path() + "/sh", "#!/bin/sh\nprintf '__PATH__" + tmp.path().toUtf8() + "/none__END__'\n");
        // The script stands in for the login shell and prints its fixed PATH between markers
        // whatever it is asked. Without it, a bun installed on the machine could be found and the
        // "bun" row would not fail.
        EnvGuard shell("SHELL", (tmp.path() + "/sh").toUtf8());
        EnvGuard home("HOME", tmp.path().toUtf8());
        LocalBackendImpl backend;
        backend.setTimings(quickTimings());
        // Only the "bun" row gets a folder without bun; the other rows have one at hand and must
        // fail for their own reason.
        backend.setApplicationDir(case_ == "bun" ? tmp.path() : appDir_.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        BackendOptions options{freeTestPort(), case_ == "lan", QString(), testBackendDir()};
        if (case_ == "folder") {
            // The executable's folder has a backend beside it, which must not be used instead.
            options.backendDir = tmp.path();
        }
        backend.start(options);
        QVERIFY(waitFor(started));
        QCOMPARE(started.count(), 1);
        QCOMPARE(backend.status(), BackendStatus::Failed);
        QCOMPARE(backend.error(), error);
        QVERIFY(!backend.hasChild());
        QVERIFY(!QFile::exists(LocalBackendImpl::pidFilePath()));
        QCOMPARE(countLines(backend.log(), "dashboard/server.ts  (cwd"), 0);
        // A chosen folder that is refused is not reported as the backend's folder. In the other
        // rows the folder had been accepted, so it stays known although the start failed.
        QCOMPARE(backend.backendDir(), case_ == "folder" ? QString() : testBackendDir());
    }

    void childExitingWhileStartingEndsTheWait()
    {
        QTemporaryDir tmp;
        // The output covers the log's edge cases: more lines than it keeps, a token, a byte that
        // is not valid UTF-8, a line ending in carriage return and line feed, and a last line
        // without an end.
        makeProgram(tmp.path() + "/bun",
                    "#!/bin/sh\n"
                    "i=0; while [ $i -lt 900 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                    "echo 'token is tok-123 here'\n"
                    "printf 'bad \\377 byte\\r\\n'\n"
                    "printf 'no line end'\n"
                    "exit 1\n");
        LocalBackendImpl backend;
        BackendTimings timings = quickTimings();
        timings.probeInterval = std::chrono::milliseconds(20000); // only the exit can end the wait early
        backend.setTimings(timings);
        backend.setApplicationDir(tmp.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        backend.start(BackendOptions{freeTestPort(), false, QStringLiteral("tok-123"), testBackendDir()});
        QVERIFY(waitFor(started, 15000));
        QCOMPARE(backend.status(), BackendStatus::Failed);
        QCOMPARE(backend.error(), QStringLiteral("The backend exited (code 1). See the backend log."));
        QVERIFY(!backend.hasChild());
        const QStringList log = backend.log();
        // The launch line, 903 lines of output and the exit line: the oldest 105 are gone.
        QCOMPARE(log.size(), LocalBackendImpl::maxLogLines);
        QCOMPARE(log.first(), QStringLiteral("line 104"));
        QCOMPARE(log.last(), QStringLiteral("[app] backend exited with code 1"));
        QCOMPARE(countLines(log, "tok-123"), 0);
        QVERIFY(log.contains("token is *** here"));
        // The invalid byte becomes one replacement character. The match is against a whole line,
        // so the carriage return must be gone too.
        QVERIFY(log.contains(QString::fromUtf16(u"bad \uFFFD byte")));
        // Output without a line end cannot wait for one once the child has exited; it must still
        // be logged, and before the exit line.
        QVERIFY(log.contains("no line end"));
    }

    void childThatNeverAnswersIsStopped_data()
    {
        QTest::addColumn<bool>("ignoresTerminate");
        QTest::addColumn<QString>("exitLine");
        QTest::newRow("ends on terminate") << false << "[app] backend exited with code -15";
        QTest::newRow("ignores terminate, killed") << true << "[app] backend exited with code -9";
    }
    void childThatNeverAnswersIsStopped()
    {
        QFETCH(bool, ignoresTerminate);
        QFETCH(QString, exitLine);
        QTemporaryDir tmp;
        // With exec, sleep takes over the shell's process id, so the signals reach it directly and
        // no grandchild is left behind. An ignored signal stays ignored across exec, so the trap
        // also holds for sleep.
        makeProgram(tmp.path() + "/bun", "#!/bin/sh\n" + QByteArray(ignoresTerminate ? "trap '' TERM\n" : "") +
                                             "exec sleep 60\n");
        LocalBackendImpl backend;
        // A child that ends on the signal must not be killed before its end is seen.
        BackendTimings timings = quickTimings(ignoresTerminate ? killSoon : cleanExitGrace);
        // Three probes 50 ms apart make the supervisor give up quickly. The error text is fixed
        // and names 30s whatever is set here.
        timings.readinessProbes = 3;
        timings.probeInterval = std::chrono::milliseconds(50);
        backend.setTimings(timings);
        backend.setApplicationDir(tmp.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        backend.start(BackendOptions{freeTestPort(), false, QString(), testBackendDir()});
        // The id has to be read while the child exists: it appears some time after start() returns
        // and is gone again once the failure is reported.
        QTRY_VERIFY_WITH_TIMEOUT(backend.hasChild(), 15000);
        const qint64 pid = backend.childPid();
        QVERIFY(waitFor(started, 15000));
        QCOMPARE(backend.status(), BackendStatus::Failed);
        QCOMPARE(backend.error(), QStringLiteral("The backend did not answer within 30s"));
        QVERIFY(!backend.hasChild());
        QVERIFY(!alive(pid));
        QVERIFY(!QFile::exists(LocalBackendImpl::pidFilePath()));
        QVERIFY(backend.log().contains("[app] the backend did not answer in time; stopping it"));
        QCOMPARE(backend.log().last(), exitLine);

        // Nothing blocks the next start.
        started.clear();
        // The same script runs again and would not answer this time either, so shutdown() ends
        // this start while it is still in progress.
        backend.start(BackendOptions{freeTestPort(), false, QString(), testBackendDir()});
        QCOMPARE(backend.status(), BackendStatus::Starting);
        QSignalSpy down(&backend, &LocalBackendImpl::shutdownFinished);
        backend.shutdown();
        QVERIFY(waitFor(down, 15000));
        QCOMPARE(backend.status(), BackendStatus::Stopped);
    }

    void secondStartIsIgnored()
    {
        LocalBackendImpl backend;
        backend.setTimings(quickTimings());
        backend.setApplicationDir(appDir_.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        const BackendOptions options{freeTestPort(), false, QString(), testBackendDir()};
        backend.start(options);
        backend.start(options); // while starting
        QVERIFY(waitFor(started));
        QCOMPARE(backend.status(), BackendStatus::Running);
        QCOMPARE(started.count(), 1);
        backend.start(options); // while a child runs: settles at once, nothing new
        // Its answer is queued at once: a zero timer set after it fires after it.
        bool settled = false;
        QTimer::singleShot(0, &backend, [&settled] { settled = true; });
        QTRY_VERIFY(settled);
        // The first and the third call each reported once. The call made while starting added no
        // signal of its own.
        QCOMPARE(started.count(), 2);
        QCOMPARE(backend.status(), BackendStatus::Running);
        QCOMPARE(countLines(backend.log(), "dashboard/server.ts  (cwd"), 1);
        QSignalSpy down(&backend, &LocalBackendImpl::shutdownFinished);
        backend.shutdown();
        QVERIFY(waitFor(down));
    }

    void shutdownDuringStartStopsTheChild()
    {
        QTemporaryDir tmp;
        makeProgram(tmp.path() + "/bun", "#!/bin/sh\ntrap '' TERM\nexec sleep 60\n");
        LocalBackendImpl backend;
        backend.setTimings(quickTimings(killSoon));
        backend.setApplicationDir(tmp.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        backend.start(BackendOptions{freeTestPort(), false, QString(), testBackendDir()});
        // Waits until the child exists but is not ready, so shutdown() has a process to end and a
        // start to cancel at the same time.
        QTRY_VERIFY_WITH_TIMEOUT(backend.hasChild(), 15000);
        const qint64 pid = backend.childPid();
        QCOMPARE(backend.status(), BackendStatus::Starting);
        QSignalSpy down(&backend, &LocalBackendImpl::shutdownFinished);
        backend.shutdown();
        QVERIFY(waitFor(down, 15000));
        QCOMPARE(down.count(), 1);
        // A cancelled start is still reported, exactly once, so a caller waiting for startFinished
        // is not left hanging.
        QCOMPARE(started.count(), 1);
        QCOMPARE(backend.status(), BackendStatus::Stopped);
        QVERIFY(!backend.hasChild());
        QVERIFY(!alive(pid));
    }

    void stopBeforeTheChildStartsCancelsTheStart()
    {
        LocalBackendImpl backend;
        backend.setTimings(quickTimings());
        backend.setApplicationDir(appDir_.path());
        QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
        QSignalSpy stopped(&backend, &LocalBackendImpl::stopFinished);
        backend.start(BackendOptions{freeTestPort(), false, QString(), testBackendDir()});
        // No event loop runs between the two calls, so nothing the start waits for can have been
        // handled yet.
        backend.stop();
        QVERIFY(waitFor(stopped));
        QCOMPARE(started.count(), 1);
        QCOMPARE(backend.status(), BackendStatus::Stopped);
        // The probe and the login shell of the cancelled start come to nothing: once its request
        // and any shell process have ended, nothing is left that could carry it on.
        QTRY_VERIFY_WITH_TIMEOUT(backend.findChildren<QNetworkReply *>().isEmpty() &&
                                     backend.findChildren<QProcess *>().isEmpty(),
                                 20000);
        // Delivers events still queued by the ended request or shell; a start that wrongly went on
        // would show in the checks that follow.
        QCoreApplication::processEvents();
        QVERIFY(!backend.hasChild());
        QCOMPARE(backend.status(), BackendStatus::Stopped);
        QCOMPARE(countLines(backend.log(), "dashboard/server.ts  (cwd"), 0);
    }

    void destroyingTheSupervisorStopsItsChild()
    {
        // Declared outside the block because the id is needed after the supervisor is gone.
        qint64 pid = 0;
        {
            LocalBackendImpl backend;
            backend.setTimings(quickTimings());
            backend.setApplicationDir(appDir_.path());
            QSignalSpy started(&backend, &LocalBackendImpl::startFinished);
            backend.start(BackendOptions{freeTestPort(), false, QString(), testBackendDir()});
            QVERIFY(waitFor(started));
            QCOMPARE(backend.status(), BackendStatus::Running);
            pid = backend.childPid();
        }
        // No event loop runs between the end of the block and this check, so the destructor itself
        // must have ended the child and removed the pid file, without relying on later signals.
        QVERIFY(!alive(pid));
        QVERIFY(!QFile::exists(LocalBackendImpl::pidFilePath()));
    }
};

// Provides a QCoreApplication, which the timers, processes and network requests need, without
// asking for a display. The moc file is included below because the class with Q_OBJECT is defined
// in a source file, not a header.
QTEST_GUILESS_MAIN(TestLocalBackend)
#include "tst_local_backend.moc"
