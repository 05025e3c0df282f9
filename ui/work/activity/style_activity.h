#pragma once

// Colours and metrics of the activity family (diff rows, timeline, approval cards), derived from
// the kit's tokens so that they follow theme switches.

#include "ui/work/activity/diff_lines.h"

#include <QColor>
#include <QFont>

namespace ActivityStyle {
// Row background of a diff row; transparent for context rows.
QColor diffRow(DiffLine::Kind kind);
// The diff frame and monospace blocks: the highest surface container.
QColor blockFill();
// A text bubble of the agent ("text" steps).
QColor bubbleFill();
QColor selection();
QColor link();
QColor error();
QColor ok();
QColor hint();
QColor text();
// Approval cards: amber wash and border.
QColor cardFill();
QColor cardBorder();
// The header row under the keyboard cursor.
QColor currentRow();
// Diff rows: "Menlo" (fallback monospace) at 12 px, line height 1.4.
QFont diffFont();
int diffRowHeight();
inline constexpr int diffInset = 8;
inline constexpr double diffRadius = 6;
} // namespace ActivityStyle
