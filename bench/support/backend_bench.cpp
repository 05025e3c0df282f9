/*
 * Builds the JSON and stored preferences that window benchmarks run on, and turns the event loop
 * while they wait. What busyAgents returns fits the `live` argument of modelOf, which places it in
 * the selected session's entry. runUntil is built from short runFor turns, so timers and sockets
 * of the calling thread keep working between two checks.
 */
#include "bench/support/backend_bench.h"

#include "core/model/app_types.h"
#include "engine/plugins/preferences_store.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

#include <ctime>

QJsonObject modelOf(const QJsonObject &state, const QJsonObject &live)
{
    QJsonArray sessions;
    const QString selected = state.value(QStringLiteral("sessionId")).toString();
    for (const QJsonValue &s : state.value(QStringLiteral("sessions")).toArray()) {
        QJsonObject entry{{QStringLiteral("session"), s}};
        if (s.toObject().value(QStringLiteral("id")).toString() == selected) {
            for (auto it = state.begin(); it != state.end(); ++it) {
                // These three stay out because the id and the list already have their place in the
                // model, and inserting the state's own "session" would replace the list's record
                // stored above under that key.
                if (it.key() != QLatin1String("sessions") && it.key() != QLatin1String("sessionId")
                    && it.key() != QLatin1String("session"))
                    entry.insert(it.key(), it.value());
            }
            // Inserted after the copy, so it wins over a "live" section of the state; an empty
            // object adds no key.
            if (!live.isEmpty())
                entry.insert(QStringLiteral("live"), live);
        }
        sessions.append(entry);
    }
    return {{QStringLiteral("selected"), selected}, {QStringLiteral("brokerAlive"), true},
            {QStringLiteral("sessions"), sessions}};
}

QJsonObject busyAgents(int count, qint64 nowMs)
{
    static const QStringList lines = {
        QStringLiteral("Reading src/api/charge.ts and the retry table before changing anything."),
        QStringLiteral("The idempotency key is stored with the charge ✅ so a retry finds it."),
        QStringLiteral("Two tests fail on the timeout path; the backoff starts too late 🚀."),
        QStringLiteral("正在检查支付接口的重试逻辑，并补充回归测试。"),
        QStringLiteral("Next: the webhook handler, then the migration for the new column."),
    };
    QJsonObject live;
    for (int slot = 1; slot <= count; ++slot) {
        // Each slot started 7 s before the previous one: slot 1 is 67 s old, slot 2 is 74 s.
        QJsonObject a{{QStringLiteral("busy"), true}, {QStringLiteral("since"), double(nowMs - 60000 - 7000 * slot)}};
        if (slot % 4 == 0) {
            a.insert(QStringLiteral("phase"), QStringLiteral("tool"));
            a.insert(QStringLiteral("tool"), QStringLiteral("Bash"));
        } else {
            a.insert(QStringLiteral("phase"), slot % 2 ? QStringLiteral("writing") : QStringLiteral("thinking"));
            QString text;
            // Slot 3 takes 6 + 3 = 9 lines starting at index 3 and wraps round the list, so
            // neighbouring slots show different text.
            for (int i = 0; i < 6 + slot % 5; ++i)
                text += lines.at((slot + i) % lines.size()) + QLatin1Char(' ');
            a.insert(QStringLiteral("text"), text.trimmed());
        }
        live.insert(QString::number(slot), a);
    }
    return live;
}

void storeReturningUser(PreferencesStore &prefs, const QString &serverUrl, const QString &token)
{
    prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
    prefs.setString(QStringLiteral("remoteUrl"), serverUrl);
    // With no token given, one stored earlier stays as it is.
    if (!token.isEmpty())
        prefs.setString(QStringLiteral("token"), token);
    prefs.setFlag(QStringLiteral("setup_done_v1"), true);
    for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
        prefs.setFlag(QStringLiteral("tour_shown_") + id, true);
    for (const QString &tab : visibleTabs())
        prefs.setFlag(QStringLiteral("tour_shown_tab_") + tab, true);
}

void runFor(int ms)
{
    // A nested loop: the caller stands still here while its slots and timers can run, so state it
    // holds may have changed on return.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()> &ready, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!ready()) {
        // Checked after `ready`, so a condition that already holds succeeds even with a timeout of
        // 0. The wait can overrun the limit by a turn of the loop.
        if (waited.elapsed() > timeoutMs)
            return false;
        runFor(20);
    }
    return true;
}

double processCpuMs()
{
    // Zeroed first, so a failed clock call yields 0.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}
