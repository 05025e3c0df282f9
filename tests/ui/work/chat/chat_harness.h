#pragma once

// A real controller connected to the test backend in remote mode, and helpers to shape the
// selected session's messages and live activity and wait until the controller has them.

#include "tests/support/controller_harness.h"
#include "ui/work/chat/chat_panel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <QSize>

#include <functional>
#include <memory>

namespace chat_test {

using harness::editedModel;
using harness::loadAndWait;
using harness::waitMs;

// The chat's tests see no tours, and the composer's keep drafts in a preferences file of their own.
struct Harness : harness::Harness {
    explicit Harness(const QString &serverUrl, const QString &prefsPath = QString())
        : harness::Harness(serverUrl, options(prefsPath))
    {
    }
    bool connect()
    {
        app->connect();
        return QTest::qWaitFor([this] { return app->state() != nullptr; }, waitMs);
    }

private:
    static harness::HarnessOptions options(const QString &prefsPath)
    {
        harness::HarnessOptions opts;
        opts.prefsPath = prefsPath;
        opts.toursSeen = true;
        return opts;
    }
};

inline QString isoAt(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

inline QJsonObject message(qint64 id, const QString &from, const QString &text, qint64 sentMs,
                           const QJsonObject &extra = {})
{
    QJsonObject m{{QStringLiteral("id"), id},
                  {QStringLiteral("msg_type"), QStringLiteral("chat")},
                  {QStringLiteral("from_id"), from},
                  {QStringLiteral("to_id"), QStringLiteral("human")},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("sent_at"), isoAt(sentMs)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// Appends messages to the selected session and waits for the push that carries them.
inline bool appendAndWait(TestBackend &backend, AppController &app, const QJsonArray &messages)
{
    const quint64 before = app.revisions().state;
    if (backend.control("POST", QStringLiteral("chat/append"), QJsonObject{{QStringLiteral("messages"), messages}})
            .isUndefined())
        return false;
    return QTest::qWaitFor([&] { return app.revisions().state > before; }, waitMs);
}

// Pushes the unchanged state and waits until the controller took it.
inline bool pushSameAndWait(TestBackend &backend, AppController &app)
{
    const quint64 before = app.revisions().state;
    if (!backend.pushState())
        return false;
    return QTest::qWaitFor([&] { return app.revisions().state > before; }, waitMs);
}

// A chat panel over the selected session of a fresh backend state holding these messages and
// this live activity, shown at `size`; `panel` is null when any step failed.
struct PanelFixture {
    std::unique_ptr<Harness> h;
    std::unique_ptr<ChatPanel> panel;
};

inline PanelFixture openPanel(TestBackend &backend, const QJsonArray &messages, const QJsonObject &live = {},
                              QSize size = QSize(800, 700))
{
    PanelFixture f;
    backend.reset();
    f.h = std::make_unique<Harness>(backend.url().toString());
    if (!f.h->connect())
        return f;
    const bool loaded = loadAndWait(backend, *f.h->app, editedModel(backend, [&](QJsonObject &entry) {
        entry.insert(QStringLiteral("messages"), messages);
        entry.insert(QStringLiteral("live"), live);
    }));
    if (!loaded)
        return f;
    f.panel = std::make_unique<ChatPanel>(f.h->app.get());
    f.panel->resize(size);
    f.panel->show();
    if (!QTest::qWaitForWindowExposed(f.panel.get()))
        f.panel.reset();
    return f;
}

} // namespace chat_test
