#pragma once

// A real controller connected to our test backend in remote mode, helpers to change the
// backend's model and wait until the controller has the state it pushed, and the set-ups of
// test classes that run on one such controller.

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/net/api_client.h"
#include "core/text/i18n.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/test_backend.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <functional>
#include <memory>

namespace harness {

constexpr int waitMs = 20000;

// How a harness sets its controller up; the defaults are a plain remote connection.
struct HarnessOptions {
    QString token;         // the access token, when the backend wants one
    QString prefsPath;     // a preferences file of the test's own (default: one in `dir`)
    bool toursSeen = false; // the onboarding tours count as seen, so no overlay covers the view
};

struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;
    QStringList toasts;                 // the texts of every toast asked for, in order
    QList<ToastRequest> toastRequests;  // the same toasts whole (kind, action)

    explicit Harness(const QString &serverUrl, const HarnessOptions &opts = HarnessOptions())
    {
        const QString path = opts.prefsPath.isEmpty() ? dir.filePath(QStringLiteral("prefs.json")) : opts.prefsPath;
        prefs = std::make_unique<SettingsPreferencesStore>(path);
        prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
        if (!opts.token.isEmpty())
            prefs->setString(QStringLiteral("token"), opts.token);
        if (opts.toursSeen)
            for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
                prefs->setFlag(QStringLiteral("tour_shown_") + id, true);
        app = std::make_unique<AppController>(prefs.get(), AppController::Services{});
        QObject::connect(app.get(), &AppController::toastRequested, app.get(), [this](const ToastRequest &t) {
            toasts.append(t.text);
            toastRequests.append(t);
        });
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
// (No other push is on its way: resetAndPush waits for the last one before each test.)
inline bool loadAndWait(TestBackend &backend, AppController &app, const QJsonObject &model)
{
    const quint64 before = app.revisions().state;
    if (!backend.loadState(model))
        return false;
    return QTest::qWaitFor([&] { return app.revisions().state > before; }, waitMs);
}

// What a check that nothing was sent waits for, instead of a fixed time: the events posted so
// far have run and no client of the controller (the current one, or one a reconnection left)
// has a request in flight. A request the code under test made by then has been answered, so
// the backend's log holds it.
inline bool requestsSettled(AppController &app)
{
    QCoreApplication::processEvents();
    return QTest::qWaitFor([&app] { return app.findChildren<ApiReply *>().isEmpty(); }, waitMs);
}

// The controller's own repeating timer of that period (a poll or the tick). A test that shows
// that a poll or a tick did nothing counts the timer's firings, rather than waiting a fixed time
// that a loaded machine may not give it.
inline QTimer *pollTimer(AppController &app, int periodMs)
{
    for (QTimer *t : app.findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        if (t->interval() == periodMs && t->isActive() && !t->isSingleShot())
            return t;
    return nullptr;
}

// First of all in a test class on one controller: the translations loaded, English, the
// backend started and a harness connected to it that holds its first state. False when a
// step failed (the backend's errorString says why it did not start).
inline bool startConnected(TestBackend &backend, std::unique_ptr<Harness> &h)
{
    I18n::load();
    setAppLang(QStringLiteral("en"));
    if (!backend.start())
        return false;
    h = std::make_unique<Harness>(backend.url().toString());
    h->app->connect();
    return QTest::qWaitFor([&h] { return h->app->state() != nullptr; }, waitMs);
}

// Before each test: the demo model back (which also clears the faults and the log), pushed,
// and applied by the controller. It waits for what the backend now serves, not for any newer
// push: a push the last test caused may still be on its way and would pass for the reset's,
// which would then arrive during the test. Pushes come in order, so none is left behind.
inline bool resetAndPush(TestBackend &backend, AppController &app)
{
    const quint64 before = app.revisions().state;
    if (!backend.reset())
        return false;
    const QJsonObject served = backend.dashboard();
    return !served.isEmpty() && QTest::qWaitFor([&] {
        return app.revisions().state > before && app.state() && app.state()->json() == served;
    }, waitMs);
}

} // namespace harness
