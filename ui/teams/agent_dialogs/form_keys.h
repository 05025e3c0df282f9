#pragma once

class FormDialog;
class QWidget;

// Enter in a one-line field of the form submits it (the fields pass Enter on to their parents);
// Ctrl+Enter submits from anywhere in it, multi-line fields included, which keep Enter for new
// lines. Esc already cancels through the dialog.
void submitOnEnter(FormDialog *dialog, QWidget *form);
