#include "host/single_instance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether the thread is inside a sleep call right now (its current system call, as the kernel
// shows it in /proc).
bool inSleep(pid_t tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const long call = file.readAll().split(' ').value(0).trimmed().toLong();
    return call == SYS_nanosleep || call == SYS_clock_nanosleep;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondLaunch_showsTheFirst();
    void leftoverFile_isTakenOver_data();
    void leftoverFile_isTakenOver();
    void otherInput_isIgnored();
    void withoutRuntimeFolder_usesAPrivateFolder();
    void foreignFallbackFolder_isRefused_data();
    void foreignFallbackFolder_isRefused();
    void anotherUsersListener_doesNotStopTheStart();
    void launchInProgress_isWaitedFor();
};

void TestSingleInstance::secondLaunch_showsTheFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velquora.instance"));
    SingleInstance first(path);
    QCOMPARE(first.claim(), SingleInstance::Claim::Primary);
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    // The listening socket is its owner's alone.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    QCOMPARE(int(st.st_mode & 0777), 0600);

    // The second launch runs in another process in real life; its blocking connect is served
    // here once the first instance's loop turns, so it runs on a thread of its own.
    SingleInstance::Claim secondClaim = SingleInstance::Claim::Failed;
    QThread *thread = QThread::create([&] {
        SingleInstance second(path);
        secondClaim = second.claim();
    });
    thread->start();
    QTRY_VERIFY(thread->isFinished());
    delete thread;
    QCOMPARE(secondClaim, SingleInstance::Claim::AlreadyRunning);
    QTRY_COMPARE(shows.count(), 1);
}

// What an earlier launch left behind (a socket file, or the lock file of one that ended in the
// middle of its start) is only a file: the listener and the lock ended with that process.
void TestSingleInstance::leftoverFile_isTakenOver_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("socket file") << QString() << QByteArray();
    QTest::newRow("lock file") << QStringLiteral(".lock") << QByteArray("4242\nvelquora\nhost\n");
}

void TestSingleInstance::leftoverFile_isTakenOver()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velquora.instance"));
    QFile leftover(path + suffix);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write(content);
    leftover.close();
    SingleInstance instance(path);
    QCOMPARE(instance.claim(), SingleInstance::Claim::Primary);
}

// A launch that finds another one in the middle of its claim waits for it to finish.
void TestSingleInstance::launchInProgress_isWaitedFor()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velquora.instance"));
    const int held = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    std::atomic<bool> released{false};
    std::atomic<bool> releasedBeforeClaim{false};
    std::atomic<pid_t> tid{0};
    SingleInstance::Claim claim = SingleInstance::Claim::Failed;
    QThread *thread = QThread::create([&] {
        tid = pid_t(::syscall(SYS_gettid));
        SingleInstance second(path);
        claim = second.claim();
        releasedBeforeClaim = released.load();
    });
    thread->start();
    // The launch has found the lock taken once it sleeps before trying again: then it waits,
    // or (the fault) it has already given up and ended.
    QTRY_VERIFY(thread->isFinished() || (tid != 0 && inSleep(tid)));
    QVERIFY(!thread->isFinished());
    released = true;
    ::close(held);
    QTRY_VERIFY(thread->isFinished());
    delete thread;
    QVERIFY(releasedBeforeClaim);
    QCOMPARE(claim, SingleInstance::Claim::Primary);
}

void TestSingleInstance::otherInput_isIgnored()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velquora.instance"));
    SingleInstance first(path);
    QCOMPARE(first.claim(), SingleInstance::Claim::Primary);
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    QLocalSocket socket;
    socket.connectToServer(path);
    QTRY_COMPARE(socket.state(), QLocalSocket::ConnectedState);
    // One small write reaches the instance whole, and its lines are read in order at once: when
    // the last line's show has come, any show of the lines before it has come too.
    socket.write("quit\nshow me\nSHOW\nshow\n");
    socket.flush();
    QTRY_VERIFY(shows.count() >= 1);
    QCoreApplication::processEvents();
    QCOMPARE(shows.count(), 1);
}

void TestSingleInstance::withoutRuntimeFolder_usesAPrivateFolder()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/velquora-") + QString::number(::getuid());
    const QString expected = folder + QStringLiteral("/velquora.instance");
    QCOMPARE(SingleInstance::socketPathFor(QString(), tmp.path()), expected);
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
    // A folder of ours that became readable by others is made private again.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QCOMPARE(SingleInstance::socketPathFor(QString(), tmp.path()), expected);
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
    SingleInstance instance(expected);
    QCOMPARE(instance.claim(), SingleInstance::Claim::Primary);
    // The runtime folder is used as it is where there is one.
    QCOMPARE(SingleInstance::socketPathFor(QStringLiteral("/run/user/7"), tmp.path()),
             QStringLiteral("/run/user/7/velquora.instance"));
}

void TestSingleInstance::foreignFallbackFolder_isRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to elsewhere") << "link";
    QTest::newRow("a plain file") << "file";
    QTest::newRow("another user's folder") << "owner";
}

void TestSingleInstance::foreignFallbackFolder_isRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    const QString dir = tmp.path() + QStringLiteral("/velquora-") + QString::number(::getuid());
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere.path(), dir));
    } else if (kind == QLatin1String("file")) {
        QFile f(dir);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        if (::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QVERIFY(QDir().mkdir(dir));
        QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
    }
    // No usable path: the start goes on without the single-instance guard.
    QCOMPARE(SingleInstance::socketPathFor(QString(), tmp.path()), QString());
}

// Another user listens at the path: this start must not take it for its own first instance.
void TestSingleInstance::anotherUsersListener_doesNotStopTheStart()
{
    if (::getuid() != 0)
        QSKIP("running a listener as another user needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("velquora.instance"));
    const QByteArray native = QFile::encodeName(path);
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The other user: listens, accepts and reads whatever comes, until killed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, native.constData(), sizeof addr.sun_path - 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0)
            ::_exit(3);
        ::chmod(native.constData(), 0777);
        const char ok = 'k';
        if (::write(ready[1], &ok, 1) != 1)
            ::_exit(4);
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            char buf[64];
            while (peer >= 0 && ::read(peer, buf, sizeof buf) > 0) {
            }
            if (peer >= 0)
                ::close(peer);
        }
    }
    ::close(ready[1]);
    char got = 0;
    const ssize_t n = ::read(ready[0], &got, 1);
    ::close(ready[0]);
    if (n != 1) {
        ::waitpid(child, nullptr, 0);
        QFAIL("the other user's listener did not start");
    }

    SingleInstance instance(path);
    const SingleInstance::Claim claim = instance.claim();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    QVERIFY(claim != SingleInstance::Claim::AlreadyRunning);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
