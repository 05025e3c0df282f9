#pragma once

#include "core/model/dashboard_state.h"

#include <QByteArrayView>
#include <QStringView>

#include <memory>

// Turns the bytes of successive state pushes into DashboardStates at a cost that follows what
// changed. One structural scan finds the bytes of every top-level value of the state and of
// every element of its lists; each is fingerprinted, and a value or element whose bytes the
// previous push had too is taken over decoded. New messages are only checked (see
// checkMessages): each decodes its object on first use. The rest goes through QJsonDocument, so
// the records are exactly those of a whole decode of the same bytes; any input the scan does not
// understand (or any doubt) is decoded whole instead. Each state carries what changed against
// the state this decoder returned before it.
//
// Not thread-safe: one decoder per thread; the states it returns are immutable and may be read
// from any thread.
class StateDecoder
{
public:
    StateDecoder();
    ~StateDecoder();
    StateDecoder(const StateDecoder &) = delete;
    StateDecoder &operator=(const StateDecoder &) = delete;

    // A socket message {"type": "state", "data": {…}}: the state of its "data". Null for any
    // other message (another type, invalid JSON, a "data" that is no object); the previous
    // state then stays the base of the next.
    std::shared_ptr<const DashboardState> decodeMessage(QByteArrayView bytes);
    // The same for a message as the socket hands it over, as text.
    std::shared_ptr<const DashboardState> decodeMessageText(QStringView text);
    // The state object alone (the "data" of a push); null when the bytes are no JSON object.
    std::shared_ptr<const DashboardState> decodeState(QByteArrayView bytes);
    // Forgets the previous state: the next one reports every section changed.
    void reset();
    // Makes the input buffer ready for a message of about `bytes` bytes now, while there is
    // time: a first state of megabytes otherwise waits for that memory to be handed over.
    void prepare(qsizetype bytes);

    // The reference the incremental path must match: a whole QJsonDocument decode.
    static std::optional<DashboardState> decodeMessageWhole(QByteArrayView bytes);
    static std::optional<DashboardState> decodeStateWhole(QByteArrayView bytes);

    // What the last decode did, for tests and benchmarks.
    struct Stats {
        bool incremental = false;  // the scan understood the bytes (else decoded whole)
        qsizetype parsedBytes = 0; // bytes that went through the JSON parser
        qsizetype reusedValues = 0; // top-level values and list elements taken over decoded
        bool atOnce = false;        // most of it was new: parsed whole in one go, or shared out
        int parseThreads = 1;       // threads that parsed it (several only for a large first state)
        qsizetype checkedMessages = 0; // new messages checked, to be decoded on first use
        int checkThreads = 1;       // threads that checked them (several only for a large first state)
    };
    const Stats &lastStats() const;

    // What the decoder keeps between pushes: its scan buffers (bytes of capacity) and the
    // decoded values, list elements and message keys of the previous state.
    struct Footprint {
        qsizetype bufferBytes = 0;
        qsizetype cachedValues = 0;
        qsizetype cachedMessages = 0;
    };
    Footprint footprint() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
