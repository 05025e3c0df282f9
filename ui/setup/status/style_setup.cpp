/*
 * Returns fixed colours for the setup views, and a compact button style derived from the themed
 * outlined one on each call.
 */
#include "ui/setup/status/style_setup.h"

namespace SetupStyle {
// The top byte is alpha, so 0xFF makes these colours fully opaque.
QColor commandBackground() { return QColor::fromRgba(0xFF161A22); }
QColor commandGold() { return QColor::fromRgba(0xFFC9A96E); }
QColor commandText() { return QColor::fromRgba(0xFFF1EBDD); }
QColor commandComment() { return QColor::fromRgba(0xFF8B8676); }
} // namespace SetupStyle

namespace SetupStyle {
QColor wizardScrim() { return QColor::fromRgbF(0, 0, 0, 0.35); }
} // namespace SetupStyle

namespace SetupStyle {
ButtonStyle smallOutlined()
{
    ButtonStyle s = AppButtons::themeOutlined();
    s.fontSize = 13;
    s.padding = QMargins(12, 5, 12, 5);
    return s;
}
} // namespace SetupStyle
