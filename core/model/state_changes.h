#pragma once

#include <QFlags>
#include <QList>
#include <QStringView>

// The parts of a dashboard state a view can listen to on their own. Each top-level key of
// the state belongs to exactly one section (stateSectionOf); keys nobody names go to Flags.
enum class StateSection : unsigned {
    None = 0,
    Sessions = 1u << 0,         // "sessions"
    Session = 1u << 1,          // "session", "sessionId"
    SlotsPeers = 1u << 2,       // "slots", "peers", "managedSlots"
    Messages = 1u << 3,         // "messages"
    Approvals = 1u << 4,        // "approvals"
    Plan = 1u << 5,             // "plan"
    Knowledge = 1u << 6,        // "knowledge"
    LocksZones = 1u << 7,       // "fileLocks", "fileOwnership"
    Reviews = 1u << 8,          // "reviews"
    LimitsGuardrails = 1u << 9, // "limits", "guardrails"
    Flags = 1u << 10,           // the flags read on demand and every other key
    All = (1u << 11) - 1,
};
Q_DECLARE_FLAGS(StateSections, StateSection)
Q_DECLARE_OPERATORS_FOR_FLAGS(StateSections)

StateSection stateSectionOf(QStringView key);

// How the message list changed against the previous state. Positions of appended and changed
// messages are in the new list, positions of removed ones in the previous list, all ascending.
// Without reset, the previous list minus the removed messages is the new list's prefix in the
// same order (some of them changed in place), and the appended ones follow it. With reset
// (first state, a session change, messages out of id order, a state not decoded from bytes)
// a view rebuilds its list from the state.
struct MessageDelta {
    bool reset = true;
    QList<qsizetype> appended;
    QList<qsizetype> changed;
    QList<qsizetype> removed;
    QList<qint64> appendedIds;
    QList<qint64> changedIds;
    QList<qint64> removedIds;

    bool isEmpty() const { return !reset && appended.isEmpty() && changed.isEmpty() && removed.isEmpty(); }
    friend bool operator==(const MessageDelta &, const MessageDelta &) = default;
};

// What a state changed against the state decoded before it.
struct StateChanges {
    StateSections sections = StateSection::All;
    MessageDelta messages;
};
