#include "ui/project/files/web_preview.h"

#include "core/text/i18n.h"

// Built where Qt WebEngine is missing: the preview pane offers Open and Download instead.
bool WebPreview::available() { return false; }

WebPreview *WebPreview::create(AppController *, QWidget *, Clock &) { return nullptr; }

QString WebPreview::unavailableReason()
{
    return ::tr(QStringLiteral("This build has no web view for this file type."));
}
