#pragma once

#include "core/model/records.h"
#include "core/model/state_changes.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppController;
class DashboardState;

// What the chat shows of a session's messages, as pure functions of the state and the two
// view filters, so that the rules are tested as tables and the list only paints their result.

// One entry of the chat: the first message of a fan-out group and one recipient label per
// merged copy (insertion order, no duplicates, never empty).
struct ChatItem {
    Message message;
    QStringList recipients;
    // Index of the first message in the state's message list.
    qsizetype index = 0;
    // The first message's time (ms since the epoch), type and sender's id, read once.
    qint64 sentMs = 0;
    QString type;
    QString from;
};

// Who sent a message.
struct ChatSender {
    // "human", "orchestrator", "cli", "slot:<id>" or "peer:<from_id>": rows join on it.
    QString key;
    // The name and role as shown (`shownName`); the name as written, for the avatar's letters.
    QString name;
    QString written;
    std::optional<QString> role;
    QColor color;
    std::optional<Slot> slot;
    bool isHuman = false;
};

// The two filters of the toolbar.
struct ChatFilter {
    bool showSystem = false;
    std::optional<qint64> slot;
    bool operator==(const ChatFilter &) const = default;
};
ChatFilter chatFilterOf(const AppController &app);

// The items to show, in message order.
QList<ChatItem> chatItems(const DashboardState &state, const ChatFilter &filter);
QList<ChatItem> chatItems(const AppController &app, const DashboardState &state);
// Adds the state's messages from `from` on to `items` exactly as chatItems would have: a copy
// may merge into the last item already there. Answers whether that last item took a copy.
bool appendChatItems(QList<ChatItem> &items, const DashboardState &state, const ChatFilter &filter,
                     qsizetype from);

bool passesChatFilter(const DashboardState &state, const Message &message, const ChatFilter &filter);

ChatSender senderOf(const DashboardState &state, const Message &message);
QString recipientOf(const DashboardState &state, const Message &message);

// senderOf and recipientOf for a whole pass over one state's messages: the slots are indexed
// once and a slot's sender is made once, so a long history costs a few lookups per message.
// Lives no longer than the state.
class ChatLookup
{
public:
    explicit ChatLookup(const DashboardState &state);
    ChatSender sender(const Message &message);
    // The same, with the message's "from_id" already read (a long history's first build reads
    // each message once).
    ChatSender sender(const Message &message, const QString &from);
    QString recipient(const Message &message) const;

private:
    // The first slot with the id, as DashboardState::slotById finds it; -1 when none.
    qsizetype slotIndex(std::optional<qint64> id) const;

    const DashboardState &m_state;
    QHash<qint64, qsizetype> m_byId;
    QHash<QString, qsizetype> m_byPeer;  // the last slot with the peer id
    QStringList m_names;
    QHash<qsizetype, ChatSender> m_slotSenders;
    mutable QString m_you, m_orchestrator;
};
// The readable one-line text of a system message.
QString systemText(const Message &message);

// The row-level rules of the list.
// A row continues the previous one: same sender, under three whole minutes later (earlier
// counts too), exactly one recipient and the same "to" as the row it continues. A row without
// a header would read as sent to the recipient of the header above it, so a private message
// after one to everyone starts a header of its own.
bool isContinuation(const std::optional<QString> &previousKey, const QDateTime &previousTime,
                    const QString &previousTo, const QString &key, const QDateTime &time, const QString &to,
                    qsizetype recipients);
// "to" of a message row: "everyone" for a broadcast or more than two recipients.
QString recipientText(const ChatItem &item);
// "to" of a system row: the one label, else "everyone".
QString systemRecipientText(const ChatItem &item);
// A body longer than 1500 characters or with more than 24 line feeds starts collapsed.
bool isLongText(const QString &text);
// The label of a live agent's phase, translated; "Running {tool}" while a named tool runs.
QString livePhaseLabel(const QString &phase, const std::optional<QString> &tool);
// The key that keeps a row's expansion: the message id, or for a message without one its
// position and content, so two id-less messages never share their state.
QString expansionKey(const Message &message, qsizetype index);
// "{n} message" / "{n} messages".
QString messageCountText(qsizetype n);

// What changed in the messages between two pushes, read cheaply from the tail: the last
// message known before is still in its place (same id and content) and the first is still
// first. Anything else asks for a rebuild. The view keeps only this mark of the previous
// push, never its list, so the previous state is freed with it and not during a view update.
struct MessageMark {
    qsizetype count = 0;
    qint64 firstId = 0;
    Message last;
};
MessageMark messageMark(const QList<Message> &messages);

struct ChatDelta {
    enum class Kind { Same, Append, Reset } kind = Kind::Reset;
    // Append: index of the first new message.
    qsizetype from = 0;
};
ChatDelta messageDelta(const MessageMark &before, const QList<Message> &after);
// The controller's per-push delta as the stream follows it: appends only, anything else
// (a message changed or removed, a reset) rebuilds.
ChatDelta chatDeltaOf(const MessageDelta &delta);
inline ChatDelta messageDelta(const QList<Message> &before, const QList<Message> &after)
{
    return messageDelta(messageMark(before), after);
}
