#include "core/text/clock.h"
#include "core/model/records_message.h"

#include <QtTest>

#include <optional>

// Message times are read by a fast path for the form JavaScript writes and shown in local
// time through a per-quarter-hour offset cache; both must agree with Qt's general
// conversions, also across daylight-saving changes.
class TestLocalTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Central European rules, spelled out so that no zone database is needed.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }

    void utcFastPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("seconds") << "2024-03-05T12:00:00Z" << true;
        QTest::newRow("milliseconds") << "2024-03-05T12:00:00.250Z" << true;
        QTest::newRow("epoch") << "1970-01-01T00:00:00Z" << true;
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999Z" << true;
        QTest::newRow("leap day") << "2024-02-29T23:59:59.999Z" << true;
        QTest::newRow("no leap day") << "2023-02-29T00:00:00Z" << false;
        QTest::newRow("month 13") << "2024-13-01T00:00:00Z" << false;
        QTest::newRow("hour 24 left to Qt") << "2024-03-04T24:00:00Z" << false;
        QTest::newRow("minute 60") << "2024-03-05T12:60:00Z" << false;
        QTest::newRow("offset left to Qt") << "2024-03-05T12:00:00+01:00" << false;
        QTest::newRow("microseconds left to Qt") << "2024-03-05T12:00:00.123456Z" << false;
        QTest::newRow("blank separator left to Qt") << "2024-03-05 12:00:00Z" << false;
        QTest::newRow("letter among digits") << "2024-03-0xT12:00:00Z" << false;
        QTest::newRow("full-width digit") << QString::fromUtf16(u"2024-03-0\uFF15T12:00:00Z") << false;
        QTest::newRow("empty") << "" << false;
    }
    void utcFastPath()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        const std::optional<qint64> fast = parseIsoUtcMs(text);
        QCOMPARE(fast.has_value(), taken);
        if (taken)
            QCOMPARE(*fast, QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch());
    }

    void offsetAcrossDaylightSaving_data()
    {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QTime>("wallClock");
        QTest::addColumn<int>("offsetHours");
        const QDateTime springChange(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC);
        const QDateTime autumnChange(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC);
        QTest::newRow("last winter millisecond") << springChange.addMSecs(-1) << QTime(1, 59, 59, 999) << 1;
        QTest::newRow("first summer instant") << springChange << QTime(3, 0) << 2;
        QTest::newRow("last summer millisecond") << autumnChange.addMSecs(-1) << QTime(2, 59, 59, 999) << 2;
        QTest::newRow("first winter instant") << autumnChange << QTime(2, 0) << 1;
    }
    void offsetAcrossDaylightSaving()
    {
        QFETCH(QDateTime, utc);
        QFETCH(QTime, wallClock);
        QFETCH(int, offsetHours);
        // Warm the cache with the neighbouring quarter hour first, in both directions.
        localDateTimeAt(utc.toMSecsSinceEpoch() - 10 * 60000);
        QDateTime got = localDateTimeAt(utc.toMSecsSinceEpoch());
        QCOMPARE(got.time(), wallClock);
        QCOMPARE(got.offsetFromUtc(), offsetHours * 3600);
        localDateTimeAt(utc.toMSecsSinceEpoch() + 10 * 60000);
        got = localDateTimeAt(utc.toMSecsSinceEpoch());
        QCOMPARE(got.time(), wallClock);
        QCOMPARE(got.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    }

    void agreesWithQtOverTwoDays()
    {
        // Every 7 minutes 13 seconds through the spring change: the cached offset and Qt's own
        // local time show the same wall clock.
        const qint64 start = QDateTime(QDate(2024, 3, 30), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        for (qint64 ms = start; ms < start + 2 * 86400000LL; ms += 433000) {
            const QDateTime mine = localDateTimeAt(ms);
            const QDateTime qt = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            QCOMPARE(mine.date(), qt.date());
            QCOMPARE(mine.time(), qt.time());
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalTime)
#include "tst_local_time.moc"
