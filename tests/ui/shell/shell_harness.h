#pragma once

// A controller connected to our test backend in remote mode, with its own preferences file.
#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

inline constexpr int shellWaitMs = 20000;

struct ShellHarness {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;

    explicit ShellHarness(const QString &serverUrl, const QString &token = QString())
    {
        prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
        prefs->setString(QStringLiteral("token"), token);
        // The tours have been seen, so no overlay covers what the tests click.
        for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
            prefs->setFlag(QStringLiteral("tour_shown_") + id, true);
        app = std::make_unique<AppController>(prefs.get(), AppController::Services{});
    }
    ~ShellHarness()
    {
        bool done = false;
        app->shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, shellWaitMs);
    }
    // Connects and waits for the first state.
    void connect()
    {
        app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(app->state() != nullptr, shellWaitMs);
    }
};

inline QJsonObject jsonObject(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Waits until the controller holds a state whose session list has n entries.
inline void waitForSessions(AppController &app, int n)
{
    QTRY_VERIFY_WITH_TIMEOUT(app.state() && app.state()->sessions().size() == n, shellWaitMs);
}
