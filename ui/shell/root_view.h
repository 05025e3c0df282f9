#pragma once

#include "core/model/app_types.h"

#include <QPointer>
#include <QWidget>

class AppController;
class ConnectScreen;
class LaunchSplash;
class QStackedWidget;
class Shell;
class ToastHost;

// The application's root: applies the theme mode and follows the language, hosts the toasts,
// tells the notifier whether the window is in the foreground, and shows, under the launch splash,
// the workspace while the controller has a state and the connect screen while it has none.
class RootView : public QWidget
{
    Q_OBJECT

public:
    // With `splash`, the root view takes over a launch splash already shown (the start shows
    // one from the window's first frame), else it makes its own.
    explicit RootView(AppController *controller, QWidget *parent = nullptr, LaunchSplash *splash = nullptr);

    AppController *controller() const { return m_controller; }
    ToastHost *toastHost() const { return m_toasts; }
    // The connect screen's status line as shown now.
    QString statusText();
    // The connect screen, made on first use: the first start shows it only once the splash
    // begins to fade without a state, never while the card still hides it.
    ConnectScreen *connectScreen();
    // The workspace; null while the controller has no state.
    Shell *shell() const;
    // The page under the splash now (the connect screen or the workspace; before the first
    // state, while the splash still hides everything, a blank page).
    QWidget *currentPage() const;
    // Whether the theme mode gives the dark theme.
    static bool resolveDark(ThemeMode mode);
    // Applies the theme of a mode to the whole application at once, before the first frame:
    // the window is drawn in its colours from the start, never in the other theme's first.
    // Without `styleSheet`, only the palette and fonts: the style sheet then follows with
    // ThemeManager::applyStyleSheetTo before anything that has sub-controls is shown.
    static void applyInitialTheme(ThemeMode mode, bool styleSheet = true);
    LaunchSplash *splash() const { return m_splash; }
    // The splash may end: a state arrived, the connection failed, or the mode is remote.
    bool ready() const;
    // Opens the settings window over this view (or raises the open one): the host's menu item.
    void openSettings();

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onChanged(Changes what);
    void applyTheme(bool animate);
    void syncPage();
    // Builds the workspace, hidden, while the first state is decoded: the state then only fills
    // it in.
    void prebuildShell();

    QPointer<AppController> m_controller;
    ToastHost *m_toasts = nullptr;
    LaunchSplash *m_splash = nullptr;
    QStackedWidget *m_pages = nullptr;
    ConnectScreen *m_connect = nullptr;
    // Stands for the connect screen while the splash hides it before the first state.
    QWidget *m_blank = nullptr;
    // Waits for the socket to go live, to build the workspace while the first state comes.
    QMetaObject::Connection m_awaitLive;
    QPointer<Shell> m_shell;
    // The workspace was built while the first state was on its way and waits for it.
    bool m_shellWaiting = false;
    QString m_appliedLook;
};
