#pragma once

// A real controller connected to the test backend, and helpers to change the backend's
// model and wait until the controller has the state it pushed.

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace centre_test {

constexpr int waitMs = 20000;

struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;
    QStringList toasts;

    explicit Harness(const QString &serverUrl)
    {
        prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
        app = std::make_unique<AppController>(prefs.get(), AppController::Services{});
        QObject::connect(app.get(), &AppController::toastRequested, app.get(),
                         [this](const ToastRequest &t) { toasts.append(t.text); });
    }
    ~Harness()
    {
        bool done = false;
        app->shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }
};

// The demo model with the selected session's entry changed by edit.
inline QJsonObject editedModel(TestBackend &backend, const std::function<void(QJsonObject &entry)> &edit)
{
    QJsonObject model = backend.model();
    QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
    if (sessions.isEmpty())
        return model;
    QJsonObject first = sessions.at(0).toObject();
    edit(first);
    sessions.replace(0, first);
    model.insert(QStringLiteral("sessions"), sessions);
    return model;
}

// Loads a model into the backend and waits until the controller holds the state it pushed.
inline bool loadAndWait(TestBackend &backend, AppController &app, const QJsonObject &model)
{
    const quint64 before = app.revisions().state;
    if (!backend.loadState(model))
        return false;
    return QTest::qWaitFor([&] { return app.revisions().state > before; }, waitMs);
}

} // namespace centre_test
