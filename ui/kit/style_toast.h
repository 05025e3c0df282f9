#pragma once

#include "core/model/app_types.h"

#include <QColor>

// The colours of the floating toasts: one background per kind (error follows the theme), the
// action button's colour, and the text and border of every toast.
namespace ToastStyle {
QColor background(ToastKind kind);
QColor actionColor();
QColor textColor();
QColor border();
inline constexpr int width = 460;
inline constexpr int radius = 8;
inline constexpr int errorMs = 9000;
inline constexpr int otherMs = 4500;
} // namespace ToastStyle
