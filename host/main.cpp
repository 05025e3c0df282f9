#include "host/app_delegate.h"
#include "host/app_library.h"
#include "host/host_engine.h"
#include "host/main_window.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>

#include <fontconfig/fontconfig.h>

#include <thread>

int main(int argc, char *argv[])
{
    // Fontconfig reads its configuration (some milliseconds of XML) at the first font lookup,
    // which comes in the middle of the start; a thread reads it meanwhile. Joined at the end.
    const std::jthread fontconfig([] { FcInit(); });
    // No Qt::AA_ShareOpenGLContexts here: it loads the GL driver at start. The web preview
    // makes the shared context the web engine needs the first time it is opened.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velquora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velquora"));
    QApplication::setDesktopFileName(QStringLiteral("velquora"));

    SingleInstance instance;
    if (instance.claim() == SingleInstance::Claim::AlreadyRunning)
        return 0;

    AppDelegate delegate;
    MainWindow::Options options;
    options.tray = delegate.createTrayIcon();
    MainWindow window(options);
    delegate.setMainWindow(&window);
    delegate.applicationDidFinishLaunching(window.menuBar());
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate, &AppDelegate::handleReopen);

    AppLibrary library;
    const bool started = library.run(AppLibrary::candidatePaths(QApplication::applicationDirPath()),
                                     window.engine());
    window.show();
    if (!started) {
        auto *message = new QLabel(library.errorText());
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        window.setRootWidget(message);
        QMessageBox::critical(&window, QStringLiteral("Velquora"), library.errorText());
        return 1;
    }
    return QApplication::exec();
}
