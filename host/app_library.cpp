#include "host/app_library.h"

#include "engine/engine_host.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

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

AppLibrary::AppLibrary() = default;

AppLibrary::~AppLibrary()
{
    // Never unloaded: the library's widgets and channels live until the program ends.
    delete m_library;
}

QString AppLibrary::loadedPath() const
{
    return m_library ? m_library->fileName() : QString();
}

bool AppLibrary::run(const QStringList &candidates, EngineHost *host)
{
    QString path;
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        m_error = QStringLiteral("The application library %1 was not found. Looked in:\n%2")
                      .arg(QString::fromLatin1(fileName), candidates.join(u'\n'));
        return false;
    }
    auto *library = new QLibrary(path);
    if (!library->load()) {
        m_error = QStringLiteral("The application library could not be loaded: %1").arg(library->errorString());
        delete library;
        return false;
    }
    const auto entry = reinterpret_cast<VelquoraAppMain>(library->resolve(VELQUORA_APP_ENTRY_POINT));
    if (!entry) {
        m_error = QStringLiteral("%1 has no entry point %2.").arg(path, QStringLiteral(VELQUORA_APP_ENTRY_POINT));
        delete library;
        return false;
    }
    m_library = library;
    const int status = entry(host);
    if (status != 0) {
        m_error = QStringLiteral("The application library did not start (status %1).").arg(status);
        return false;
    }
    m_error.clear();
    return true;
}
