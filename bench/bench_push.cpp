// Handling one dashboard state push on the UI thread: the text frame as the socket delivers it,
// through the controller (parse, new DashboardState, session bookkeeping, notifier, one change
// notification), measured against the bare JSON parse of the same bytes in the same run.
//   push_apply_ratio = apply / parse

#include "bench/support/state_generator.h"
#include "core/app_controller.h"

#include "engine/plugins/settings_preferences_store.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

volatile quint64 sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray bytes = generateStatePush();
    // The socket hands the controller the frame already decoded to text.
    const QString frame = QString::fromUtf8(bytes);

    QTemporaryDir dir;
    SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppController controller(&prefs, {});
    quint64 notifications = 0;
    QObject::connect(&controller, &AppController::changed, [&notifications](Changes) { ++notifications; });

    const int rounds = 25;
    std::vector<double> parse;
    std::vector<double> apply;
    for (int round = 0; round < rounds + 2; ++round) {
        // Neither figure counts freeing the previous tree: both end before it goes away.
        auto t = Clock::now();
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        const double parseS = secondsSince(t);
        sink = sink + quint64(doc.object().size());

        const auto previous = controller.state();
        const quint64 before = notifications;
        t = Clock::now();
        controller.handleSocketText(frame);
        const double applyS = secondsSince(t);
        if (notifications != before + 1 || !controller.state()) {
            std::fprintf(stderr, "bench_push: the push was not applied\n");
            return 1;
        }

        if (round >= 2) {
            parse.push_back(parseS);
            apply.push_back(applyS);
        }
    }

    const double p = median(parse);
    const double a = median(apply);
    std::printf("push_bytes: %lld\n", static_cast<long long>(bytes.size()));
    std::printf("push_parse_ms: %.2f\n", p * 1000.0);
    std::printf("push_apply_ms: %.2f\n", a * 1000.0);
    std::printf("push_apply_ratio: %.3f\n", a / p);
    return 0;
}
