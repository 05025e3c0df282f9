/*
 * Holds the terminal's two colour tables and picks its font. Each table is a flat list of 23 ARGB
 * words that make() spreads over a TerminalTheme by position; this happens once, on first use, and
 * later calls return a reference to the same object. The font is built from families(), which
 * outside macOS settles on one installed family, plus a size and fixed-pitch settings.
 */
#include "ui/terminal/style_terminal.h"

#include <QFontDatabase>

namespace {
QColor argb(quint32 value)
{
    // fromRgba() keeps the top byte as alpha, so 0x552F6FDE stays translucent (85 of 255); the
    // plain QColor(QRgb) constructor would make it opaque.
    return QColor::fromRgba(value);
}

TerminalTheme make(const std::array<quint32, 23> &v)
{
    TerminalTheme t;
    t.cursor = argb(v[0]);
    t.selection = argb(v[1]);
    t.foreground = argb(v[2]);
    t.background = argb(v[3]);
    // ANSI colour i sits at position 4 + i, so index 9 is read from v[13] and the search colours
    // can only start at v[20].
    for (size_t i = 0; i < 16; ++i)
        t.ansi[i] = argb(v[4 + i]);
    t.searchHitBackground = argb(v[20]);
    t.searchHitBackgroundCurrent = argb(v[21]);
    t.searchHitForeground = argb(v[22]);
    return t;
}
} // namespace

const TerminalTheme &TerminalTheme::dark()
{
    static const TerminalTheme theme = make({
        0xAAAEAFAD, 0xAAAEAFAD, 0xFFCCCCCC, 0xFF1E1E1E,
        0xFF000000, 0xFFCD3131, 0xFF0DBC79, 0xFFE5E510, 0xFF2472C8, 0xFFBC3FBC, 0xFF11A8CD, 0xFFE5E5E5,
        0xFF666666, 0xFFF14C4C, 0xFF23D18B, 0xFFF5F543, 0xFF3B8EEA, 0xFFD670D6, 0xFF29B8DB, 0xFFFFFFFF,
        0xFFFFFF2B, 0xFF31FF26, 0xFF000000,
    });
    return theme;
}

const TerminalTheme &TerminalTheme::light()
{
    static const TerminalTheme theme = make({
        0xFF2F6FDE, 0x552F6FDE, 0xFF24292F, 0xFFFFFFFF,
        0xFF24292F, 0xFFCF222E, 0xFF116329, 0xFF9A6700, 0xFF0969DA, 0xFF8250DF, 0xFF1B7C83, 0xFF6E7781,
        0xFF57606A, 0xFFA40E26, 0xFF1A7F37, 0xFF633C01, 0xFF218BFF, 0xFFA475F9, 0xFF3192AA, 0xFF8C959F,
        0xFFFFDF5D, 0xFF2DA44E, 0xFF24292F,
    });
    return theme;
}

QString TerminalText::chooseFamily(const QStringList &installed, const QString &systemFixed)
{
    // Named by what is there: fontconfig would otherwise resolve an absent family to whatever
    // it likes, such as a dual-spaced face that breaks the cell grid.
    for (const QString &family : {QStringLiteral("DejaVu Sans Mono")}) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return systemFixed.isEmpty() ? QStringLiteral("monospace") : systemFixed;
}

QStringList TerminalText::families()
{
#ifdef Q_OS_MACOS
    return {QStringLiteral("Menlo"), QStringLiteral("SF Mono"), QStringLiteral("Monaco"),
            QStringLiteral("PingFang SC"), QStringLiteral("monospace")};
#else
    // Chosen once per run: a font installed later is not picked up until the next start.
    static const QString chosen =
        chooseFamily(QFontDatabase::families(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    return {chosen};
#endif
}

QFont TerminalText::font()
{
    QFont f;
    f.setFamilies(families());
    f.setPixelSize(pixelSize);
    f.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    f.setFixedPitch(true);
    // Kerning would shift single glyphs, while the painter draws whole runs in one call and counts
    // on an equal advance per cell.
    f.setKerning(false);
    return f;
}
