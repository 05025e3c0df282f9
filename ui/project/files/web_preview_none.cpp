#include "ui/project/files/web_preview.h"

// Built where Qt WebEngine is missing: the preview pane offers Open and Download instead.
bool WebPreview::available() { return false; }

WebPreview *WebPreview::create(AppController *, QWidget *) { return nullptr; }
