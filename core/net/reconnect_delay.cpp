#include "core/net/reconnect_delay.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {
constexpr int baseMs = 500;
constexpr int capMs = 30000;
} // namespace

int reconnectDelayMs(int attempts, int randomMs)
{
    const int jitter = std::clamp(randomMs, 0, 999);
    // 500 << 6 already exceeds the cap, so larger exponents need no arithmetic at all.
    if (attempts >= 6)
        return capMs;
    const int exp = std::max(attempts, 0);
    return std::min(capMs, (baseMs << exp) + jitter);
}

int reconnectDelayMs(int attempts)
{
    return reconnectDelayMs(attempts, int(QRandomGenerator::global()->bounded(1000)));
}
