#pragma once

#include <optional>

// Whether the desktop composites windows, so that the clear pixels of a translucent window
// show what lies behind it. Without a compositor (a plain X11 window manager) those pixels are
// drawn black, and floating windows must be drawn opaque, without a shadow margin.
namespace Compositing {
bool desktopComposites();
// Stands in for the desktop's answer (tests); none asks the desktop again.
void setOverride(std::optional<bool> composites);
} // namespace Compositing
