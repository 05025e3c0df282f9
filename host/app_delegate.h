#pragma once

#include <QObject>
#include <QPointer>

class QMenuBar;
#include <QSystemTrayIcon>
class QWidget;

// The application's delegate: keeps the program running without windows, adds the two
// Window-menu items, and brings the main window back from the tray icon or a second launch.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    void setMainWindow(QWidget *window);
    QWidget *mainWindow() const { return m_window; }

    // Creates the tray icon where the desktop shows one; null elsewhere.
    QSystemTrayIcon *createTrayIcon();
    QSystemTrayIcon *trayIcon() const { return m_tray; }

    void applicationDidFinishLaunching(QMenuBar *mainMenu);

    // Inserts "关闭窗口" (Ctrl+W), "显示主窗口" (Ctrl+0) and a separator at the top of the first
    // menu titled exactly "Window"; true when it found one.
    bool addWindowMenuItems(QMenuBar *mainMenu);

    // The Dock's reopen: a click on the tray icon or a second launch of the program.
    void handleReopen();

public Q_SLOTS:
    void showMainWindow();

private:
    QPointer<QWidget> m_window;
    QPointer<QSystemTrayIcon> m_tray;
};
