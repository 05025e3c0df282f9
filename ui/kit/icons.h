#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Monochrome SVG icons tinted to a colour and cached per (name, colour, size, pixel ratio).
namespace Icons {
// Known names: "expand_more", "close", "person", "folder", "list", "send", "check", "more",
// "terminal", "add", "fork" (a branch splitting off), and the frame's "sidebar", "settings",
// "create_new_folder", "refresh", "unfold_less", "chevron_right", "search"; for git "download",
// "upload" and "visibility".
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr = 1.0);
QIcon icon(const QString &name, const QColor &color, int size = 18);
bool exists(const QString &name);
} // namespace Icons
