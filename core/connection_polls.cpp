// The periodic loads of AppController: what the dashboard socket does not push. Each load has
// its own in-flight flag and drops an answer that arrives for another session or git scope.
#include "core/app_controller.h"

#include "core/net/api_client.h"
#include "core/model/json_coerce.h"

#include <QJsonArray>

namespace {
constexpr int gitPeriodMs = 5000;
constexpr int livePeriodMs = 800;
constexpr int activityPeriodMs = 1500;
constexpr int tickPeriodMs = 1000;
constexpr int planUsagePeriodMs = 300000;
// Off the changes tab the git status is loaded at most this often.
constexpr qint64 gitIdleMs = 20000;
// While no agent is busy the live poll runs at most this often.
constexpr qint64 liveIdleMs = 3000;
// A live map older than this no longer counts as "busy" for the tick.
constexpr qint64 liveStaleMs = 5000;
// A plan-usage answer younger than this is reused unless a refresh is asked for.
constexpr qint64 planUsageFreshMs = 120000;

QString scopeKey(const std::optional<QString> &sid, std::optional<qint64> slot)
{
    return sid.value_or(QString()) + QLatin1Char('\x1f') + (slot ? QString::number(*slot) : QString());
}
} // namespace

void AppController::stopPolls()
{
    for (QTimer **timer : {&m_liveTimer, &m_activityTimer, &m_tickTimer, &m_planUsageTimer, &m_gitTimer}) {
        if (*timer) {
            (*timer)->stop();
            delete *timer;
            *timer = nullptr;
        }
    }
}

void AppController::startPolls()
{
    stopPolls();
    const auto make = [this](int ms, void (AppController::*slot)()) {
        auto *t = new QTimer(this);
        t->setInterval(ms);
        QObject::connect(t, &QTimer::timeout, this, slot);
        t->start();
        return t;
    };
    m_gitTimer = make(gitPeriodMs, &AppController::onGitTimer);
    m_liveTimer = make(livePeriodMs, &AppController::pollLive);
    m_activityTimer = make(activityPeriodMs, &AppController::pollActivity);
    m_tickTimer = make(tickPeriodMs, &AppController::onTick);
    loadPlanUsage();
    m_planUsageTimer = new QTimer(this);
    m_planUsageTimer->setInterval(planUsagePeriodMs);
    QObject::connect(m_planUsageTimer, &QTimer::timeout, this, [this] {
        if (m_planMeter)
            loadPlanUsage();
    });
    m_planUsageTimer->start();
}

void AppController::onTick()
{
    // The live map is refreshed only on the chat tab: an old map that still says "busy" must
    // not keep the whole window ticking after the person went elsewhere.
    const bool fresh = m_liveSid == sid() && m_liveAt.isValid() && m_liveAt.elapsed() <= liveStaleMs;
    if ((fresh && anyLiveBusy()) || (m_state && !m_state->fileLocks().isEmpty()))
        notify(Change::Tick);
}

void AppController::onGitTimer()
{
    if (m_tab == QLatin1String("changes") || !m_gitAt.isValid() || m_gitAt.elapsed() >= gitIdleMs)
        loadGit();
}

QMap<qint64, LiveActivity> AppController::live() const
{
    const auto id = sid();
    if (id && m_liveSid == id)
        return m_liveMap;
    return {};
}

bool AppController::anyLiveBusy() const
{
    for (const LiveActivity &a : std::as_const(m_liveMap)) {
        if (a.busy())
            return true;
    }
    return false;
}

void AppController::pollLive()
{
    const auto id = sid();
    if (m_liveLoading || !id || m_tab != QLatin1String("chat") || !m_api)
        return;
    if (!anyLiveBusy() && m_liveAt.isValid() && m_liveAt.elapsed() < liveIdleMs)
        return;
    m_liveLoading = true;
    apiGet(QStringLiteral("/api/live"), {{QStringLiteral("session_id"), *id}}, [this, id](const ActionResult &r) {
        m_liveLoading = false;
        if (!r.ok || sid() != id || !r.value.isObject())
            return;
        const QJsonObject o = r.value.toObject();
        QMap<qint64, LiveActivity> map;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it.value().isObject())
                continue;
            const qint64 slot = parseIntText(it.key()).value_or(-1);
            map.insert(slot, LiveActivity(it.value().toObject()));
        }
        m_liveAt.start();
        // An answer equal to the one shown changes nothing, so nothing repaints for it.
        bool same = m_liveSid == id && map.size() == m_liveMap.size();
        for (auto a = map.cbegin(), b = m_liveMap.cbegin(); same && a != map.cend(); ++a, ++b)
            same = a.key() == b.key() && a->json() == b->json();
        if (same)
            return;
        m_liveMap = std::move(map);
        m_liveSid = id;
        notify(Change::Live);
    });
}

void AppController::pollActivity()
{
    const auto id = sid();
    if (m_activityLoading || !id || m_tab != QLatin1String("activity") || !m_api)
        return;
    if (m_activityLog.sessionId() != id) {
        m_activityLog.reset();
        m_activityLog.setSessionId(id);
    }
    m_activityLoading = true;
    ApiQuery query{{QStringLiteral("session_id"), *id},
                   {QStringLiteral("limit"), m_activityLog.afterId() == 0 ? 600 : 1000}};
    if (m_activityLog.afterId() > 0)
        query.append({QStringLiteral("after_id"), m_activityLog.afterId()});
    apiGet(QStringLiteral("/api/activity"), query, [this, id](const ActionResult &r) {
        m_activityLoading = false;
        if (!r.ok || sid() != id || !r.value.isArray())
            return;
        const QList<ActivityEntry> page = coerceList<ActivityEntry>(r.value);
        if (page.isEmpty())
            return;
        m_activityLog.add(page);
        notify(Change::Activity);
    });
}

ApiQuery AppController::gitScope() const
{
    ApiQuery q{{QStringLiteral("session_id"), sid().value_or(QString())}};
    if (m_gitSlotId)
        q.append({QStringLiteral("slot_id"), *m_gitSlotId});
    return q;
}

int AppController::changesCount() const
{
    if (!m_gitStatus || !coerceBool(m_gitStatus->value(QLatin1String("repo"))))
        return 0;
    const QJsonValue files = m_gitStatus->value(QLatin1String("files"));
    return files.isArray() ? int(files.toArray().size()) : 0;
}

void AppController::loadGit()
{
    const auto id = sid();
    if (!id || !m_api || m_gitLoading)
        return;
    m_gitLoading = true;
    m_gitAt.start();
    const auto slot = m_gitSlotId;
    apiGet(QStringLiteral("/api/git/status"), gitScope(),
           [this, id, slot](const ActionResult &r) { gitStatusArrived(id, slot, r); });
}

void AppController::gitStatusArrived(const std::optional<QString> &id, std::optional<qint64> slot,
                                     const ActionResult &r)
{
    m_gitLoading = false;
    if (sid() != id || m_gitSlotId != slot) {
        // The scope moved while this was in flight, and the load for the new scope was
        // skipped because of it: load the scope now shown at once.
        if (sid())
            loadGit();
        return;
    }
    if (!r.ok) {
        if (m_gitError != r.error) {
            m_gitError = r.error;
            notify(Change::Git);
        }
        return;
    }
    const QJsonObject status = r.value.toObject();
    const bool changed = !m_gitStatus || *m_gitStatus != status;
    const bool hadError = m_gitError.has_value();
    m_gitStatus = status;
    m_gitError.reset();
    if (m_tab == QLatin1String("changes"))
        loadBranches();
    if (changed) {
        m_diffCache.clear();
    }
    if (changed || hadError)
        notify(Change::Git);
}

void AppController::loadBranches()
{
    const auto id = sid();
    if (!id || !m_api)
        return;
    const auto slot = m_gitSlotId;
    // Loads may overlap (the timer and a git action): only the newest answer counts.
    const quint64 seq = ++m_branchesSeq;
    apiGet(QStringLiteral("/api/git/branches"), gitScope(), [this, id, slot, seq](const ActionResult &r) {
        if (seq != m_branchesSeq || !r.ok || sid() != id || m_gitSlotId != slot || !r.value.isObject())
            return;
        const QJsonObject b = r.value.toObject();
        if (m_branches && *m_branches == b)
            return;
        m_branches = b;
        notify(Change::Git);
    });
}

void AppController::loadPr()
{
    const auto id = sid();
    if (!id || !m_api || m_prLoading)
        return;
    const auto slot = m_gitSlotId;
    m_prLoading = true;
    apiGet(QStringLiteral("/api/git/pr"), gitScope(), [this, id, slot](const ActionResult &r) {
        m_prLoading = false;
        if (sid() != id || m_gitSlotId != slot) {
            notify(Change::Git);
            // The scope moved while this was in flight and the load for the new scope was
            // skipped because of it: load again for the scope now shown.
            if (sid() && sid() == id)
                loadPr();
            return;
        }
        if (r.ok && r.value.isObject() && r.value.toObject().value(QLatin1String("pr")).isObject())
            m_pr = r.value.toObject().value(QLatin1String("pr")).toObject();
        else
            m_pr.reset();
        notify(Change::Git);
    });
}

void AppController::gitDiff(const QString &path,
                            std::function<void(const std::optional<QJsonObject> &, const QString &error)> done)
{
    const auto id = sid();
    const auto slot = m_gitSlotId;
    const QString key = scopeKey(id, slot) + QLatin1Char('\x1f') + path;
    if (const auto it = m_diffCache.constFind(key); it != m_diffCache.cend()) {
        done(*it, QString());
        return;
    }
    if (!id || !m_api) {
        done(std::nullopt, QString());
        return;
    }
    ApiQuery query = gitScope();
    query.append({QStringLiteral("path"), path});
    apiGet(QStringLiteral("/api/git/diff"), query, [this, id, slot, key, done = std::move(done)](const ActionResult &r) {
        if (!r.ok) {
            done(std::nullopt, r.error);
            return;
        }
        if (!r.value.isObject()) {
            done(std::nullopt, QStringLiteral("HTTP 200"));
            return;
        }
        const QJsonObject diff = r.value.toObject();
        // Cached only for the scope it was asked for, and only while that scope is shown.
        if (sid() == id && m_gitSlotId == slot)
            m_diffCache.insert(key, diff);
        done(diff, QString());
    });
}

void AppController::loadPlanUsage(bool refresh)
{
    if (m_planUsageLoading || !m_api)
        return;
    if (!refresh && m_planUsage && m_planUsageAt.isValid() && m_planUsageAt.elapsed() < planUsageFreshMs)
        return;
    m_planUsageLoading = true;
    notify(Change::PlanUsage);
    ApiQuery query;
    if (refresh)
        query.append({QStringLiteral("refresh"), 1});
    const quint64 generation = m_apiGeneration;
    apiGet(QStringLiteral("/api/plan-usage"), query, [this, generation](const ActionResult &r) {
        // A request of an earlier connection (cancelled when it closed) says nothing about this one.
        if (generation != m_apiGeneration)
            return;
        m_planUsageLoading = false;
        if (r.ok && r.value.isArray()) {
            m_planUsage = coerceList<PlanUsage>(r.value);
            m_planUsageError.reset();
            m_planUsageAt.start();
        } else {
            m_planUsageError = r.ok ? QStringLiteral("HTTP 200") : r.error;
        }
        notify(Change::PlanUsage);
    });
}
