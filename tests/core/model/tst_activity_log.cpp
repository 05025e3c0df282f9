/*
 * Checks a capped activity log: pages of entries go in, the oldest fall out once the log passes
 * 3000, and 2500 stay. The helper builds pages with consecutive ids, so the ids expected at both
 * ends follow from the sizes alone. The other tests cover an entry without an id and the clearing
 * of the log.
 */
#include "core/model/activity_log.h"

#include <QTest>

namespace {
QList<ActivityEntry> page(int firstId, int count)
{
    QList<ActivityEntry> out;
    for (int i = 0; i < count; ++i)
        out.append(ActivityEntry(QJsonObject{{QStringLiteral("id"), firstId + i}}));
    return out;
}
} // namespace

class TestActivityLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void add_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("expectedSize");
        // The three numbers are entries already held, entries added, and entries left afterwards.
        QTest::newRow("first page") << 0 << 600 << 600;
        QTest::newRow("up to the limit") << 2800 << 200 << 3000;
        QTest::newRow("past the limit trims to 2500") << 2900 << 200 << 2500;
        // Trimming cuts below the limit: 3001 entries drop to 2500, not to 3000.
        QTest::newRow("one past the limit") << 3000 << 1 << 2500;
        QTest::newRow("a huge page") << 0 << 4000 << 2500;
    }
    void add()
    {
        QFETCH(int, before);
        QFETCH(int, added);
        QFETCH(int, expectedSize);
        ActivityLog log;
        if (before > 0)
            log.add(page(1, before));
        const quint64 rev = log.revision();
        log.add(page(before + 1, added));
        QCOMPARE(log.entries().size(), expectedSize);
        QCOMPARE(log.revision(), rev + 1);
        QCOMPARE(log.afterId(), qint64(before + added));
        // The newest entry stays last and the order is kept.
        QCOMPARE(log.entries().last().id(), qint64(before + added));
        // For 2900 + 200 with 2500 kept this is 601, so ids 601 to 3100 remain.
        QCOMPARE(log.entries().first().id(), qint64(before + added - expectedSize + 1));
    }

    void afterIdOfEntryWithoutId()
    {
        ActivityLog log;
        log.add(page(1, 3));
        log.add({ActivityEntry(QJsonObject{{QStringLiteral("kind"), QStringLiteral("status")}})});
        // The id comes from the last entry, not the highest one seen, so it falls from 3 to 0.
        QCOMPARE(log.afterId(), qint64(0));
        QCOMPARE(log.entries().size(), 4);
    }

    void resetClearsAndCounts()
    {
        ActivityLog log;
        log.setSessionId(QStringLiteral("s1"));
        log.add(page(1, 5));
        const quint64 rev = log.revision();
        log.reset();
        QVERIFY(log.entries().isEmpty());
        QCOMPARE(log.afterId(), qint64(0));
        QCOMPARE(log.sessionId(), std::nullopt);
        QCOMPARE(log.revision(), rev + 1);
    }
};

QTEST_GUILESS_MAIN(TestActivityLog)
#include "tst_activity_log.moc"
