/*
 * Maps message kinds and chat surfaces to colours of the kit; the bubbles and the box read the
 * theme at each call, so a stored colour goes stale when the theme changes.
 */
#include "ui/work/chat/style_chat.h"

#include "ui/kit/style.h"

namespace ChatColors {

std::optional<QColor> kind(const QString &msgType)
{
    if (msgType == QLatin1String("task_complete") || msgType == QLatin1String("review_request"))
        return StatusColor::purple();
    if (msgType == QLatin1String("feedback"))
        return StatusColor::orange();
    if (msgType == QLatin1String("approval"))
        return StatusColor::green();
    if (msgType == QLatin1String("broadcast"))
        return StatusColor::teal();
    return std::nullopt;
}

QColor kindBadge(const QString &msgType)
{
    return kind(msgType).value_or(StatusColor::grey());
}

QColor neutralSender()
{
    return StatusColor::grey();
}

QColor humanBubble()
{
    const Theme &t = theme();
    // A see-through tint of the primary colour, stronger on a dark theme.
    return withAlpha(t.primary, t.dark ? 0.22 : 0.09);
}

QColor otherBubble()
{
    return theme().container;
}

QColor composerBox()
{
    return theme().lowest;
}

} // namespace ChatColors
