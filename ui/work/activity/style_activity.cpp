/*
 * Maps the kit's theme and status colours to their roles in the activity timeline and fixes the
 * font and height of a diff row; each colour is read anew on every call and none is kept here.
 */
#include "ui/work/activity/style_activity.h"

#include "ui/kit/style.h"

#include <QFontMetricsF>

#include <cmath>

namespace ActivityStyle {
QColor diffRow(DiffLine::Kind kind)
{
    // The wash is stronger in a dark theme; hunk rows keep 0.1 in both.
    const double wash = themeIsDark() ? 0.25 : 0.12;
    switch (kind) {
    case DiffLine::Kind::Add: return withAlpha(StatusColor::green(), wash);
    case DiffLine::Kind::Del: return withAlpha(StatusColor::red(), wash);
    case DiffLine::Kind::Hunk: return withAlpha(StatusColor::blue(), 0.1);
    case DiffLine::Kind::Ctx: break;
    }
    return Qt::transparent;
}

QColor blockFill() { return theme().container; }
QColor bubbleFill() { return theme().lowest; }
QColor selection() { return theme().selection; }
QColor link() { return AppColors::accent(); }
QColor error() { return StatusColor::red(); }
QColor ok() { return StatusColor::green(); }
QColor hint() { return theme().hint; }
QColor text() { return theme().text; }
QColor cardFill() { return withAlpha(StatusColor::amber(), 0.08); }
QColor cardBorder() { return withAlpha(StatusColor::amber(), 0.5); }
QColor currentRow() { return withAlpha(AppColors::accent(), 0.10); }

QFont diffFont() { return AppFonts::mono(12); }

int diffRowHeight()
{
    // 12 * 1.4 is 16.8, rounded up to 17 whole pixels.
    return int(std::ceil(12 * 1.4));
}
} // namespace ActivityStyle
