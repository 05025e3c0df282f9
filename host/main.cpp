#include "host/app_delegate.h"
#include "host/app_library.h"
#include "host/font_preload.h"
#include "host/host_engine.h"
#include "host/host_style.h"
#include "host/main_window.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    FontPreload fonts;
    // No Qt::AA_ShareOpenGLContexts here: it loads the GL driver at start. The web preview
    // makes the shared context the web engine needs the first time it is opened.
    QApplication app(argc, argv);
    // Every way out of main() waits for the font thread before the application object goes.
    const auto fontsDone = qScopeGuard([&fonts] { fonts.finish(); });
    fonts.fillDatabase();
    // The application library is loaded on a thread while the window is made; run() below
    // takes it from there.
    AppLibrary library;
    library.preload(AppLibrary::candidatePaths(QApplication::applicationDirPath()));
    // Wraps the style the application chose (the platform's, or one the person asked for
    // with -style or QT_STYLE_OVERRIDE).
    QApplication::setStyle(new HostStyle(QStyleFactory::create(QApplication::style()->name())));
    // No thread reads the default TLS configuration ahead of the dashboard socket, which needs
    // it: loading the TLS library holds the dynamic loader's lock for tens of milliseconds, and
    // every thread the interface starts meanwhile would wait for it before the first frame. The
    // socket's own thread reads it while this one builds and paints the window.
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

    const bool started = library.run(AppLibrary::candidatePaths(QApplication::applicationDirPath()),
                                     window.engine());
    // The application library sets its fonts as it starts; they reach the window's widgets
    // (the menu bar) now, before the first layout, which would otherwise measure everything
    // in the platform's font first and again in the application's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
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
