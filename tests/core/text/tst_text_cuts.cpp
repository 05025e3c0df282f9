#include "core/text/format.h"
#include "core/notify/notifier.h"

#include <QtTest>

// Every cut by UTF-16 length keeps surrogate pairs whole: half an emoji renders as a
// replacement box and is invalid when the text is sent on as UTF-8.
class TestTextCuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notificationBody_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        const QString emoji = QString::fromUtf16(u"😀");
        const QString a219(219, u'a');
        QTest::newRow("220 units unchanged") << QString(220, u'y') << QString(220, u'y');
        QTest::newRow("221 units cut") << QString(221, u'y') << QString(220, u'y') + u'…';
        QTest::newRow("emoji across the cut") << a219 + emoji + u'b' << a219 + u'…';
        QTest::newRow("emoji just before the cut") << QString(218, u'a') + emoji + u'b'
                                                   << QString(218, u'a') + emoji + u'…';
        QTest::newRow("emoji ends exactly at 220") << QString(218, u'a') + emoji << QString(218, u'a') + emoji;
    }
    void notificationBody()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        const QString got = Notifier::clipBody(body);
        QCOMPARE(got, expected);
        QCOMPARE(QString::fromUtf8(got.toUtf8()), got);
    }

    void everyCutOfAnEmojiTextStaysValid()
    {
        const QString text = QString::fromUtf16(u"a😀b🎉🎉c你好😀");
        for (qsizetype n = 0; n <= text.size(); ++n) {
            const QString got = truncate(text, n);
            QCOMPARE(QString::fromUtf8(got.toUtf8()), got);
            if (n == text.size()) {
                QCOMPARE(got, text);
                continue;
            }
            QVERIFY(got.endsWith(u'…'));
            const QString kept = got.chopped(1);
            QVERIFY(text.startsWith(kept));
            // At most one unit short of the limit, and only to keep a pair whole.
            QVERIFY(kept.size() == n || (kept.size() == n - 1 && text.at(n - 1).isHighSurrogate()));
        }
    }
};

QTEST_GUILESS_MAIN(TestTextCuts)
#include "tst_text_cuts.moc"
