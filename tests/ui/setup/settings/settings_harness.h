#pragma once

// What the settings tests share: a controller on the test backend (remote mode) with its own
// preferences, a main window to open the settings over, and finders for the kit's dialogs.
#include "tests/ui/shell/centre_harness.h"

#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QJsonArray>

namespace settings_test {
using centre_test::Harness;
using centre_test::waitMs;

inline ConfirmDialog *openConfirm()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

inline QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : backend.requestLog(path))
        out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

// Every label text under a widget, in creation order.
inline QStringList labelTexts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out.append(l->text());
    return out;
}
} // namespace settings_test
