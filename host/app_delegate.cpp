/*
 * Keeps the program alive while its window is hidden and offers the ways back to it. The tray
 * icon, its menu and the item added to the Window menu all end in showMainWindow, which does
 * nothing until setMainWindow has been called or once that window is gone. Quitting is therefore a
 * separate step, offered in the tray menu.
 */
#include "host/app_delegate.h"

#include "host/window_rules.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

namespace {

// Drawn rather than loaded, so the tray has an icon before any asset exists.
QIcon trayGlyph()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(windowrules::background(true));
        p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
        QPainterPath v;
        v.moveTo(size * 0.25, size * 0.28);
        v.lineTo(size * 0.5, size * 0.74);
        v.lineTo(size * 0.75, size * 0.28);
        // The width grows with the icon: 1.76 at 16 pixels, 3.52 at 32. The floor of 1.5 would
        // only matter for sizes below 14, which the list does not have.
        QPen pen(windowrules::background(false), qMax(1.5, size * 0.11));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        // Without this the path would be filled as a closed triangle instead of staying an open
        // stroke.
        p.setBrush(Qt::NoBrush);
        p.drawPath(v);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    // Closing the last window only hides it; the program keeps running until it is quit.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The tray icon has no parent, so it is deleted here; the pointer is null if none was made.
AppDelegate::~AppDelegate()
{
    delete m_tray;
}

void AppDelegate::setMainWindow(QWidget *window)
{
    m_window = window;
}

QSystemTrayIcon *AppDelegate::createTrayIcon()
{
    // A second call returns the existing icon. Where no tray is available the result is null, and
    // a later call tries again.
    if (m_tray || !QSystemTrayIcon::isSystemTrayAvailable())
        return m_tray;
    auto *tray = new QSystemTrayIcon(trayGlyph());
    const bool chinese = windowrules::windowTitle(QLocale::system().uiLanguages()) != QLatin1String("Velquora");
    tray->setToolTip(windowrules::windowTitle(QLocale::system().uiLanguages()));
    auto *menu = new QMenu;
    // setContextMenu does not take ownership and the menu has no parent, so its life is tied to
    // the icon's.
    connect(tray, &QObject::destroyed, menu, &QObject::deleteLater);
    connect(menu->addAction(QStringLiteral("显示主窗口")), &QAction::triggered, this,
            &AppDelegate::showMainWindow);
    menu->addSeparator();
    connect(menu->addAction(chinese ? QStringLiteral("退出维舟") : QStringLiteral("Quit Velquora")),
            &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    tray->setContextMenu(menu);
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            handleReopen();
    });
    tray->show();
    m_tray = tray;
    return tray;
}

void AppDelegate::applicationDidFinishLaunching(QMenuBar *mainMenu)
{
    addWindowMenuItems(mainMenu);
}

bool AppDelegate::addWindowMenuItems(QMenuBar *mainMenu)
{
    if (!mainMenu)
        return false;
    QMenu *windowMenu = nullptr;
    const auto items = mainMenu->actions();
    for (QAction *item : items) {
        QMenu *submenu = item->menu();
        // The match is exact: a title with a mnemonic, such as "&Window", is not found.
        if (submenu && submenu->title() == QLatin1String("Window")) {
            windowMenu = submenu;
            break;
        }
    }
    if (!windowMenu)
        return false;

    // Null for an empty menu, in which case insertAction appends. All three items go in before
    // this same action, so they end up in the order they are inserted: close, show, separator.
    QAction *first = windowMenu->actions().value(0);
    auto *close = new QAction(QStringLiteral("关闭窗口"), windowMenu);
    close->setObjectName(QStringLiteral("closeWindowAction"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Like the standard close action, it acts on whichever window is active, not on ours.
    connect(close, &QAction::triggered, this, [] {
        if (QWidget *w = QApplication::activeWindow())
            w->close();
    });
    auto *show = new QAction(QStringLiteral("显示主窗口"), windowMenu);
    show->setObjectName(QStringLiteral("showMainWindowAction"));
    show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(show, &QAction::triggered, this, &AppDelegate::showMainWindow);
    auto *separator = new QAction(windowMenu);
    separator->setSeparator(true);

    windowMenu->insertAction(first, close);
    windowMenu->insertAction(first, show);
    windowMenu->insertAction(first, separator);
    return true;
}

void AppDelegate::handleReopen()
{
    showMainWindow();
}

void AppDelegate::showMainWindow()
{
    if (!m_window)
        return;
    // show() would leave a minimized window minimized, while showNormal() would undo a maximized
    // one, so each is used only for its own case.
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
