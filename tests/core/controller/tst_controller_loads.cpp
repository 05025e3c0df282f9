// The controller's loads against our own test backend where answers overlap or outlive their
// connection: plan usage across a reconnect, the tick off the chat tab, registry answers that
// are no list of objects or are overtaken, and git answers for a scope that moved.
#include "core/app_controller.h"
#include "core/model/json_coerce.h"
#include "core/model/records.h"

#include "engine/plugins/settings_preferences_store.h"
#include "tests/support/controller_harness.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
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

BackendFault answer(const QString &path, const QByteArray &body, int delayMs = 0, int times = -1)
{
    BackendFault f;
    f.path = path;
    f.status = 200;
    f.body = body;
    f.delayMs = delayMs;
    f.times = times;
    return f;
}
} // namespace

class TestControllerLoads : public QObject
{
    Q_OBJECT

    TestBackend m_backend;

    int requests(const QString &path) { return int(m_backend.requestLog(path).size()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    }

    void init()
    {
        QVERIFY(m_backend.reset());
    }

    // The load cut short by a reconnect neither blocks the new connection's load nor reports
    // the old client's cancellation as an error of the new one.
    void planUsageReloadsAtOnceAfterReconnect()
    {
        const QByteArray usage = R"({"ok":true,"result":[{"provider":"claude","ok":true,"windows":[]}]})";
        QVERIFY(m_backend.setFault(answer(QStringLiteral("/api/plan-usage"), usage, 1500, 1)));
        Harness h(m_backend.url().toString());
        QStringList errors;
        QObject::connect(h.app.get(), &AppController::changed, [&] {
            if (h.app->planUsageError())
                errors.append(*h.app->planUsageError());
        });
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->planUsageLoading(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("/api/plan-usage")), 1, waitMs);
        QVERIFY(m_backend.setFault(answer(QStringLiteral("/api/plan-usage"), usage)));

        h.app->connect();
        // The new connection asks at once, without waiting for the old answer or the timer.
        QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("/api/plan-usage")), 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(h.app->planUsage() && !h.app->planUsageLoading(), waitMs);
        QCOMPARE(h.app->planUsage()->size(), 1);
        // Every request has ended, the old client's too, and whatever it delivered has come.
        QVERIFY(harness::requestsSettled(*h.app));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral(" | "))));
        QVERIFY(!h.app->planUsageError());
        QVERIFY(!h.app->planUsageLoading());
    }

    // A busy agent seen on the chat tab must not keep the window ticking once the person left
    // the tab: the map is no longer refreshed there.
    void tickStopsOffTheChatTab()
    {
        QJsonObject model = m_backend.model();
        QJsonArray sessions = model.value(QStringLiteral("sessions")).toArray();
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            QJsonObject entry = sessions[i].toObject();
            entry.remove(QStringLiteral("fileLocks"));
            sessions[i] = entry;
        }
        model.insert(QStringLiteral("sessions"), sessions);
        QVERIFY(m_backend.loadState(model));
        QVERIFY(m_backend.setFault(answer(QStringLiteral("/api/live"), R"({"ok":true,"result":{"1":{"busy":true}}})")));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->anyLiveBusy(), waitMs);
        QVERIFY(h.app->state()->fileLocks().isEmpty());
        // Ticking while on the chat tab.
        const quint64 before = h.app->revisions().tick;
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().tick >= before + 2, waitMs);

        h.app->setTab(QStringLiteral("plan"));
        // The last live answer has come; the map goes stale five seconds later, and from then on
        // the tick stops. The tick timer's own turns tell the time: its turns are due a second
        // apart, so the eighth from now comes more than six seconds later.
        QVERIFY(harness::requestsSettled(*h.app));
        QTimer *tickTimer = harness::pollTimer(*h.app, 1000);
        QVERIFY(tickTimer);
        QSignalSpy turns(tickTimer, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(turns.count() >= 8, waitMs);
        const quint64 settled = h.app->revisions().tick;
        QTRY_VERIFY_WITH_TIMEOUT(turns.count() >= 11, waitMs);
        QCOMPARE(h.app->revisions().tick, settled);

        // Back on the chat tab the map is refreshed and the tick resumes.
        h.app->setTab(QStringLiteral("chat"));
        QTRY_VERIFY_WITH_TIMEOUT(h.app->revisions().tick >= settled + 2, waitMs);
    }

    void registryAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("list of objects") << QByteArray(R"({"ok":true,"result":[{"id":"a"},{"id":"b"}]})") << 2;
        QTest::newRow("empty list") << QByteArray(R"({"ok":true,"result":[]})") << 0;
        QTest::newRow("one element not an object") << QByteArray(R"({"ok":true,"result":[{"id":"a"},"junk"]})") << 0;
        QTest::newRow("list of texts") << QByteArray(R"({"ok":true,"result":["a","b"]})") << 0;
        QTest::newRow("an object") << QByteArray(R"({"ok":true,"result":{"id":"a"}})") << 0;
        QTest::newRow("failure") << QByteArray(R"({"ok":false,"error":"down"})") << 0;
    }
    void registryAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QVERIFY(m_backend.setFault(answer(QStringLiteral("/api/providers/list"), body)));
        QVERIFY(m_backend.setFault(answer(QStringLiteral("/api/clis/list"), body)));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->api(), waitMs);
        std::optional<int> providers;
        std::optional<int> clis;
        h.app->loadProviders([&](const QList<ApiProvider> &list) { providers = int(list.size()); });
        h.app->loadClis([&](const QList<CliProfile> &list) { clis = int(list.size()); });
        QTRY_VERIFY_WITH_TIMEOUT(providers && clis, waitMs);
        QCOMPARE(*providers, count);
        QCOMPARE(*clis, count);
        QCOMPARE(int(h.app->providers().size()), count);
        QCOMPARE(int(h.app->clis().size()), count);
    }

    // Two loads overlap and the older answer arrives last: the newer one stays.
    void registryKeepsTheNewestAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("providers") << QStringLiteral("/api/providers/list");
        QTest::newRow("clis") << QStringLiteral("/api/clis/list");
    }
    void registryKeepsTheNewestAnswer()
    {
        QFETCH(QString, path);
        const bool providers = path.contains(QStringLiteral("providers"));
        QVERIFY(m_backend.setFault(answer(path, R"({"ok":true,"result":[{"id":"old"}]})", 1500, 1)));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->api(), waitMs);
        int done = 0;
        const auto load = [&] {
            if (providers)
                h.app->loadProviders([&](const QList<ApiProvider> &) { ++done; });
            else
                h.app->loadClis([&](const QList<CliProfile> &) { ++done; });
        };
        load();
        QTRY_COMPARE_WITH_TIMEOUT(requests(path), 1, waitMs);
        QVERIFY(m_backend.setFault(answer(path, R"({"ok":true,"result":[{"id":"new"},{"id":"newer"}]})")));
        load();
        QTRY_COMPARE_WITH_TIMEOUT(done, 2, waitMs);
        const QString first = providers ? h.app->providers().value(0).id()
                                        : textOr(h.app->clis().value(0).json(), QLatin1String("id"), QString());
        QCOMPARE(first, QStringLiteral("new"));
        QCOMPARE(providers ? h.app->providers().size() : h.app->clis().size(), 2);
    }

    void branchesKeepTheNewestAnswer()
    {
        const QString path = QStringLiteral("/api/git/branches");
        QVERIFY(m_backend.setFault(answer(path, R"({"ok":true,"result":{"current":"old"}})", 1500, 1)));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->state(), waitMs);
        QVERIFY(m_backend.clearLog());
        h.app->loadBranches();
        QTRY_COMPARE_WITH_TIMEOUT(requests(path), 1, waitMs);
        QVERIFY(m_backend.setFault(answer(path, R"({"ok":true,"result":{"current":"new"}})")));
        h.app->loadBranches();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->branches(), waitMs);
        // The older answer has arrived too.
        QVERIFY(harness::requestsSettled(*h.app));
        QCOMPARE(h.app->branches()->value(QStringLiteral("current")).toString(), QStringLiteral("new"));
    }

    // The git status answer of the old scope arrives after the scope moved: the new scope is
    // loaded right then, not when the idle timer next allows (20 s off the changes tab).
    void gitStatusOfOldScopeLoadsTheNewScope()
    {
        const QString path = QStringLiteral("/api/git/status");
        QVERIFY(m_backend.setFault(answer(path, R"({"ok":true,"result":{"repo":true,"files":[]}})", 1500, 1)));
        Harness h(m_backend.url().toString());
        h.app->connect();
        QTRY_VERIFY_WITH_TIMEOUT(h.app->gitLoading(), waitMs);
        QVERIFY(m_backend.setFault(answer(
            path, R"({"ok":true,"result":{"repo":true,"files":[{"path":"a.ts","status":"modified"}]}})")));
        h.app->showChanges(2);
        h.app->setTab(QStringLiteral("chat"));  // off the changes tab the timer waits 20 s
        QTRY_COMPARE_WITH_TIMEOUT(h.app->changesCount(), 1, 10000);
        const QJsonArray log = m_backend.requestLog(path);
        QVERIFY(log.last().toObject().value(QStringLiteral("rawQuery")).toString().contains(QStringLiteral("slot_id=2")));
    }
};

QTEST_GUILESS_MAIN(TestControllerLoads)
#include "tst_controller_loads.moc"
