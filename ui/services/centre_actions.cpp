/*
 * Turns session-wide controls into backend requests, and hands the agent dialogs and the release
 * gate to functions registered at runtime. The session actions build a JSON body and send it
 * through post, some at once and some from the callback of a confirmation. The dialog calls and
 * gateRelease look up their function in one shared table that provide fills, so provide has to run
 * first; until then they only log a warning, and gateRelease also reports Dropped.
 */
#include "ui/services/centre_actions.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/plain_text.h"

#include <QJsonObject>
#include <QPointer>

namespace CentreActions {

namespace {

// Starts the request and passes it to run together with its label. It dereferences app, so callers
// need a live controller; the confirmation callbacks test their guard first for that reason.
void post(AppController *app, const QString &label, const QString &path, const QJsonObject &body)
{
    app->run(label, app->postAction(path, body));
}

// The table is built on first use, so provide works no matter how early it is called. Its entries
// start out empty, which is what the dialog calls test for.
Implementations &provided()
{
    static Implementations implementations;
    return implementations;
}

void missing(const char *call)
{
    qWarning("CentreActions::%s has no implementation", call);
}

} // namespace

// Replaces the whole table: an entry left unset in a second call becomes empty again, even if an
// earlier call had filled it.
void provide(Implementations implementations)
{
    provided() = std::move(implementations);
}

void toggleQa(QWidget *context, AppController *app)
{
    // Without a session id there is nothing to switch, so neither a request nor a dialog follows.
    const std::optional<QString> sid = app->requireSid();
    if (!sid)
        return;
    // A controller that has no state yet counts as Q&A off, which leads to the confirmation. The
    // direction is read from the current state here, not handed in by the caller as for the two
    // switches below.
    const bool on = app->state() && app->state()->qaMode();
    if (on) {
        post(app, QStringLiteral("Q&A mode"), QStringLiteral("session/qa"),
             {{QStringLiteral("session_id"), *sid}, {QStringLiteral("enabled"), false}});
        return;
    }
    // The tags are stripped after translation, so the lookup still uses the source text with its
    // markup.
    const QString body = stripTags(::tr(QStringLiteral(
        "Every agent stops its current turn and waits. Then ask one agent at a time (pick it under <b>To</b>); it "
        "answers you in the chat and may read files, but not edit or run commands. Teammates' messages wait until "
        "you end Q&A, and then everyone resumes.")));
    ConfirmOptions opts;
    opts.sid = *sid;
    // The dialog answers later, when the controller may be gone: the QPointer then reads as null
    // and the callback sends nothing. The id is copied so that the answer applies to the session
    // that was asked about, even if another is selected meanwhile.
    QPointer<AppController> guard(app);
    const QString id = *sid;
    confirmDialog(context, QStringLiteral("Start Q&A"), body, ::tr(QStringLiteral("Put the team's work on hold?")), opts,
                  [guard, id](bool yes) {
                      if (yes && guard)
                          post(guard, QStringLiteral("Q&A mode"), QStringLiteral("session/qa"),
                               {{QStringLiteral("session_id"), id}, {QStringLiteral("enabled"), true}});
                  });
}

void switchHumanGate(AppController *app, const QString &sid, bool shownOn)
{
    // With shownOn true this sends enabled false. Two taps on the same drawn badge therefore send
    // the same value twice instead of flipping the gate back.
    post(app, QStringLiteral("Human gate"), QStringLiteral("session/human-gate"),
         {{QStringLiteral("session_id"), sid}, {QStringLiteral("enabled"), !shownOn}});
}

void switchSandbox(QWidget *context, AppController *app, const QString &sid, bool shownOn)
{
    // Built once for both paths; the confirmation captures a copy, so a late answer still sends
    // the value chosen at the tap.
    const QJsonObject body{{QStringLiteral("session_id"), sid}, {QStringLiteral("enabled"), !shownOn}};
    // Turning on needs no consent and goes out directly. Past this branch shownOn is true, so the
    // body holds enabled false.
    if (!shownOn) {
        post(app, QStringLiteral("Project sandbox"), QStringLiteral("session/confine"), body);
        return;
    }
    ConfirmOptions opts;
    opts.sid = sid;
    opts.danger = true;
    QPointer<AppController> guard(app);
    confirmDialog(context, QStringLiteral("Turn off"),
                  ::tr(QStringLiteral("Agents may then read and write anywhere your user account can, without asking. "
                                      "Shell commands of running Claude and Gemini agents stay sandboxed until they "
                                      "restart.")),
                  ::tr(QStringLiteral("Turn the project sandbox off?")), opts, [guard, body](bool yes) {
                      if (yes && guard)
                          post(guard, QStringLiteral("Project sandbox"), QStringLiteral("session/confine"), body);
                  });
}

void pause(QWidget *context, AppController *app, const QString &sid)
{
    ConfirmOptions opts;
    opts.sid = sid;
    // Guards against the controller being destroyed while the question is open; sid is captured by
    // value for the same reason.
    QPointer<AppController> guard(app);
    confirmDialog(context, QStringLiteral("Pause all"),
                  ::tr(QStringLiteral("Every connected agent gets a pause signal, its incoming messages are held and "
                                      "its file locks are released. Resume picks up where they stopped.")),
                  ::tr(QStringLiteral("Pause the whole session?")), opts, [guard, sid](bool yes) {
                      if (yes && guard)
                          post(guard, QStringLiteral("Pause"), QStringLiteral("session/control"),
                               {{QStringLiteral("session_id"), sid}, {QStringLiteral("action"), QStringLiteral("pause")}});
                  });
}

void resume(AppController *app, const QString &sid)
{
    // Uses the same path as pause and differs only in the action value, so the two have to stay in
    // step.
    post(app, QStringLiteral("Resume"), QStringLiteral("session/control"),
         {{QStringLiteral("session_id"), sid}, {QStringLiteral("action"), QStringLiteral("resume")}});
}

void restartBroker(QWidget *context, AppController *app)
{
    QPointer<AppController> guard(app);
    // The options carry no session id and the body is empty, because the restart concerns the
    // broker and not one session.
    confirmDialog(context, QStringLiteral("Restart broker"),
                  ::tr(QStringLiteral("Sessions, messages and plans are stored on disk and stay. Running agents keep "
                                      "running; for a few seconds their requests to the broker fail and are retried.")),
                  ::tr(QStringLiteral("Restart the broker?")), ConfirmOptions{}, [guard](bool yes) {
                      if (yes && guard)
                          post(guard, QStringLiteral("Restart broker"), QStringLiteral("broker/restart"), QJsonObject{});
                  });
}

void addAgentDialog(QWidget *context, AppController *app, const QString &sid)
{
    if (!provided().addAgentDialog)
        return missing("addAgentDialog");
    provided().addAgentDialog(context, app, sid);
}

void sendBackDialog(QWidget *context, AppController *app, const QString &sid, std::optional<qint64> slotId)
{
    if (!provided().sendBackDialog)
        return missing("sendBackDialog");
    provided().sendBackDialog(context, app, sid, slotId);
}

void roleDialog(QWidget *context, AppController *app, const QString &sid, const Slot &slot)
{
    if (!provided().roleDialog)
        return missing("roleDialog");
    provided().roleDialog(context, app, sid, slot);
}

void settingsDialog(QWidget *context, AppController *app, const QString &sid, const Slot &slot)
{
    if (!provided().settingsDialog)
        return missing("settingsDialog");
    provided().settingsDialog(context, app, sid, slot);
}

void gateRelease(QWidget *context, AppController *app, const QString &sid, bool approvedOnly, ReleaseProgress progress)
{
    // The control that asked may be waiting for an outcome, so it is told Dropped before the
    // warning is logged. The callback is optional, and calling an empty std::function would throw,
    // hence the test.
    if (!provided().gateRelease) {
        if (progress)
            progress(ReleaseStep::Dropped);
        return missing("gateRelease");
    }
    // From here on the implementation owns the callback and reports the steps; nothing is reported
    // after this call.
    provided().gateRelease(context, app, sid, approvedOnly, std::move(progress));
}

} // namespace CentreActions
