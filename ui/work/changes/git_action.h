#pragma once

// Git actions act on the folder the person saw when they chose or confirmed them. A GitScope is
// captured at that moment (the session, and the agent workspace or the main folder) and every
// request is built from it, never from what the tab shows when the request goes out.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class AppController;

struct GitScope {
    QString sessionId;
    std::optional<qint64> slotId;  // none: the main project folder

    bool operator==(const GitScope &o) const { return sessionId == o.sessionId && slotId == o.slotId; }
    bool operator!=(const GitScope &o) const { return !(*this == o); }

    // The scope the controller shows now; none without a session.
    static std::optional<GitScope> current(const AppController *app);
    // "session_id" and, for a workspace, "slot_id".
    QJsonObject body() const;
    // "the main project folder" or "the workspace of {name}", translated.
    QString describe(const AppController *app) const;
};

namespace GitActions {

// True when the captured scope is still the one shown; otherwise tells the person that
// `label` was not sent and answers false.
bool stillShown(AppController *app, const GitScope &scope, const QString &label);

// Refuses (with a message naming it) a branch name that git could read as an option; answers
// true when every name is safe to send. File paths are not checked here: they travel as JSON
// data and the backend hands them to git after "--", so "-rf.txt" is a file like any other.
bool namesSafe(AppController *app, const QStringList &names, const QString &label);

// Posts "git/<path>" with the scope's keys plus `extra` through AppController::run, after
// checking that the scope is still shown. `done` gets run's answer (none on failure or when
// nothing was sent).
void run(AppController *app, const GitScope &scope, const QString &label, const QString &path,
         const QJsonObject &extra, std::function<void(const std::optional<QJsonValue> &)> done = {});

// Reloads the status and the branches after an action succeeded, and the pull request after
// a push.
void reloadAfter(AppController *app, bool pr);

// Opens a pull request's address in the browser, only when it is an http or https address;
// anything else is not opened and the person is told.
void openWebAddress(AppController *app, const QString &url);
// Replaces the desktop's browser (tests); an empty function restores it.
void setWebOpener(std::function<void(const QUrl &)> opener);

} // namespace GitActions
