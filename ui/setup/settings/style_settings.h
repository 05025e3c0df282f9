#pragma once

#include <QColor>

// The fixed colours of the theme previews on the Appearance cards: each shows its theme
// whatever theme the window is in.
struct ThemeSwatchColors {
  QColor background, card, text, accent;
};

namespace SettingsStyle {
ThemeSwatchColors lightSwatch();
ThemeSwatchColors darkSwatch();
} // namespace SettingsStyle
