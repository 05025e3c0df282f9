#pragma once

#include <QChar>
#include <QFont>
#include <QString>

// The Material icon glyphs of the tour cards and of the icons the kit draws from the font,
// taken from the system's Material Icons font.
namespace TourIcons {
// The glyph of a Material icon name ("groups", "view_sidebar", …); a null QChar when unknown.
QChar glyph(const QString &name);
QFont font(int pixelSize);
} // namespace TourIcons
