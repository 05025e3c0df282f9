/*
 * Asks the person to confirm a list of agents, posts a release request with their slot ids, and
 * warns when the answer reports a different set. gateRelease() goes through three stages: checks
 * before the dialog, the person's choice, the backend's answer. The progress callback hears
 * Dropped when nothing is sent, otherwise Sent followed by Released or Failed. The candidate list
 * is copied into both callbacks, so what was shown, sent and compared is the same list.
 */
#include "ui/work/team/release_gate.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/plain_text.h"
#include "ui/work/team/team_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>

namespace team {

// Compares as sets, so order and repeats do not matter: confirmed 1, 2 against released 2, 1, 1 is
// a match. An empty array against a non-empty list returns an empty list, not nullopt; the caller
// shows that as "nobody".
std::optional<QStringList> releasedDifference(const QList<Slot> &confirmed, const QJsonValue &answer)
{
    // toObject() on anything but an object gives an empty one, so such an answer ends as nullopt
    // here.
    const QJsonValue list = answer.toObject().value(QLatin1String("released"));
    if (!list.isArray())
        return std::nullopt;
    QList<qint64> released;
    for (const QJsonValue &v : list.toArray()) {
        if (v.isDouble())
            released << qint64(v.toDouble());
    }
    QSet<qint64> asked;
    for (const Slot &s : confirmed)
        asked.insert(s.id());
    if (QSet<qint64>(released.begin(), released.end()) == asked)
        return std::nullopt;
    QStringList names;
    for (qint64 id : released) {
        // An id outside the confirmed list has no known name and keeps this form, such as "Slot
        // 7".
        QString name = QStringLiteral("Slot ") + QString::number(id);
        for (const Slot &s : confirmed) {
            if (s.id() == id)
                name = s.name();
        }
        names << name;
    }
    return names;
}

} // namespace team

void gateRelease(QWidget *context, AppController *app, const QString &sid, bool approvedOnly,
                 CentreActions::ReleaseProgress progress)
{
    using CentreActions::ReleaseStep;
    // Holds its own copy of progress, since the callbacks use it later, and accepts an empty one.
    const auto tell = [progress](ReleaseStep step) {
        if (progress)
            progress(step);
    };
    if (!app)
        return tell(ReleaseStep::Dropped);
    // The state holds the agents of the session on screen only. A menu built for another session
    // (the person switched while it was open) must not list and release this one's agents.
    if (app->state() && app->state()->sessionId() != sid) {
        app->toast(::tr(QStringLiteral("The agents of session {id} are not shown; open that session to release them."),
                        {{QStringLiteral("id"), sid}}),
                   ToastKind::Warn);
        return tell(ReleaseStep::Dropped);
    }
    // Without a state the list is empty and ends in the notice below. Taken before the dialog
    // opens and not read again.
    const QList<Slot> candidates =
        app->state() ? team::releaseCandidates(app->state()->slots(), approvedOnly) : QList<Slot>{};
    if (candidates.isEmpty()) {
        app->toast(::tr(QStringLiteral("Nothing to release")), ToastKind::Warn);
        return tell(ReleaseStep::Dropped);
    }
    ConfirmOptions opts;
    opts.sid = sid;
    opts.danger = !approvedOnly;
    const QString title = approvedOnly ? ::tr(QStringLiteral("Release all approved agents?"))
                                       : ::tr(QStringLiteral("Release ALL agents?"));
    // The controller may be destroyed while the dialog is open or the request is under way.
    QPointer<AppController> guard(app);
    confirmDialog(context, QStringLiteral("Release"), team::releaseGateBody(candidates), title, opts,
                  [guard, sid, approvedOnly, candidates, tell](bool yes) {
                      if (!yes || !guard)
                          return tell(ReleaseStep::Dropped);
                      QJsonArray ids;
                      for (const Slot &s : candidates)
                          ids.append(s.id());
                      const QJsonObject body{{QStringLiteral("session_id"), sid},
                                             {QStringLiteral("approved_only"), approvedOnly},
                                             {QStringLiteral("slot_ids"), ids}};
                      // Told before the request starts, so Sent precedes the outcome even if the
                      // callback were to run at once.
                      tell(ReleaseStep::Sent);
                      guard->run(QStringLiteral("Release"), guard->postAction(QStringLiteral("agents/release-all"), body),
                                 [guard, candidates, tell](const std::optional<QJsonValue> &answer) {
                                     // Progress needs no controller, so it is told before the
                                     // guard check. Released means an answer arrived, even if it
                                     // lists other agents.
                                     tell(answer ? ReleaseStep::Released : ReleaseStep::Failed);
                                     if (!answer || !guard)
                                         return;
                                     // With slots 1 ("a") and 2 ("b") confirmed and 1 and 7 in the
                                     // answer, the names are "a" and "Slot 7".
                                     if (const auto names = team::releasedDifference(candidates, *answer)) {
                                         QStringList shown;
                                         for (const QString &name : *names)
                                             shown << inlineName(name);
                                         guard->toast(::tr(QStringLiteral("Released: {names}"),
                                                           {{QStringLiteral("names"),
                                                             shown.isEmpty() ? ::tr(QStringLiteral("nobody"))
                                                                             : shown.join(QStringLiteral(", "))}}),
                                                      ToastKind::Warn);
                                     }
                                 });
                  });
}
