#pragma once

#include "core/app_types.h"

#include <QPointer>
#include <QWidget>

class AppController;
class LaunchSplash;
class QLabel;
class QStackedLayout;
class ToastHost;

// The application's root: applies the theme mode and follows the language, hosts the toasts,
// tells the notifier whether the window is in the foreground, and shows what exists of the
// screens. Until the workspace and the connect screen arrive, a themed page says whether the
// application is connected.
class RootView : public QWidget
{
    Q_OBJECT

public:
    explicit RootView(AppController *controller, QWidget *parent = nullptr);

    AppController *controller() const { return m_controller; }
    ToastHost *toastHost() const { return m_toasts; }
    // The text of the connection line as shown now.
    QString statusText() const;
    // Whether the theme mode gives the dark theme.
    static bool resolveDark(ThemeMode mode);
    LaunchSplash *splash() const { return m_splash; }
    // The splash may end: a state arrived, the connection failed, or the mode is remote.
    bool ready() const;

private:
    void onChanged(Changes what);
    void applyTheme(bool animate);
    void refreshStatus();

    QPointer<AppController> m_controller;
    ToastHost *m_toasts = nullptr;
    LaunchSplash *m_splash = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_detail = nullptr;
    QString m_appliedLook;
};
