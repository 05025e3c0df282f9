/*
 * Carries out the action picked for an agent by opening a dialog, calling the controller or
 * posting a request. agentActionIn() chooses by key, and the variants without a session id get one
 * from the controller first. Requests pass through the local send(), which marks them in
 * AgentActionTracker so that the same one can't run twice at once. The caller's `finished` is held
 * by a Finish whose copies travel with the callbacks, so whoever still has work to do must keep a
 * copy.
 */
#include "ui/work/team/agent_actions.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/plain_text.h"
#include "ui/services/centre_actions.h"
#include "ui/work/team/team_rules.h"

#include <QJsonObject>
#include <QPointer>

namespace {

// The request body of every agent action: the session and the slot, then the action's keys.
QJsonObject bodyOf(const QString &sid, const Slot &slot, const QJsonObject &extra = {})
{
    QJsonObject b{{QStringLiteral("session_id"), sid}, {QStringLiteral("slot_id"), slot.id()}};
    // Inserted last, so an extra key named like the session or slot key would replace it.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        b.insert(it.key(), it.value());
    return b;
}

// Posts one agent request through the controller's run. A second press while the same request
// runs sends nothing; `done` gets the answer, or none on failure or when nothing was sent.
void send(AppController *app, const QString &sid, const Slot &slot, const QString &action, const QString &label,
          const QString &path, const QJsonObject &extra, std::function<void(const std::optional<QJsonValue> &)> done)
{
    AgentActionTracker &tracker = AgentActionTracker::instance();
    // The request is marked before it is posted. A refused press still calls `done`, so the
    // caller's cleanup runs.
    if (!tracker.begin(sid, slot.id(), action)) {
        if (done)
            done(std::nullopt);
        return;
    }
    const qint64 slotId = slot.id();
    app->run(label, app->postAction(path, bodyOf(sid, slot, extra)),
             [sid, slotId, action, done](const std::optional<QJsonValue> &answer) {
                 // The mark goes before `done` runs, so `done` may start the same action again
                 // without being refused.
                 AgentActionTracker::instance().end(sid, slotId, action);
                 if (done)
                     done(answer);
             });
}

// Runs `finished` when the last copy of this handle goes, so every path of an action (a
// dialog closed, a request answered, an early return) ends it exactly once.
struct Finish {
    // Copies of a Finish share one Guard through the shared pointer. The Guard itself is built
    // once and its destructor makes the call.
    explicit Finish(std::function<void()> f) : fn(std::make_shared<Guard>(std::move(f))) {}
    struct Guard {
        explicit Guard(std::function<void()> f) : f(std::move(f)) {}
        ~Guard()
        {
            // A caller may pass no function at all.
            if (f)
                f();
        }
        std::function<void()> f;
    };
    std::shared_ptr<Guard> fn;
};

void confirmThen(QWidget *context, AppController *app, const QString &sid, const Slot &slot,
                 const team::ConfirmTexts &texts, const QString &action, const QString &path, Finish finish)
{
    ConfirmOptions opts;
    opts.sid = sid;
    opts.danger = texts.danger;
    // The controller may be gone by the time the dialog is answered.
    QPointer<AppController> guard(app);
    confirmDialog(context, texts.confirmLabel, texts.body, texts.title, opts,
                  [guard, sid, slot, texts, action, path, finish](bool yes) {
                      // On a no, the dialog's callback is dropped and its copy of finish with it.
                      // On a yes, the request's callback does nothing but hold a copy, so the
                      // action ends when the answer has come.
                      if (yes && guard)
                          send(guard, sid, slot, action, texts.runLabel, path, {},
                               [finish](const std::optional<QJsonValue> &) {});
                  });
}

} // namespace

const QStringList &agentActionKeys()
{
    // Each key has a branch in agentActionIn(). A new one needs a branch as well, since an unknown
    // key ends there without doing anything.
    static const QStringList keys{
        QStringLiteral("message"),  QStringLiteral("bring-online"), QStringLiteral("take-offline"),
        QStringLiteral("pause"),    QStringLiteral("resume"),       QStringLiteral("rename"),
        QStringLiteral("role"),     QStringLiteral("settings"),     QStringLiteral("activity"),
        QStringLiteral("changes"),  QStringLiteral("terminal"),     QStringLiteral("merge"),
        QStringLiteral("remove-workspace"), QStringLiteral("sendback"), QStringLiteral("release"),
        QStringLiteral("remove")};
    return keys;
}

void agentAction(QWidget *context, AppController *app, const QString &key, const Slot &slot,
                 std::function<void()> finished)
{
    const std::optional<QString> sid = app ? app->requireSid() : std::nullopt;
    // No Finish exists yet, so `finished` is called by hand.
    if (!sid) {
        if (finished)
            finished();
        return;
    }
    agentActionIn(context, app, *sid, key, slot, std::move(finished));
}

void agentActionIn(QWidget *context, AppController *app, const QString &sid, const QString &key, const Slot &slot,
                   std::function<void()> finished)
{
    // Wrapped before the first check, so the early returns below also run `finished`.
    Finish finish(std::move(finished));
    if (!app)
        return;
    // The session that requireSid() returns isn't used in place of the empty id; the action ends
    // here.
    if (sid.isEmpty()) {
        app->requireSid();
        return;
    }
    // Ignores the answer. Its purpose is the captured copy, which keeps the action open until the
    // request is done with.
    const auto keep = [finish](const std::optional<QJsonValue> &) {};

    if (key == QLatin1String("message")) {
        // A direct call keeps no copy, so `finished` runs as this function returns. The same holds
        // for showing activity or changes and for opening the terminal.
        app->messageSlot(slot.id());
    } else if (key == QLatin1String("bring-online")) {
        send(app, sid, slot, key, QStringLiteral("Bring online"), QStringLiteral("agents/bring-online"), {}, keep);
    } else if (key == QLatin1String("take-offline")) {
        send(app, sid, slot, key, QStringLiteral("Take offline"), QStringLiteral("agents/take-offline"), {}, keep);
    } else if (key == QLatin1String("pause") || key == QLatin1String("resume")) {
        // Both post to one path and differ in the action sent. The tracker gets the key too, so a
        // pause and a resume count as separate requests.
        send(app, sid, slot, key, key == QLatin1String("pause") ? QStringLiteral("Pause") : QStringLiteral("Resume"),
             QStringLiteral("agents/control"), {{QStringLiteral("action"), key}}, keep);
    } else if (key == QLatin1String("rename")) {
        PromptOptions opts;
        // The prompt starts from the stored display name, and from an empty field when there is
        // none.
        const QJsonValue current = slot.json().value(QLatin1String("display_name"));
        opts.value = current.isString() ? current.toString() : QString();
        QPointer<AppController> guard(app);
        promptDialog(context, QStringLiteral("Display name"), sid,
                     ::tr(QStringLiteral("Rename {name}"), {{QStringLiteral("name"), inlineName(slot.name())}}), opts,
                     [guard, sid, slot, keep](const std::optional<QString> &text) {
                         // A cancelled prompt and a blank name end alike: nothing is sent.
                         const QString name = text ? text->trimmed() : QString();
                         if (!guard || name.isEmpty())
                             return;
                         send(guard, sid, slot, QStringLiteral("rename"), QStringLiteral("Rename"),
                              QStringLiteral("agents/rename"), {{QStringLiteral("display_name"), name}}, keep);
                     });
    } else if (key == QLatin1String("role")) {
        // The dialog gets no copy of finish, so `finished` doesn't wait for it to close. Settings
        // and send back work the same way.
        CentreActions::roleDialog(context, app, sid, slot);
    } else if (key == QLatin1String("settings")) {
        CentreActions::settingsDialog(context, app, sid, slot);
    } else if (key == QLatin1String("activity")) {
        app->showActivity(slot.id());
    } else if (key == QLatin1String("changes")) {
        app->showChanges(slot.id());
    } else if (key == QLatin1String("terminal")) {
        app->openTerminal(slot.id());
    } else if (key == QLatin1String("merge")) {
        // The empty function is there for its capture: the callee wraps it in a Finish of its own,
        // and when that one goes, this copy goes too.
        mergeWorkspaceIn(context, app, sid, slot, [finish] {});
    } else if (key == QLatin1String("remove-workspace")) {
        removeWorkspaceIn(context, app, sid, slot, [finish] {});
    } else if (key == QLatin1String("sendback")) {
        CentreActions::sendBackDialog(context, app, sid, slot.id());
    } else if (key == QLatin1String("release")) {
        confirmThen(context, app, sid, slot, team::releaseConfirm(slot), key, QStringLiteral("agents/release"), finish);
    } else if (key == QLatin1String("remove")) {
        confirmThen(context, app, sid, slot, team::removeConfirm(slot), key, QStringLiteral("agents/remove"), finish);
    }
}

void mergeWorkspaceAction(QWidget *context, AppController *app, const Slot &slot, std::function<void()> finished)
{
    const std::optional<QString> sid = app ? app->requireSid() : std::nullopt;
    // `finished` is either handed on or called here, so it runs once on both paths.
    if (sid)
        mergeWorkspaceIn(context, app, *sid, slot, std::move(finished));
    else if (finished)
        finished();
}

void removeWorkspaceAction(QWidget *context, AppController *app, const Slot &slot, std::function<void()> finished)
{
    const std::optional<QString> sid = app ? app->requireSid() : std::nullopt;
    if (sid)
        removeWorkspaceIn(context, app, *sid, slot, std::move(finished));
    else if (finished)
        finished();
}

void mergeWorkspaceIn(QWidget *context, AppController *app, const QString &sid, const Slot &slot,
                      std::function<void()> finished)
{
    Finish finish(std::move(finished));
    if (!app)
        return;
    ConfirmOptions opts;
    opts.sid = sid;
    QPointer<AppController> guard(app);
    confirmDialog(
        context, QStringLiteral("Merge"),
        ::tr(QStringLiteral("Its changes arrive in the main project folder as uncommitted changes, for you to review "
                            "and commit in Changes. Files you are editing yourself are never overwritten: the merge "
                            "stops instead.")),
        ::tr(QStringLiteral("Merge the work of {name}?"), {{QStringLiteral("name"), inlineName(slot.name())}}), opts,
        [guard, sid, slot, finish](bool yes) {
            // A no and a vanished controller both leave without a request, and the captured copy
            // of finish ends the action.
            if (!yes || !guard)
                return;
            send(guard, sid, slot, QStringLiteral("merge"), QStringLiteral("Merge"), QStringLiteral("workspace/merge"), {},
                 [guard, finish](const std::optional<QJsonValue> &answer) {
                     // Only a successful merge opens the changes. No slot is named, since the
                     // merged work now lies in the main project folder and no longer only in the
                     // agent's workspace.
                     if (answer && guard)
                         guard->showChanges(std::nullopt);
                 });
        });
}

void removeWorkspaceIn(QWidget *context, AppController *app, const QString &sid, const Slot &slot,
                       std::function<void()> finished)
{
    Finish finish(std::move(finished));
    if (!app)
        return;
    ConfirmOptions opts;
    opts.sid = sid;
    // What this deletes can't be brought back by the dialog, so the confirmation is marked as
    // dangerous.
    opts.danger = true;
    QPointer<AppController> guard(app);
    confirmDialog(context, QStringLiteral("Delete workspace"),
                  ::tr(QStringLiteral("Its checkout and branch are deleted. Work that was not merged is lost.")),
                  ::tr(QStringLiteral("Delete the workspace of {name}?"), {{QStringLiteral("name"), inlineName(slot.name())}}), opts,
                  [guard, sid, slot, finish](bool yes) {
                      // The answer leads to no further step here; its callback only keeps finish
                      // alive until then.
                      if (yes && guard)
                          send(guard, sid, slot, QStringLiteral("remove-workspace"), QStringLiteral("Delete workspace"),
                               QStringLiteral("workspace/remove"), {}, [finish](const std::optional<QJsonValue> &) {});
                  });
}

QList<GlassDropdownItem> agentMenuItems(const Slot &slot)
{
    QList<GlassDropdownItem> items;
    for (const team::MenuEntry &e : team::menuEntries(slot)) {
        GlassDropdownItem item;
        // The key stays untranslated because agentActionIn() compares it literally; only the label
        // is translated.
        item.value = e.key;
        item.label = ::tr(e.label);
        item.icon = e.icon;
        // Without a tint the item's colour stays unset.
        if (e.tint != team::Tint::None)
            item.color = team::tintColor(e.tint);
        item.enabled = e.enabled;
        item.divider = e.divider;
        items << item;
    }
    return items;
}

AgentActionTracker &AgentActionTracker::instance()
{
    // One tracker serves the whole program, so a request started in one place counts as running in
    // every other.
    static AgentActionTracker tracker;
    return tracker;
}

QString AgentActionTracker::keyOf(const QString &sid, qint64 slotId, const QString &action)
{
    // The line feeds keep the parts apart: without them session "s" with slot 12 and session "s1"
    // with slot 2 would both begin "s12".
    return sid % QLatin1Char('\n') % QString::number(slotId) % QLatin1Char('\n') % action;
}

bool AgentActionTracker::running(const QString &sid, qint64 slotId, const QString &action) const
{
    return m_running.contains(keyOf(sid, slotId, action));
}

bool AgentActionTracker::begin(const QString &sid, qint64 slotId, const QString &action)
{
    const QString key = keyOf(sid, slotId, action);
    if (m_running.contains(key))
        return false;
    // Inserted before the signal, so a listener that asks running() already gets true.
    m_running.insert(key);
    Q_EMIT changed();
    return true;
}

void AgentActionTracker::end(const QString &sid, qint64 slotId, const QString &action)
{
    // Ending a request that isn't marked changes nothing and sends no signal.
    if (m_running.remove(keyOf(sid, slotId, action)))
        Q_EMIT changed();
}
