#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// A place for secrets (the access token) outside the plain preferences file. The controller uses
// it where one is reachable and falls back to the preferences file, made readable by its owner
// only, where not. Completion callbacks run on a later turn of the event loop.
class SecretStore : public QObject
{
    Q_OBJECT

public:
    using ReadDone = std::function<void(bool ok, const std::optional<QString> &value)>;
    using WriteDone = std::function<void(bool ok)>;

    explicit SecretStore(QObject *parent = nullptr) : QObject(parent) {}

    // Whether the store can be used at all on this session.
    virtual bool available() const = 0;
    // ok false: the store failed; ok true with none: nothing is stored under the key.
    virtual void read(const QString &key, ReadDone done) = 0;
    virtual void write(const QString &key, const QString &value, WriteDone done) = 0;
    virtual void remove(const QString &key, WriteDone done) = 0;
};

// The desktop's secret service (freedesktop Secret Service or KWallet) through QtKeychain.
// Available only when one of them is registered on the session bus.
class KeychainSecretStore : public SecretStore
{
    Q_OBJECT

public:
    explicit KeychainSecretStore(const QString &service, QObject *parent = nullptr);

    bool available() const override;
    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QString &value, WriteDone done) override;
    void remove(const QString &key, WriteDone done) override;

    // Whether a secret service answers on the session bus. Never starts a bus: without a known
    // session bus the answer is no.
    static bool serviceReachable();
    // Whether a session bus can be found without starting one: its address is given, or the
    // per-user bus socket exists in the runtime folder.
    static bool sessionBusKnown(const QString &address, const QString &runtimeDir);

private:
    QString m_service;
    bool m_available;
};
