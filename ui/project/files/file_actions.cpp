#include "ui/project/files/file_actions.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/plain_text.h"
#include "ui/project/files/desktop_type.h"
#include "ui/project/files/file_fetch.h"
#include "ui/services/shell_services.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

namespace FileActions {
namespace {

Launcher &launcherSlot()
{
    static Launcher l;
    return l;
}

// The folder of the copies opened with other programs; removed when the application ends.
QTemporaryDir &copiesDir()
{
    static QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("velquora-open-XXXXXX")));
    return dir;
}

} // namespace

void setLauncher(Launcher launcher) { launcherSlot() = std::move(launcher); }

bool launch(const QUrl &url)
{
    if (launcherSlot())
        return launcherSlot()(url);
    return QDesktopServices::openUrl(url);
}

bool openWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return launch(url);
}

void saveFileAs(QWidget *context, AppController *app, const QUrl &url, const QString &suggestedName)
{
    QPointer<AppController> appGuard(app);
    ShellServices::chooseSaveLocation(
        context, ::tr(QStringLiteral("Download")), suggestedName,
        [appGuard, url](const std::optional<QString> &chosen) {
            if (!chosen || chosen->isEmpty() || !appGuard)
                return;
            const QString path = *chosen;
            const QString token = appGuard->api() ? appGuard->api()->token() : QString();
            FileFetch::Options opts;
            opts.saveTo = path;
            auto *fetch = new FileFetch(url, token, opts, appGuard.data());
            QObject::connect(fetch, &FileFetch::finished, appGuard.data(), [appGuard, fetch, path] {
                fetch->deleteLater();
                if (!appGuard)
                    return;
                if (fetch->ok()) {
                    appGuard->toast(::tr(QStringLiteral("Saved to {path}"), {{QStringLiteral("path"), path}}),
                                    ToastKind::Ok, ::tr(QStringLiteral("Show in folder")), [path] {
                                        launch(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
                                    });
                    return;
                }
                QString e = fetch->error();
                if (fetch->status() != 0 && fetch->status() != 200 && e.startsWith(QLatin1String("HTTP ")))
                    e = QStringLiteral("Exception: ") + e;
                appGuard->toast(::tr(QStringLiteral("Could not save: {e}"), {{QStringLiteral("e"), e}}),
                                ToastKind::Error);
            });
        });
}

namespace {

// The question before a copy goes to the desktop, worded by what it would do there.
void askFirst(QWidget *context, const QString &name, const QMimeType &type, std::function<void(bool)> answered)
{
    // The browser runs a page's scripts with the reach of any website, the dashboard on this
    // computer included: whoever wrote the page gets that reach once it is opened there.
    const bool page = DesktopType::isPage(type);
    const QString risk =
        page ? ::tr(QStringLiteral(
                   "Its scripts would run in your browser, able to reach the dashboard and any website."))
             : ::tr(QStringLiteral("The desktop takes it as {type}: the program that opens it may run what it holds."),
                    {{QStringLiteral("type"), type.name()}});
    const QString title =
        ::tr(page ? QStringLiteral("Open {name} in the browser?") : QStringLiteral("Open {name} with another program?"),
             {{QStringLiteral("name"), visibleControls(name)}});
    confirmDialog(context, QStringLiteral("Open in browser"), risk, title, {}, std::move(answered));
}

// One sub-folder per opening, so two copies of the same name never overwrite each other.
std::optional<QString> newCopyFolder()
{
    if (!copiesDir().isValid())
        return std::nullopt;
    static int serial = 0;
    const QString folder = copiesDir().filePath(QString::number(++serial));
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return folder;
}

// Downloads the file, names the copy after the type the desktop will see in it and, unless the
// person already said yes or the type is inert, asks before handing it over.
void downloadAndOpen(QPointer<QWidget> context, AppController *app, const QUrl &rawUrl, const QString &name,
                     bool confirmed)
{
    QPointer<AppController> appGuard(app);
    const std::optional<QString> folder = newCopyFolder();
    if (!folder) {
        app->toast(::tr(QStringLiteral("Could not open: {e}"), {{QStringLiteral("e"), copiesDir().errorString()}}),
                   ToastKind::Error);
        return;
    }
    const QString incoming = QDir(*folder).filePath(QStringLiteral("incoming"));
    FileFetch::Options opts;
    opts.saveTo = incoming;
    auto *fetch = new FileFetch(rawUrl, app->api() ? app->api()->token() : QString(), opts, app);
    QObject::connect(fetch, &FileFetch::finished, app, [appGuard, context, fetch, incoming, name, confirmed] {
        fetch->deleteLater();
        if (!appGuard)
            return;
        if (!fetch->ok()) {
            appGuard->toast(::tr(QStringLiteral("Could not open: {e}"), {{QStringLiteral("e"), fetch->error()}}),
                            ToastKind::Error);
            return;
        }
        QFile file(incoming);
        const QMimeType type = DesktopType::of(name, &file);
        file.close();
        const QString copy = QFileInfo(incoming).dir().filePath(DesktopType::copyName(name, type));
        const auto hand = [appGuard, incoming, copy](bool yes) {
            if (!yes || !appGuard || !QFile::rename(incoming, copy)) {
                QFile::remove(incoming);
                return;
            }
            if (!launch(QUrl::fromLocalFile(copy)))
                appGuard->toast(::tr(QStringLiteral("No program opens this file")), ToastKind::Warn);
        };
        if (confirmed || DesktopType::inert(type))
            hand(true);
        else if (context)
            askFirst(context, name, type, hand);
        else
            hand(false); // the view that asked is gone: nobody is there to answer
    });
}
} // namespace

void openInBrowser(QWidget *context, AppController *app, const QUrl &rawUrl, const QString &name)
{
    if (!app)
        return;
    QPointer<QWidget> contextGuard(context);
    const QMimeType named = DesktopType::byName(name);
    // A name that already says what the file is asks before anything is fetched; a name that
    // says nothing (no extension, a trailing blank or dot) is decided by the content.
    if (named.isDefault() || DesktopType::inert(named)) {
        downloadAndOpen(contextGuard, app, rawUrl, name, false);
        return;
    }
    QPointer<AppController> appGuard(app);
    askFirst(context, name, named, [appGuard, contextGuard, rawUrl, name](bool confirmed) {
        if (confirmed && appGuard)
            downloadAndOpen(contextGuard, appGuard, rawUrl, name, true);
    });
}

} // namespace FileActions
