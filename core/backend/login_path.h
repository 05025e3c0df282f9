#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>

class QProcess;
class QTimer;

// The shell whose login PATH we ask for: $SHELL, else /bin/zsh, else the user's shell
// from the password database, else /bin/sh; each only when it names an executable file.
QString loginShellProgram(const QProcessEnvironment &env);

// The PATH between the markers the login shell printed; empty when there is none.
QString extractLoginPath(const QString &output);

// What we use when the login shell gives nothing: the usual per-user tool folders first,
// then the application's own PATH.
QString fallbackLoginPath(const QProcessEnvironment &env);

// Asks the user's login shell for its PATH without blocking the event loop. A GUI program
// started from a desktop session inherits a bare PATH, while bun and the agents' tools
// usually live in folders that only the shell's start-up files add.
class LoginPathProbe : public QObject {
    Q_OBJECT
public:
    explicit LoginPathProbe(QObject *parent = nullptr);
    ~LoginPathProbe() override;

    // Emits finished() once, with the login PATH or the fallback. A shell that has not
    // answered after timeout is killed.
    void start(const QProcessEnvironment &env, std::chrono::milliseconds timeout);
    void cancel();

Q_SIGNALS:
    void finished(const QString &path);

private:
    void finish(const QString &path);

    QProcess *shell_ = nullptr;
    QTimer *timer_ = nullptr;
    QProcessEnvironment env_;
    bool done_ = true;
};
