// Decoding one state push: the UI thread does this for every change of a session, so it
// is measured against the bare JSON parse of the same bytes in the same run.
//   state_decode_ratio  = (parse + build the DashboardState) / parse
//   state_getters_ratio = (read every getter of every record once) / parse

#include "bench/support/state_generator.h"
#include "bench/support/state_reader.h"
#include "core/model/dashboard_state.h"

#include <QCoreApplication>
#include <QJsonDocument>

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
    const QByteArray bytes = generateStateJson();
    const double mb = double(bytes.size()) / (1024.0 * 1024.0);
    const int rounds = 25;

    std::vector<double> parse;
    std::vector<double> decode;
    std::vector<double> getters;
    // Interleaved rounds, so that a slow moment of the machine hits every figure alike.
    for (int round = 0; round < rounds + 2; ++round) {
        // Neither figure counts freeing the tree: both end before their result goes away.
        auto t = Clock::now();
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        const double parseS = secondsSince(t);
        sink = sink + quint64(doc.object().size());

        t = Clock::now();
        const std::optional<DashboardState> state = DashboardState::fromJson(bytes);
        const double decodeS = secondsSince(t);

        t = Clock::now();
        sink = sink + readEveryGetter(*state);
        const double gettersS = secondsSince(t);

        if (round >= 2) { // the first rounds warm caches and the allocator
            parse.push_back(parseS);
            decode.push_back(decodeS);
            getters.push_back(gettersS);
        }
    }

    const double p = median(parse);
    const double d = median(decode);
    const double g = median(getters);
    std::printf("state_bytes: %lld\n", static_cast<long long>(bytes.size()));
    std::printf("state_messages: %d\n", StateShape{}.messages);
    std::printf("state_parse_mb_per_s: %.1f\n", mb / p);
    std::printf("state_decode_mb_per_s: %.1f\n", mb / d);
    std::printf("state_parse_ms: %.2f\n", p * 1000.0);
    std::printf("state_decode_ms: %.2f\n", d * 1000.0);
    std::printf("state_getters_ms: %.2f\n", g * 1000.0);
    std::printf("state_decode_ratio: %.3f\n", d / p);
    std::printf("state_getters_ratio: %.3f\n", g / p);
    std::printf("state_total_ratio: %.3f\n", (d + g) / p);
    return 0;
}
