/*
 * Pure calculations for the main window: its first frame, a frame fitted to a screen area, its
 * title and its background colour. They keep no state, so a result depends on the arguments and
 * the fixed size limits alone.
 */
#include "host/window_rules.h"

#include <QPalette>

#include <algorithm>

namespace windowrules {

QRect initialFrame(const std::optional<QRect> &available)
{
    const QRect area = available.value_or(QRect(0, 0, maxWidth, maxHeight));
    const int width = std::min(area.width(), maxWidth);
    const int height = std::min(area.height(), maxHeight);
    const int x = area.x() + (area.width() - width) / 2;
    const int y = area.y() + (area.height() - height) / 2;
    return QRect(x, y, width, height);
}

QRect fitFrame(const QRect &client, const QMargins &decorations, const QRect &available, QSize minimum)
{
    const int extraW = decorations.left() + decorations.right();
    const int extraH = decorations.top() + decorations.bottom();
    // The room for the window inside its decorations.
    const int roomW = available.width() - extraW;
    const int roomH = available.height() - extraH;
    // The minimum is itself capped by the room, so a small screen wins over the minimum size.
    const int width = std::max(std::min(client.width(), roomW), std::min(minimum.width(), roomW));
    const int height = std::max(std::min(client.height(), roomH), std::min(minimum.height(), roomH));
    // The frame's top-left corner, kept inside the area (the left and top edges win when the
    // frame cannot fit).
    const int frameW = width + extraW;
    const int frameH = height + extraH;
    int x = client.x() - decorations.left();
    int y = client.y() - decorations.top();
    // Uses left plus width because QRect::right() is one less. In an area 800 wide at 0, a frame
    // 300 wide wanting x 695 moves to 500; one 900 wide goes to 0.
    x = std::max(available.left(), std::min(x, available.left() + available.width() - frameW));
    y = std::max(available.top(), std::min(y, available.top() + available.height() - frameH));
    return QRect(x + decorations.left(), y + decorations.top(), width, height);
}

QString windowTitle(const QStringList &preferredLanguages)
{
    // Only the most preferred language decides: "zh-CN" first matches, but "en" followed by
    // "zh-CN" does not.
    if (!preferredLanguages.isEmpty() && preferredLanguages.first().startsWith(QLatin1String("zh")))
        return QStringLiteral("维舟");
    return QStringLiteral("Velquora");
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor background(bool dark)
{
    return dark ? QColor(0x11, 0x13, 0x19) : QColor(0xF6, 0xF1, 0xE7);
}

} // namespace windowrules
