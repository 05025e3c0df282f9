#pragma once

#include "core/notify/seen_ids.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class DashboardState;
class LocalNotifications;
struct MessageDelta;

// Raises desktop notifications when the team needs the person while the window is in the
// background: a new approval, a new message to the person, and the moment the whole team waits
// for the person's approval. Items present when a session is first seen are never notified, and
// items are marked seen even while nothing is shown.
class Notifier : public QObject
{
    Q_OBJECT

public:
    // Longest body, in UTF-16 code units, before it is cut and "…" appended.
    static constexpr int maxBody = 220;

    explicit Notifier(LocalNotifications *plugin, QObject *parent = nullptr);

    // Prepares the desktop service; notifications are shown only after it succeeded.
    void init();
    bool ready() const { return m_ready; }

    // The application's foreground state as the window reports it; not yet known counts as
    // background.
    void setForeground(bool foreground) { m_foreground = foreground; }
    bool foreground() const { return m_foreground; }

    // delta (optional) says how the messages changed since the state observed before: only the
    // appended ones can be new, so the history is not walked again. approvalsUnchanged: the
    // approvals are those of the state observed before, so none of them can be new.
    void observe(const DashboardState &state, bool enabled, const MessageDelta *delta = nullptr,
                 bool approvalsUnchanged = false);

    // Identifiers handed out so far (the next notification's id is this modulo 1000).
    int nextId() const { return m_nextId; }

    // The body as shown: cut to maxBody code units plus "…" when longer (one unit earlier
    // when the cut would split a surrogate pair).
    static QString clipBody(const QString &body);

private:
    void show(const QString &title, const QString &body);
    // Shows each approval of the state not seen before (once active) and marks it seen.
    void announceApprovals(const DashboardState &state, bool active, const QString &label);

    LocalNotifications *m_plugin;
    bool m_ready = false;
    bool m_foreground = false;
    int m_nextId = 0;
    std::optional<QString> m_sessionId;
    QSet<qint64> m_seenApprovals;
    // The messages seen in this session: one that comes late, with a lower id than the newest,
    // is still news.
    SeenIds m_seenMessages;
    bool m_awaiting = false;
};
