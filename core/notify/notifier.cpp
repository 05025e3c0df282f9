/*
 * Turns successive dashboard states into desktop notifications by comparing each one with what is
 * remembered of those before it. observe() drives this: a changed session id only refills the
 * memory; otherwise approvals, messages and the awaiting flag are checked in that order, and what
 * is new goes through show(). Identifiers are recorded before the check for being active, so an
 * item that arrives in the foreground is not announced later. init() has to succeed before show()
 * passes anything to the plugin.
 */
#include "core/notify/notifier.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "core/model/json_coerce.h"
#include "core/model/records.h"

#include "engine/plugins/local_notifications.h"

#include <QRegularExpression>

namespace {
// An empty result covers both a missing id and an id without a slot; observe() then falls back to
// from_id.
QString slotLabel(const DashboardState &state, std::optional<qint64> id)
{
    if (!id)
        return QString();
    for (const Slot &slot : state.slots()) {
        if (slot.id() == *id)
            return slot.name();
    }
    return QString();
}
} // namespace

Notifier::Notifier(LocalNotifications *plugin, QObject *parent) : QObject(parent), m_plugin(plugin)
{
}

void Notifier::init()
{
    m_ready = m_plugin && m_plugin->initialize();
}

QString Notifier::clipBody(const QString &body)
{
    // truncate never leaves half of a surrogate pair (an emoji) at the cut.
    return truncate(body, maxBody);
}

void Notifier::announceApprovals(const DashboardState &state, bool active, const QString &label)
{
    for (const Approval &a : state.approvals()) {
        const qint64 id = a.id();
        if (m_seenApprovals.contains(id))
            continue;
        m_seenApprovals.insert(id);
        if (!active)
            continue;
        // Stays "?" when the approval's slot is not in the state.
        QString name = QStringLiteral("?");
        for (const Slot &slot : state.slots()) {
            if (slot.id() == a.slotId()) {
                name = slot.name();
                break;
            }
        }
        show(::tr(QStringLiteral("{name} is waiting for your approval"), {{QStringLiteral("name"), name}}),
             ::tr(textOr(a.json(), QLatin1String("title"), QString())) + QStringLiteral(" · ") + label);
    }
}

void Notifier::observe(const DashboardState &state, bool enabled, const MessageDelta *delta, bool approvalsUnchanged)
{
    const std::optional<QString> sid = state.sessionId();
    // The first state with a session id differs from the empty optional, so it lands here too. The
    // awaiting flag is taken over as well: a session that is already waiting raises nothing until
    // the flag has dropped and risen again.
    if (sid != m_sessionId) {
        m_sessionId = sid;
        m_seenApprovals.clear();
        for (const Approval &a : state.approvals())
            m_seenApprovals.insert(a.id());
        QList<qint64> history;
        history.reserve(state.messages().size());
        for (const Message &m : state.messages())
            history.append(m.id());
        m_seenMessages.reset(std::move(history));
        m_awaiting = state.awaitingHuman();
        return;
    }

    const bool active = enabled && !m_foreground;
    QString label;
    if (state.session())
        label = state.session()->name();
    else if (sid)
        label = *sid;

    if (!approvalsUnchanged)
        announceApprovals(state, active, label);

    // Unicode white space too: an ideographic space or a line separator is a run of blanks.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QList<Message> &messages = state.messages();
    // With a delta that is not a reset, k runs over the listed positions: for appended 7 and 8
    // only those two messages are looked at. Otherwise the whole list is walked and m_seenMessages
    // filters out the known ones.
    const bool onlyAppended = delta && !delta->reset;
    const qsizetype candidates = onlyAppended ? delta->appended.size() : messages.size();
    for (qsizetype k = 0; k < candidates; ++k) {
        const qsizetype at = onlyAppended ? delta->appended.at(k) : k;
        if (at < 0 || at >= messages.size())
            continue;
        const Message &m = messages.at(at);
        if (!m_seenMessages.insert(m.id()))
            continue;
        if (!active)
            continue;
        // Read without decoding the message: only one that is shown is decoded, for its text.
        const QJsonValue from = m.field(QLatin1String("from_id"));
        if (m.field(QLatin1String("to_id")) != QLatin1String("human") || from == QLatin1String("human")
            || isSystemMessageType(m.type()))
            continue;
        QString sender = slotLabel(state, coerceInt(m.field(QLatin1String("from_slot_id"))));
        if (sender.isEmpty())
            sender = from.isString() ? from.toString() : QString();
        // Runs of blanks are collapsed before show() clips the body, so line breaks do not use up
        // its 220 units.
        QString body = textOr(m.json(), QLatin1String("text"), QString());
        body.replace(whitespace, QStringLiteral(" "));
        show(::tr(QStringLiteral("{name} → you"), {{QStringLiteral("name"), sender}}), body);
    }

    const bool awaiting = state.awaitingHuman();
    // Only the change from false to true counts. If it happens in the foreground, the assignment
    // below still records it, and moving to the background afterwards shows nothing.
    if (awaiting && !m_awaiting && active) {
        show(::tr(QStringLiteral("Waiting for your approval")),
             ::tr(QStringLiteral("Every agent is approved. Review the work, then release it or send it back.")));
    }
    m_awaiting = awaiting;
}

void Notifier::show(const QString &title, const QString &body)
{
    if (!m_ready || !m_plugin)
        return;
    // Ids repeat after 1000 notifications: the first gets 0, and so does the 1001st.
    const int id = m_nextId++;
    m_plugin->show(id % 1000, title, clipBody(body), true);
}
