#pragma once

// Helpers shared by the panel tests: request bodies from the backend's log, the open dialogs,
// and a state pushed straight through the socket.

#include "tests/support/dialog_state.h"
#include "tests/ui/shell/centre_harness.h"
#include "ui/kit/dialogs.h"

#include <QApplication>
#include <QJsonDocument>

namespace panels_test {

inline QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : backend.requestLog(path))
        out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

inline int openDialogCount()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<ModalDialog *>(w); d && d->isVisible() && !d->finished())
            ++n;
    return n;
}

// Pushes the backend's current state with `edit` applied, straight through the socket.
inline bool pushEdited(TestBackend &backend, AppController &app, const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject data = backend.dashboard();
    edit(data);
    const quint64 before = app.revisions().state;
    if (!backend.sendWsText(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("state")},
                                                                        {QStringLiteral("data"), data}})
                                                  .toJson(QJsonDocument::Compact))))
        return false;
    return QTest::qWaitFor([&] { return app.revisions().state > before && app.state() && app.state()->json() == data; },
                           centre_test::waitMs);
}

// Before each test: the demo model back (faults, log and toasts cleared), pushed, and the demo
// session in the controller's hands.
inline bool freshDemo(TestBackend &backend, harness::Harness &h)
{
    setAppLang(QStringLiteral("en"));
    if (!harness::resetAndPush(backend, *h.app))
        return false;
    if (!QTest::qWaitFor([&h] { return h.app->sid().value_or(QString()) == QLatin1String("demo-web"); },
                         centre_test::waitMs))
        return false;
    h.toasts.clear();
    return backend.clearLog();
}

// A panel of type Panel, size by size, shown in a window of its own that `window` keeps.
template <typename Panel>
Panel *showPanel(std::unique_ptr<QWidget> &window, AppController *app, QSize size)
{
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto *panel = new Panel(app, window.get());
    panel->resize(size);
    window->show();
    return panel;
}

} // namespace panels_test
