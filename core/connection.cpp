// The connection half of AppController: connect, the dashboard socket with its keep-alive and
// reconnects, state pushes with the session change, and the launch environment.
#include "core/app_controller.h"

#include "core/net/api_client.h"
#include "core/net/dashboard_socket.h"
#include "core/backend/local_backend.h"
#include "core/notify/notifier.h"
#include "core/notify/push_client.h"
#include "core/net/reconnect_delay.h"
#include "core/model/state_pipeline.h"

#include <QThread>

#include <utility>

namespace {
constexpr int pingIntervalMs = 30000;
// The first opening and this many reconnects failing before any state means the connection failed.
constexpr int failedAfterAttempts = 3;

Changes changesOfSections(StateSections sections)
{
    static constexpr std::pair<StateSection, Change> kinds[] = {
        {StateSection::Sessions, Change::Sessions},
        {StateSection::Session, Change::SessionInfo},
        {StateSection::SlotsPeers, Change::SlotsPeers},
        {StateSection::Messages, Change::Messages},
        {StateSection::Approvals, Change::Approvals},
        {StateSection::Plan, Change::Plan},
        {StateSection::Knowledge, Change::Knowledge},
        {StateSection::LocksZones, Change::LocksZones},
        {StateSection::Reviews, Change::Reviews},
        {StateSection::LimitsGuardrails, Change::LimitsGuardrails},
        {StateSection::Flags, Change::Flags},
    };
    Changes out;
    for (const auto &[section, kind] : kinds) {
        if (sections.testFlag(section))
            out |= kind;
    }
    return out;
}
} // namespace

std::optional<QString> AppController::launchEnv(const QString &name)
{
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

void AppController::connect(std::function<void()> done)
{
    if (m_shutDown) {
        if (done)
            done();
        return;
    }
    // A connect that starts while an earlier one still waits for the backend takes over: the
    // earlier one sees a newer sequence number when the backend settles and opens nothing.
    const quint64 seq = ++m_connectSeq;
    // A connection the person asked for starts with a fresh allowance of automatic restarts.
    m_backendRestartTimer.stop();
    m_autoRestarts = 0;
    m_backendLoss = BackendLoss::None;
    closeSocket();
    m_connectFailed = false;
    const bool hadState = bool(m_state);
    m_state.reset();
    m_messageDelta = MessageDelta{};
    notify(Change::Connection | (hadState ? Changes(Change::State) : Changes()));

    if (m_mode == ConnMode::Remote) {
        afterBackendStarted(seq, std::move(done));
        return;
    }
    QObject::connect(
        m_backend.get(), &LocalBackendImpl::startFinished, this,
        [this, seq, done = std::move(done)]() mutable { afterBackendStarted(seq, std::move(done)); },
        Qt::SingleShotConnection);
    m_backend->start(BackendOptions{m_port, m_lan, m_token, m_backendDir});
}

void AppController::afterBackendStarted(quint64 seq, std::function<void()> done)
{
    const auto finish = [&done] {
        if (done)
            done();
    };
    if (seq != m_connectSeq || m_shutDown) {
        finish();
        return;
    }
    if (m_mode == ConnMode::Local) {
        const BackendStatus status = m_backend->status();
        if (status == BackendStatus::Starting) {
            // Another start is still settling (this one was folded into it): wait for its end.
            QObject::connect(
                m_backend.get(), &LocalBackendImpl::startFinished, this,
                [this, seq, done = std::move(done)]() mutable { afterBackendStarted(seq, std::move(done)); },
                Qt::SingleShotConnection);
            return;
        }
        if (status != BackendStatus::Running && status != BackendStatus::External) {
            m_connectFailed = true;
            notify(Change::Connection);
            finish();
            return;
        }
        m_backendUpSince.start();
    }
    if (m_api) {
        m_api->close();
        m_api->deleteLater();
    }
    m_api = new ApiClient(serverUrl(), m_token, this);
    ++m_apiGeneration;
    // Plan usage is not per session, so the state's reset does not cover it: the new server's
    // is loaded at once, whatever the old one answered or still had on its way.
    m_planUsageLoading = false;
    m_planUsageAt.invalidate();
    m_pushClient->start(m_api);
    openSocket();
    startPolls();
    notify(Change::Connection);
    finish();
}

void AppController::openSocket()
{
    if (!m_api || m_shutDown)
        return;
    m_wsStatus = m_wsAttempts != 0 ? WsStatus::Reconnecting : WsStatus::Connecting;
    notify(Change::Connection);

    if (!m_socketThread) {
        m_socketThread = std::make_unique<QThread>();
        m_socketThread->setObjectName(QStringLiteral("dashboard socket"));
        m_socketThread->start();
    }
    // Frames go from the socket's thread to the decoder's; only finished states come here.
    StatePipeline *pipeline = m_pipeline.get();
    auto *ws = new DashboardSocket(
        m_socketThread.get(), m_api->socketUrl(QStringLiteral("/ws")),
        [pipeline](const QString &frame) { pipeline->post(frame); }, this);
    m_ws = ws;
    QObject::connect(ws, &DashboardSocket::connected, this, [this, ws] { onSocketConnected(ws); });
    QObject::connect(ws, &DashboardSocket::frameArrived, this, &AppController::onStateFrame);
    QObject::connect(ws, &DashboardSocket::ended, this, [this, ws] {
        if (ws == m_ws)
            scheduleReconnect();
    });

    if (!m_pingTimer) {
        m_pingTimer = new QTimer(this);
        m_pingTimer->setInterval(pingIntervalMs);
        QObject::connect(m_pingTimer, &QTimer::timeout, this, [this] {
            if (m_ws)
                m_ws->sendText(QStringLiteral("ping"));
        });
        m_pingTimer->start();
    }
    Q_EMIT socketOpened();
}

void AppController::onSocketConnected(DashboardSocket *ws)
{
    if (ws != m_ws)
        return;
    m_wsAttempts = 0;
    m_wsStatus = WsStatus::Live;
    m_connectFailed = false;
    notify(Change::Connection);
}

void AppController::scheduleReconnect()
{
    // Forget the socket first, so that an error followed by the end of the stream schedules
    // only one reconnect.
    if (DashboardSocket *ws = m_ws) {
        m_ws = nullptr;
        QObject::disconnect(ws, nullptr, this, nullptr);
        ws->abort();
        // Usually inside the socket's own signal: the object goes on the next turn.
        ws->deleteLater();
        m_pipeline->drop();
    }
    if (m_shutDown)
        return;
    m_wsStatus = WsStatus::Reconnecting;
    if (m_wsAttempts >= failedAfterAttempts && !m_state)
        m_connectFailed = true;
    notify(Change::Connection);
    m_reconnectTimer.stop();
    const int delay = reconnectDelayMs(m_wsAttempts);
    ++m_wsAttempts;
    m_reconnectTimer.start(delay);
}

void AppController::closeSocket()
{
    m_reconnectTimer.stop();
    if (DashboardSocket *ws = m_ws) {
        m_ws = nullptr;
        QObject::disconnect(ws, nullptr, this, nullptr);
        // No frame of it reaches the decoder from here on; those already there are dropped.
        ws->close();
        ws->deleteLater();
        m_pipeline->drop();
    }
    m_wsAttempts = 0;
}

void AppController::handleSocketText(const QString &text)
{
    if (text == QLatin1String("pong"))
        return;
    if (const auto state = m_pipeline->decodeNow(text))
        applyState(state);
}

void AppController::receiveSocketText(const QString &text)
{
    if (text == QLatin1String("pong"))
        return;
    m_pipeline->post(text);
    onStateFrame();
}

void AppController::onStateFrame()
{
    if (!m_state)
        Q_EMIT firstStateDecoding();
}

void AppController::waitForDecoder()
{
    m_pipeline->waitUntilIdle();
}

void AppController::applyState(const std::shared_ptr<const DashboardState> &state)
{
    if (m_shutDown)
        return;
    const bool hadState = bool(m_state);
    const std::optional<QString> previous = hadState ? m_state->sessionId() : std::nullopt;
    std::shared_ptr<const DashboardState> replaced = std::exchange(m_state, state);
    const StateChanges &changes = state->changes();
    Changes what = hadState ? changesOfSections(changes.sections) : Changes(Change::State);
    m_messageDelta = hadState ? changes.messages : MessageDelta{};
    if (!hadState || m_state->sessionId() != previous) {
        if (m_state->sessionId() != previous) {
            onSessionChanged();
            what |= Change::Session | Change::Live | Change::Activity | Change::Git | Change::Terminals | Change::Ui;
        }
        what |= Change::State;
        m_messageDelta = MessageDelta{};
    }
    if (!m_launchApplied && m_state->session()) {
        applyLaunchView();
        what |= Change::Ui;
    }
    // The notifier reads approvals, messages, the waiting flag and names.
    if (what & (Change::Messages | Change::Approvals | Change::Flags | Change::SessionInfo | Change::SlotsPeers))
        m_notifier->observe(*m_state, m_notificationsEnabled, &m_messageDelta, !(what & Change::Approvals));
    if (!(what & Change::State)) {
        // The same state again: it counts as a push (revisions().state grows) but no section
        // changed, so views that listen to sections have nothing to do.
        ++m_rev.state;
    }
    notify(what);
    m_pipeline->retire(std::move(replaced));
}

void AppController::onSessionChanged()
{
    m_activityLog.reset();
    m_liveMap.clear();
    m_previewPath.reset();
    m_openDiffFile.reset();
    ++m_sessionEpoch;
    m_gitStatus.reset();
    m_gitError.reset();
    m_diffCache.clear();
    m_gitSlotId.reset();
    m_branches.reset();
    m_pr.reset();
    closeAllTerminals();
    m_chatTarget = QStringLiteral("all");
}

void AppController::applyLaunchView()
{
    if (m_launchApplied || !m_state || !m_state->session())
        return;
    m_launchApplied = true;
    if (const auto tab = launchEnv(QStringLiteral("VELQUORA_TAB")); tab && visibleTabs().contains(*tab))
        m_tab = *tab;
    if (const auto preview = launchEnv(QStringLiteral("VELQUORA_PREVIEW")); preview && !preview->isEmpty()) {
        QTimer::singleShot(m_launchPreviewDelayMs, this, [this, path = *preview] {
            m_previewPath = path;
            notify(Change::Ui);
        });
    }
}

// ---------------------------------------------------------------- a local backend that ended

namespace {
// The pause before the first automatic restart; each further one waits twice as long.
constexpr int backendRestartBaseMs = 1000;
// A backend that ran this long before ending starts a new allowance of restarts.
constexpr qint64 backendStableMs = 60000;
} // namespace

void AppController::onBackendExited()
{
    if (m_shutDown || m_mode != ConnMode::Local)
        return;
    if (m_backendUpSince.isValid() && m_backendUpSince.elapsed() >= backendStableMs)
        m_autoRestarts = 0;
    m_backendUpSince.invalidate();
    scheduleBackendRestart();
}

void AppController::scheduleBackendRestart()
{
    if (m_autoRestarts >= maxBackendRestarts) {
        m_backendLoss = BackendLoss::GaveUp;
        notify(Change::Connection);
        return;
    }
    m_backendLoss = BackendLoss::Restarting;
    m_backendRestartTimer.start(backendRestartBaseMs << m_autoRestarts);
    ++m_autoRestarts;
    notify(Change::Connection);
}

void AppController::afterBackendRestart()
{
    if (m_shutDown || m_mode != ConnMode::Local || m_backendLoss != BackendLoss::Restarting)
        return;
    const BackendStatus status = m_backend->status();
    if (status != BackendStatus::Running && status != BackendStatus::External) {
        scheduleBackendRestart();
        return;
    }
    m_backendLoss = BackendLoss::None;
    m_backendUpSince.start();
    // The socket waits out its back-off against a dead port; the server is back now.
    if (m_api && !m_ws) {
        m_reconnectTimer.stop();
        openSocket();
    }
    notify(Change::Connection);
}

void AppController::restartLocalBackend()
{
    connect();
}
