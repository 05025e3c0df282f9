#pragma once

// What the conversation and work views offer the other screen families: the one dispatcher of
// agent actions, the agent-type text of a slot and the diff pane of one changed file. The work
// views own them; the shell hands them in at start (ui/shell/screen_services.cpp).

#include <QString>

#include <functional>

class AppController;
class QJsonObject;
class QWidget;
class Slot;

namespace WorkServices {

// Runs one agent action by its key for the slot, as the agents tab and the roster do.
void agentAction(QWidget *context, AppController *app, const QString &key, const Slot &slot,
                 std::function<void()> finished = {});
// The shown agent type of a slot (for an "api" agent its provider's name).
QString agentTypeLabel(const AppController *app, const Slot &slot);
// The diff pane of one git status entry, with its own header; onClose runs on its Close.
QWidget *diffPane(AppController *app, const QJsonObject &file, std::function<void()> onClose, QWidget *parent);

struct Implementations {
    std::function<void(QWidget *, AppController *, const QString &, const Slot &, std::function<void()>)> agentAction;
    std::function<QString(const AppController *, const Slot &)> agentTypeLabel;
    std::function<QWidget *(AppController *, const QJsonObject &, std::function<void()>, QWidget *)> diffPane;
};
// Hands in the implementations; a call whose implementation is missing does nothing (an empty
// text, an empty view) and says so in the log.
void provide(Implementations implementations);

} // namespace WorkServices
