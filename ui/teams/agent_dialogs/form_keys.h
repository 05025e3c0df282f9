#pragma once

#include <initializer_list>

class FormDialog;
class QLineEdit;
class QWidget;

// Enter in a one-line field of the form submits it (the fields pass Enter on to their parents);
// Ctrl+Enter submits from anywhere in it, multi-line fields included, which keep Enter for new
// lines. Esc already cancels through the dialog.
void submitOnEnter(FormDialog *dialog, QWidget *form);
// The same for a form whose other widgets may pass Enter on too: only Enter in one of `fields`
// submits; Ctrl+Enter still submits from anywhere in it.
void submitOnEnter(FormDialog *dialog, QWidget *form, std::initializer_list<QLineEdit *> fields);
