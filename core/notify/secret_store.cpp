/*
 * Keeps secrets in the desktop's keychain through QtKeychain, with one asynchronous job per read,
 * write or removal. Whether a store can be reached is found out once, in the constructor;
 * available() repeats that answer, and the three operations do not consult it. Results come back
 * through each job's finished signal.
 */
#include "core/notify/secret_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QPointer>

#include <qt6keychain/keychain.h>

#include <sys/stat.h>

KeychainSecretStore::KeychainSecretStore(const QString &service, QObject *parent)
    : SecretStore(parent), m_service(service), m_available(serviceReachable())
{
}

// A non-empty address is accepted without being tried. Otherwise the folder must hold a socket:
// for "/run/user/1000" the path examined is "/run/user/1000/bus", and a plain file there does not
// count.
bool KeychainSecretStore::sessionBusKnown(const QString &address, const QString &runtimeDir)
{
    if (!address.isEmpty())
        return true;
    if (runtimeDir.isEmpty())
        return false;
    // Where the bus runs per user, its socket sits in the runtime folder.
    struct stat st {};
    const QByteArray bus = QFile::encodeName(runtimeDir + QStringLiteral("/bus"));
    return ::stat(bus.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool KeychainSecretStore::serviceReachable()
{
    // Without a bus to find, asking for one makes the D-Bus library "autolaunch" a bus daemon
    // (through dbus-launch) that outlives this program. Nothing to find means no store.
    if (!sessionBusKnown(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR")))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto *iface = bus.interface();
    // One registered name is enough. A query that fails yields false and so counts as not
    // registered.
    return iface->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()
        || iface->isServiceRegistered(QStringLiteral("org.kde.kwalletd6")).value()
        || iface->isServiceRegistered(QStringLiteral("org.kde.kwalletd5")).value();
}

bool KeychainSecretStore::available() const
{
    return m_available;
}

void KeychainSecretStore::read(const QString &key, ReadDone done)
{
    // The job deletes itself after finished, so the callback can still read it. As a child of this
    // object it also goes when the store is destroyed first, and done is then not called.
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(key);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        if (!done)
            return;
        // A missing entry is a successful read without a value, which lets the caller tell
        // "nothing stored" from a keychain that failed.
        if (job->error() == QKeychain::NoError)
            done(true, job->textData());
        else if (job->error() == QKeychain::EntryNotFound)
            done(true, std::nullopt);
        else
            done(false, std::nullopt);
    });
    job->start();
}

void KeychainSecretStore::write(const QString &key, const QString &value, WriteDone done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(key);
    job->setTextData(value);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        if (done)
            done(job->error() == QKeychain::NoError);
    });
    job->start();
}

void KeychainSecretStore::remove(const QString &key, WriteDone done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(key);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        // Removing an entry that does not exist reports true, so a repeated removal is no failure.
        if (done)
            done(job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
    });
    job->start();
}
