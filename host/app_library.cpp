/*
 * Finds the application library, loads it, optionally ahead of time on another thread, and hands
 * control to its entry point. preload may start the work early; run then waits for that result, or
 * does the loading itself when there is none. Both go through loadFirstOf, which touches no
 * member, so the threads share only the finished Load.
 */
#include "host/app_library.h"

#include "engine/engine_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

// The order is the preference. For /opt/x/bin the folders are /opt/x/bin, /opt/x/app and
// /opt/x/lib/velquora.
QStringList AppLibrary::candidatePaths(const QString &programDir)
{
    const QDir dir(programDir);
    const QString name = QString::fromLatin1(fileName);
    return {
        QDir::cleanPath(dir.filePath(name)),
        QDir::cleanPath(dir.filePath(QStringLiteral("../app/") + name)),
        QDir::cleanPath(dir.filePath(QStringLiteral("../lib/velquora/") + name)),
    };
}

// What loading found: the library with its entry point, or why there is none.
struct AppLibrary::Load {
    // Set only when entry was found too; otherwise error holds the reason. Whoever takes the
    // result must delete it.
    QLibrary *library = nullptr;
    VelquoraAppMain entry = nullptr;
    QString error;
};

namespace {

// Settles on the first candidate that exists as a file. If that one cannot be loaded or lacks the
// entry point, the later ones are not tried.
std::shared_ptr<AppLibrary::Load> loadFirstOf(const QStringList &candidates)
{
    auto result = std::make_shared<AppLibrary::Load>();
    QString path;
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        result->error = QStringLiteral("The application library %1 was not found. Looked in:\n%2")
                            .arg(QString::fromLatin1(AppLibrary::fileName), candidates.join(u'\n'));
        return result;
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        result->error = QStringLiteral("The application library could not be loaded: %1").arg(library->errorString());
        return result;
    }
    result->entry = reinterpret_cast<VelquoraAppMain>(library->resolve(VELQUORA_APP_ENTRY_POINT));
    if (!result->entry) {
        result->error = QStringLiteral("%1 has no entry point %2.").arg(path, QStringLiteral(VELQUORA_APP_ENTRY_POINT));
        return result;
    }
    // Made on the loading thread; the program's thread owns it from now on.
    if (QCoreApplication::instance())
        library->moveToThread(QCoreApplication::instance()->thread());
    result->library = library.release();
    return result;
}

} // namespace

AppLibrary::AppLibrary() = default;

AppLibrary::~AppLibrary()
{
    // A preload still running is waited for (its library is then let go unstarted).
    if (m_preload.valid())
        delete m_preload.get()->library;
    // Never unloaded: the library's widgets and channels live until the program ends.
    delete m_library;
}

QString AppLibrary::loadedPath() const
{
    return m_library ? m_library->fileName() : QString();
}

void AppLibrary::preload(const QStringList &candidates)
{
    if (m_preload.valid() || m_library)
        return;
    // The async policy starts the thread now rather than at get(). The list is captured by copy,
    // since the caller's may be gone before the thread reads it.
    m_preload = std::async(std::launch::async, [candidates] { return loadFirstOf(candidates); });
}

bool AppLibrary::run(const QStringList &candidates, EngineHost *host)
{
    // After a preload the candidates given here are not used, and get() blocks until the loading
    // is done.
    const std::shared_ptr<Load> load = m_preload.valid() ? m_preload.get() : loadFirstOf(candidates);
    if (!load->library) {
        m_error = load->error;
        return false;
    }
    // Kept before the entry point is called, so loadedPath names the library even when it reports
    // a status other than 0.
    m_library = load->library;
    const int status = load->entry(host);
    if (status != 0) {
        m_error = QStringLiteral("The application library did not start (status %1).").arg(status);
        return false;
    }
    m_error.clear();
    return true;
}
