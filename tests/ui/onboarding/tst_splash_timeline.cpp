/*
 * Drives the splash timeline through its intro, waiting, fading and done phases on a manual clock,
 * so exact milliseconds can be checked without sleeping. Times are offsets from t0, read before
 * start(): the intro takes 2200 ms, the fade 520 ms, and a root that never becomes ready is given
 * up on at 27200 ms. Phase changes happen while the clock is advanced or setReady() is called, so
 * the tests read the result straight after. Each _data slot supplies the rows for the slot named
 * after it.
 */
#include "tests/support/manual_clock.h"
#include "ui/onboarding/splash_timeline.h"

#include <QSignalSpy>
#include <QTest>

using Phase = SplashTimeline::Phase;

class TestSplashTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // When the fade starts and when the splash is done, by when the root becomes ready.
    void leaving_data()
    {
        QTest::addColumn<qint64>("readyAt"); // -1: never
        QTest::addColumn<qint64>("fadeAt");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("remote: ready from the first frame") << qint64(0) << qint64(2200) << false << false;
        QTest::newRow("ready during the intro") << qint64(1000) << qint64(2200) << false << false;
        // The clock reaches 2200 while the root is still not ready, so the timeline enters Waiting
        // and leaves it within the same millisecond. That is why waits is true although no time is
        // spent waiting.
        QTest::newRow("ready right after the intro ended") << qint64(2200) << qint64(2200) << true << false;
        QTest::newRow("ready at 5 s") << qint64(5000) << qint64(5000) << true << false;
        // One millisecond before the limit still counts as ready in time, so timedOut must stay
        // false.
        QTest::newRow("ready just before the limit") << qint64(27199) << qint64(27199) << true << false;
        QTest::newRow("never ready") << qint64(-1) << qint64(27200) << true << true;
    }
    void leaving()
    {
        QFETCH(qint64, readyAt);
        QFETCH(qint64, fadeAt);
        QFETCH(bool, waits);
        QFETCH(bool, timesOut);

        ManualClock clock;
        const qint64 t0 = clock.now();
        SplashTimeline line(clock);
        QSignalSpy finished(&line, &SplashTimeline::finished);
        QList<Phase> phases;
        connect(&line, &SplashTimeline::phaseChanged, this, [&](Phase p) { phases << p; });
        line.start();
        if (readyAt == 0)
            line.setReady(true);
        QCOMPARE(line.showsChild(), readyAt == 0);
        if (fadeAt > readyAt) {
            clock.advanceTo(t0 + fadeAt - 1);
            QVERIFY(line.phase() != Phase::Fading);
        }
        if (readyAt > 0) {
            clock.advanceTo(t0 + readyAt - 1);
            QVERIFY(!line.showsChild());
            QVERIFY(line.phase() != Phase::Fading);
            clock.advanceTo(t0 + readyAt);
            line.setReady(true);
            QVERIFY(line.showsChild());
        }
        clock.advanceTo(t0 + fadeAt);
        QCOMPARE(line.phase(), Phase::Fading);
        QCOMPARE(line.fadeStartedAt(), t0 + fadeAt);
        QCOMPARE(line.timedOut(), timesOut);
        QVERIFY(line.showsChild());
        // The 520 ms fade is bracketed: at 519 nothing has been emitted, at 520 finished has come
        // exactly once.
        clock.advanceTo(t0 + fadeAt + 519);
        QCOMPARE(finished.count(), 0);
        clock.advanceTo(t0 + fadeAt + 520);
        QCOMPARE(finished.count(), 1);
        QVERIFY(line.isDone());
        QCOMPARE(phases.contains(Phase::Waiting), waits);
        QCOMPARE(phases.last(), Phase::Done);
        // Nothing else is pending once it is done: the safety limit was cancelled.
        QCOMPARE(clock.pendingCount(), 0);
        // A further minute goes well past the 27200 ms limit, so a leftover timer would show up as
        // a second finished.
        clock.advance(60000);
        QCOMPARE(finished.count(), 1);
    }

    void waitingArcCirclesOncePer1600ms()
    {
        ManualClock clock;
        const qint64 t0 = clock.now();
        SplashTimeline line(clock);
        line.start();
        QVERIFY(!line.waitValue());
        clock.advanceTo(t0 + 2200);
        QCOMPARE(line.phase(), Phase::Waiting);
        QCOMPARE(line.introValue(), 1.0);
        QCOMPARE(*line.waitValue(), 0.0);
        clock.advanceTo(t0 + 2200 + 400);
        QCOMPARE(*line.waitValue(), 0.25);
        // One whole turn and half of the next: 2400 / 1600 is 1.5, and the value wraps to 0.5
        // instead of growing.
        clock.advanceTo(t0 + 2200 + 1600 + 800);
        QCOMPARE(*line.waitValue(), 0.5);
        line.setReady(true);
        QCOMPARE(line.phase(), Phase::Fading);
        QVERIFY(!line.waitValue());
    }

    void readyTurningBackStopsNothing()
    {
        ManualClock clock;
        const qint64 t0 = clock.now();
        SplashTimeline line(clock);
        line.start();
        line.setReady(true);
        clock.advanceTo(t0 + 2300);
        QCOMPARE(line.phase(), Phase::Fading);
        line.setReady(false);
        QCOMPARE(line.phase(), Phase::Fading);
        // 2720 is 2200 + 520, the end of an undisturbed fade, so withdrawing readiness neither
        // stops nor lengthens it.
        clock.advanceTo(t0 + 2720);
        QVERIFY(line.isDone());
    }

    void introCannotBeCutShort()
    {
        ManualClock clock;
        const qint64 t0 = clock.now();
        SplashTimeline line(clock);
        line.start();
        // Half of the 2200 ms intro, hence the 0.5 below; becoming ready does not move the
        // timeline out of Intro.
        clock.advanceTo(t0 + 1100);
        line.setReady(true);
        QCOMPARE(line.phase(), Phase::Intro);
        QCOMPARE(line.introValue(), 0.5);
    }

    // Pointer events are swallowed during the intro and the first 30 % of the fade.
    void passThrough_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<bool>("passes");
        QTest::newRow("intro") << qint64(1000) << false;
        QTest::newRow("fade begins") << qint64(2200) << false;
        // 30 % of 520 ms is 156 ms, and the boundary itself still blocks; events pass one
        // millisecond later.
        QTest::newRow("30 % of the fade") << qint64(2200 + 156) << false;
        QTest::newRow("just past 30 %") << qint64(2200 + 157) << true;
        QTest::newRow("late in the fade") << qint64(2700) << true;
        QTest::newRow("done") << qint64(3000) << true;
    }
    void passThrough()
    {
        QFETCH(qint64, at);
        QFETCH(bool, passes);
        ManualClock clock;
        const qint64 t0 = clock.now();
        SplashTimeline line(clock);
        QSignalSpy changed(&line, &SplashTimeline::passThroughChanged);
        line.start();
        // Ready from the start, so the fade begins at 2200 in every row and the table's offsets
        // hold.
        line.setReady(true);
        clock.advanceTo(t0 + at);
        QCOMPARE(line.passesThrough(), passes);
        // The widget follows the signal, so it must agree with the value.
        QCOMPARE(changed.count(), passes ? 1 : 0);
    }

    void segment_data()
    {
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("expected");
        QTest::newRow("before") << 0.05 << 0.08 << 0.4 << 0.0;
        QTest::newRow("start") << 0.08 << 0.08 << 0.4 << 0.0;
        // (0.5 - 0.32) / (0.68 - 0.32) = 0.18 / 0.36 = 0.5; outside from..to the result is held at
        // 0 or 1.
        QTest::newRow("middle") << 0.5 << 0.32 << 0.68 << 0.5;
        QTest::newRow("end") << 0.4 << 0.0 << 0.4 << 1.0;
        QTest::newRow("after") << 0.99 << 0.68 << 0.95 << 1.0;
    }
    void segment()
    {
        QFETCH(double, p);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, expected);
        // The tolerance is absolute because the quotient need not be exact in binary, and a
        // relative one is useless near an expected 0.
        QVERIFY(qAbs(SplashTimeline::segment(p, from, to) - expected) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(TestSplashTimeline)
#include "tst_splash_timeline.moc"
