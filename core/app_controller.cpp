/*
 * Keeps the settings, the requests of the views, the registries and the terminals in one object,
 * and tells the views about changes through notify. A setter updates the member, stores it in the
 * preferences where it is a setting, and then notifies. Requests to the server go through apiGet
 * or apiPost to track, which turns a reply into one ActionResult; run adds the toasts for actions
 * the person started. Callbacks that may outlive the controller hold a QPointer to it, and
 * sequence counters tell an overtaken answer from the current one.
 */
#include "core/app_controller.h"

#include "core/model/json_key_order.h"
#include "core/model/state_pipeline.h"

#include "core/net/api_client.h"
#include "core/text/i18n.h"
#include "core/backend/local_backend.h"
#include "core/notify/notifier.h"
#include "core/notify/push_client.h"
#include "core/notify/secret_store.h"
#include "core/terminal/term_session.h"

#include "engine/plugins/preferences_store.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QThread>

#include <algorithm>

namespace {
// These strings are the names in the stored preferences. With a changed one, the value saved under
// the old name is no longer found and the default applies.
const QString keyMode = QStringLiteral("mode");
const QString keyRemoteUrl = QStringLiteral("remoteUrl");
const QString keyToken = QStringLiteral("token");
const QString keyPort = QStringLiteral("port");
const QString keyLan = QStringLiteral("lan");
const QString keyBackendDir = QStringLiteral("backendDir");
const QString keyTheme = QStringLiteral("theme");
const QString keyLang = QStringLiteral("lang");
const QString keyFont = QStringLiteral("font");
const QString keyFontLatin = QStringLiteral("fontLatin");
const QString keyShowSystem = QStringLiteral("showSystem");
const QString keyNotifications = QStringLiteral("notifications");
const QString keyPlanMeter = QStringLiteral("planMeter");
const QString keyLiveExpanded = QStringLiteral("liveExpanded");
// Goes in front of a draft's name so that drafts cannot collide with the settings above: a draft
// named "mode" is stored as "draft:mode".
const QString draftPrefix = QStringLiteral("draft:");
// The name under which the access token is kept in the desktop's secret store.
const QString secretTokenKey = QStringLiteral("token");

QString notConnectedText()
{
    return QStringLiteral("Not connected to the dashboard server");
}

// Used only while no language has been stored. Any system language other than Chinese gives
// English.
QString platformLang()
{
    return QLocale::system().language() == QLocale::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
}
} // namespace

// prefs may be null; the defaults then apply and settings last only as long as this object.
// Otherwise it is used through a plain pointer and must outlive the controller. The notifier and
// the push client are built from m_services, so that member has to be declared before them. load()
// runs last, when the members and connections it may need exist.
AppController::AppController(PreferencesStore *prefs, Services services, QObject *parent)
    : QObject(parent),
      m_prefs(prefs),
      m_services(std::move(services)),
      m_backend(std::make_unique<LocalBackendImpl>()),
      m_notifier(std::make_unique<Notifier>(m_services.notifications)),
      m_pushClient(std::make_unique<PushClient>(m_services.messenger)),
      m_pipeline(std::make_unique<StatePipeline>())
{
    QObject::connect(m_pipeline.get(), &StatePipeline::decoded, this, &AppController::applyState);
    if (!m_services.applicationDir.isEmpty())
        m_backend->setApplicationDir(m_services.applicationDir);
    QObject::connect(m_backend.get(), &LocalBackendImpl::changed, this, [this] { notify(Change::BackendLog); });
    QObject::connect(m_backend.get(), &LocalBackendImpl::exitedUnexpectedly, this, &AppController::onBackendExited);
    m_backendRestartTimer.setSingleShot(true);
    // A child by name, so that a test can see that no restart is pending.
    m_backendRestartTimer.setParent(this);
    m_backendRestartTimer.setObjectName(QStringLiteral("backendRestart"));
    // The mode may have changed or the program may be closing by the time the delay is over, so
    // both are checked again here and not only when the timer is started.
    QObject::connect(&m_backendRestartTimer, &QTimer::timeout, this, [this] {
        if (m_shutDown || m_mode != ConnMode::Local)
            return;
        // Connected before start(), so that a result reported at once is not missed, and for one
        // signal only, so that restarts do not pile up handlers.
        QObject::connect(m_backend.get(), &LocalBackendImpl::startFinished, this, &AppController::afterBackendRestart,
                         Qt::SingleShotConnection);
        m_backend->start(BackendOptions{m_port, m_lan, m_token, m_backendDir});
    });
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &AppController::openSocket);
    load();
}

AppController::~AppController()
{
    // Terminals and sockets belong to this controller; close them before the members go.
    // Requests cancelled below must not run their continuations on a controller that is going.
    m_destroying = true;
    m_shutDown = true;
    m_reconnectTimer.stop();
    m_backendRestartTimer.stop();
    closeSocket();
    if (m_socketThread) {
        // The socket's reader is deleted as the thread ends, and so lets go of the connection.
        m_socketThread->quit();
        m_socketThread->wait();
    }
    closeAllTerminals();
    // The member is cleared before the client is deleted, so code that runs during the deletion
    // finds no client instead of one half destroyed.
    ApiClient *api = m_api;
    m_api = nullptr;
    delete api;
}

// The revision goes up before the signal, so a handler that compares revisions already sees the
// new one. Handlers connected directly run before this returns; callers must therefore have
// finished changing their members.
void AppController::notify(Changes what)
{
    m_rev.bump(what);
    Q_EMIT changed(what);
}

// ---------------------------------------------------------------- settings

void AppController::load()
{
    // Gives nothing both when the key is absent and when there are no preferences at all, so the
    // value_or calls below cover both cases.
    const auto text = [this](const QString &key) { return m_prefs ? m_prefs->string(key) : std::nullopt; };
    const auto flag = [this](const QString &key, bool fallback) {
        return m_prefs ? m_prefs->flag(key).value_or(fallback) : fallback;
    };

    m_mode = connModeFromName(text(keyMode).value_or(QString()));
    m_remoteUrl = text(keyRemoteUrl).value_or(QStringLiteral("http://127.0.0.1:7900"));
    const std::optional<QString> storedToken = text(keyToken);
    // A token passed in from the secret store wins over the one in the preferences, even if it is
    // an empty string.
    if (m_services.secretToken) {
        m_token = *m_services.secretToken;
        m_tokenInSecretStore = true;
        // The keyring holds it: a copy left in the plain file (an older run, or a fallback
        // write) must not stay readable there.
        if (storedToken && m_prefs)
            m_prefs->remove(keyToken);
    } else {
        m_token = storedToken.value_or(QString());
        // The file's permissions are tightened only if it really holds a token; an empty one
        // reveals nothing.
        if (storedToken && !storedToken->isEmpty())
            protectPrefsFile();
    }
    // The range is checked on the 64-bit number, before it is cut down to int: 4294967297 would
    // otherwise turn into port 1. Ports 0 and 70000 both give 7900.
    const std::optional<qint64> port = m_prefs ? m_prefs->integer(keyPort) : std::nullopt;
    // A stored port outside the range of ports is unusable; the default is what the person had.
    m_port = (port && *port > 0 && *port < 65536) ? int(*port) : 7900;
    m_lan = flag(keyLan, false);
    m_backendDir = text(keyBackendDir).value_or(QString());
    m_themeMode = themeModeFromName(text(keyTheme).value_or(QString()));
    setAppLang(text(keyLang).value_or(platformLang()));
    m_showSystem = flag(keyShowSystem, false);
    m_notificationsEnabled = flag(keyNotifications, true);
    m_planMeter = flag(keyPlanMeter, true);
    m_font = text(keyFont);
    m_latinFont = text(keyFontLatin);
    m_liveExpanded = flag(keyLiveExpanded, true);
}

void AppController::storeText(const QString &key, const QString &value)
{
    if (m_prefs)
        m_prefs->setString(key, value);
}

void AppController::storeFlag(const QString &key, bool value)
{
    if (m_prefs)
        m_prefs->setFlag(key, value);
}

void AppController::storeInt(const QString &key, qint64 value)
{
    if (m_prefs)
        m_prefs->setInteger(key, value);
}

// Leaves reading and writing to the owner alone. Without a known path there is nothing to restrict
// and the call does nothing.
void AppController::protectPrefsFile()
{
    if (m_services.prefsFilePath.isEmpty())
        return;
    QFile::setPermissions(m_services.prefsFilePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Puts the token in the secret store if one is available and in the preferences otherwise; an
// empty token means removal from both. The store answers through a callback, so
// m_tokenInSecretStore changes only when the answer is there, not when this returns.
void AppController::storeToken(const QString &token)
{
    // Captures this, so the callback of the secret store may call it only after checking that the
    // controller still exists.
    const auto keepInPrefs = [this](const QString &t) {
        m_tokenInSecretStore = false;
        if (!m_prefs)
            return;
        if (t.isEmpty()) {
            m_prefs->remove(keyToken);
            return;
        }
        // Restrict the file before the secret lands in it, and again after the store rewrote it.
        protectPrefsFile();
        m_prefs->setString(keyToken, t);
        protectPrefsFile();
    };
    SecretStore *secrets = m_services.secrets;
    if (!secrets || !secrets->available()) {
        keepInPrefs(token);
        return;
    }
    QPointer<AppController> self(this);
    // Both places are cleared, or a token the person deleted would be back at the next start.
    if (token.isEmpty()) {
        secrets->remove(secretTokenKey, {});
        keepInPrefs(token);
        return;
    }
    secrets->write(secretTokenKey, token, [self, token, keepInPrefs](bool ok) {
        if (!self)
            return;
        if (!ok) {
            keepInPrefs(token);
            // An older token left in the keyring would win over this one at the next start.
            if (self->m_services.secrets)
                self->m_services.secrets->remove(secretTokenKey, {});
            return;
        }
        // The copy in the preferences goes only now that the store has confirmed the write, so an
        // unanswered write does not remove a copy that was already there.
        self->m_tokenInSecretStore = true;
        if (self->m_prefs)
            self->m_prefs->remove(keyToken);
    });
}

// The language is switched before the notification, because views that translate their texts in
// response would otherwise still get the old one.
void AppController::setLang(const QString &lang)
{
    setAppLang(lang);
    storeText(keyLang, lang);
    notify(Change::Settings);
}

void AppController::setTheme(ThemeMode mode)
{
    m_themeMode = mode;
    storeText(keyTheme, themeModeName(mode));
    notify(Change::Settings);
}

void AppController::setFont(const QString &id)
{
    m_font = id;
    storeText(keyFont, id);
    notify(Change::Settings);
}

void AppController::setLatinFont(const QString &id)
{
    m_latinFont = id;
    storeText(keyFontLatin, id);
    notify(Change::Settings);
}

void AppController::setShowSystem(bool on)
{
    m_showSystem = on;
    storeFlag(keyShowSystem, on);
    notify(Change::Settings);
}

void AppController::setNotifications(bool on)
{
    m_notificationsEnabled = on;
    storeFlag(keyNotifications, on);
    notify(Change::Settings);
}

// Switching the meter on requests the figures at once, so that it need not wait for a later load.
// Switching it off leaves figures already loaded as they are.
void AppController::setPlanMeter(bool on)
{
    m_planMeter = on;
    storeFlag(keyPlanMeter, on);
    if (on)
        loadPlanUsage();
    notify(Change::Settings);
}

void AppController::toggleLiveExpanded()
{
    m_liveExpanded = !m_liveExpanded;
    storeFlag(keyLiveExpanded, m_liveExpanded);
    notify(Change::Settings);
}

// Returns the text to show, or nothing if the token can be used. The accepted range runs from "!"
// (0x21) to "~" (0x7e), so a space (0x20) and "é" (0xe9) are refused. An empty token passes.
std::optional<QString> AppController::tokenProblem(const QString &token)
{
    // The token travels in the Authorization header, which carries visible ASCII only.
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return ::tr(QStringLiteral("The access token may contain only visible ASCII characters (no spaces)."));
    }
    return std::nullopt;
}

// Returns false only for a refused token, and then nothing has been changed or stored. True means
// that the settings are saved and that a connect has begun or will follow the backend's stop; done
// is handed to that connect.
bool AppController::saveSettings(ConnMode mode, const QString &remoteUrl, const QString &token, int port,
                                 bool lan, const QString &backendDir, std::function<void()> done)
{
    if (const auto problem = tokenProblem(token)) {
        toast(*problem, ToastKind::Error);
        return false;
    }
    // Has to be worked out before the members are overwritten below, or old and new would always
    // be equal. In local mode a port changed from 7900 to 7901 asks for a restart; a new remote
    // address alone does not.
    const bool restart = mode == ConnMode::Local
        && (mode != m_mode || port != m_port || lan != m_lan || token != m_token || backendDir != m_backendDir);
    m_mode = mode;
    m_remoteUrl = remoteUrl;
    m_token = token;
    m_port = port;
    m_lan = lan;
    m_backendDir = backendDir;
    storeText(keyMode, connModeName(mode));
    storeText(keyRemoteUrl, remoteUrl);
    storeToken(token);
    storeInt(keyPort, port);
    storeFlag(keyLan, lan);
    storeText(keyBackendDir, backendDir);
    notify(Change::Settings);

    // A backend still starting would come up with the old port or token: stop it too.
    const BackendStatus status = m_backend->status();
    if (restart && (status == BackendStatus::Running || status == BackendStatus::Starting || m_backend->hasChild())) {
        // The connect waiting for that start must not report its cancelled start as a failure.
        ++m_connectSeq;
        m_autoRestarts = 0;
        // Connected before stop(), so the signal cannot be missed. Queued, so that connect() runs
        // from the event loop after the backend has finished emitting; single shot, so that a
        // later stop does not connect again. done is moved into the handler, which is why this
        // branch must return before the connect below.
        QObject::connect(
            m_backend.get(), &LocalBackendImpl::stopFinished, this,
            [this, done = std::move(done)]() mutable { connect(std::move(done)); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        m_backend->stop();
        return true;
    }
    connect(std::move(done));
    return true;
}

// ---------------------------------------------------------------- state and UI requests

std::optional<QString> AppController::sid() const
{
    // A state can carry a session id while its session is null. That counts as no session, so
    // requests are not made for one that is not there.
    if (!m_state || !m_state->session())
        return std::nullopt;
    return m_state->sessionId();
}

// In local mode this is the loopback address even when m_lan is on, since that flag is only passed
// to the backend.
QString AppController::serverUrl() const
{
    if (m_mode == ConnMode::Local)
        return QStringLiteral("http://127.0.0.1:") + QString::number(m_port);
    return m_remoteUrl;
}

void AppController::setChatTarget(const QString &target)
{
    m_chatTarget = target;
    notify(Change::Ui);
}

void AppController::setChatSlotFilter(std::optional<qint64> slot)
{
    m_chatSlotFilter = slot;
    notify(Change::Ui);
}

void AppController::setActivitySlotFilter(std::optional<qint64> slot)
{
    m_activitySlotFilter = slot;
    notify(Change::Ui);
}

// The swap empties the member, so a mention is handed out once and a second call returns nothing.
std::optional<QString> AppController::takePendingMention()
{
    std::optional<QString> out;
    out.swap(m_pendingMention);
    return out;
}

void AppController::setToursReset(bool on)
{
    m_toursReset = on;
    notify(Change::Ui);
}

void AppController::setTab(const QString &tab)
{
    switchTab(tab, Change::Ui);
}

// The caller's changes and the new tab go out in one notification, so views do not see one without
// the other. The polls and loads start afterwards, when m_tab already names the new tab.
void AppController::switchTab(const QString &tab, Changes what)
{
    m_tab = tab;
    notify(what | Change::Ui);
    pollActivity();
    if (tab == QLatin1String("stats"))
        loadPlanUsage();
    if (tab == QLatin1String("changes")) {
        loadGit();
        loadPr();
    }
}

// The filter is set first, so that the notification sent by switchTab covers both the filter and
// the tab.
void AppController::showActivity(qint64 slotId)
{
    m_activitySlotFilter = slotId;
    switchTab(QStringLiteral("activity"), Change::Ui);
}

void AppController::showChanges(std::optional<qint64> slotId)
{
    m_gitSlotId = slotId;
    // What was loaded for the previous slot is cleared before the views are notified; otherwise
    // they would show its branches and diffs under the new slot until the answers arrive.
    m_gitStatus.reset();
    m_branches.reset();
    m_pr.reset();
    m_diffCache.clear();
    loadPr();
    switchTab(QStringLiteral("changes"), Change::Git);
}

// The focus is requested after the notification, so views that switch tabs in direct response have
// already brought up the chat.
void AppController::messageSlot(qint64 slotId)
{
    m_tab = QStringLiteral("chat");
    m_chatTarget = QString::number(slotId);
    notify(Change::Ui);
    Q_EMIT composerFocusRequested();
}

// The text waits in m_pendingMention until takePendingMention collects it. A second mention before
// that replaces the first.
void AppController::mention(const QString &text)
{
    m_pendingMention = text;
    m_tab = QStringLiteral("chat");
    notify(Change::Ui);
    Q_EMIT composerFocusRequested();
}

// A preview and an open diff exclude each other: opening either clears the other, and openDiff
// does the same in reverse.
void AppController::openPreview(const QString &path, std::optional<int> line)
{
    m_previewPath = path;
    m_previewLine = line;
    m_openDiffFile.reset();
    notify(Change::Ui);
}

void AppController::clearPreview()
{
    m_previewPath.reset();
    notify(Change::Ui);
}

void AppController::openDiff(const QJsonObject &changedFile)
{
    m_openDiffFile = changedFile;
    m_previewPath.reset();
    notify(Change::Ui);
}

void AppController::closeDiff()
{
    m_openDiffFile.reset();
    notify(Change::Ui);
}

// ---------------------------------------------------------------- actions

void AppController::track(ApiReply *reply, ActionDone done)
{
    // Every call completes exactly once while this controller lives: a request that the client
    // cancels (a new connection closes the old client) completes as unreachable, so that no
    // in-flight flag or busy button waits for an answer that will never come.
    auto delivered = std::make_shared<bool>(false);
    // Shared by the three handlers below, since any of them may be the one that completes the
    // call. During destruction the result is dropped, because done may use parts of the controller
    // that are already gone.
    auto finish = std::make_shared<ActionDone>([this, done = std::move(done)](const ActionResult &r) {
        if (!m_destroying)
            done(r);
    });
    // The handler must not keep a bare pointer to the reply, which may be deleted by the time the
    // value is delivered. In that case the result has no raw body.
    QPointer<ApiReply> source(reply);
    reply->then(
        this,
        [delivered, finish, source](const QJsonValue &value) {
            *delivered = true;
            ActionResult result = ActionResult::success(value);
            if (source)
                result.body = source->body();
            (*finish)(result);
        },
        [delivered, finish](const ApiException &error) {
            *delivered = true;
            (*finish)(ActionResult::failure(error.message()));
        });
    // Catches a reply that is deleted without having reported anything. After a normal answer the
    // flag is already set and the deletion does nothing, so the caller hears of each call once.
    QObject::connect(reply, &QObject::destroyed, this, [delivered, finish] {
        if (!*delivered) {
            *delivered = true;
            (*finish)(ActionResult::failure(ApiClient::unreachableText()));
        }
    });
}

// done must not be empty, as it is called without a check. Without a client it is called before
// this returns, so callers must be ready for an immediate answer.
void AppController::apiGet(const QString &path, const ApiQuery &query, ActionDone done)
{
    if (!m_api) {
        done(ActionResult::failure(notConnectedText()));
        return;
    }
    track(m_api->get(path, query), std::move(done));
}

void AppController::apiPost(const QString &path, const QJsonObject &body, ActionDone done)
{
    if (!m_api) {
        done(ActionResult::failure(notConnectedText()));
        return;
    }
    track(m_api->post(path, body), std::move(done));
}

void AppController::post(const QString &path, const QJsonObject &body, ActionDone done)
{
    apiPost(path, body, std::move(done));
}

// Sends nothing itself: the returned action does, each time it is run, with its own copies of path
// and body. If the controller has gone by then, the action reports a failure so that whoever waits
// for it is not left hanging.
Action AppController::postAction(const QString &path, const QJsonObject &body)
{
    QPointer<AppController> self(this);
    return [self, path, body](ActionDone done) {
        if (!self) {
            done(ActionResult::failure(notConnectedText()));
            return;
        }
        self->post(path, body, std::move(done));
    };
}

// Runs the action and reports its end as a toast. done gets nothing after a failure and the
// answer's value after a success. An action "Save" that answers null shows "Save: done" and passes
// true, so the caller can still tell it from a failure.
void AppController::run(const QString &label, Action action,
                        std::function<void(const std::optional<QJsonValue> &)> done)
{
    QPointer<AppController> self(this);
    auto finish = [self, label, done = std::move(done)](const ActionResult &r) {
        if (!self)
            return;
        const QString shownLabel = ::tr(label);
        if (!r.ok) {
            self->toast(::tr(QStringLiteral("{label} failed: {error}"),
                             {{QStringLiteral("label"), shownLabel}, {QStringLiteral("error"), ::tr(r.error)}}),
                        ToastKind::Error);
            if (done)
                done(std::nullopt);
            return;
        }
        std::optional<QString> message;
        bool warning = false;
        // A message in the answer replaces the "{label}: done" text. A warning of any type but
        // null only changes the kind of toast; its content is not shown.
        if (r.value.isObject()) {
            const QJsonObject o = r.value.toObject();
            if (o.value(QLatin1String("message")).isString())
                message = o.value(QLatin1String("message")).toString();
            const QJsonValue w = o.value(QLatin1String("warning"));
            warning = !w.isNull() && !w.isUndefined();
        }
        const QString text = message ? ::tr(*message)
                                     : ::tr(QStringLiteral("{label}: done"), {{QStringLiteral("label"), shownLabel}});
        self->toast(text, warning ? ToastKind::Warn : ToastKind::Ok);
        if (done)
            done((r.value.isNull() || r.value.isUndefined()) ? QJsonValue(true) : r.value);
    };
    // An action that calls back twice must not toast twice.
    auto once = std::make_shared<bool>(false);
    // The flag is shared and not captured by value, because the action may copy its callback and
    // each copy must see that the result has been delivered.
    action([once, finish = std::move(finish)](const ActionResult &r) {
        if (*once)
            return;
        *once = true;
        finish(r);
    });
}

void AppController::toast(const QString &text, ToastKind kind, const QString &actionLabel,
                          std::function<void()> onAction)
{
    Q_EMIT toastRequested(ToastRequest{text, kind, actionLabel, std::move(onAction)});
}

// Like sid(), but tells the person why nothing happens, so it suits actions that somebody asked
// for and not background work.
std::optional<QString> AppController::requireSid()
{
    const auto id = sid();
    if (!id)
        toast(::tr(QStringLiteral("No session selected — pick one on the left or start a New Team")), ToastKind::Warn);
    return id;
}

// Does nothing without a client. The choice is not recorded here: m_state stays as it is, and only
// a failed request has a visible effect.
void AppController::selectSession(const QString &sessionId)
{
    if (!m_api)
        return;
    // Pushes of the session being left that are still decoding are of no use any more.
    m_pipeline->drop();
    QPointer<AppController> self(this);
    apiPost(QStringLiteral("session"), QJsonObject{{QStringLiteral("session_id"), sessionId}},
            [self](const ActionResult &r) {
                if (self && !r.ok)
                    self->toast(r.error, ToastKind::Error);
            });
}

// ---------------------------------------------------------------- drafts

std::optional<QString> AppController::draft(const QString &name) const
{
    // The drafts of this run come first, including empty ones: a draft cleared by the person comes
    // back as an empty text and does not fall through to the preferences.
    const auto it = m_drafts.constFind(name);
    if (it != m_drafts.cend())
        return *it;
    return m_prefs ? m_prefs->string(draftPrefix + name) : std::nullopt;
}

// An empty text stays in the map but its key is removed from the preferences, so emptied drafts do
// not collect there.
void AppController::saveDraft(const QString &name, const QString &text)
{
    m_drafts.insert(name, text);
    if (!m_prefs)
        return;
    if (text.isEmpty())
        m_prefs->remove(draftPrefix + name);
    else
        m_prefs->setString(draftPrefix + name, text);
}

// ---------------------------------------------------------------- registries

namespace {
// A registry answer counts only as a list whose every element is an object.
bool isListOfObjects(const ActionResult &r)
{
    // An empty array passes. A single element of another type rejects the whole answer: [{}, 3]
    // counts as no list.
    if (!r.ok || !r.value.isArray())
        return false;
    const QJsonArray list = r.value.toArray();
    return std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); });
}

// The profiles of a clis/list answer (a list of objects), each environment in the order the
// answer wrote it: the order the person typed the lines in.
QList<CliProfile> cliProfilesOf(const ActionResult &r)
{
    const QJsonArray list = r.value.toArray();
    // QJsonObject sorts its keys, so the written order has to be taken from the raw body of the
    // answer.
    const QList<QStringList> orders = fieldKeyOrders(r.body, QLatin1String("env"));
    QList<CliProfile> out;
    out.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        CliProfile p(list.at(i).toObject());
        // The orders are matched to the profiles by position. If the two counts differ, the
        // positions cannot be relied on and the profiles keep the order they have.
        if (orders.size() == list.size())
            p.setEnvOrder(orders.at(i));
        out.append(p);
    }
    return out;
}
} // namespace

// With two loads under way, the second may be answered first. It is stored, and the first then
// finds its number 1 behind the current 2: it changes nothing, but its caller still gets the list
// from the second. A current answer that failed or is malformed empties the list.
void AppController::loadProviders(std::function<void(const QList<ApiProvider> &)> done)
{
    QPointer<AppController> self(this);
    const quint64 seq = ++m_providersSeq;
    apiPost(QStringLiteral("providers/list"), QJsonObject(), [self, seq, done = std::move(done)](const ActionResult &r) {
        if (!self)
            return;
        // An answer overtaken by a newer load is dropped; the caller sees the current list.
        if (seq == self->m_providersSeq) {
            self->m_providers = isListOfObjects(r) ? coerceList<ApiProvider>(r.value) : QList<ApiProvider>();
            self->notify(Change::Registries);
        }
        if (done)
            done(self->m_providers);
    });
}

// Works like loadProviders, with a counter of its own so that loading one registry does not make
// answers for the other look overtaken.
void AppController::loadClis(std::function<void(const QList<CliProfile> &)> done)
{
    QPointer<AppController> self(this);
    const quint64 seq = ++m_clisSeq;
    apiPost(QStringLiteral("clis/list"), QJsonObject(), [self, seq, done = std::move(done)](const ActionResult &r) {
        if (!self)
            return;
        if (seq == self->m_clisSeq) {
            self->m_clis = isListOfObjects(r) ? cliProfilesOf(r) : QList<CliProfile>();
            self->notify(Change::Registries);
        }
        if (done)
            done(self->m_clis);
    });
}

// With a filled cache done runs before this returns, otherwise when the answer arrives. Calls made
// before the first answer each send a request of their own.
void AppController::availability(std::function<void(const QMap<QString, bool> &)> done)
{
    if (m_availabilityCache) {
        if (done)
            done(*m_availabilityCache);
        return;
    }
    QPointer<AppController> self(this);
    apiPost(QStringLiteral("agents/available"), QJsonObject(), [self, done = std::move(done)](const ActionResult &r) {
        if (!self)
            return;
        QMap<QString, bool> map;
        if (r.ok && r.value.isObject()) {
            // Only a JSON true counts as available; 1 or "true" becomes false.
            const QJsonObject o = r.value.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                map.insert(it.key(), it.value().isBool() && it.value().toBool());
        }
        self->m_availabilityCache = map;
        if (done)
            done(map);
    });
}

// Returns a copy, which stays usable when a later load replaces the list. If two entries had the
// same id, the first would be found.
std::optional<ApiProvider> AppController::providerById(const QString &id) const
{
    for (const ApiProvider &p : m_providers) {
        if (p.id() == id)
            return p;
    }
    return std::nullopt;
}

std::optional<CliProfile> AppController::cliById(const QString &id) const
{
    for (const CliProfile &c : m_clis) {
        if (textOr(c.json(), QLatin1String("id"), QString()) == id)
            return c;
    }
    return std::nullopt;
}

// A provider belongs here if it gives a non-empty anthropic_base_url; the order of the registry is
// kept.
QList<ApiProvider> AppController::claudeProviders() const
{
    QList<ApiProvider> out;
    for (const ApiProvider &p : m_providers) {
        if (!textOr(p.json(), QLatin1String("anthropic_base_url"), QString()).isEmpty())
            out.append(p);
    }
    return out;
}

// Takes the first profile marked as installed, then simply the first, then an empty string. With a
// not installed and b installed the result is b; with neither installed it is a.
QString AppController::defaultCli() const
{
    for (const CliProfile &c : m_clis) {
        const QJsonValue installed = c.json().value(QLatin1String("installed"));
        if (installed.isBool() && installed.toBool())
            return textOr(c.json(), QLatin1String("id"), QString());
    }
    if (!m_clis.isEmpty())
        return textOr(m_clis.first().json(), QLatin1String("id"), QString());
    return QString();
}

// ---------------------------------------------------------------- terminals

void AppController::setActiveTerminal(int index)
{
    // An index outside the list is ignored without a notification, so m_activeTerminal is not set
    // to a terminal that does not exist.
    if (index < 0 || index >= m_terminals.size())
        return;
    m_activeTerminal = index;
    notify(Change::Terminals);
}

// Needs both a session and a client and does nothing without them. The title is the slot's name,
// or "Project folder" if no slot is found.
void AppController::openTerminal(std::optional<qint64> slotId)
{
    const auto id = sid();
    if (!id || !m_api)
        return;
    QString title = ::tr(QStringLiteral("Project folder"));
    if (m_state) {
        if (const auto slot = m_state->slotById(slotId))
            title = slot->name();
    }
    // The controller is the parent, so a terminal still open is deleted with it at the latest.
    auto *term = new TermSession(slotId ? std::optional<int>(int(*slotId)) : std::nullopt, title, this);
    // Connected before the terminal itself connects, so that one which ends at once is still
    // reported.
    QObject::connect(term, &TermSession::endedChanged, this, [this] { notify(Change::Terminals); });
    term->connect(*m_api, *id);
    m_terminals.append(term);
    m_activeTerminal = int(m_terminals.size()) - 1;
    switchTab(QStringLiteral("terminal"), Change::Terminals);
}

void AppController::closeTerminal(int index)
{
    if (index < 0 || index >= m_terminals.size())
        return;
    // Taken off the list before it is closed, so a handler that runs because of the closing no
    // longer finds it there.
    TermSession *term = m_terminals.takeAt(index);
    term->close();
    // Deletion waits for the event loop, so a signal of the terminal that is still being handled
    // does not lose its sender.
    term->deleteLater();
    // Keeps the index inside the shorter list: with three terminals and index 2 active, closing
    // one leaves index 1 active. An empty list goes back to 0.
    m_activeTerminal = m_terminals.isEmpty() ? 0 : std::clamp(m_activeTerminal, 0, int(m_terminals.size()) - 1);
    notify(Change::Terminals);
}

void AppController::closeAllTerminals()
{
    // The list is emptied before the terminals are closed, so handlers running meanwhile see none.
    // No notification is sent from here; shutdown sends it once the rest is closed too.
    const QList<TermSession *> all = m_terminals;
    m_terminals.clear();
    for (TermSession *term : all) {
        term->close();
        term->deleteLater();
    }
    m_activeTerminal = 0;
}

// ---------------------------------------------------------------- shutdown

void AppController::shutdown(std::function<void()> done)
{
    // Set before anything is closed, so that a restart timer firing from now on starts no backend.
    m_shutDown = true;
    ++m_connectSeq;  // a connect still waiting for the backend must not open anything now
    m_backendRestartTimer.stop();
    closeSocket();
    stopPolls();
    // The pointer is cleared after the deletion, so a second shutdown does not delete the timer
    // twice.
    if (m_pingTimer) {
        m_pingTimer->stop();
        delete m_pingTimer;
        m_pingTimer = nullptr;
    }
    closeAllTerminals();
    // Sent once, after sockets, polls and terminals are closed, so the views see the final state
    // and not the steps towards it.
    notify(Change::Terminals | Change::Connection);
    // The supervisor stops a child it started (terminate, kill after 8 s) and leaves an
    // external server running.
    QObject::connect(
        m_backend.get(), &LocalBackendImpl::shutdownFinished, this,
        [done = std::move(done)] {
            if (done)
                done();
        },
        Qt::SingleShotConnection);
    // Comes last, because the handler for shutdownFinished must already be connected if the
    // backend has nothing to stop and reports at once.
    m_backend->shutdown();
}
