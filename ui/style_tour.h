#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// Colours and type of the launch splash and the onboarding tours. The accent and card
// background repeat the kit's shared tokens so these views read the same gold and card
// surface as everything else.
namespace TourStyle {

// Dark or light follows the window's palette, which the application theme sets.
inline bool isDark(const QWidget *w)
{
    const QPalette pal = w ? w->palette() : QPalette();
    return pal.color(QPalette::Window).lightness() < 128;
}

inline QColor accent(bool dark) { return dark ? QColor(0xC9, 0xA9, 0x6E) : QColor(0xA8, 0x86, 0x4A); }
inline QColor primary(bool dark) { return dark ? QColor(0xC9, 0xA9, 0x6E) : QColor(0x1F, 0x3A, 0x5F); }
inline QColor cardBackground(bool dark) { return dark ? QColor(0x18, 0x1B, 0x23) : QColor(0xFF, 0xFD, 0xF8); }
inline QColor onSurface(bool dark) { return dark ? QColor(0xEC, 0xE5, 0xD6) : QColor(0x1C, 0x22, 0x30); }
inline QColor hint(bool dark) { return dark ? QColor(0x9A, 0x93, 0x85) : QColor(0x7A, 0x74, 0x68); }
// Text on a filled button: dark ink on the light gold, light ink on the navy.
inline QColor onPrimary(bool dark) { return dark ? QColor(0x1C, 0x22, 0x30) : QColor(0xFF, 0xFD, 0xF8); }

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

inline QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(qBound<qreal>(0.0, alpha, 1.0)));
    return c;
}

// The application's title face (weight 600, letter spacing 0.6) at a given pixel size.
inline QFont titleFont(qreal pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                   QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

inline QFont bodyFont(qreal pixelSize)
{
    QFont f;
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    return f;
}

} // namespace TourStyle
