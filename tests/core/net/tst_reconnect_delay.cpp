/*
 * Checks how long to wait before reconnecting: 500 ms doubled for each earlier attempt, plus 0 to
 * 999 ms of jitter, held to 30000 ms. The table test passes the random part in, so its results are
 * exact. The range test leaves it out and checks 200 drawn delays against the two extremes.
 */
#include "core/net/reconnect_delay.h"

#include <QTest>

#include <climits>

class TestReconnectDelay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void delay_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("random");
        QTest::addColumn<int>("expected");
        QTest::newRow("first, no jitter") << 0 << 0 << 500;
        QTest::newRow("first, most jitter") << 0 << 999 << 1499;
        QTest::newRow("second") << 1 << 0 << 1000;
        QTest::newRow("third") << 2 << 250 << 2250;
        QTest::newRow("fourth") << 3 << 0 << 4000;
        QTest::newRow("fifth") << 4 << 0 << 8000;
        QTest::newRow("sixth, most jitter") << 5 << 999 << 16999;
        // 500 doubled six times is 32000, the first base over the 30000 cap; five doublings give
        // 16000 and still leave room for jitter.
        QTest::newRow("seventh is capped") << 6 << 0 << 30000;
        QTest::newRow("capped with jitter") << 6 << 999 << 30000;
        QTest::newRow("thirty-first") << 30 << 500 << 30000;
        QTest::newRow("past the bit width") << 64 << 0 << 30000;
        QTest::newRow("int max attempts") << INT_MAX << 999 << 30000;
        QTest::newRow("negative attempts read as none") << -3 << 0 << 500;
        QTest::newRow("jitter above range is clamped") << 0 << 5000 << 1499;
    }
    void delay()
    {
        QFETCH(int, attempts);
        QFETCH(int, random);
        QFETCH(int, expected);
        QCOMPARE(reconnectDelayMs(attempts, random), expected);
    }

    void randomPartStaysInRange_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::newRow("0") << 0;
        QTest::newRow("3") << 3;
        // At 9 attempts both bounds are 30000, so the range shrinks to one value; at 3 it runs
        // from 4000 to 4999.
        QTest::newRow("9") << 9;
    }
    void randomPartStaysInRange()
    {
        QFETCH(int, attempts);
        const int low = reconnectDelayMs(attempts, 0);
        const int high = reconnectDelayMs(attempts, 999);
        for (int i = 0; i < 200; ++i) {
            const int d = reconnectDelayMs(attempts);
            QVERIFY2(d >= low && d <= high, qPrintable(QString::number(d)));
        }
    }
};

QTEST_GUILESS_MAIN(TestReconnectDelay)
#include "tst_reconnect_delay.moc"
