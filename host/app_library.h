#pragma once

#include <QString>
#include <QStringList>

#include <future>
#include <memory>

class EngineHost;
class QLibrary;

// Finds the application library beside the program (or where the build tree puts it), loads it
// and runs its entry point.
class AppLibrary
{
public:
    static constexpr const char *fileName = "libvelquora-app.so";

    // Where to look, in order, for a program in programDir: beside it, then the build tree's
    // ../app, then an installed ../lib/velquora.
    static QStringList candidatePaths(const QString &programDir);

    AppLibrary();
    ~AppLibrary();
    AppLibrary(const AppLibrary &) = delete;
    AppLibrary &operator=(const AppLibrary &) = delete;

    // Starts loading the first candidate that exists on a thread of its own, so that mapping
    // the library and its dependencies, binding their symbols and running its initialisers go on
    // while the window is made. run() then uses what this loaded.
    void preload(const QStringList &candidates);

    // Loads the first candidate that exists (unless preload() did) and runs its entry point
    // with host. False, with a message for the person in errorText, when there is no library,
    // it cannot be loaded, it lacks the entry point or the entry point refuses to start.
    bool run(const QStringList &candidates, EngineHost *host);

    QString loadedPath() const;
    QString errorText() const { return m_error; }

    struct Load;

private:
    QLibrary *m_library = nullptr;
    QString m_error;
    std::future<std::shared_ptr<Load>> m_preload;
};
