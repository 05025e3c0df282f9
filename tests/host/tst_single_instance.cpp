#include "host/single_instance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondLaunch_showsTheFirst();
    void leftoverSocketFile_isTakenOver();
    void otherInput_isIgnored();
};

void TestSingleInstance::secondLaunch_showsTheFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velquora.instance"));
    SingleInstance first(path);
    QCOMPARE(first.claim(), SingleInstance::Claim::Primary);
    QSignalSpy shows(&first, &SingleInstance::showRequested);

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

void TestSingleInstance::leftoverSocketFile_isTakenOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velquora.instance"));
    QFile leftover(path);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    SingleInstance instance(path);
    QCOMPARE(instance.claim(), SingleInstance::Claim::Primary);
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
    socket.write("quit\nshow me\nSHOW\n");
    socket.flush();
    QTest::qWait(100);
    QCOMPARE(shows.count(), 0);
    socket.write("show\n");
    socket.flush();
    QTRY_COMPARE(shows.count(), 1);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
