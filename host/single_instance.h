#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user: the first launch listens on a local socket in the user's
// runtime folder; a later launch only asks it to show its window and then ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // socketPath empty: defaultSocketPath().
    explicit SingleInstance(const QString &socketPath = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // "velquora.instance" in the runtime folder; where there is none, in a folder of this user's
    // own below the temporary folder ("velquora-<uid>", mode 0700). Empty when that folder exists
    // but is not a private folder of this user (another user may have made it).
    static QString defaultSocketPath();
    static QString socketPathFor(const QString &runtimeDir, const QString &tempDir);
    // Whether the process at the other end of a local socket runs as this user.
    static bool peerIsSameUser(qintptr socketDescriptor);

    enum class Claim { Primary, AlreadyRunning, Failed };

    // Primary: this process now answers later launches. AlreadyRunning: the running instance
    // was asked to show its window. Failed: neither worked; run anyway.
    Claim claim();

    QString socketPath() const { return m_path; }

Q_SIGNALS:
    void showRequested();

private:
    bool signalRunning();

    QString m_path;
    QLocalServer *m_server = nullptr;
};
