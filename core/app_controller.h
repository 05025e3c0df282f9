#pragma once

#include "core/model/activity_log.h"
#include "core/net/api_client.h"
#include "core/model/app_types.h"
#include "core/model/records.h"
#include "core/model/state_changes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class BinaryMessenger;
class DashboardState;
class LocalBackendImpl;
class LocalNotifications;
class Notifier;
class PreferencesStore;
class PushClient;
class DashboardSocket;
class QThread;
class SecretStore;
class StatePipeline;
class TermSession;

// One message for the person, shown by the window's toast host. The controller only asks; the
// host decides how it looks (floating, 460 wide, 9 s for errors, 4.5 s otherwise, an action toast
// stays until acted on or dismissed).
struct ToastRequest {
    QString text;
    ToastKind kind = ToastKind::Info;
    QString actionLabel;
    std::function<void()> onAction;
};

// The outcome of an asynchronous action: a value on success, an error text otherwise.
struct ActionResult {
    bool ok = false;
    QJsonValue value;
    QString error;
    QByteArray body;  // a success's answer as it came (ApiReply::body), when it came from the backend

    static ActionResult success(const QJsonValue &v) { return {true, v, {}, {}}; }
    static ActionResult failure(const QString &e) { return {false, {}, e, {}}; }
};
using ActionDone = std::function<void(const ActionResult &)>;
// An action started by a button or menu: it does its work and calls done exactly once.
using Action = std::function<void(ActionDone done)>;

// The one change-notifying object of the application: settings, the connection to the backend,
// the latest dashboard state of the selected session, the polls of what the socket does not push,
// UI requests between views, registries, drafts and terminals. Everything runs on the UI thread.
//
// Every change ends in one `changed(kinds)` signal; `revisions()` holds a counter per kind of
// data so that a view rebuilds only when what it shows has changed.
class AppController : public QObject
{
    Q_OBJECT

public:
    // What the controller is given besides the preferences store; every member may be null
    // (tests, or a host without that service).
    struct Services {
        BinaryMessenger *messenger = nullptr;          // the host pipe (push channel)
        LocalNotifications *notifications = nullptr;  // desktop notifications
        SecretStore *secrets = nullptr;                // the desktop's secret service
        // The token as read from the secret store before construction, when it held one.
        std::optional<QString> secretToken;
        // Where the preferences live on disk, so that a token kept there is owner-only.
        QString prefsFilePath;
        // Replaces the local backend supervisor's search for the application's own folder.
        QString applicationDir;
    };

    AppController(PreferencesStore *prefs, Services services, QObject *parent = nullptr);
    ~AppController() override;

    // ---- change notification
    const Revisions &revisions() const { return m_rev; }

    // ---- owned services
    PreferencesStore *prefs() const { return m_prefs; }
    LocalBackendImpl *backend() const { return m_backend.get(); }
    Notifier *notifier() const { return m_notifier.get(); }
    PushClient *pushClient() const { return m_pushClient.get(); }
    ApiClient *api() const { return m_api; }

    // ---- settings
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    bool planMeter() const { return m_planMeter; }
    ConnMode mode() const { return m_mode; }
    const QString &remoteUrl() const { return m_remoteUrl; }
    const QString &token() const { return m_token; }
    int port() const { return m_port; }
    bool lan() const { return m_lan; }
    const QString &backendDir() const { return m_backendDir; }
    ThemeMode themeMode() const { return m_themeMode; }
    bool showSystem() const { return m_showSystem; }
    bool liveExpanded() const { return m_liveExpanded; }
    // The font ids stored by setFont/setLatinFont; the style layer applies them.
    const std::optional<QString> &font() const { return m_font; }
    const std::optional<QString> &latinFont() const { return m_latinFont; }
    // Whether the access token is kept in the desktop's secret store (else in the preferences).
    bool tokenInSecretStore() const { return m_tokenInSecretStore; }

    void setLang(const QString &lang);
    void setTheme(ThemeMode mode);
    void setFont(const QString &id);
    void setLatinFont(const QString &id);
    void setShowSystem(bool on);
    void setNotifications(bool on);
    void setPlanMeter(bool on);
    void toggleLiveExpanded();
    // Why a token cannot be used (a translated message), or none. The token travels in an HTTP
    // header, so only visible ASCII is accepted.
    static std::optional<QString> tokenProblem(const QString &token);
    // Stores the connection settings, stops a backend this application started (running or still
    // starting) when they need a restart, then reconnects. done (optional) runs when the
    // reconnection has settled. A token that cannot be used is refused with an error toast:
    // nothing is stored and false is returned.
    bool saveSettings(ConnMode mode, const QString &remoteUrl, const QString &token, int port,
                      bool lan, const QString &backendDir, std::function<void()> done = {});

    // ---- connection
    WsStatus wsStatus() const { return m_wsStatus; }
    int wsAttempts() const { return m_wsAttempts; }
    bool connectFailed() const { return m_connectFailed; }
    // "http://127.0.0.1:<port>" in local mode, else the remote URL.
    QString serverUrl() const;
    // Closes what the last connection had, forgets the state and connects anew; done (optional)
    // runs when this connection attempt has settled (socket opening, or failed backend).
    void connect(std::function<void()> done = {});
    // Ends all activity before the application quits; done runs when a backend this application
    // started has stopped (at once otherwise).
    void shutdown(std::function<void()> done);
    bool isShutDown() const { return m_shutDown; }

    // ---- the local backend's health
    // What became of a local backend this program started that ended on its own: it is being
    // restarted (with a growing pause, a few times), or the restarts were given up.
    enum class BackendLoss { None, Restarting, GaveUp };
    BackendLoss backendLoss() const { return m_backendLoss; }
    // Automatic restarts so far since the backend last ran for a while.
    int backendRestarts() const { return m_autoRestarts; }
    static constexpr int maxBackendRestarts = 3;
    // The person's "Restart local backend": starts afresh, with a new allowance of restarts.
    void restartLocalBackend();
    // Whether what the window shows is live: a state arrived and the dashboard socket is open.
    bool online() const { return m_state && m_wsStatus == WsStatus::Live; }

    // ---- state
    // The latest state push of the selected session; null until one arrived after connect.
    const std::shared_ptr<const DashboardState> &state() const { return m_state; }
    // The selected session's id: the state's "sessionId" when it has a session, else none.
    std::optional<QString> sid() const;
    quint64 sessionEpoch() const { return m_sessionEpoch; }
    // How the messages changed with the latest state push: positions and ids appended, changed
    // in place and removed (all empty when the push left them alone); reset when a view must
    // rebuild its list (first state, another session, the state forgotten).
    const MessageDelta &messageDelta() const { return m_messageDelta; }

    // ---- UI requests
    const QString &tab() const { return m_tab; }
    const QString &chatTarget() const { return m_chatTarget; }
    void setChatTarget(const QString &target);
    // The same without a notification: the composer falls back to everyone while it builds.
    void setChatTargetQuietly(const QString &target) { m_chatTarget = target; }
    std::optional<qint64> chatSlotFilter() const { return m_chatSlotFilter; }
    void setChatSlotFilter(std::optional<qint64> slot);
    std::optional<qint64> activitySlotFilter() const { return m_activitySlotFilter; }
    void setActivitySlotFilter(std::optional<qint64> slot);
    const std::optional<QString> &previewPath() const { return m_previewPath; }
    std::optional<int> previewLine() const { return m_previewLine; }
    const std::optional<QString> &pendingMention() const { return m_pendingMention; }
    // The composer takes the pending mention (and clears it without a notification).
    std::optional<QString> takePendingMention();
    const std::optional<QJsonObject> &openDiffFile() const { return m_openDiffFile; }
    bool toursReset() const { return m_toursReset; }
    void setToursReset(bool on);

    void setTab(const QString &tab);
    void showActivity(qint64 slotId);
    void showChanges(std::optional<qint64> slotId);
    void messageSlot(qint64 slotId);
    void mention(const QString &text);
    void openPreview(const QString &path, std::optional<int> line = std::nullopt);
    void clearPreview();
    void openDiff(const QJsonObject &changedFile);
    void closeDiff();

    // ---- actions and messages
    // Runs an action for a button or menu and tells the person how it went in a toast. done
    // (optional) gets the answer (true for a null answer) or none on failure.
    void run(const QString &label, Action action,
             std::function<void(const std::optional<QJsonValue> &)> done = {});
    // POST below /api/ on the current connection; fails at once without one.
    void post(const QString &path, const QJsonObject &body, ActionDone done);
    // An Action that posts; the usual argument of run.
    Action postAction(const QString &path, const QJsonObject &body);
    void toast(const QString &text, ToastKind kind = ToastKind::Info, const QString &actionLabel = {},
               std::function<void()> onAction = {});
    std::optional<QString> requireSid();
    void selectSession(const QString &sessionId);

    // ---- drafts
    std::optional<QString> draft(const QString &name) const;
    void saveDraft(const QString &name, const QString &text);

    // ---- live activity and activity log
    // Live activity by slot id of the current session (empty when it belongs to another).
    QMap<qint64, LiveActivity> live() const;
    bool anyLiveBusy() const;
    const ActivityLog &activityLog() const { return m_activityLog; }

    // ---- git
    const std::optional<QJsonObject> &gitStatus() const { return m_gitStatus; }
    const std::optional<QString> &gitError() const { return m_gitError; }
    std::optional<qint64> gitSlotId() const { return m_gitSlotId; }
    bool gitLoading() const { return m_gitLoading; }
    const std::optional<QJsonObject> &branches() const { return m_branches; }
    const std::optional<QJsonObject> &pr() const { return m_pr; }
    bool prLoading() const { return m_prLoading; }
    // Number of changed files when the status is of a repository, else 0.
    int changesCount() const;
    // The query of every git request: the session and, when one is chosen, the slot workspace.
    ApiQuery gitScope() const;
    void loadGit();
    void loadBranches();
    void loadPr();
    // The diff of one file in the current scope; cached per scope until the status changes.
    void gitDiff(const QString &path, std::function<void(const std::optional<QJsonObject> &, const QString &error)> done);

    // ---- plan usage
    const std::optional<QList<PlanUsage>> &planUsage() const { return m_planUsage; }
    const std::optional<QString> &planUsageError() const { return m_planUsageError; }
    bool planUsageLoading() const { return m_planUsageLoading; }
    void loadPlanUsage(bool refresh = false);

    // ---- registries
    const QList<ApiProvider> &providers() const { return m_providers; }
    const QList<CliProfile> &clis() const { return m_clis; }
    void loadProviders(std::function<void(const QList<ApiProvider> &)> done = {});
    void loadClis(std::function<void(const QList<CliProfile> &)> done = {});
    void availability(std::function<void(const QMap<QString, bool> &)> done);
    void invalidateAvailability() { m_availabilityCache.reset(); }
    std::optional<ApiProvider> providerById(const QString &id) const;
    std::optional<CliProfile> cliById(const QString &id) const;
    QList<ApiProvider> claudeProviders() const;
    QString defaultCli() const;

    // ---- terminals
    const QList<TermSession *> &terminals() const { return m_terminals; }
    int activeTerminal() const { return m_activeTerminal; }
    void setActiveTerminal(int index);
    void openTerminal(std::optional<qint64> slotId = std::nullopt);
    void closeTerminal(int index);

    // ---- for the entry point, tools and tests
    // Handles one text frame of the dashboard socket as if it had arrived, decoding it on the
    // calling thread and applying it at once.
    void handleSocketText(const QString &text);
    // Handles one text frame as the socket's thread hands it over: decoded on the decoder's
    // thread and applied later from the event loop.
    void receiveSocketText(const QString &text);
    // Returns once the decoder's thread has finished the frames and replaced states handed to it.
    void waitForDecoder();
    // The environment variable of the application process, or none (overridable for tests).
    static std::optional<QString> launchEnv(const QString &name);
    // Milliseconds before VELQUORA_PREVIEW is applied after the first state.
    void setLaunchPreviewDelayMs(int ms) { m_launchPreviewDelayMs = ms; }

Q_SIGNALS:
    // One notification; `what` says which kinds changed (their revisions grew already).
    void changed(Changes what);
    void toastRequested(const ToastRequest &toast);
    // The chat composer should take the keyboard focus.
    void composerFocusRequested();
    // A state frame arrived while there is no state yet: it is being decoded on the decoder's
    // thread, and this thread is idle until it is applied.
    void firstStateDecoding();
    // The dashboard socket was opened (it connects on its own thread).
    void socketOpened();

private:
    friend class AppControllerTestAccess;

    void notify(Changes what);
    void switchTab(const QString &tab, Changes what);
    void load();
    void storeText(const QString &key, const QString &value);
    void storeFlag(const QString &key, bool value);
    void storeInt(const QString &key, qint64 value);
    void storeToken(const QString &token);
    void protectPrefsFile();

    // connection
    void onBackendExited();
    void scheduleBackendRestart();
    void afterBackendRestart();
    void afterBackendStarted(quint64 seq, std::function<void()> done);
    void openSocket();
    void closeSocket();
    void scheduleReconnect();
    void onSocketConnected(DashboardSocket *ws);
    // A frame went to the decoder.
    void onStateFrame();
    void onSessionChanged();
    void applyState(const std::shared_ptr<const DashboardState> &state);
    void applyLaunchView();
    void startPolls();
    void stopPolls();
    void pollLive();
    void pollActivity();
    void onTick();
    void onGitTimer();
    // The git status poll's answer for the scope it was asked for.
    void gitStatusArrived(const std::optional<QString> &id, std::optional<qint64> slot, const ActionResult &r);
    void closeAllTerminals();

    // API seams: each continuation runs only while this controller is alive.
    void apiGet(const QString &path, const ApiQuery &query, ActionDone done);
    void track(ApiReply *reply, ActionDone done);
    void apiPost(const QString &path, const QJsonObject &body, ActionDone done);

    PreferencesStore *m_prefs;
    Services m_services;
    std::unique_ptr<LocalBackendImpl> m_backend;
    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<PushClient> m_pushClient;
    std::unique_ptr<StatePipeline> m_pipeline;

    Revisions m_rev;

    bool m_notificationsEnabled = true;
    bool m_planMeter = true;
    bool m_toursReset = false;
    ConnMode m_mode = ConnMode::Local;
    QString m_remoteUrl = QStringLiteral("http://127.0.0.1:7900");
    QString m_token;
    int m_port = 7900;
    bool m_lan = false;
    QString m_backendDir;
    ThemeMode m_themeMode = ThemeMode::System;
    std::optional<QString> m_font;
    std::optional<QString> m_latinFont;
    bool m_tokenInSecretStore = false;

    QPointer<ApiClient> m_api;
    // The state socket is read on a thread of its own (made with the first socket).
    std::unique_ptr<QThread> m_socketThread;
    QPointer<DashboardSocket> m_ws;
    WsStatus m_wsStatus = WsStatus::Connecting;
    int m_wsAttempts = 0;
    QTimer m_reconnectTimer;
    QTimer *m_pingTimer = nullptr;
    QTimer *m_liveTimer = nullptr;
    QTimer *m_activityTimer = nullptr;
    QTimer *m_tickTimer = nullptr;
    QTimer *m_gitTimer = nullptr;
    QTimer *m_planUsageTimer = nullptr;
    bool m_connectFailed = false;
    quint64 m_connectSeq = 0;
    bool m_shutDown = false;
    bool m_destroying = false;

    std::shared_ptr<const DashboardState> m_state;
    MessageDelta m_messageDelta;
    bool m_launchApplied = false;
    int m_launchPreviewDelayMs = 3000;
    QString m_tab = QStringLiteral("chat");
    QString m_chatTarget = QStringLiteral("all");
    bool m_showSystem = false;
    std::optional<qint64> m_chatSlotFilter;
    std::optional<qint64> m_activitySlotFilter;
    bool m_liveExpanded = true;
    std::optional<QString> m_previewPath;
    std::optional<int> m_previewLine;
    quint64 m_sessionEpoch = 0;
    QHash<QString, QString> m_drafts;
    std::optional<QString> m_pendingMention;
    std::optional<QJsonObject> m_openDiffFile;

    QMap<qint64, LiveActivity> m_liveMap;
    std::optional<QString> m_liveSid;
    bool m_liveLoading = false;
    QElapsedTimer m_liveAt;  // invalid = far past

    ActivityLog m_activityLog;
    bool m_activityLoading = false;

    QList<TermSession *> m_terminals;
    int m_activeTerminal = 0;

    std::optional<QJsonObject> m_gitStatus;
    std::optional<QString> m_gitError;
    std::optional<qint64> m_gitSlotId;
    bool m_gitLoading = false;
    QElapsedTimer m_gitAt;
    // Keyed by scope (session, slot) and path, so a diff of one scope never shows in another.
    QHash<QString, QJsonObject> m_diffCache;
    std::optional<QJsonObject> m_branches;
    std::optional<QJsonObject> m_pr;
    bool m_prLoading = false;

    std::optional<QList<PlanUsage>> m_planUsage;
    std::optional<QString> m_planUsageError;
    bool m_planUsageLoading = false;
    QElapsedTimer m_planUsageAt;

    std::optional<QMap<QString, bool>> m_availabilityCache;
    QList<ApiProvider> m_providers;
    QList<CliProfile> m_clis;
    // Only the newest load of each kind is applied.
    quint64 m_providersSeq = 0;
    quint64 m_clisSeq = 0;
    quint64 m_branchesSeq = 0;
    // Grows with every new API client, so an answer of an earlier connection is recognised.
    quint64 m_apiGeneration = 0;
    // Automatic restarts of a local backend that exited on its own, since it last ran.
    int m_autoRestarts = 0;
    BackendLoss m_backendLoss = BackendLoss::None;
    QTimer m_backendRestartTimer;
    QElapsedTimer m_backendUpSince;
};
