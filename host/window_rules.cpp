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

QString windowTitle(const QStringList &preferredLanguages)
{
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
