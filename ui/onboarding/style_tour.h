#pragma once

#include "ui/kit/style.h"

#include <QColor>
#include <QFont>

// Colours and type of the launch splash and the onboarding tours, on top of the kit's tokens;
// only the splash's own background and ink are defined here.
namespace TourStyle {

// Dark or light follows the application's colour scheme.
inline bool isDark()
{
    return themeIsDark();
}

inline QColor accent(bool dark) { return AppColors::accent(dark); }
inline QColor primary(bool dark) { return AppColors::primary(dark); }
inline QColor cardBackground(bool dark) { return AppColors::cardBackground(dark); }

inline const Theme &themeOf(bool dark)
{
    static const Theme d = Theme::dark_();
    static const Theme l = Theme::light();
    return dark ? d : l;
}
inline QColor onSurface(bool dark) { return themeOf(dark).text; }
inline QColor hint(bool dark) { return themeOf(dark).hint; }

inline QColor splashBackground(bool dark) { return dark ? QColor(0x11, 0x13, 0x19) : QColor(0xF6, 0xF1, 0xE7); }
inline QColor splashInk(bool dark) { return dark ? QColor(0xEC, 0xE5, 0xD6) : QColor(0x1C, 0x22, 0x30); }

inline QColor black(qreal alpha)
{
    QColor c(0, 0, 0);
    c.setAlphaF(float(alpha));
    return c;
}
inline QColor veil(bool dark) { return black(dark ? 0.55 : 0.38); }
inline QColor cardShadow(bool dark) { return black(dark ? 0.8 : 0.5); }

inline QColor withAlpha(const QColor &c, qreal alpha)
{
    return ::withAlpha(c, qBound<qreal>(0.0, alpha, 1.0));
}

// The application's title face at a given pixel size.
inline QFont titleFont(qreal pixelSize)
{
    return AppFonts::title(pixelSize);
}

inline QFont bodyFont(qreal pixelSize)
{
    return AppFonts::body(pixelSize);
}

} // namespace TourStyle
