#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

// How the application reaches its backend: one it starts or finds on this computer, or a server elsewhere.
enum class ConnMode { Local, Remote };
// The dashboard socket as the top bar shows it.
enum class WsStatus { Connecting, Reconnecting, Live };
// Toast kinds, in the order the kit's colours are given.
enum class ToastKind { Info, Ok, Warn, Error };
// The person's theme choice; "system" follows the desktop's colour scheme.
enum class ThemeMode { System, Light, Dark };

QString connModeName(ConnMode mode);
// Exactly "remote" is remote; every other text (letter case included) is local.
ConnMode connModeFromName(const QString &name);
QString themeModeName(ThemeMode mode);
// Unknown names fall back to following the system.
ThemeMode themeModeFromName(const QString &name);

// The ten main tabs in their fixed order; every tab is always shown.
const QStringList &visibleTabs();

// What a change notification is about, so that a view can skip work it does not show.
// A state push notifies only the sections of the state it changed; State is their union, so
// `what & Change::State` asks "did anything of the state change" (never testFlag(State), which
// would ask whether every section changed).
enum class Change : unsigned {
    None = 0,
    Sessions = 1u << 0,          // the state's list of sessions
    Live = 1u << 1,              // live agent activity
    Activity = 1u << 2,          // the activity log
    Git = 1u << 3,               // git status, branches, pull request, diff cache
    PlanUsage = 1u << 4,         // plan usage and its error/loading flags
    BackendLog = 1u << 5,        // the local backend's log or status
    Tick = 1u << 6,              // the one-second repaint tick while something runs
    Settings = 1u << 7,          // any stored setting (theme, language, connection, ...)
    Connection = 1u << 8,        // socket status, connectFailed, api
    Ui = 1u << 9,                // tab, filters, preview, diff, mention, toursReset
    Terminals = 1u << 10,        // the terminal list, the active index or a terminal's end
    Registries = 1u << 11,       // providers, CLI profiles
    Session = 1u << 12,          // the selected session changed (sessionEpoch grew)
    SessionInfo = 1u << 13,      // the state's "session" record and "sessionId"
    SlotsPeers = 1u << 14,       // slots, peers, managed slots
    Messages = 1u << 15,         // messages (what changed in them: AppController::messageDelta)
    Approvals = 1u << 16,        // approvals
    Plan = 1u << 17,             // the plan
    Knowledge = 1u << 18,        // knowledge
    LocksZones = 1u << 19,       // file locks and file ownership
    Reviews = 1u << 20,          // reviews
    LimitsGuardrails = 1u << 21, // limits and guardrails
    Flags = 1u << 22,            // the state's flags (awaitingHuman, brokerAlive, ...) and any other key
    // A new dashboard state changed any section, or the state was forgotten.
    State = Sessions | SessionInfo | SlotsPeers | Messages | Approvals | Plan | Knowledge | LocksZones | Reviews
        | LimitsGuardrails | Flags,
};
Q_DECLARE_FLAGS(Changes, Change)
Q_DECLARE_OPERATORS_FOR_FLAGS(Changes)

// A revision counter per kind of data. Each grows by one whenever its kind changes, so a view
// remembers the numbers it was built from and rebuilds only when one of those differs.
struct Revisions {
    // Grows with every change of any section of the state; the section counters below grow
    // with their own section only.
    quint64 state = 0;
    quint64 sessions = 0;
    quint64 sessionInfo = 0;
    quint64 slotsPeers = 0;
    quint64 messages = 0;
    quint64 approvals = 0;
    quint64 plan = 0;
    quint64 knowledge = 0;
    quint64 locksZones = 0;
    quint64 reviews = 0;
    quint64 limitsGuardrails = 0;
    quint64 flags = 0;
    quint64 live = 0;
    quint64 activity = 0;
    quint64 git = 0;
    quint64 planUsage = 0;
    quint64 backendLog = 0;
    quint64 tick = 0;
    quint64 settings = 0;
    quint64 connection = 0;
    quint64 ui = 0;
    quint64 terminals = 0;
    quint64 registries = 0;
    // Grows with every notification of any kind.
    quint64 any = 0;

    void bump(Changes what);
    // The kinds whose counters differ from `before` (State: any section of the state did).
    Changes since(const Revisions &before) const;
};
