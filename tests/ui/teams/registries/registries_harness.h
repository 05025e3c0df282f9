/*
 * Runs the dialog tests over a real connection: Harness writes remote mode and the test server's
 * address into preferences in a temporary directory, builds a controller on them and collects its
 * toasts. A test constructs it once the server has an address, calls connectAndWait, then steers
 * the server through loadRegistries and reads its record with inspect and bodiesOf.
 * closeAllDialogs clears the screen between tests, so that openDialogOf does not find a dialog of
 * an earlier one.
 */
#pragma once

// A real controller connected to the test backend, the helpers that shape the backend's
// registries and read back what it was sent, and finders for the open dialogs.

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/controller_harness.h"
#include "tests/support/test_backend.h"
#include "ui/kit/dialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace registries_test {

constexpr int waitMs = 20000;

// The controller is given a plain pointer to prefs, so app is declared after it and destroyed
// before it; prefs likewise goes before the directory with its file.
struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;
    QList<ToastRequest> toasts;

    explicit Harness(const QString &serverUrl)
    {
        prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
        app = std::make_unique<AppController>(prefs.get(), AppController::Services{});
        QObject::connect(app.get(), &AppController::toastRequested, app.get(),
                         [this](const ToastRequest &t) { toasts.append(t); });
    }
    ~Harness()
    {
        // Shutdown reports through a callback, so the event loop has to run until done is set; app
        // is still whole while this body waits.
        bool done = false;
        app->shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }
    bool connectAndWait()
    {
        app->connect();
        return QTest::qWaitFor([this] { return app->state() && app->api(); }, waitMs);
    }
    QStringList toastTexts() const
    {
        QStringList out;
        for (const ToastRequest &t : toasts)
            out.append(t.text);
        return out;
    }
};

// The open (not finished) dialog of a kind, optionally by object name.
template <typename T> T *openDialogOf(const QString &name = {})
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible() && !d->finished() &&
                                             (name.isEmpty() || d->objectName() == name))
            return d;
    return nullptr;
}

inline void closeAllDialogs()
{
    // Searches afresh after each finish(); the bound of ten stops a dialog that stays open from
    // holding the loop forever.
    for (int i = 0; i < 10; ++i) {
        auto *d = openDialogOf<ModalDialog>();
        if (!d)
            break;
        d->finish(QDialog::Rejected);
    }
    QApplication::processEvents();
    // processEvents leaves deferred deletions pending, so they are delivered here by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline bool loadRegistries(TestBackend &b, const QJsonObject &model)
{
    return !b.control("POST", QStringLiteral("registries/load"), model).isUndefined();
}

inline QJsonObject inspect(TestBackend &b)
{
    return b.control("POST", QStringLiteral("registries/inspect"), QJsonObject()).toObject();
}

// The bodies of every request to one endpoint, in order.
inline QList<QJsonObject> bodiesOf(TestBackend &b, const QString &endpoint)
{
    // An entry whose body is no object adds an empty one, so positions still match the log.
    QList<QJsonObject> out;
    for (const QJsonValue &v : b.requestLog(QStringLiteral("/api/") + endpoint))
        out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace registries_test
