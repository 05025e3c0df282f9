#include "app/app_start.h"

#include "core/app_controller.h"
#include "core/model/app_types.h"
#include "core/text/i18n.h"
#include "core/text/licenses.h"
#include "core/notify/notifier.h"
#include "core/notify/secret_store.h"
#include "engine/engine_host.h"
#include "engine/method_channel.h"
#include "engine/plugins/local_notifications.h"
#include "engine/plugins/preferences_store.h"
#include "ui/kit/app_logo.h"
#include "ui/onboarding/splash.h"
#include "ui/shell/launch_probe.h"
#include "ui/shell/quit_guard.h"
#include "ui/shell/root_view.h"
#include "ui/kit/style.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace {
// How long the start waits for the desktop's secret service before it goes on without it.
constexpr int secretWaitMs = 5000;
// How long the interface waits for the dashboard socket to open before it is built regardless.
constexpr int rootWaitMs = 40;
// How long the start waits for the window's first frame before it asks for the fonts anyway.
constexpr int firstFrameWaitMs = 200;

// The window's content from its first frame: the launch splash, alone while the rest of the
// start goes on, until the root view takes it over. `firstFrame` runs once, after that frame.
class StartPage : public QWidget
{
public:
    explicit StartPage(std::function<void()> firstFrame) : m_firstFrame(std::move(firstFrame))
    {
        setObjectName(QStringLiteral("startPage"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_splash = new LaunchSplash(this);
        layout->addWidget(m_splash);
    }
    LaunchSplash *splash() const { return m_splash; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The first frame the person sees. The splash outlives this page, so the probe's line
        // is written even when the root view has taken over by then.
        if (m_splash && LaunchProbe::armed("first_painted"))
            LaunchProbe::framePainted(m_splash, "first_painted");
        if (m_firstFrame)
            QTimer::singleShot(0, m_splash, std::exchange(m_firstFrame, nullptr));
    }

private:
    QPointer<LaunchSplash> m_splash;
    std::function<void()> m_firstFrame;
};

struct Startup {
    EngineHost *host = nullptr;
    PreferencesStore *prefs = nullptr;
    QPointer<LaunchSplash> splash;
    std::unique_ptr<MethodChannel> fonts;
    SecretStore *secrets = nullptr;
    std::optional<QString> secretToken;
    bool secretsDone = false;
    // The root view is built once the fonts are known and the socket is open (or a moment
    // passed without it).
    QPointer<AppController> controller;
    bool fontsKnown = false;
    bool setUpDone = false;
    bool socketReady = false;
    bool built = false;
    QPointer<RootView> root;
};

void buildRoot(const std::shared_ptr<Startup> &s)
{
    if (s->built || !s->fontsKnown || !s->socketReady || !s->controller)
        return;
    s->built = true;
    s->root = new RootView(s->controller, nullptr, s->splash);
    s->host->setRootWidget(s->root);
    s->controller->notifier()->init();
}

// What the interface needs before it is built, done once the splash has been painted: the style
// sheet of the stock widgets' sub-controls, the translations and licence texts, and the
// installed families, which come from the host (it reads the whole font database for them;
// without an answer every font of the platform counts as installed).
void afterFirstFrame(const std::shared_ptr<Startup> &s)
{
    if (std::exchange(s->setUpDone, true))
        return;
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        ThemeManager::instance().applyStyleSheetTo(app);
    I18n::load();
    Licenses::registerBuiltIn();
    s->fonts = std::make_unique<MethodChannel>(s->host->messenger(), QStringLiteral("velquora/fonts"));
    s->fonts->invokeMethod(QStringLiteral("families"), {}, [s](const MethodResponse &response) {
        if (response.isSuccess()) {
            const QStringList families = response.value.toStringList();
            if (!families.isEmpty())
                AppFonts::setInstalled(QSet<QString>(families.begin(), families.end()));
        }
        s->fontsKnown = true;
        // The channel is done with; drop it on the next turn, not inside its own callback.
        QTimer::singleShot(0, QCoreApplication::instance(), [s] {
            s->fonts.reset();
            buildRoot(s);
        });
    });
}

void finishStart(const std::shared_ptr<Startup> &s)
{
    AppController::Services services;
    services.messenger = s->host->messenger();
    services.notifications = s->host->plugins()->service<LocalNotifications>();
    services.secrets = s->secrets;
    services.secretToken = s->secretToken;
    services.prefsFilePath = s->prefs->location();
    // Lives as long as the application; the quit guard shuts it down before the exit.
    auto *controller = new AppController(s->prefs, services, QCoreApplication::instance());
    s->controller = controller;
    if (s->secrets)
        s->secrets->setParent(controller);
    auto *guard = new QuitGuard(controller, {}, controller);
    guard->watchTerminationSignals();
    // The host's "Settings…" menu item asks over this channel; it lives as long as the controller.
    auto *menu = new MethodChannel(s->host->messenger(), QStringLiteral("velquora/menu"));
    QObject::connect(controller, &QObject::destroyed, [menu] { delete menu; });
    menu->setMethodCallHandler([s](const MethodCall &call, MethodResult result) {
        if (call.method != QLatin1String("settings")) {
            result.notImplemented();
            return;
        }
        if (s->root)
            s->root->openSettings();
        result.success();
    });
    // The connection first, and the interface once its socket is open: a running backend
    // answers the probe that comes before within milliseconds, and the first state is then on
    // its way (and decoded on its own thread) while the interface is built. A backend that has
    // to be started first gets the interface after a moment's wait.
    const auto ready = [s] {
        s->socketReady = true;
        buildRoot(s);
    };
    QObject::connect(controller, &AppController::socketOpened, controller, ready,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(rootWaitMs, controller, ready);
    controller->connect();
}

void readSecrets(const std::shared_ptr<Startup> &s)
{
    auto *secrets = new KeychainSecretStore(QStringLiteral("Velquora"));
    if (!secrets->available()) {
        delete secrets;
        finishStart(s);
        return;
    }
    s->secrets = secrets;
    const auto proceed = [s](const std::optional<QString> &token) {
        if (s->secretsDone)
            return;
        s->secretsDone = true;
        if (token && !token->isEmpty())
            s->secretToken = token;
        finishStart(s);
    };
    QTimer::singleShot(secretWaitMs, secrets, [proceed] { proceed(std::nullopt); });
    secrets->read(QStringLiteral("token"), [proceed](bool ok, const std::optional<QString> &value) {
        proceed(ok ? value : std::nullopt);
    });
}
} // namespace

int startApplication(EngineHost *host)
{
    // The logo is drawn once the splash's intro has begun and by the window icon; a worker
    // decodes it meanwhile.
    AppLogo::preload();
    auto s = std::make_shared<Startup>();
    s->host = host;
    s->prefs = host->plugins() ? host->plugins()->service<PreferencesStore>() : nullptr;
    if (!s->prefs)
        return 3;

    // The stored theme colours the window from its first frame, the splash; its palette and
    // fonts are all that frame needs.
    RootView::applyInitialTheme(themeModeFromName(s->prefs->string(QStringLiteral("theme")).value_or(QString())),
                                false);
    // The splash is the window's content from its first frame on: the host shows the window as
    // soon as this returns. The rest of the interface's set-up comes after that frame (or,
    // should no frame come, after a moment).
    auto *start = new StartPage([s] { afterFirstFrame(s); });
    s->splash = start->splash();
    host->setRootWidget(start);
    QTimer::singleShot(firstFrameWaitMs, QCoreApplication::instance(), [s] { afterFirstFrame(s); });
    // The toolkit's own texts (text-editing menus and the like) stay in American English; only
    // the application's texts follow the language setting.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppFonts::setPlatform(QStringLiteral("linux"));
    // The connection starts at once: its socket opens and the first state arrives on threads
    // of their own while the window paints the splash and the interface is set up.
    readSecrets(s);
    return 0;
}
