#pragma once

#include <QByteArray>
#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QPalette;

// The host's fixed rules, kept free of widgets so they can be checked as tables.
namespace windowrules {

inline constexpr int maxWidth = 1440;
inline constexpr int maxHeight = 900;
inline constexpr int minWidth = 760;
inline constexpr int minHeight = 520;

// The first frame of the main window when none was saved: at most 1440 by 900, centred on the
// screen's available area; without a screen, the rectangle 0, 0, 1440, 900.
QRect initialFrame(const std::optional<QRect> &available);

// The window's own rectangle (without decorations) moved, and shrunk where it must, so that
// with the window manager's decorations around it the whole frame lies inside the screen's
// available area; a frame already inside stays as it is. Never smaller than the window's
// minimum, unless the area itself is smaller.
QRect fitFrame(const QRect &client, const QMargins &decorations, const QRect &available, QSize minimum);

// "维舟" when the first preferred language is Chinese, else "Velquora".
QString windowTitle(const QStringList &preferredLanguages);

// Dark when the palette's window colour is closer to black than to white.
bool isDark(const QPalette &palette);
QColor background(bool dark);

} // namespace windowrules
