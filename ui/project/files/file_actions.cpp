#include "ui/project/files/file_actions.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/plain_text.h"
#include "ui/project/files/file_fetch.h"
#include "ui/project/files/file_kinds.h"
#include "ui/services/shell_services.h"

#include <QDesktopServices>
#include <QDir>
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

QString safeFileName(const QString &name)
{
    QString n = QFileInfo(name).fileName();
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        n = QStringLiteral("file");
    return n;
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

bool isScriptedPage(const QString &name)
{
    static const QStringList pages{QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("xhtml"),
                                   QStringLiteral("svg"), QStringLiteral("svgz")};
    return pages.contains(FileKinds::extensionOf(name));
}

namespace {
void downloadAndOpen(AppController *app, const QUrl &rawUrl, const QString &name)
{
    QPointer<AppController> appGuard(app);
    if (!copiesDir().isValid()) {
        app->toast(::tr(QStringLiteral("Could not open: {e}"), {{QStringLiteral("e"), copiesDir().errorString()}}),
                   ToastKind::Error);
        return;
    }
    // One sub-folder per opening, so two files of the same name never overwrite each other.
    static int serial = 0;
    const QString folder = copiesDir().filePath(QString::number(++serial));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(safeFileName(name));
    FileFetch::Options opts;
    opts.saveTo = path;
    auto *fetch = new FileFetch(rawUrl, app->api() ? app->api()->token() : QString(), opts, app);
    QObject::connect(fetch, &FileFetch::finished, app, [appGuard, fetch, path] {
        fetch->deleteLater();
        if (!appGuard)
            return;
        if (!fetch->ok()) {
            appGuard->toast(::tr(QStringLiteral("Could not open: {e}"), {{QStringLiteral("e"), fetch->error()}}),
                            ToastKind::Error);
            return;
        }
        if (!launch(QUrl::fromLocalFile(path)))
            appGuard->toast(::tr(QStringLiteral("No program opens this file")), ToastKind::Warn);
    });
}
} // namespace

void openInBrowser(QWidget *context, AppController *app, const QUrl &rawUrl, const QString &name)
{
    if (!app)
        return;
    if (!isScriptedPage(name)) {
        downloadAndOpen(app, rawUrl, name);
        return;
    }
    // The browser runs a page's scripts with the reach of any website, the dashboard on this
    // computer included: whoever wrote the page gets that reach once it is opened there.
    QPointer<AppController> appGuard(app);
    const QString risk = ::tr(
        QStringLiteral("Its scripts would run in your browser, able to reach the dashboard and any website."));
    const QString title = ::tr(QStringLiteral("Open {name} in the browser?"),
                               {{QStringLiteral("name"), visibleControls(name)}});
    const auto answered = [appGuard, rawUrl, name](bool confirmed) {
        if (confirmed && appGuard)
            downloadAndOpen(appGuard, rawUrl, name);
    };
    confirmDialog(context, QStringLiteral("Open in browser"), risk, title, {}, answered);
}

} // namespace FileActions
