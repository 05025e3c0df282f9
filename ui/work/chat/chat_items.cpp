/*
 * Turns a state's messages into the entries a chat view shows, along with the small texts and keys
 * its rows need. Messages go through the filter, then through a merge with the entry before them,
 * and what is left becomes a new entry. Names come from a lookup that indexes the slots once and
 * is meant to serve a whole pass; the free functions for one message build a fresh lookup per
 * call. The delta functions at the end decide whether earlier entries can be kept and only the
 * tail appended, or whether everything must be rebuilt.
 */
#include "ui/work/chat/chat_items.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/work/chat/style_chat.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

void addRecipient(QStringList &recipients, const QString &label)
{
    // Compares labels, not ids, so two recipients shown under the same name take one place in the
    // list.
    if (!recipients.contains(label))
        recipients.append(label);
}

} // namespace

ChatFilter chatFilterOf(const AppController &app)
{
    return {app.showSystem(), app.chatSlotFilter()};
}

bool passesChatFilter(const DashboardState &state, const Message &message, const ChatFilter &filter)
{
    if (!filter.showSystem && isSystemMessageType(message.type()))
        return false;
    if (!filter.slot)
        return true;
    const qint64 f = *filter.slot;
    // Either end of the message may carry the slot's id, so the filter shows both what the slot
    // sent and what it received.
    if (coerceInt(message.field(QLatin1String("from_slot_id"))) == f || message.toSlotId() == f)
        return true;
    // Messages without a matching slot id can still name the slot by its peer id. If the state has
    // no such slot there is no peer id to compare, and the message is left out.
    const auto slot = state.slotById(f);
    if (!slot)
        return false;
    const QString peer = textOr(slot->json(), QLatin1String("peer_id"));
    // Without this check a slot lacking a peer id would match messages whose "from_id" or "to_id"
    // reads as empty.
    if (peer.isEmpty())
        return false;
    return message.fieldText(QLatin1String("from_id")) == peer || message.fieldText(QLatin1String("to_id")) == peer;
}

bool appendChatItems(QList<ChatItem> &items, const DashboardState &state, const ChatFilter &filter, qsizetype from)
{
    const QList<Message> &messages = state.messages();
    // This is -1 for an empty list, which no later last index equals, so a merge into an item
    // created by this call is not reported.
    const qsizetype lastBefore = items.size() - 1;
    bool mergedIntoLast = false;
    ChatLookup lookup(state);
    QString lastFrom;
    if (!items.isEmpty())
        lastFrom = items.last().from;
    // A negative start is read as 0, and a start at or past the end adds nothing.
    for (qsizetype i = std::max<qsizetype>(0, from); i < messages.size(); ++i) {
        const Message &m = messages.at(i);
        const QString type = m.type();
        // Skipped messages leave the last item as it is, so a hidden message between two copies
        // does not split their group.
        if (!filter.showSystem && isSystemMessageType(type))
            continue;
        if (filter.slot && !passesChatFilter(state, m, filter))
            continue;
        const QString sender = m.fieldText(QLatin1String("from_id"));
        const qint64 sentMs = m.sentAtMs();
        if (!items.isEmpty()) {
            // A fan-out copy (one message sent to several, copied per recipient): same sender
            // and type as the last item, under 5 s apart, and the same text, compared last as
            // the long one.
            ChatItem &last = items.last();
            // Measured from the group's first message, not from the latest copy. Copies at 0, 3000
            // and 6000 ms give two items: the second merges (gap -3000), the third does not (gap
            // -6000).
            const qint64 gap = last.sentMs - sentMs;
            if (gap < 5000 && gap > -5000 && sender == lastFrom && type == last.type && last.message.sameText(m)) {
                addRecipient(last.recipients, lookup.recipient(m));
                // Reported even when the label was already listed and the recipients stayed the
                // same.
                if (items.size() - 1 == lastBefore)
                    mergedIntoLast = true;
                continue;
            }
        }
        // The values follow the field order of ChatItem; reordering its fields means reordering
        // them here.
        items.append(ChatItem{m, QStringList{lookup.recipient(m)}, i, sentMs, type, sender});
        lastFrom = sender;
    }
    return mergedIntoLast;
}

QList<ChatItem> chatItems(const DashboardState &state, const ChatFilter &filter)
{
    QList<ChatItem> items;
    // An upper bound: merging and filtering can only make the list shorter.
    items.reserve(state.messages().size());
    appendChatItems(items, state, filter, 0);
    return items;
}

QList<ChatItem> chatItems(const AppController &app, const DashboardState &state)
{
    return chatItems(state, chatFilterOf(app));
}

QString recipientOf(const DashboardState &state, const Message &message)
{
    // Indexes all slots for a single message. A loop over messages should keep one ChatLookup
    // instead.
    return ChatLookup(state).recipient(message);
}

ChatLookup::ChatLookup(const DashboardState &state) : m_state(state)
{
    const QList<Slot> &slots = state.slots();
    m_names.reserve(slots.size());
    for (qsizetype i = 0; i < slots.size(); ++i) {
        const Slot &s = slots.at(i);
        // For a repeated id the first slot stays, while for a repeated peer id below the insert
        // overwrites and the last slot stays.
        if (!m_byId.contains(s.id()))
            m_byId.insert(s.id(), i);
        m_byPeer.insert(textOr(s.json(), QLatin1String("peer_id")), i);
        // Appended once per slot, so an index into the slots is also an index into m_names.
        m_names.append(shownName(s.name()));
    }
}

qsizetype ChatLookup::slotIndex(std::optional<qint64> id) const
{
    return id ? m_byId.value(*id, -1) : -1;
}

QString ChatLookup::recipient(const Message &message) const
{
    // The slot id wins over "to_id", so a message addressed to a known slot shows that slot's name
    // whatever its "to_id" says. The fixed ids, the display name and finally the raw id are tried
    // after it.
    if (const qsizetype slot = slotIndex(message.toSlotId()); slot >= 0)
        return m_names.at(slot);
    const QString to = message.fieldText(QLatin1String("to_id"));
    // Translated once per pass: a long history addresses the person thousands of times.
    if (to == QLatin1String("human")) {
        // A null string means not translated yet. The member is mutable because this const method
        // fills it on first use.
        if (m_you.isNull())
            m_you = ::tr(QStringLiteral("You"));
        return m_you;
    }
    if (to == QLatin1String("orchestrator") || to == QLatin1String("__orchestrator__")) {
        if (m_orchestrator.isNull())
            m_orchestrator = ::tr(QStringLiteral("Orchestrator"));
        return m_orchestrator;
    }
    if (const auto name = optText(message.json(), QLatin1String("to_display_name")))
        return shownName(*name);
    return shownName(to);
}

ChatSender senderOf(const DashboardState &state, const Message &message)
{
    return ChatLookup(state).sender(message);
}

ChatSender ChatLookup::sender(const Message &message)
{
    return sender(message, message.fieldText(QLatin1String("from_id")));
}

ChatSender ChatLookup::sender(const Message &message, const QString &from)
{
    ChatSender s;
    s.color = ChatColors::neutralSender();
    // The fixed ids are tested before the slots, the reverse of recipient(): a message from
    // "human" counts as the person's even if it carries a slot id.
    if (from == QLatin1String("human")) {
        s.key = QStringLiteral("human");
        s.name = ::tr(QStringLiteral("You"));
        s.written = s.name;
        s.isHuman = true;
        return s;
    }
    if (from == QLatin1String("orchestrator") || from == QLatin1String("__orchestrator__")) {
        s.key = QStringLiteral("orchestrator");
        s.name = ::tr(QStringLiteral("Orchestrator"));
        s.written = s.name;
        s.role = ::tr(QStringLiteral("system"));
        return s;
    }
    if (from == QLatin1String("cli")) {
        s.key = QStringLiteral("cli");
        s.name = QStringLiteral("CLI");
        s.written = s.name;
        return s;
    }
    qsizetype slot = slotIndex(coerceInt(message.field(QLatin1String("from_slot_id"))));
    // Slots without a peer id are indexed under the empty string, so an empty sender must not be
    // looked up there.
    if (slot < 0 && !from.isEmpty())
        slot = m_byPeer.value(from, -1);
    if (slot >= 0) {
        // Cached by slot index, which works because nothing taken from the message goes into a
        // slot's sender.
        auto it = m_slotSenders.constFind(slot);
        if (it != m_slotSenders.cend())
            return *it;
        const Slot &found = m_state.slots().at(slot);
        s.key = QStringLiteral("slot:") + QString::number(found.id());
        s.name = m_names.at(slot);
        s.written = found.name();
        if (const auto role = optText(found.json(), QLatin1String("role")))
            s.role = shownName(*role);
        s.color = Palette::slot(found.id());
        s.slot = found;
        m_slotSenders.insert(slot, s);
        return s;
    }
    // The key uses the raw id, not the display name, so rows still join when the same peer writes
    // under another name.
    s.key = QStringLiteral("peer:") + from;
    s.written = nonEmptyTextOr(message.json(), QLatin1String("from_display_name"), from);
    s.name = shownName(s.written);
    return s;
}

QString systemText(const Message &message)
{
    const QString text = textOr(message.json(), QLatin1String("text"));
    const QString type = message.type();
    // A cheap test that spares ordinary text the JSON parser. Text that fails to parse, or whose
    // type and fields match no case below, falls through to the plain text handling.
    if (text.startsWith(u'{')) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (doc.isObject()) {
            const QJsonObject o = doc.object();
            if (type == QLatin1String("control") && o.contains(QLatin1String("action"))) {
                QString out = ::tr(jsonTextForm(o.value(QLatin1String("action"))));
                if (o.contains(QLatin1String("reason")))
                    out += QStringLiteral(" — ") + ::tr(jsonTextForm(o.value(QLatin1String("reason"))));
                return out;
            }
            if (type == QLatin1String("role_assignment") && o.contains(QLatin1String("role")))
                return ::tr(QStringLiteral("role set to {role}"),
                            {{QStringLiteral("role"), jsonTextForm(o.value(QLatin1String("role")))}});
            if (type == QLatin1String("rename") && o.contains(QLatin1String("display_name")))
                return ::tr(QStringLiteral("renamed to {name}"),
                            {{QStringLiteral("name"), jsonTextForm(o.value(QLatin1String("display_name")))}});
        }
    }
    if (text.startsWith(QStringLiteral("[HOLD — Q&A MODE]")))
        return ::tr(QStringLiteral("Q&A mode started — work is on hold"));
    if (text.startsWith(QStringLiteral("[RESUME]")))
        return ::tr(QStringLiteral("Q&A mode ended — work resumes"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString folded = text;
    // Folds each run of whitespace, line feeds included, into one space: "a\n\n  b" becomes "a b".
    // A run at either end leaves one space there.
    folded.replace(spaces, QStringLiteral(" "));
    return folded;
}

bool isContinuation(const std::optional<QString> &previousKey, const QDateTime &previousTime,
                    const QString &previousTo, const QString &key, const QDateTime &time, const QString &to,
                    qsizetype recipients)
{
    if (!previousKey || *previousKey != key || recipients != 1 || !previousTime.isValid() || previousTo != to)
        return false;
    // Whole minutes, truncated toward zero, so any earlier time qualifies.
    const qint64 minutes = (time.toMSecsSinceEpoch() - previousTime.toMSecsSinceEpoch()) / 60000;
    return minutes < 3;
}

QString recipientText(const ChatItem &item)
{
    // Falls back to the message for an item built without its cached type.
    const QString type = item.type.isEmpty() ? item.message.type() : item.type;
    if (type == QLatin1String("broadcast") || item.recipients.size() > 2)
        return ::tr(QStringLiteral("everyone"));
    if (item.recipients.size() == 1)
        return item.recipients.first();
    // With two recipients both are named, as in "A, B"; a system row says "everyone" from two on.
    return item.recipients.join(QStringLiteral(", "));
}

QString systemRecipientText(const ChatItem &item)
{
    // value(0) gives an empty string for an empty list, where first() would need an entry.
    if (item.recipients.size() < 2)
        return item.recipients.value(0);
    return ::tr(QStringLiteral("everyone"));
}

bool isLongText(const QString &text)
{
    // Both limits are exclusive: 1500 characters or 24 line feeds still count as short. The line
    // feeds are counted only when the length alone does not decide.
    return text.size() > 1500 || text.count(u'\n') > 24;
}

QString livePhaseLabel(const QString &phase, const std::optional<QString> &tool)
{
    // Must come before the plain "tool" case below, which catches a tool whose name is absent or
    // empty.
    if (phase == QLatin1String("tool") && tool && !tool->isEmpty())
        return ::tr(QStringLiteral("Running {tool}"), {{QStringLiteral("tool"), ::tr(*tool)}});
    if (phase == QLatin1String("thinking"))
        return ::tr(QStringLiteral("Thinking"));
    if (phase == QLatin1String("writing"))
        return ::tr(QStringLiteral("Writing a reply"));
    if (phase == QLatin1String("tool"))
        return ::tr(QStringLiteral("Running a tool"));
    return ::tr(QStringLiteral("Working"));
}

QString expansionKey(const Message &message, qsizetype index)
{
    const qint64 id = message.id();
    if (id != 0) {
        // One allocation: made for every row of a history.
        char16_t digits[24];
        qsizetype at = 24;
        // Negated as unsigned, because the lowest qint64 has no positive counterpart and negating
        // it as signed would overflow.
        quint64 v = id < 0 ? 0 - quint64(id) : quint64(id);
        do {
            // Digits are written from the end backwards, so -42 is stored as '2', '4', '-', '#'
            // and reads "#-42".
            digits[--at] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v);
        if (id < 0)
            digits[--at] = u'-';
        digits[--at] = u'#';
        return QString(reinterpret_cast<const QChar *>(digits + at), 24 - at);
    }
    const QJsonObject &j = message.json();
    const size_t h = qHashMulti(0, textFormOrEmpty(j.value(QLatin1String("from_id"))), textOr(j, QLatin1String("text")),
                                textFormOrEmpty(j.value(QLatin1String("sent_at"))));
    // The "@" keeps these keys apart from the "#" keys made from ids. The position is part of the
    // key, so the same message at another index gets a new one.
    return QStringLiteral("@") + QString::number(index) + u':' + QString::number(quint64(h), 16);
}

QString messageCountText(qsizetype n)
{
    const QVariantMap args{{QStringLiteral("n"), QString::number(n)}};
    return n == 1 ? ::tr(QStringLiteral("{n} message"), args) : ::tr(QStringLiteral("{n} messages"), args);
}

MessageMark messageMark(const QList<Message> &messages)
{
    if (messages.isEmpty())
        return {};
    // Copies only the last message, so the mark stays valid after the list is gone.
    return {messages.size(), messages.first().id(), messages.last()};
}

ChatDelta chatDeltaOf(const MessageDelta &delta)
{
    if (delta.reset || !delta.changed.isEmpty() || !delta.removed.isEmpty())
        return {};
    if (delta.appended.isEmpty())
        return {ChatDelta::Kind::Same, 0};
    return {ChatDelta::Kind::Append, delta.appended.first()};
}

ChatDelta messageDelta(const MessageMark &before, const QList<Message> &after)
{
    // Going from no messages to some is a Reset, not an Append from 0.
    if (before.count == 0)
        return after.isEmpty() ? ChatDelta{ChatDelta::Kind::Same, 0} : ChatDelta{ChatDelta::Kind::Reset, 0};
    if (after.size() < before.count)
        return {};
    // The size check above keeps this index in range. With 3 messages before and 5 now, the one at
    // index 2 must equal the old last, and the append starts at 3.
    const Message &now = after.at(before.count - 1);
    if (now.id() != before.last.id() || now.json() != before.last.json() || after.first().id() != before.firstId)
        return {};
    if (after.size() == before.count)
        return {ChatDelta::Kind::Same, 0};
    return {ChatDelta::Kind::Append, before.count};
}
