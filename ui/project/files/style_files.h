#pragma once

#include <QColor>
#include <QString>

// The colours and page templates of the file explorer and the preview pane.
namespace FilesStyle {
// The card an image is framed on, whatever the theme.
QColor imageCard();
// The selected row's wash in the explorer: the theme's primary colour at 12 %.
QColor selectedRow();
// The focus line of the code view: amber at 18 %.
QColor focusLine();

// The small page that plays one video or audio file from `src` (already escaped for an
// attribute), on the background of the theme in force when the file opens.
QString mediaPage(const QString &src, bool video, bool dark);
// The page around a converted Word document's HTML.
QString wordPage(const QString &html);
} // namespace FilesStyle
