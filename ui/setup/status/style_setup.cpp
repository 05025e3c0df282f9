#include "ui/setup/status/style_setup.h"

namespace SetupStyle {
QColor commandBackground() { return QColor::fromRgba(0xFF161A22); }
QColor commandGold() { return QColor::fromRgba(0xFFC9A96E); }
QColor commandText() { return QColor::fromRgba(0xFFF1EBDD); }
QColor commandComment() { return QColor::fromRgba(0xFF8B8676); }
} // namespace SetupStyle
