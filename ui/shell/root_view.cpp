#include "ui/shell/root_view.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "core/backend/local_backend.h"
#include "core/notify/notifier.h"
#include "ui/shell/connect_screen.h"
#include "ui/shell/font_warmup.h"
#include "ui/shell/launch_probe.h"
#include "ui/shell/shell.h"
#include "ui/onboarding/splash.h"
#include "ui/kit/app_logo.h"
#include "ui/kit/style.h"
#include "ui/kit/system_scheme.h"
#include "ui/kit/toast_host.h"
#include "ui/services/shell_services.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QStackedWidget>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int themeFadeMs = 200;
} // namespace

bool RootView::resolveDark(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Dark:
        return true;
    case ThemeMode::Light:
        return false;
    case ThemeMode::System:
        break;
    }
    return SystemScheme::prefersDark();
}

void RootView::applyInitialTheme(ThemeMode mode, bool styleSheet)
{
    auto &themes = ThemeManager::instance();
    themes.setDark(resolveDark(mode));
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (styleSheet)
            themes.applyTo(app);
        else
            themes.applyPaletteTo(app);
    }
}

RootView::RootView(AppController *controller, QWidget *parent, LaunchSplash *splash)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("rootView"));
    // The window, its task-bar entry and its dialogs carry the logo.
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(QIcon(AppLogo::pixmap()));
    // The "system" mode follows the desktop while the program runs.
    auto *scheme = new SystemSchemeWatcher(this);
    QObject::connect(scheme, &SystemSchemeWatcher::changed, this, [this] {
        if (m_controller && m_controller->themeMode() == ThemeMode::System)
            applyTheme(true);
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (splash) {
        m_splash = splash;
        m_splash->setParent(this);
    } else {
        m_splash = new LaunchSplash(this);
    }
    outer->addWidget(m_splash);
    m_splash->show();

    // The connect screen stands under the splash until a state arrives; the workspace then
    // takes its place and lives as long as the controller has a state. While the card still
    // hides everything a blank page stands for the connect screen, which is made only if the
    // card begins to fade before the first state (the start then builds the workspace sooner).
    m_pages = new QStackedWidget;
    m_blank = new QWidget(m_pages);
    m_pages->addWidget(m_blank);
    m_splash->setChild(m_pages);
    QObject::connect(m_splash, &LaunchSplash::uncovering, this, &RootView::syncPage);

    m_toasts = new ToastHost(this);
    QObject::connect(controller, &AppController::toastRequested, m_toasts, &ToastHost::show);
    QObject::connect(controller, &AppController::changed, this, &RootView::onChanged);

    // Notifications are for when the person is elsewhere: anything but an active window counts.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        controller->notifier()->setForeground(app->applicationState() == Qt::ApplicationActive);
        QObject::connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (m_controller)
                m_controller->notifier()->setForeground(s == Qt::ApplicationActive);
        });
    }
    applyTheme(false);
    m_splash->setReady(ready());
    syncPage();
    // The fonts load while the first state is decoded on its own thread.
    if (!controller->state()) {
        QObject::connect(controller, &AppController::firstStateDecoding, this, [this] {
            // The workspace is built meanwhile too, hidden, for the state to fill in when it
            // is there; what its first frame still needs of the fonts is loaded after it.
            prebuildShell();
            FontWarmup::start(this, [](QObject *view) {
                const auto *root = static_cast<RootView *>(view);
                return root->m_controller && !root->m_controller->state();
            });
        }, Qt::SingleShotConnection);
        // A live socket has the first state on its way: the workspace is built while the backend
        // sends it, rather than after it has arrived, so that it is ready when the state is.
        if (controller->wsStatus() == WsStatus::Live) {
            QTimer::singleShot(0, this, &RootView::prebuildShell);
        } else {
            m_awaitLive = QObject::connect(controller, &AppController::changed, this, [this] {
                if (!m_controller || m_controller->state() || m_controller->wsStatus() != WsStatus::Live)
                    return;
                QObject::disconnect(m_awaitLive);
                QTimer::singleShot(0, this, &RootView::prebuildShell);
            });
        }
    }
}

void RootView::prebuildShell()
{
    if (m_shell || !m_controller || m_controller->state())
        return;
    m_shell = new Shell(m_controller, m_pages);
    m_shell->installEventFilter(this);
    m_pages->addWidget(m_shell);
    m_shellWaiting = true;
    m_shell->ensurePolished();
}

void RootView::paintEvent(QPaintEvent *)
{
    // The splash and the page under it paint themselves; this is the window's first frame with
    // the interface in it, which the start-up probe times.
    if (LaunchProbe::armed("first_painted"))
        LaunchProbe::framePainted(this, "first_painted");
}

bool RootView::eventFilter(QObject *watched, QEvent *event)
{
    // The workspace is built, and painted, under the splash's card while that still hides it;
    // the probe times its first frame on screen: the first one painted once the card fades.
    if (watched == m_shell.data() && event->type() == QEvent::Paint && !m_splash->covers()
        && LaunchProbe::armed("workspace_painted"))
        LaunchProbe::framePainted(m_shell, "workspace_painted");
    return QWidget::eventFilter(watched, event);
}

bool RootView::ready() const
{
    if (!m_controller)
        return true;
    const AppController &app = *m_controller;
    return app.state() || app.connectFailed() || app.backend()->status() == BackendStatus::Failed
        || app.mode() == ConnMode::Remote;
}

void RootView::openSettings()
{
    if (m_controller)
        ShellServices::settingsWindow(this, m_controller);
}

void RootView::onChanged(Changes what)
{
    if (what.testFlag(Change::Settings))
        applyTheme(true);
    m_splash->setReady(ready());
    syncPage();
}

void RootView::applyTheme(bool animate)
{
    if (!m_controller)
        return;
    const bool dark = resolveDark(m_controller->themeMode());
    auto &themes = ThemeManager::instance();
    AppFonts::use(m_controller->font());
    AppFonts::useLatin(m_controller->latinFont());
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString look = m_controller->font().value_or(QString()) + QLatin1Char('\n')
        + m_controller->latinFont().value_or(QString()) + QLatin1Char('\n') + appLang();
    if (!animate) {
        m_appliedLook = look;
        themes.setDark(dark);
        if (app)
            themes.applyTo(app);
        return;
    }
    if (themes.isDark() == dark) {
        // Fonts or the language changed: views relayout by the theme's generation.
        if (look != m_appliedLook) {
            m_appliedLook = look;
            // The application's font and sheet first, then the views restyle and relayout.
            if (app)
                themes.applyTo(app);
            themes.touch();
        }
        return;
    }
    m_appliedLook = look;
    // The old look fades out over the new one, so the switch reads as one movement.
    QLabel *snapshot = nullptr;
    if (isVisible()) {
        snapshot = new QLabel(this);
        snapshot->setPixmap(grab());
        snapshot->setGeometry(rect());
        snapshot->show();
        snapshot->raise();
    }
    themes.setDark(dark);
    if (!snapshot)
        return;
    auto *effect = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(effect);
    auto *fade = new QVariantAnimation(snapshot);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(themeFadeMs);
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant &v) { effect->setOpacity(v.toDouble()); });
    QObject::connect(fade, &QVariantAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
    m_toasts->raise();
}

QString RootView::statusText()
{
    return connectScreen()->statusText();
}

ConnectScreen *RootView::connectScreen()
{
    if (!m_connect) {
        m_connect = new ConnectScreen(m_controller, m_pages);
        m_pages->addWidget(m_connect);
    }
    return m_connect;
}

Shell *RootView::shell() const
{
    return m_shellWaiting ? nullptr : m_shell.data();
}

QWidget *RootView::currentPage() const
{
    return m_pages->currentWidget();
}

void RootView::syncPage()
{
    if (!m_controller)
        return;
    AppController *app = m_controller;
    if (app->state()) {
        if (!m_shell) {
            m_shell = new Shell(app, m_pages);
            m_shell->installEventFilter(this);
            m_pages->addWidget(m_shell);
        }
        m_shellWaiting = false;
        m_pages->setCurrentWidget(m_shell);
        return;
    }
    QWidget *page = m_blank;
    if (m_connect || !m_splash->covers()) {
        ConnectScreen *connect = connectScreen();
        connect->sync();
        page = connect;
    }
    // The page to show comes first: a workspace taken out of the stack while it is shown would
    // leave the stack on whatever page it holds next, the empty one, until the connect screen.
    m_pages->setCurrentWidget(page);
    // The controller dropped its state (it connects anew): the next workspace starts afresh.
    // One built while the first state is on its way waits for it.
    if (m_shell && !m_shellWaiting) {
        m_pages->removeWidget(m_shell);
        m_shell->hide();
        m_shell->deleteLater();
        m_shell = nullptr;
    }
}
