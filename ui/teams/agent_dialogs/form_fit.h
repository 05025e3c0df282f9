#pragma once

class FormDialog;

// Sizes the dialog to its form once the form's fields have their final fonts (multi-line fields
// and wrapped notes grow when polished, after the dialog first took its size).
void fitToContent(FormDialog *dialog);
