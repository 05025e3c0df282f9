/*
 * Ties each git request to the session and folder held in a GitScope. A caller takes the current
 * scope when the person chooses, checks branch names with namesSafe itself, since run does not,
 * and then calls run, which refuses if that scope is no longer shown and otherwise posts through
 * the controller. After a success, reloadAfter refreshes what is displayed. Opening web addresses
 * stands apart and shares one replaceable opener function.
 */
#include "ui/work/changes/git_action.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/work/changes/changes_logic.h"

#include <QDesktopServices>
#include <QPointer>
#include <QTimer>

std::optional<GitScope> GitScope::current(const AppController *app)
{
    if (!app)
        return std::nullopt;
    const auto sid = app->sid();
    if (!sid)
        return std::nullopt;
    return GitScope{*sid, app->gitSlotId()};
}

QJsonObject GitScope::body() const
{
    QJsonObject b{{QStringLiteral("session_id"), sessionId}};
    // For the main folder the key is left out rather than sent as null.
    if (slotId)
        b.insert(QStringLiteral("slot_id"), *slotId);
    return b;
}

QString GitScope::describe(const AppController *app) const
{
    if (!slotId)
        return ::tr(QStringLiteral("the main project folder"));
    // The id stands in when the state or the slot is not found: slot 7 then reads "#7".
    QString name = QStringLiteral("#") + QString::number(*slotId);
    if (app && app->state())
        if (const auto slot = app->state()->slotById(slotId))
            name = inlineName(slot->name());
    return ::tr(QStringLiteral("the workspace of {name}"), {{QStringLiteral("name"), name}});
}

namespace GitActions {

bool stillShown(AppController *app, const GitScope &scope, const QString &label)
{
    if (!app)
        return false;
    // An empty current scope compares unequal to any scope, so a session that has ended refuses
    // too.
    if (GitScope::current(app) == scope)
        return true;
    app->toast(::tr(QStringLiteral("{label} was not sent: the session or the folder shown has changed."),
                    {{QStringLiteral("label"), ::tr(label)}}),
               ToastKind::Warn);
    return false;
}

bool namesSafe(AppController *app, const QStringList &names, const QString &label)
{
    for (const QString &n : names) {
        if (!n.startsWith(QLatin1Char('-')))
            continue;
        // Without a controller the name is still refused, only silently. The first bad name ends
        // the check: "-x" stops here, while "fix-x" or an empty list passes.
        if (app)
            app->toast(::tr(QStringLiteral("{label} was not sent: \"{name}\" begins with \"-\", which git would read as an option."),
                            {{QStringLiteral("label"), ::tr(label)}, {QStringLiteral("name"), inlineName(n)}}),
                       ToastKind::Warn);
        return false;
    }
    return true;
}

void run(AppController *app, const GitScope &scope, const QString &label, const QString &path,
         const QJsonObject &extra, std::function<void(const std::optional<QJsonValue> &)> done)
{
    // This also catches a null controller, so app can be used below. Here done is called before
    // run returns.
    if (!stillShown(app, scope, label)) {
        if (done)
            done(std::nullopt);
        return;
    }
    QJsonObject body = scope.body();
    // insert replaces, so a key in extra wins over a scope key of the same name.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        body.insert(it.key(), it.value());
    app->run(label, app->postAction(QStringLiteral("git/") + path, body), std::move(done));
}

void reloadAfter(AppController *app, bool pr)
{
    if (!app)
        return;
    // A poll that started before the action would bring the old status; load once it is done.
    if (app->gitLoading()) {
        QPointer<AppController> guard(app);
        // Tries again every 50 ms until loading ends; the timer is tied to the controller and goes
        // with it.
        QTimer::singleShot(50, app, [guard, pr] { reloadAfter(guard, pr); });
        return;
    }
    app->loadGit();
    app->loadBranches();
    if (pr)
        app->loadPr();
}

namespace {
std::function<void(const QUrl &)> &webOpener()
{
    static std::function<void(const QUrl &)> f;
    return f;
}
} // namespace

void setWebOpener(std::function<void(const QUrl &)> opener)
{
    webOpener() = std::move(opener);
}

void openWebAddress(AppController *app, const QString &url)
{
    if (!isWebAddress(url)) {
        if (app)
            app->toast(::tr(QStringLiteral("The pull request's address is not a web address, so it was not opened: {url}"),
                            {{QStringLiteral("url"), url}}),
                       ToastKind::Warn);
        return;
    }
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (webOpener())
        webOpener()(u);
    else
        QDesktopServices::openUrl(u);
}

} // namespace GitActions
