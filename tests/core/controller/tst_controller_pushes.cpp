// State pushes through the controller: decoded off the UI thread, applied in arrival order,
// notified per section with the message delta, and dropped when their connection is replaced.

#include "core/app_controller.h"
#include "core/model/records.h"

#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int waitMs = 20000;

struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<SettingsPreferencesStore> prefs;
    std::unique_ptr<AppController> app;

    explicit Harness(const QString &serverUrl)
    {
        prefs = std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefs->setString(QStringLiteral("mode"), QStringLiteral("remote"));
        prefs->setString(QStringLiteral("remoteUrl"), serverUrl);
        app = std::make_unique<AppController>(prefs.get(), AppController::Services{});
    }
    ~Harness()
    {
        bool done = false;
        app->shutdown([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, waitMs);
    }
};

// A state of session `sid` with messages 1..count and one agent in `taskState`.
QJsonObject stateOf(const QString &sid, int count, const QString &taskState = QStringLiteral("working"))
{
    QJsonArray messages;
    for (int i = 1; i <= count; ++i)
        messages.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("text"), QStringLiteral("m%1").arg(i)},
                                    {QStringLiteral("from_id"), 1}, {QStringLiteral("to_id"), QStringLiteral("all")}});
    return {
        {QStringLiteral("sessionId"), sid},
        {QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), sid}, {QStringLiteral("name"), sid}}},
        {QStringLiteral("sessions"), QJsonArray{QJsonObject{{QStringLiteral("id"), sid}}}},
        {QStringLiteral("slots"), QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("task_state"), taskState}}}},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("brokerAlive"), true},
    };
}

QString frameOf(const QJsonObject &data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("state")},
                                                       {QStringLiteral("data"), data}})
                                 .toJson(QJsonDocument::Compact));
}

Changes stateKinds(Changes what)
{
    return what & Changes(Change::State);
}

// The notifications that applied a push: each grows revisions().state. Others that come between
// (a plan-usage answer, a poll) are not what these tests count.
class PushNotifications
{
public:
    explicit PushNotifications(AppController *app)
        : m_app(app)
        , m_seen(app->revisions().state)
    {
        QObject::connect(app, &AppController::changed, &m_context, [this](Changes what) {
            if (m_app->revisions().state != m_seen)
                m_kinds.append(what);
            m_seen = m_app->revisions().state;
        });
    }
    const QList<Changes> &kinds() const { return m_kinds; }
    void clear() { m_kinds.clear(); }

private:
    AppController *m_app;
    quint64 m_seen;
    QList<Changes> m_kinds;
    QObject m_context;
};

} // namespace

class TestControllerPushes : public QObject
{
    Q_OBJECT

    TestBackend m_backend;

    // A connected controller whose latest state is stateOf("pushes", 3).
    void connectTo(Harness &h)
    {
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(h.app->wsStatus(), WsStatus::Live, waitMs);
        h.app->receiveSocketText(frameOf(stateOf(QStringLiteral("pushes"), 3)));
        QTRY_COMPARE_WITH_TIMEOUT(h.app->sid(), QStringLiteral("pushes"), waitMs);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString())); }
    void init() { QVERIFY(m_backend.reset()); }

    // Each push notifies only the sections it changed and grows only their counters; the state
    // counter grows with every push.
    void pushesNotifyTheirSections()
    {
        Harness h(m_backend.url().toString());
        connectTo(h);
        PushNotifications pushes(h.app.get());

        struct Step {
            QJsonObject data;
            Changes kinds;
        };
        const QList<Step> steps = {
            {stateOf(QStringLiteral("pushes"), 4), Change::Messages},
            {stateOf(QStringLiteral("pushes"), 4, QStringLiteral("idle")), Change::SlotsPeers},
            {stateOf(QStringLiteral("pushes"), 4, QStringLiteral("idle")), Changes()},
        };
        for (const Step &step : steps) {
            const Revisions before = h.app->revisions();
            pushes.clear();
            // Through the socket, as the backend sends it.
            QVERIFY(m_backend.sendWsText(frameOf(step.data)));
            QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().state > before.state, waitMs);
            QCOMPARE(pushes.kinds().size(), 1);
            const Changes what = pushes.kinds().first();
            QCOMPARE(stateKinds(what), step.kinds);
            QVERIFY(!(what & Change::Session));
            const Revisions &after = h.app->revisions();
            QCOMPARE(after.state, before.state + 1);
            QCOMPARE(after.messages, before.messages + (step.kinds & Change::Messages ? 1 : 0));
            QCOMPARE(after.slotsPeers, before.slotsPeers + (step.kinds & Change::SlotsPeers ? 1 : 0));
            QCOMPARE(after.sessions, before.sessions);
            QCOMPARE(after.flags, before.flags);
        }
    }

    // The message delta names what was appended, changed and removed; another session resets it.
    void messageDeltaFollowsPushes()
    {
        Harness h(m_backend.url().toString());
        connectTo(h);

        QJsonObject data = stateOf(QStringLiteral("pushes"), 5);
        h.app->receiveSocketText(frameOf(data));
        QTRY_COMPARE_WITH_TIMEOUT(h.app->state()->messages().size(), 5, waitMs);
        MessageDelta d = h.app->messageDelta();
        QVERIFY(!d.reset);
        QCOMPARE(d.appended, (QList<qsizetype>{3, 4}));
        QCOMPARE(d.appendedIds, (QList<qint64>{4, 5}));

        // The oldest goes, the third is edited, one arrives.
        QJsonArray messages = data.value(QStringLiteral("messages")).toArray();
        messages.removeFirst();
        QJsonObject third = messages.at(1).toObject();
        third.insert(QStringLiteral("text"), QStringLiteral("edited"));
        messages.replace(1, third);
        messages.append(QJsonObject{{QStringLiteral("id"), 6}, {QStringLiteral("text"), QStringLiteral("m6")}});
        data.insert(QStringLiteral("messages"), messages);
        const quint64 before = h.app->revisions().messages;
        h.app->receiveSocketText(frameOf(data));
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().messages > before, waitMs);
        d = h.app->messageDelta();
        QVERIFY(!d.reset);
        QCOMPARE(d.removed, QList<qsizetype>{0});
        QCOMPARE(d.removedIds, QList<qint64>{1});
        QCOMPARE(d.changed, QList<qsizetype>{1});
        QCOMPARE(d.changedIds, QList<qint64>{3});
        QCOMPARE(d.appended, QList<qsizetype>{4});
        QCOMPARE(h.app->state()->messages().at(1).json().value(QStringLiteral("text")).toString(), QStringLiteral("edited"));

        const quint64 epoch = h.app->sessionEpoch();
        h.app->receiveSocketText(frameOf(stateOf(QStringLiteral("other"), 2)));
        QTRY_COMPARE_WITH_TIMEOUT(h.app->sessionEpoch(), epoch + 1, waitMs);
        QVERIFY(h.app->messageDelta().reset);
    }

    // A replaced state is let go (on the decoding thread) once the views have seen the new one.
    void replacedStatesAreLetGo()
    {
        Harness h(m_backend.url().toString());
        connectTo(h);
        const std::weak_ptr<const DashboardState> first = h.app->state();
        QVERIFY(!first.expired());
        const quint64 before = h.app->revisions().state;
        h.app->receiveSocketText(frameOf(stateOf(QStringLiteral("pushes"), 4)));
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().state > before, waitMs);
        // Gone on the decoder's thread once it has done what it was handed.
        h.app->waitForDecoder();
        QVERIFY(first.expired());
        QCOMPARE(h.app->state()->messages().size(), 4);
    }

    // Many pushes at once: the state that stays is the last one sent, and no older one is
    // applied after a newer one.
    void pushesApplyInArrivalOrder()
    {
        // Declared before the harness: its shutdown still notifies the handler below.
        QList<qsizetype> seen;
        Harness h(m_backend.url().toString());
        connectTo(h);
        QObject::connect(h.app.get(), &AppController::changed, h.app.get(), [&seen, &h](Changes) {
            seen.append(h.app->state() ? h.app->state()->messages().size() : -1);
        });
        for (int n = 4; n <= 16; ++n)
            QVERIFY(m_backend.sendWsText(frameOf(stateOf(QStringLiteral("pushes"), n))));
        QTRY_COMPARE_WITH_TIMEOUT(h.app->state()->messages().size(), 16, waitMs);
        QVERIFY(!seen.isEmpty());
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY2(seen.at(i) > seen.at(i - 1), "an older push was applied after a newer one");
    }

    // A frame still decoding when the connection is replaced is never applied; neither is one
    // of a session being left.
    void framesOfAReplacedConnectionAreDropped_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("connection replaced") << true;
        QTest::newRow("another session selected") << false;
    }
    void framesOfAReplacedConnectionAreDropped()
    {
        QFETCH(bool, reconnect);
        bool staleApplied = false; // outlives the harness, whose shutdown still notifies
        Harness h(m_backend.url().toString());
        connectTo(h);
        QObject::connect(h.app.get(), &AppController::changed, h.app.get(), [&staleApplied, &h](Changes) {
            if (h.app->state() && h.app->sid() == QStringLiteral("stale"))
                staleApplied = true;
        });
        // Large enough that it is still decoding when the next line runs.
        h.app->receiveSocketText(frameOf(stateOf(QStringLiteral("stale"), 20000)));
        if (reconnect) {
            h.app->connect();
            QVERIFY(!h.app->state());
            QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        } else {
            h.app->selectSession(QStringLiteral("demo-web"));
            // The backend answers the selection with a push of its own: once that is applied,
            // the push below is the last one.
            QTRY_COMPARE_WITH_TIMEOUT(h.app->sid(), QStringLiteral("demo-web"), waitMs);
        }
        // A push sent after it arrives and is applied; the stale frame never was.
        QVERIFY(m_backend.sendWsText(frameOf(stateOf(QStringLiteral("after"), 2))));
        QTRY_COMPARE_WITH_TIMEOUT(h.app->sid(), QStringLiteral("after"), waitMs);
        // Whatever the decoder still held is handed over and applied now.
        h.app->waitForDecoder();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!staleApplied);
        QCOMPARE(h.app->sid(), QStringLiteral("after"));
    }

    // The socket's frames are decoded on another thread: the UI thread only applies them.
    void decodingLeavesTheUiThread()
    {
        Harness h(m_backend.url().toString());
        connectTo(h);
        const quint64 before = h.app->revisions().state;
        h.app->receiveSocketText(frameOf(stateOf(QStringLiteral("pushes"), 9)));
        // Nothing is applied within the call itself.
        QCOMPARE(h.app->revisions().state, before);
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().state > before, waitMs);
        QCOMPARE(h.app->state()->messages().size(), 9);
        // The frames tools hand in directly are applied at once.
        h.app->handleSocketText(frameOf(stateOf(QStringLiteral("pushes"), 10)));
        QCOMPARE(h.app->state()->messages().size(), 10);
        QCOMPARE(h.app->messageDelta().appendedIds, QList<qint64>{10});
    }
};

QTEST_GUILESS_MAIN(TestControllerPushes)
#include "tst_controller_pushes.moc"
