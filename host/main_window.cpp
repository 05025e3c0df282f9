#include "host/main_window.h"

#include "host/fonts_channel.h"
#include "host/host_engine.h"
#include "host/plugins/register_plugins.h"
#include "host/push_bridge.h"
#include "host/window_rules.h"

#include "engine/method_channel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

QString MainWindow::defaultStatePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/window.ini");
}

MainWindow::MainWindow(const Options &options, QWidget *parent)
    : QMainWindow(parent),
      m_ownState(options.state ? nullptr : std::make_unique<QSettings>(defaultStatePath(), QSettings::IniFormat)),
      m_state(options.state ? options.state : m_ownState.get()),
      m_engine(std::make_unique<HostEngine>([this](QWidget *root) { setRootWidget(root); })),
      m_content(new QWidget(this)),
      m_frameSaver(new QTimer(this))
{
    // The frame is kept as it changes, so it survives a session that ends without a quit.
    m_frameSaver->setSingleShot(true);
    m_frameSaver->setInterval(500);
    connect(m_frameSaver, &QTimer::timeout, this, &MainWindow::saveFrame);

    setObjectName(QStringLiteral("mainWindow"));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content->setAutoFillBackground(true);
    setCentralWidget(m_content);
    m_menuChannel = std::make_unique<MethodChannel>(m_engine->hostMessenger(), QStringLiteral("velquora/menu"));
    buildMenus();

    restoreFrame();
    setMinimumSize(windowrules::minWidth, windowrules::minHeight);
    setWindowTitle(windowrules::windowTitle(QLocale::system().uiLanguages()));
    applyAppearance();

    RegisterGeneratedPlugins(&m_engine->registry(), this, options.tray, options.preferencesFile);
    PushBridge::shared().attach(m_engine->hostMessenger());
    m_fontsChannel = attachFontsChannel(m_engine->hostMessenger());

    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveFrame);
}

MainWindow::~MainWindow()
{
    // The root may hold channels on the engine's messenger; it goes before the engine does.
    delete m_root;
    PushBridge::shared().detach(m_engine->hostMessenger());
}

void MainWindow::buildMenus()
{
    // The standard menus a desktop program starts with. The Window menu's title must stay
    // exactly "Window": the application delegate finds it by that title.
    QMenu *appMenu = menuBar()->addMenu(QStringLiteral("Velquora"));
    // The application binds Ctrl+, itself (a focused terminal may keep keys; the connect
    // screen has no menu of its own): the item only names the key, and its click asks over
    // the menu channel.
    m_settings = appMenu->addAction(QStringLiteral("Settings…\tCtrl+,"));
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, [this] {
        if (m_menuChannel)
            m_menuChannel->invokeMethod(QStringLiteral("settings"));
    });
    appMenu->addSeparator();
    QAction *quit = appMenu->addAction(QStringLiteral("Quit Velquora"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu *windowMenu = menuBar()->addMenu(QStringLiteral("Window"));
    QAction *minimize = windowMenu->addAction(QStringLiteral("Minimize"));
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimize, &QAction::triggered, this, [] {
        if (QWidget *w = QApplication::activeWindow())
            w->showMinimized();
    });
    QAction *zoom = windowMenu->addAction(QStringLiteral("Zoom"));
    connect(zoom, &QAction::triggered, this, [] {
        if (QWidget *w = QApplication::activeWindow())
            w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
}

void MainWindow::restoreFrame()
{
    const QByteArray saved = m_state->value(QString::fromLatin1(frameKey)).toByteArray();
    if (saved.isEmpty() || !restoreGeometry(saved)) {
        std::optional<QRect> available;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            available = screen->availableGeometry();
        setGeometry(windowrules::initialFrame(available));
    }
    fitToScreen();
}

namespace {
QMargins decorationsOf(const QWidget *w)
{
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}
} // namespace

void MainWindow::fitToScreen()
{
    m_fittedDecorations = decorationsOf(this);
    if (isMaximized() || isFullScreen() || isMinimized())
        return;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect client = geometry();
    const QRect fitted = windowrules::fitFrame(client, m_fittedDecorations, screen->availableGeometry(), minimumSize());
    if (fitted != client)
        setGeometry(fitted);
}

void MainWindow::saveFrame()
{
    m_frameSaver->stop();
    m_state->setValue(QString::fromLatin1(frameKey), saveGeometry());
    m_state->sync();
}

QColor MainWindow::backgroundColor() const
{
    return m_content->palette().color(QPalette::Window);
}

void MainWindow::applyAppearance()
{
    // Decided from the application's palette, which follows the desktop's light or dark mode.
    const QColor colour = windowrules::background(windowrules::isDark(QGuiApplication::palette()));
    if (m_content->palette().color(QPalette::Window) == colour
        && m_content->palette().isBrushSet(QPalette::Active, QPalette::Window))
        return;
    m_applyingAppearance = true;
    QPalette p = m_content->palette();
    p.setColor(QPalette::Window, colour);
    m_content->setPalette(p);
    m_applyingAppearance = false;
}

void MainWindow::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::ThemeChange:
        if (!m_applyingAppearance)
            applyAppearance();
        break;
    default:
        break;
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    // Hidden, not destroyed: the same window and engine come back with "显示主窗口".
    hide();
    event->ignore();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The window manager put its decorations around the frame (or changed them): the frame
    // is fitted again with them, so that no edge runs past the screen.
    if (isVisible() && decorationsOf(this) != m_fittedDecorations)
        fitToScreen();
    if (isVisible())
        m_frameSaver->start();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible() && decorationsOf(this) != m_fittedDecorations)
        fitToScreen();
    if (isVisible())
        m_frameSaver->start();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The platform's window exists now, and with it what is known of its decorations.
    if (decorationsOf(this) != m_fittedDecorations)
        fitToScreen();
}

void MainWindow::setRootWidget(QWidget *root)
{
    if (m_root == root)
        return;
    delete m_root;
    m_root = root;
    if (root)
        m_content->layout()->addWidget(root);
}
