/*
 * Works out what the composer shows and sends from the state and text passed in. resolvedTarget()
 * is the base: interruptShown() and addresseeStatus() put the target through it themselves, while
 * sendBody() only parses it, so its caller resolves first. The last two functions edit the field's
 * text and know nothing of sessions.
 */
#include "ui/work/chat/composer_logic.h"

#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/text/format.h"
#include "core/text/i18n.h"

namespace composer {

QString draftKey(const QString &sessionId)
{
    return QStringLiteral("composer:") + sessionId;
}

const QStringList &quickMessages()
{
    // These strings double as translation keys, so a change of wording also needs its translations
    // changed.
    static const QStringList list{
        QStringLiteral("Stop editing files and explain your current reasoning."),
        QStringLiteral("Do not proceed until human approval."),
        QStringLiteral("Summarize your progress and what is left."),
        QStringLiteral("List the files you changed and why."),
    };
    return list;
}

QString resolvedTarget(const DashboardState &state, const QString &target)
{
    if (target == QLatin1String("all"))
        return target;
    // Text that isn't a number, an unknown id and a released slot all end up as "all".
    const auto id = parseIntText(target);
    const auto slot = id ? state.slotById(*id) : std::nullopt;
    if (!slot || slot->released())
        return QStringLiteral("all");
    // Written anew from the parsed number, so it matches the picker's values, which are made the
    // same way.
    return QString::number(*id);
}

bool interruptShown(const DashboardState &state, const QString &target)
{
    return resolvedTarget(state, target) != QLatin1String("all") && !state.qaMode();
}

QString addresseeStatus(const DashboardState &state, const QString &target)
{
    const QString resolved = resolvedTarget(state, target);
    if (resolved == QLatin1String("all")) {
        int online = 0;
        for (const Slot &s : state.slots()) {
            // A paused agent isn't counted: of three online slots with one paused, two are
            // reported.
            if (!s.released() && s.online() && !coerceBool(s.value(QLatin1String("paused"))))
                ++online;
        }
        return ::tr(QStringLiteral("{n} online"), {{QStringLiteral("n"), QString::number(online)}});
    }
    // A result other than "all" names an existing slot, which is why it is used without a check.
    const auto slot = state.slotById(parseIntText(resolved));
    QString out = taskLabel(slot->taskState());
    if (coerceBool(slot->value(QLatin1String("paused"))))
        out += ::tr(QStringLiteral(" · paused (held until resume)"));
    return out;
}

QJsonObject sendBody(const QString &sessionId, const QString &target, const QString &text, bool shown, bool interrupt)
{
    const bool all = target == QLatin1String("all");
    const auto slot = all ? std::nullopt : parseIntText(target);
    // The text goes out trimmed, which is why remainderAfterSend() also compares trimmed texts.
    QJsonObject body{
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("text"), text.trimmed()},
        {QStringLiteral("interrupt"), !all && shown && interrupt},
    };
    // slot_id is a number for one agent and the string "all" for everyone.
    if (all || !slot)
        body.insert(QStringLiteral("slot_id"), QStringLiteral("all"));
    else
        body.insert(QStringLiteral("slot_id"), *slot);
    // An unreadable target falls back to everyone, and a message to everyone must not interrupt.
    if (!all && !slot)
        body.insert(QStringLiteral("interrupt"), false);
    return body;
}

Insertion appendMention(const QString &text, const QString &mention)
{
    QString piece;
    if (!text.isEmpty() && !text.endsWith(u' ') && !text.endsWith(u'\n'))
        piece += u' ';
    piece += mention + u' ';
    const QString out = text + piece;
    return {out, int(out.size())};
}

QString remainderAfterSend(const QString &current, const QString &sent)
{
    if (current == sent || current.trimmed() == sent.trimmed())
        return QString();
    // If "hello" was sent and the field now holds "hello  more", "more" stays.
    if (current.startsWith(sent)) {
        QString rest = current.mid(sent.size());
        qsizetype i = 0;
        while (i < rest.size() && rest.at(i).isSpace())
            ++i;
        return rest.mid(i);
    }
    return current;
}

} // namespace composer
