#pragma once

#include "ui/kit/style.h"

#include <QColor>

// Colours of the setup views that are not theme tokens: the command block looks the same in
// both themes (a dark terminal-like strip with a gold prompt).
namespace SetupStyle {
QColor commandBackground();
QColor commandGold();
QColor commandText();
QColor commandComment();
} // namespace SetupStyle

namespace SetupStyle {
// The scrim behind the setup wizard: black at 35 % in both themes.
QColor wizardScrim();
} // namespace SetupStyle

namespace SetupStyle {
// The compact outlined button of tool rows and cards ("Test").
ButtonStyle smallOutlined();
} // namespace SetupStyle
