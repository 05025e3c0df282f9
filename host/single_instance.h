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
    // socketPath empty: "velquora.instance" in the user's runtime folder.
    explicit SingleInstance(const QString &socketPath = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultSocketPath();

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
