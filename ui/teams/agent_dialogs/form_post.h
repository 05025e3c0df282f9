#pragma once

// The submit step every agent dialog ends with: post the body, keep the form open with the error
// when it fails, otherwise toast the backend's own message (or the dialog's default) and close.

#include "ui/kit/dialogs.h"

#include <QJsonObject>
#include <QString>

class AppController;

void postFromForm(AppController *app, const QString &path, const QJsonObject &body, const QString &doneText,
                  const FormReply &reply);
