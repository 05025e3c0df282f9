/*
 * Answers each colour at the time of the call, so the ones read from theme() follow a theme
 * switch, while the literal ones do not.
 */
#include "ui/kit/style_toast.h"

#include "ui/kit/style.h"

namespace ToastStyle {
QColor background(ToastKind kind)
{
    switch (kind) {
    case ToastKind::Ok:
        return StatusColor::green();
    case ToastKind::Warn:
        return StatusColor::amber();
    case ToastKind::Error:
        return theme().error;
    case ToastKind::Info:
        // Info has no colour of its own and takes the fallback below.
        break;
    }
    return QColor::fromRgba(0xFF1C2230);
}

QColor actionColor()
{
    return QColor::fromRgba(0xFFE8D3A2);
}

QColor textColor()
{
    return theme().toastText;
}

QColor border()
{
    return withAlpha(QColor::fromRgba(0xFFA8864A), 0.5);
}
} // namespace ToastStyle
