#pragma once

// The "···" menu of a session in the list: its entries, their confirmations and what each runs.

#include "core/model/records.h"
#include "ui/kit/dropdown.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class AppController;
class QWidget;

enum class SessionMenuKey { Open, Pause, Resume, Relaunch, Export, CheckRefs, Providers, Clis, Archive, End, Delete };

struct SessionMenuEntry {
    SessionMenuKey key;
    QString label;        // English source text
    bool enabled = true;
    bool danger = false;  // shown in red
    bool divider = false; // a divider stands above it
};

// The eleven entries for one session, with their enabled flags. selectedId is the state's
// session; hasState is false while the controller has no state (then "Open" is always enabled).
QList<SessionMenuEntry> sessionMenuEntries(const Session &session, const std::optional<QString> &selectedId,
                                           bool hasState);

// What a menu entry carries: the action it runs when chosen.
struct MenuAction {
    std::function<void()> run;
};
Q_DECLARE_METATYPE(MenuAction)

// Runs the action held by a chosen entry's value (a MenuAction); other values do nothing.
void runMenuAction(const QVariant &value);

// The menu entries for one session, each carrying its action; choosing one runs it with the
// session as it was when the menu was built. context is the view that opened it.
QList<GlassDropdownItem> sessionMenuItems(QWidget *context, AppController *app, const Session &session);
// Runs one entry of the session menu (confirmations included).
void runSessionAction(QWidget *context, AppController *app, const Session &session, SessionMenuKey key);

// The confirmation texts of the menu, already translated (markup removed); empty title for an
// entry without confirmation.
struct SessionConfirm {
    QString title, body, confirmLabel;
    bool danger = false;
    bool typeToConfirm = false;
};
SessionConfirm sessionConfirm(const Session &session, SessionMenuKey key);

// The file name offered when a session is exported: the last part of the id (which comes from
// the backend and may hold "/" or "..") with ".json"; "session.json" when nothing usable is left.
QString exportFileName(const QString &sessionId);
