#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

#include <array>

// The colours and type of the terminal view. Cells keep colour roles (default, ANSI index,
// true colour) and the view maps them through the active theme when it paints, so switching
// the theme recolours every line, scrollback included, without touching the session.
struct TerminalTheme {
    QColor cursor;
    QColor selection;
    QColor foreground;
    QColor background;
    std::array<QColor, 16> ansi; // black … white, then bright black … bright white
    QColor searchHitBackground;
    QColor searchHitBackgroundCurrent;
    QColor searchHitForeground;

    static const TerminalTheme &dark();
    static const TerminalTheme &light();
    static const TerminalTheme &forScheme(bool dark) { return dark ? TerminalTheme::dark() : light(); }
};

namespace TerminalText {
// On macOS "Menlo" first, then the fallbacks. Elsewhere the one family chosen by what is
// installed: "DejaVu Sans Mono" where present, else the system's fixed font.
QStringList families();
QString chooseFamily(const QStringList &installed, const QString &systemFixed);
constexpr int pixelSize = 13;
constexpr qreal lineHeight = 1.2;
QFont font();
} // namespace TerminalText
