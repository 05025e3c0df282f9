/*
 * Supplies the fixed and theme-based colours of the file views, and builds complete HTML pages as
 * strings for media players and converted documents. The page functions insert their input
 * unchanged, so escaping or cleaning it is the caller's job.
 */
#include "ui/project/files/style_files.h"

#include "ui/kit/style.h"

namespace FilesStyle {

QColor imageCard() { return QColor(0xFF, 0xFF, 0xFF); }

// Computed from the current theme at each call, so a caller that stores the result has to ask
// again after a theme change.
QColor selectedRow() { return withAlpha(theme().primary, 0.12); }

QColor focusLine() { return withAlpha(StatusColor::amber(), 0.18); }

QString mediaPage(const QString &src, bool video, bool dark)
{
    // Ends inside the open style attribute; the background colour and the closing quote are added
    // in the return statement.
    const QString head = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\"></head>"
        "<body style=\"margin:0;height:100vh;display:flex;align-items:center;justify-content:center;background:");
    const QString background = dark ? QStringLiteral("#111319") : QStringLiteral("#f6f1e7");
    // Loading metadata is enough for the web module's probe, which reports a file as playable from
    // readyState 1.
    const QString element =
        video ? QStringLiteral("<video controls preload=\"metadata\" src=\"") % src %
                    QStringLiteral("\" style=\"max-width:100%;max-height:92vh;border-radius:8px;box-shadow:0 8px 24px "
                                   "rgba(0,0,0,.18)\"></video>")
              : QStringLiteral("<audio controls preload=\"metadata\" src=\"") % src %
                    QStringLiteral("\" style=\"width:min(520px,90vw)\"></audio>");
    return head % background % QStringLiteral("\">") % element % QStringLiteral("</body></html>");
}

QString wordPage(const QString &html)
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
                          "<style>body{font:14px -apple-system,sans-serif;max-width:820px;margin:24px auto;padding:0 "
                          "16px;line-height:1.55}table{border-collapse:collapse}td,th{border:1px solid "
                          "#ccc;padding:4px 8px}</style></head><body>") %
           html % QStringLiteral("</body></html>");
}

} // namespace FilesStyle
