/*
 * Builds the menu of one session, words its confirmations and carries out the chosen entry.
 * sessionMenuItems wraps each entry from sessionMenuEntries in a MenuAction; runMenuAction calls
 * it, and it ends in runSessionAction, the one switch from key to effect. Pausing, relaunching,
 * archiving, ending and deleting pass through confirmThen before anything is posted, while the
 * other entries start at once. Answers and replies can arrive after the controller or the view is
 * gone, so both are held through QPointer.
 */
#include "ui/shell/session_menu.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/style.h"
#include "ui/services/shell_services.h"
#include "ui/shell/session_status.h"

#include <QPointer>
#include <QSaveFile>

QList<SessionMenuEntry> sessionMenuEntries(const Session &session, const std::optional<QString> &selectedId,
                                           bool hasState)
{
    // The status decides which entries are enabled. Pause needs "active" and Resume needs
    // "paused", so at most one of the two is enabled, and for an archived session neither is.
    const QString status = sessionStatus(session);
    const bool archived = status == QLatin1String("archived");
    const bool isSelected = hasState && selectedId && *selectedId == session.id();
    using K = SessionMenuKey;
    // The values after the label are enabled, danger and divider, in that order: Export's true,
    // false, true means enabled, not red, with a divider above. Labels stay in source text until
    // sessionMenuItems translates them.
    return {
        {K::Open, QStringLiteral("Open"), !isSelected},
        {K::Pause, QStringLiteral("Pause"), status == QLatin1String("active")},
        {K::Resume, QStringLiteral("Resume"), status == QLatin1String("paused")},
        {K::Relaunch, QStringLiteral("Relaunch disconnected agents"), true},
        {K::Export, QStringLiteral("Export JSON"), true, false, true},
        {K::CheckRefs, QStringLiteral("Check references…"), true},
        {K::Providers, QStringLiteral("Model providers…"), true},
        {K::Clis, QStringLiteral("Agent CLIs…"), true},
        {K::Archive, QStringLiteral("Archive"), !archived},
        {K::End, QStringLiteral("End session"), !archived, true},
        {K::Delete, QStringLiteral("Delete…"), true, true},
    };
}

SessionConfirm sessionConfirm(const Session &session, SessionMenuKey key)
{
    const QVariantMap name{{QStringLiteral("name"), inlineName(session.name())}};
    // Keys without a case below return this as it is, with empty texts and both flags off.
    SessionConfirm c;
    switch (key) {
    case SessionMenuKey::Pause:
        c.title = ::tr(QStringLiteral("Pause \"{name}\"?"), name);
        c.body = ::tr(QStringLiteral("Pauses every connected agent of this session."));
        // Only the title and body are translated here; the button's label is handed on as source
        // text.
        c.confirmLabel = QStringLiteral("Pause all");
        break;
    case SessionMenuKey::Relaunch:
        c.title = ::tr(QStringLiteral("Relaunch agents of \"{name}\"?"), name);
        c.body = ::tr(QStringLiteral(
            "Respawns every disconnected, unreleased agent with a handoff of its role, plan items and recent messages. "
            "They run under this dashboard. Agents another orchestrator still runs are not touched."));
        c.confirmLabel = QStringLiteral("Relaunch");
        break;
    case SessionMenuKey::Archive:
        c.title = ::tr(QStringLiteral("Archive \"{name}\"?"), name);
        // Tags are stripped after the translation, because the lookup needs the source text
        // exactly as written, markup included.
        c.body = stripTags(::tr(QStringLiteral(
            "Marks the session archived (like <span class=\"mono\">zantrel session archive</span>). Running agents "
            "are not stopped — use <b>End session</b> for that.")));
        c.confirmLabel = QStringLiteral("Archive");
        break;
    case SessionMenuKey::End:
        c.title = ::tr(QStringLiteral("End \"{name}\"?"), name);
        c.body = ::tr(QStringLiteral(
            "Stops the agents this dashboard runs, marks every agent disconnected and archives the session."));
        c.confirmLabel = QStringLiteral("End session");
        c.danger = true;
        break;
    case SessionMenuKey::Delete:
        c.title = ::tr(QStringLiteral("Delete \"{name}\" permanently?"), name);
        c.body = stripTags(::tr(QStringLiteral(
            "Stops its agents and deletes all slots, messages, plans and locks. <b>This cannot be undone.</b> Export "
            "first if you want a copy. Project files are not touched.")));
        c.confirmLabel = QStringLiteral("Delete forever");
        c.danger = true;
        // confirmThen turns this flag into the session's id, which it passes to the dialog as the
        // text to type.
        c.typeToConfirm = true;
        break;
    default:
        break;
    }
    return c;
}

void runMenuAction(const QVariant &value)
{
    // Values of another type are ignored. The inner test is needed because calling an empty
    // std::function throws.
    if (value.canConvert<MenuAction>()) {
        const MenuAction a = value.value<MenuAction>();
        if (a.run)
            a.run();
    }
}

QString exportFileName(const QString &sessionId)
{
    // Only the name part: a chooser resolves a suggestion with folders in it against them.
    QString name = sessionId.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // Removing null characters comes before the trim and the checks, so a name of two dots with a
    // null between them is still caught as "..". An id of "a/b" gives "b.json", while "work/"
    // leaves an empty last part and gives "session.json".
    name.remove(QChar(u'\0'));
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("session");
    return name + QStringLiteral(".json");
}

namespace {

// Downloads the export through the API client (the token travels in the request, never in an
// address handed to a browser) and saves it where the person chooses.
void exportSession(QWidget *context, AppController *app, const QString &id)
{
    ApiClient *api = app->api();
    // Without an API client there is no request whose failure could be reported, so the message is
    // shown right here.
    if (!api) {
        app->toast(::tr(QStringLiteral("{label} failed: {error}"),
                        {{QStringLiteral("label"), ::tr(QStringLiteral("Export JSON"))},
                         {QStringLiteral("error"), ApiClient::unreachableText()}}),
                   ToastKind::Error);
        return;
    }
    // The reply and the choice of a path both come later, and either object may be destroyed in
    // between.
    QPointer<AppController> appGuard(app);
    QPointer<QWidget> ctx(context);
    const QUrl url = api->url(QStringLiteral("/api/session/export"), {{QStringLiteral("session_id"), id}});
    api->getText(url)->then(
        app,
        [appGuard, ctx, id](const QJsonValue &body) {
            if (!appGuard)
                return;
            // Encoded once, before the chooser opens, and kept by value in its callback, so the
            // data outlives this reply handler.
            const QByteArray bytes = body.toString().toUtf8();
            const QString suggested = exportFileName(id);
            ShellServices::chooseSaveLocation(ctx, ::tr(QStringLiteral("Export JSON")), suggested,
                                              [appGuard, bytes](const std::optional<QString> &path) {
                                                  // No path means that nothing was chosen, and the
                                                  // export ends without a message.
                                                  if (!appGuard || !path)
                                                      return;
                                                  QSaveFile f(*path);
                                                  // QSaveFile writes to a temporary file and replaces
                                                  // the target only in commit, so a failed open, a
                                                  // short write or a failed commit leaves an existing
                                                  // file as it was. Comparing the count with the size
                                                  // catches partial writes as well as the -1 of an
                                                  // error.
                                                  if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()
                                                      && f.commit()) {
                                                      appGuard->toast(::tr(QStringLiteral("Saved to {path}"),
                                                                           {{QStringLiteral("path"), *path}}),
                                                                      ToastKind::Ok);
                                                  } else {
                                                      appGuard->toast(
                                                          ::tr(QStringLiteral("{label} failed: {error}"),
                                                               {{QStringLiteral("label"), ::tr(QStringLiteral("Export JSON"))},
                                                                {QStringLiteral("error"), f.errorString()}}),
                                                          ToastKind::Error);
                                                  }
                                              });
        },
        [appGuard](const ApiException &e) {
            // Takes failures of the request itself; failures to write the file are reported in the
            // chooser's callback.
            if (appGuard)
                appGuard->toast(::tr(QStringLiteral("{label} failed: {error}"),
                                     {{QStringLiteral("label"), ::tr(QStringLiteral("Export JSON"))},
                                      {QStringLiteral("error"), ::tr(e.message())}}),
                                ToastKind::Error);
        });
}

// Asks with the texts for this key and runs then only on a yes. The answer comes through a
// callback, so then is moved into it and must own whatever it uses, not refer to the caller's
// locals.
void confirmThen(QWidget *context, const Session &session, SessionMenuKey key, std::function<void()> then)
{
    const SessionConfirm c = sessionConfirm(session, key);
    ConfirmOptions opts;
    opts.sid = session.id();
    opts.danger = c.danger;
    // Otherwise the option keeps its default; only Delete sets the flag.
    if (c.typeToConfirm)
        opts.typeToConfirm = session.id();
    confirmDialog(context, c.confirmLabel, c.body, c.title, opts, [then = std::move(then)](bool ok) {
        if (ok)
            then();
    });
}

} // namespace

void runSessionAction(QWidget *context, AppController *app, const Session &session, SessionMenuKey key)
{
    if (!app)
        return;
    // Copied because the callbacks below can run after the caller's session reference has ended.
    const QString id = session.id();
    QPointer<AppController> a(app);
    // Tests the controller when the request is sent, not when the menu entry was chosen, since a
    // confirmation may stay open in between. The confirmation callbacks each hold their own copy
    // of this lambda.
    auto post = [a](const QString &label, const QString &path, const QJsonObject &body) {
        if (a)
            a->run(label, a->postAction(path, body));
    };
    const QString sidKey = QStringLiteral("session_id");
    switch (key) {
    case SessionMenuKey::Open:
        app->selectSession(id);
        break;
    case SessionMenuKey::Pause:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("Pause"), QStringLiteral("session/control"),
                 {{sidKey, id}, {QStringLiteral("action"), QStringLiteral("pause")}});
        });
        break;
    case SessionMenuKey::Resume:
        // Resume is sent without asking. It shares its path with Pause, and the action field tells
        // them apart.
        post(QStringLiteral("Resume"), QStringLiteral("session/control"),
             {{sidKey, id}, {QStringLiteral("action"), QStringLiteral("resume")}});
        break;
    case SessionMenuKey::Relaunch:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("Relaunch"), QStringLiteral("session/relaunch"), {{sidKey, id}});
        });
        break;
    case SessionMenuKey::Export:
        // Handles its own messages, because it ends in a saved file rather than a posted action.
        exportSession(context, app, id);
        break;
    case SessionMenuKey::CheckRefs:
        // This dialog and the next two receive only the view and the controller, not the session
        // whose menu was opened.
        ShellServices::checkReferencesDialog(context, app);
        break;
    case SessionMenuKey::Providers:
        ShellServices::providersDialog(context, app);
        break;
    case SessionMenuKey::Clis:
        ShellServices::clisDialog(context, app);
        break;
    case SessionMenuKey::Archive:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("Archive"), QStringLiteral("session/archive"), {{sidKey, id}});
        });
        break;
    case SessionMenuKey::End:
        confirmThen(context, session, key, [post, id, sidKey] {
            post(QStringLiteral("End session"), QStringLiteral("session/end"), {{sidKey, id}});
        });
        break;
    case SessionMenuKey::Delete:
        confirmThen(context, session, key, [post, id, sidKey] {
            // The request carries the id twice, the second time as its confirm field.
            post(QStringLiteral("Delete"), QStringLiteral("session/delete"),
                 {{sidKey, id}, {QStringLiteral("confirm"), id}});
        });
        break;
    }
}

QList<GlassDropdownItem> sessionMenuItems(QWidget *context, AppController *app, const Session &session)
{
    // With no controller or no state the entries are still built, and none counts as selected.
    // Without a controller, choosing one does nothing.
    const auto state = app ? app->state() : nullptr;
    const auto entries = sessionMenuEntries(session, state ? state->sessionId() : std::nullopt, bool(state));
    QList<GlassDropdownItem> items;
    QPointer<QWidget> ctx(context);
    QPointer<AppController> a(app);
    for (const SessionMenuEntry &e : entries) {
        GlassDropdownItem item;
        const SessionMenuKey key = e.key;
        // The action is stored in the item's value and may run much later, so it keeps guarded
        // pointers and its own copy of the session.
        item.value = QVariant::fromValue(MenuAction{[ctx, a, session, key] {
            if (a)
                runSessionAction(ctx, a, session, key);
        }});
        item.label = ::tr(e.label);
        item.enabled = e.enabled;
        item.divider = e.divider;
        // Entries that are not dangerous keep the item's default colour.
        if (e.danger)
            item.color = StatusColor::red();
        items.append(item);
    }
    return items;
}
