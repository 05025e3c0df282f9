#pragma once

// A real controller connected to the test backend in remote mode, and helpers to shape the
// selected session's messages and live activity and wait until the controller has them.

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/test_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace chat_test {

constexpr int waitMs = 20000;

struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;
    QStringList toasts;

    explicit Harness(const QString &serverUrl, const QString &prefsPath = QString())
    {
        const QString path = prefsPath.isEmpty() ? dir.filePath(QStringLiteral("prefs.json")) : prefsPath;
        prefs = std::make_unique<SettingsPreferencesStore>(path);
        prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
        for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
            prefs->setFlag(QStringLiteral("tour_shown_") + id, true);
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
    bool connect()
    {
        app->connect();
        return QTest::qWaitFor([this] { return app->state() != nullptr; }, waitMs);
    }
};

inline QString isoAt(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

inline QJsonObject message(qint64 id, const QString &from, const QString &text, qint64 sentMs,
                           const QJsonObject &extra = {})
{
    QJsonObject m{{QStringLiteral("id"), id},
                  {QStringLiteral("msg_type"), QStringLiteral("chat")},
                  {QStringLiteral("from_id"), from},
                  {QStringLiteral("to_id"), QStringLiteral("human")},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("sent_at"), isoAt(sentMs)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// The demo model with the selected session's entry changed by edit.
inline QJsonObject editedModel(TestBackend &backend, const std::function<void(QJsonObject &entry)> &edit)
{
    QJsonObject model = backend.model();
    QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
    QJsonObject first = sessions.at(0).toObject();
    edit(first);
    sessions.replace(0, first);
    model.insert(QStringLiteral("sessions"), sessions);
    return model;
}

// Loads a model and waits until the controller holds the state it pushed.
inline bool loadAndWait(TestBackend &backend, AppController &app, const QJsonObject &model)
{
    const quint64 before = app.revisions().state;
    if (!backend.loadState(model))
        return false;
    return QTest::qWaitFor([&] { return app.revisions().state > before; }, waitMs);
}

// Appends messages to the selected session and waits for the push that carries them.
inline bool appendAndWait(TestBackend &backend, AppController &app, const QJsonArray &messages)
{
    const quint64 before = app.revisions().state;
    if (backend.control("POST", QStringLiteral("chat/append"), QJsonObject{{QStringLiteral("messages"), messages}})
            .isUndefined())
        return false;
    return QTest::qWaitFor([&] { return app.revisions().state > before; }, waitMs);
}

// Pushes the unchanged state and waits until the controller took it.
inline bool pushSameAndWait(TestBackend &backend, AppController &app)
{
    const quint64 before = app.revisions().state;
    if (!backend.pushState())
        return false;
    return QTest::qWaitFor([&] { return app.revisions().state > before; }, waitMs);
}

} // namespace chat_test
