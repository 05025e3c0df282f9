#pragma once

#include <QColor>

// Colours of the setup views that are not theme tokens: the command block looks the same in
// both themes (a dark terminal-like strip with a gold prompt).
namespace SetupStyle {
QColor commandBackground();
QColor commandGold();
QColor commandText();
QColor commandComment();
} // namespace SetupStyle
