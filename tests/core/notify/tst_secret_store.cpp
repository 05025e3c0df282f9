// The secret store's probe for a secret service: it must never start a session bus of its own.
#include "core/notify/secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
volatile sig_atomic_t childEnded = 0;
void countChild(int)
{
    childEnded = childEnded + 1;
}

// The processes this one started and has not reaped yet (running or ended), from every thread.
QString ownChildren()
{
    QString out;
    const QFileInfoList tasks = QDir(QStringLiteral("/proc/self/task")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &task : tasks) {
        QFile file(task.filePath() + QStringLiteral("/children"));
        if (file.open(QIODevice::ReadOnly))
            out += QString::fromLatin1(file.readAll());
    }
    return out.trimmed();
}
} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionBusKnown_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("busSocket"); // a socket "bus" in the runtime folder
        QTest::addColumn<bool>("known");
        QTest::newRow("address given") << "unix:path=/run/user/1000/bus" << false << true;
        QTest::newRow("per-user bus socket") << "" << true << true;
        QTest::newRow("nothing") << "" << false << false;
    }
    void sessionBusKnown()
    {
        QFETCH(QString, address);
        QFETCH(bool, busSocket);
        QFETCH(bool, known);
        QTemporaryDir runtime;
        QLocalServer bus;
        if (busSocket)
            QVERIFY(bus.listen(runtime.filePath(QStringLiteral("bus"))));
        QCOMPARE(KeychainSecretStore::sessionBusKnown(address, runtime.path()), known);
        // A plain file of that name is no bus.
        if (!busSocket && address.isEmpty()) {
            QFile file(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(!KeychainSecretStore::sessionBusKnown(address, runtime.path()));
        }
    }

    // Without a session bus the D-Bus library would fork dbus-launch, which leaves a bus
    // daemon running after the program ends: the probe must start no process at all.
    void probeWithoutBusStartsNothing()
    {
        QTemporaryDir runtime;
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("DISPLAY", ":77");
        struct sigaction counting {};
        struct sigaction previous {};
        counting.sa_handler = &countChild;
        sigemptyset(&counting.sa_mask);
        QCOMPARE(::sigaction(SIGCHLD, &counting, &previous), 0);
        childEnded = 0;
        const bool reachable = KeychainSecretStore::serviceReachable();
        // A child started by the probe is either still ours (running, or ended and not reaped)
        // or was reaped, and counted, before the probe returned.
        const QString running = ownChildren();
        const int children = childEnded;
        ::sigaction(SIGCHLD, &previous, nullptr);
        QVERIFY(!reachable);
        QCOMPARE(running, QString());
        QCOMPARE(children, 0);
        KeychainSecretStore store(QStringLiteral("Velquora test"));
        QVERIFY(!store.available());
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secret_store.moc"
