/*
 * Runs the user's shell once as a child process and cuts the PATH out of its marked output, with a
 * fixed folder list as the substitute. start() arms the process and a timer; exit, start failure
 * and timeout all lead to finish(), which cleans up through cancel() before it emits. done_ ties
 * them together: start() clears it, cancel() sets it, and finish() emits only while it is clear.
 */
#include "core/backend/login_path.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

namespace {
bool isProgram(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Directories can carry the execute bit too, so isExecutable() alone would accept one.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString passwdShell()
{
    // getpwuid_r keeps us clear of the static buffer other threads may share.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when the system states no limit, which cannot serve as a buffer size.
    if (size <= 0)
        size = 16384;
    QByteArray buffer(size, '\0');
    passwd entry{};
    passwd *found = nullptr;
    // A user without an entry gives return value 0 with found left null, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_shell)
        return {};
    // pw_shell points into buffer, so the text is copied out before buffer is destroyed.
    return QString::fromLocal8Bit(found->pw_shell);
}
} // namespace

QString loginShellProgram(const QProcessEnvironment &env)
{
    const QString candidates[] = {env.value(QStringLiteral("SHELL")), QStringLiteral("/bin/zsh"), passwdShell(),
                                  QStringLiteral("/bin/sh")};
    for (const QString &candidate : candidates) {
        if (isProgram(candidate))
            return candidate;
    }
    return {};
}

QString extractLoginPath(const QString &output)
{
    // Text that start-up files print around the markers is ignored: "hi __PATH__/a:/b__END__"
    // gives "/a:/b".
    static const QRegularExpression markers(QStringLiteral("__PATH__(.*)__END__"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const auto match = markers.match(output);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString fallbackLoginPath(const QProcessEnvironment &env)
{
    const QString home = env.value(QStringLiteral("HOME"));
    const QString own = env.contains(QStringLiteral("PATH")) ? env.value(QStringLiteral("PATH"))
                                                             : QStringLiteral("/usr/bin:/bin");
    return QStringList{home + QStringLiteral("/.bun/bin"), home + QStringLiteral("/.local/bin"),
                       home + QStringLiteral("/.npm-global/bin"), QStringLiteral("/opt/homebrew/bin"),
                       QStringLiteral("/usr/local/bin"), own}
        .join(QLatin1Char(':'));
}

LoginPathProbe::LoginPathProbe(QObject *parent)
    : QObject(parent)
{
}

LoginPathProbe::~LoginPathProbe()
{
    cancel();
}

void LoginPathProbe::start(const QProcessEnvironment &env, std::chrono::milliseconds timeout)
{
    cancel();
    done_ = false;
    env_ = env;
    const QString program = loginShellProgram(env);
    if (program.isEmpty()) {
        // Queued rather than called directly, so finished() is not emitted while the caller is
        // still inside start().
        QTimer::singleShot(0, this, [this] { finish(fallbackLoginPath(env_)); });
        return;
    }
    shell_ = new QProcess(this);
    shell_->setProcessEnvironment(env);
    shell_->setStandardInputFile(QProcess::nullDevice());
    shell_->setStandardErrorFile(QProcess::nullDevice());
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
        // A start-up file that waits for input or hangs must not hold the launch forever.
        shell_->kill();
        finish(fallbackLoginPath(env_));
    });
    QObject::connect(shell_, &QProcess::finished, this, [this](int, QProcess::ExitStatus) {
        const QString path = extractLoginPath(QString::fromUtf8(shell_->readAllStandardOutput()));
        finish(path.isEmpty() ? fallbackLoginPath(env_) : path);
    });
    // A process that fails to start never emits finished(), so this is handled here; a crash does
    // emit it and takes the handler above.
    QObject::connect(shell_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(fallbackLoginPath(env_));
    });
    // Fixed arguments only: nothing from outside reaches the shell's command line.
    shell_->start(program, {QStringLiteral("-ilc"), QStringLiteral("printf \"__PATH__%s__END__\" \"$PATH\"")});
    timer_->start(timeout);
}

void LoginPathProbe::cancel()
{
    done_ = true;
    if (timer_) {
        timer_->stop();
        // cancel() may be running inside a signal of this timer or of the shell, so neither is
        // deleted on the spot.
        timer_->deleteLater();
        timer_ = nullptr;
    }
    if (shell_) {
        // waitForFinished() can emit finished() from within; disconnecting first keeps that from
        // re-entering the handlers.
        shell_->disconnect(this);
        if (shell_->state() != QProcess::NotRunning) {
            shell_->kill();
            shell_->waitForFinished(1000);
        }
        shell_->deleteLater();
        shell_ = nullptr;
    }
}

void LoginPathProbe::finish(const QString &path)
{
    if (done_)
        return;
    // Cleaning up before the emit lets a receiver call start() again at once.
    cancel();
    Q_EMIT finished(path);
}
