#pragma once

// The team views' tests share the session centre's harness (a real controller on the test
// backend) and these helpers: the open dialogs, the bodies the backend received, and a team
// with agents in several states.

#include "tests/ui/shell/centre_harness.h"
#include "tests/support/bare_names.h"

#include "ui/kit/dialogs.h"
#include "ui/kit/widgets.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>

namespace team_test {

using namespace centre_test;

inline ConfirmDialog *openConfirm()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<ConfirmDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

inline PromptDialog *openPrompt()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<PromptDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

inline FormDialog *openForm()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<FormDialog *>(w); d && d->isVisible() && !d->finished())
            return d;
    return nullptr;
}

inline void closeDialogs()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<ModalDialog *>(w); d && !d->finished())
            d->finish(0);
}

// Every text of a dialog's labels, joined by line feeds, its names without their isolation.
inline QString dialogText(QWidget *d)
{
    QStringList out;
    for (QLabel *l : d->findChildren<QLabel *>())
        out << bare(l->text());
    return out.join(QLatin1Char('\n'));
}

inline QList<QJsonObject> bodiesOf(TestBackend &backend, const QString &path)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : backend.requestLog(path))
        out.append(v.toObject().value(QStringLiteral("body")).toObject());
    return out;
}

// The demo session's team replaced by these slots (JSON array text).
inline QJsonObject withSlots(TestBackend &backend, const QByteArray &slotsJson)
{
    return editedModel(backend, [&](QJsonObject &e) {
        e.insert(QStringLiteral("slots"), QJsonDocument::fromJson(slotsJson).array());
    });
}

// loadAndWait returns on the first push after its call, which can still be the reset's: this
// waits until the controller holds the loaded agents themselves (ids and task states).
inline bool holdsTeam(AppController &app, const QByteArray &slotsJson)
{
    const QJsonArray want = QJsonDocument::fromJson(slotsJson).array();
    return QTest::qWaitFor(
        [&] {
            const auto &state = app.state();
            if (!state || state->slots().size() != want.size())
                return false;
            for (int i = 0; i < want.size(); ++i) {
                const QJsonObject w = want.at(i).toObject();
                const Slot &s = state->slots().at(i);
                if (s.id() != w.value(QStringLiteral("id")).toInteger() ||
                    s.json().value(QStringLiteral("task_state")) != w.value(QStringLiteral("task_state")))
                    return false;
            }
            return true;
        },
        waitMs);
}

// Six agents in as many states: working with a workspace, approved, paused offline, in review
// with a hit limit, idle, and released.
inline const QByteArray &mixedTeam()
{
    static const QByteArray json = R"([
      {"id":1,"display_name":"Ada","role":"Tech Lead","agent_type":"claude","status":"connected","task_state":"working",
       "peer_id":"peer-ada","input_tokens":412300,"output_tokens":38950,"cost_usd":4.71,
       "context_snapshot":{"model":"opus","token_limit":1500000,"last_summary":"Splitting the checkout into **cart**, address and payment steps.",
         "workspace":{"path":"/home/demo/shop/.worktrees/ada","branch":"agent/ada-checkout"}}},
      {"id":2,"display_name":"Linus","role":"Backend Engineer","agent_type":"codex","status":"connected","task_state":"approved",
       "peer_id":"peer-linus","input_tokens":233010,"output_tokens":19400,"cost_usd":1.92,
       "context_snapshot":{"model":"gpt-5-codex","approval_mode":"ask","last_summary":"Charge endpoint is idempotent; tests pass."}},
      {"id":3,"display_name":"王芳","role":"QA Engineer","agent_type":"gemini","status":"disconnected","task_state":"working","paused":true,
       "input_tokens":98200,"output_tokens":7310,"cost_usd":0.64,"context_snapshot":{"model":"gemini-2.5-pro"}},
      {"id":4,"display_name":"Grace","role":"Frontend Engineer","agent_type":"api","status":"connected","task_state":"done_pending_review",
       "input_tokens":51000,"output_tokens":6020,"cost_usd":0.21,
       "context_snapshot":{"model":"deepseek-chat","provider_name":"DeepSeek","limit_hit":"token limit reached","token_limit":60000}},
      {"id":5,"display_name":"Hopper","agent_type":"custom","status":"connected","task_state":"idle"},
      {"id":6,"display_name":"Turing","role":"Researcher","agent_type":"claude","status":"disconnected","task_state":"released",
       "input_tokens":120000,"output_tokens":30000,"cost_usd":1.1}
    ])";
    return json;
}

} // namespace team_test
