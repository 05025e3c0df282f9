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
#include "ui/shell/quit_guard.h"
#include "ui/shell/root_view.h"
#include "ui/kit/style.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <utility>

namespace {
// How long the start waits for the desktop's secret service before it goes on without it.
constexpr int secretWaitMs = 5000;
// How long the interface waits for the dashboard socket to open before it is built regardless.
constexpr int rootWaitMs = 40;

struct Startup {
    EngineHost *host = nullptr;
    PreferencesStore *prefs = nullptr;
    std::unique_ptr<MethodChannel> fonts;
    SecretStore *secrets = nullptr;
    std::optional<QString> secretToken;
    bool secretsDone = false;
};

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
    if (s->secrets)
        s->secrets->setParent(controller);
    auto *guard = new QuitGuard(controller, {}, controller);
    guard->watchTerminationSignals();
    // The connection first, and the interface once its socket is open: a running backend
    // answers the probe that comes before within milliseconds, and the first state is then on
    // its way (and decoded on its own thread) while the interface is built. A backend that has
    // to be started first gets the interface after a moment's wait.
    const auto built = std::make_shared<bool>(false);
    const auto root = std::make_shared<QPointer<RootView>>();
    // The host's "Settings…" menu item asks over this channel; it lives as long as the controller.
    auto *menu = new MethodChannel(s->host->messenger(), QStringLiteral("velquora/menu"));
    QObject::connect(controller, &QObject::destroyed, [menu] { delete menu; });
    menu->setMethodCallHandler([root](const MethodCall &call, MethodResult result) {
        if (call.method != QLatin1String("settings")) {
            result.notImplemented();
            return;
        }
        if (*root)
            (*root)->openSettings();
        result.success();
    });
    const auto build = [s, controller, built, root] {
        if (std::exchange(*built, true))
            return;
        auto *view = new RootView(controller);
        *root = view;
        s->host->setRootWidget(view);
        controller->notifier()->init();
    };
    QObject::connect(controller, &AppController::socketOpened, controller, build,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(rootWaitMs, controller, build);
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
    // The first web socket made loads the TLS library and seeds its random generator, some
    // ten milliseconds; a worker does that now, while the start reads fonts and secrets.
#if QT_CONFIG(ssl)
    QThreadPool::globalInstance()->start([] { QSslConfiguration::defaultConfiguration(); });
#endif
    auto s = std::make_shared<Startup>();
    s->host = host;
    s->prefs = host->plugins() ? host->plugins()->service<PreferencesStore>() : nullptr;
    if (!s->prefs)
        return 3;

    // The stored theme colours the window from its first frame, while the start still waits
    // for fonts and the secret service.
    RootView::applyInitialTheme(themeModeFromName(s->prefs->string(QStringLiteral("theme")).value_or(QString())));
    I18n::load();
    Licenses::registerBuiltIn();
    // The toolkit's own texts (text-editing menus and the like) stay in American English; only
    // the application's texts follow the language setting.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // The installed families come from the host; without an answer every font of the platform
    // counts as installed.
    AppFonts::setPlatform(QStringLiteral("linux"));
    s->fonts = std::make_unique<MethodChannel>(host->messenger(), QStringLiteral("velquora/fonts"));
    s->fonts->invokeMethod(QStringLiteral("families"), {}, [s](const MethodResponse &response) {
        if (response.isSuccess()) {
            const QStringList families = response.value.toStringList();
            if (!families.isEmpty())
                AppFonts::setInstalled(QSet<QString>(families.begin(), families.end()));
        }
        // The channel is done with; drop it on the next turn, not inside its own callback.
        QTimer::singleShot(0, QCoreApplication::instance(), [s] {
            s->fonts.reset();
            readSecrets(s);
        });
    });
    return 0;
}
