#pragma once

// "New empty session": a session name and a project folder, posted to session/create.

#include <functional>

class AppController;
class FormDialog;
class QWidget;

// Opens the dialog; `closed` runs once it has closed. Answers the open dialog (tests drive it).
FormDialog *newSessionDialog(QWidget *context, AppController *app, std::function<void()> closed = {});
