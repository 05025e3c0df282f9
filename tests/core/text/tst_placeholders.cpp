/*
 * Checks how ::tr fills {name} placeholders from a map, one row per case. No table is loaded and
 * no language chosen here, so the rows compare the filling alone.
 */
#include "core/text/i18n.h"

#include <QTest>

class TestPlaceholders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fill_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null text") << QString() << QVariantMap{} << QString();
        QTest::newRow("missing key stays") << "{a} and {b}" << QVariantMap{{"a", 1}} << "1 and {b}";
        // Presence of the key decides, not its value: a null value is filled in as nothing, while
        // a missing key leaves the braces standing.
        QTest::newRow("null value empties") << "[{a}]" << QVariantMap{{"a", QVariant()}} << "[]";
        QTest::newRow("angle brackets are no placeholder")
            << "127.0.0.1:<port> {p}" << QVariantMap{{"port", 1}, {"p", "x"}} << "127.0.0.1:<port> x";
        QTest::newRow("repeated and adjacent") << "{a}{a}-{a_1}" << QVariantMap{{"a", "z"}, {"a_1", 2}}
                                               << "zz-2";
        // A hyphen is no word character, so the name stays even though the map has that key.
        QTest::newRow("non-word name untouched") << "{a-b} {}" << QVariantMap{{"a-b", 1}} << "{a-b} {}";
    }
    void fill()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, args);
        QFETCH(QString, expected);
        QCOMPARE(::tr(text, args), expected);
    }
};

QTEST_APPLESS_MAIN(TestPlaceholders)
#include "tst_placeholders.moc"
