#include "core/model/dashboard_state.h"
#include "core/model/state_pipeline.h"

#include <QtTest>

// The pipeline hands decoded states back to its own thread. The first state of a connection is
// what the window waits for, so it goes ahead of events that were waiting there already; later
// states keep their place among them.
class TestStatePipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStateOfAConnectionGoesAhead();
};

void TestStatePipeline::firstStateOfAConnectionGoesAhead()
{
    StatePipeline pipeline;
    QStringList order;
    connect(&pipeline, &StatePipeline::decoded, this,
            [&order](const std::shared_ptr<const DashboardState> &state) {
                order.append(state ? QStringLiteral("state") : QStringLiteral("null"));
            });
    const QString frame = QStringLiteral(R"({"type":"state","data":{"sessions":[]}})");
    // Something else waits on this thread while the frame is decoded; the decode is done (and
    // its state posted back) before this thread turns to its events.
    const auto round = [&] {
        order.clear();
        QTimer::singleShot(0, this, [&order] { order.append(QStringLiteral("other")); });
        pipeline.post(frame);
        pipeline.waitUntilIdle();
        QTRY_COMPARE(order.size(), 2);
    };
    round();
    QCOMPARE(order, QStringList({QStringLiteral("state"), QStringLiteral("other")}));
    // The next push of the same connection waits its turn.
    round();
    QCOMPARE(order, QStringList({QStringLiteral("other"), QStringLiteral("state")}));
    // A new connection's first state goes ahead again.
    pipeline.drop();
    round();
    QCOMPARE(order, QStringList({QStringLiteral("state"), QStringLiteral("other")}));
}

QTEST_GUILESS_MAIN(TestStatePipeline)
#include "tst_state_pipeline.moc"
