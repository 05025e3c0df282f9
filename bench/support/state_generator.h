#pragma once

// A deterministic, realistic dashboard state for benchmarks and fuzz seeds. The default
// shape is the reference load every state-related benchmark measures against: 5,000
// chat messages of 5 to 120 words (some Chinese), 40 agents, 50 sessions, 300 plan items
// and 200 each of approvals, reviews and knowledge entries, about 2.3 MB of JSON.

#include <QByteArray>
#include <QJsonObject>

struct StateShape
{
    int messages = 5000;
    int slots = 40;
    int sessions = 50;
    int planItems = 300;
    int approvals = 200;
    int reviews = 200;
    int knowledge = 200;
    quint32 seed = 20240305;
};

// The "data" object of one state push.
QJsonObject generateState(const StateShape &shape = {});
// The same as compact JSON bytes.
QByteArray generateStateJson(const StateShape &shape = {});
// A whole socket message: {"type": "state", "data": …}.
QByteArray generateStatePush(const StateShape &shape = {});
