// Arbitrary bytes through the state decoder and every getter of every record: nothing the
// backend (or a broken proxy in front of it) sends may crash the application. The input is
// also read as a pair of pushes (previous, next), split at the first "\n~~\n": the incremental
// decode of next after previous must give exactly the records of a whole decode of next, as a
// bare state and inside a socket message.

#include "bench/support/state_compare.h"
#include "bench/support/state_reader.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/model/state_decoder.h"
#include "core/text/clock.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile quint64 sink = 0;

// Every object one level below the top, and the objects inside lists there, get read as
// every kind of record too: that is where the polls' records come from.
void readNested(const QJsonObject &top)
{
    int budget = 64;
    for (auto it = top.constBegin(); it != top.constEnd() && budget > 0; ++it) {
        const QJsonValue v = it.value();
        if (v.isObject()) {
            sink = sink + readEveryRecordKind(v.toObject());
            --budget;
        } else if (v.isArray()) {
            const QJsonArray arr = v.toArray();
            for (qsizetype i = 0; i < arr.size() && budget > 0; ++i) {
                if (arr.at(i).isObject()) {
                    sink = sink + readEveryRecordKind(arr.at(i).toObject());
                    --budget;
                }
            }
        }
    }
}

void expectSame(const std::shared_ptr<const DashboardState> &got, const std::optional<DashboardState> &want,
                const char *what)
{
    if (bool(got) != bool(want)) {
        std::fprintf(stderr, "%s: the incremental decode %s, the whole decode %s\n", what,
                     got ? "gave a state" : "gave none", want ? "gave a state" : "gave none");
        std::abort();
    }
    if (!got)
        return;
    const QString difference = stateDifference(*got, *want);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", what, difference.toUtf8().constData());
        std::abort();
    }
}

// next decoded after previous, incrementally, against the whole decode of next.
void differential(const QByteArray &previous, const QByteArray &next)
{
    StateDecoder states;
    states.decodeState(previous);
    expectSame(states.decodeState(next), StateDecoder::decodeStateWhole(next), "state");
    // The same bytes again: everything is taken over.
    expectSame(states.decodeState(next), StateDecoder::decodeStateWhole(next), "state repeated");

    const auto push = [](const QByteArray &d) { return QByteArray("{\"type\":\"state\",\"data\":" + d + "}"); };
    StateDecoder messages;
    messages.decodeMessage(push(previous));
    expectSame(messages.decodeMessage(push(next)), StateDecoder::decodeMessageWhole(push(next)), "message");
    // And as socket messages of their own (the input may be a whole message).
    StateDecoder raw;
    raw.decodeMessage(previous);
    expectSame(raw.decodeMessage(next), StateDecoder::decodeMessageWhole(next), "raw message");
    // As the socket hands them over: text, which the decoder turns into UTF-8 itself.
    const QString previousText = QString::fromUtf8(previous);
    const QString nextText = QString::fromUtf8(next);
    StateDecoder text;
    text.decodeMessageText(previousText);
    expectSame(text.decodeMessageText(nextText), StateDecoder::decodeMessageWhole(nextText.toUtf8()), "text message");
}

} // namespace

// The replay in the test command must take the same path through the same inputs on every run,
// or coverage (and so the inputs it keeps and mutates) differs from run to run: "now" (the time
// a message without one gets) is one instant, and local time is the same zone on every machine.
// Qt's hash seed is fixed by scripts/fuzz (QT_HASH_SEED=0): Qt reads it before this runs.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("TZ", "UTC");
    static const ClockOverride pinned(1709640000000); // 2024-03-05T12:00:00Z
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    const qsizetype split = bytes.indexOf("\n~~\n");
    if (split >= 0)
        differential(bytes.left(split), bytes.mid(split + 4));
    else
        differential(QByteArray(), bytes);

    if (const std::optional<DashboardState> state = DashboardState::fromJson(bytes)) {
        sink = sink + readEveryGetter(*state);
        const QJsonObject top = state->json();
        sink = sink + readEveryRecordKind(top);
        // A whole socket message carries the state under "data".
        if (const auto inner = optObj(top, QLatin1String("data")))
            sink = sink + readEveryGetter(DashboardState(*inner));
        readNested(top);
    }

    // The same bytes as one text value: the text coercions see everything too.
    const QString text = QString::fromUtf8(bytes);
    sink = sink + quint64(parseIntText(text).value_or(0));
    sink = sink + quint64(parseIsoUtcMs(text).value_or(0));
    sink = sink + quint64(Message(QJsonObject{{QStringLiteral("sent_at"), text}}).sentAt().time().msecsSinceStartOfDay());
    const double number = coerceNum(QJsonValue(text));
    quint64 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    sink = sink + bits;
    sink = sink + quint64(coerceObj(QJsonValue(text)).size());
    return 0;
}
