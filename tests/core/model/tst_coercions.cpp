/*
 * Pins down how loosely typed JSON values are turned into integers, numbers, flags, objects, lists
 * and texts. Most tests are tables: a row gives a value as JSON text, a helper parses it, and the
 * coercion's result is compared with the expected one. The integer coercion reports failure
 * through an empty optional, while the number, flag, object and list coercions fall back to zero,
 * false or empty. The last test reads keys straight from an object, where a missing key, a wrong
 * type and an empty text have to be told apart.
 */
#include "core/model/json_coerce.h"
#include "core/model/records_team.h"

#include <QJsonDocument>
#include <QtTest>

#include <limits>

namespace {

// Cases name JSON values by their text; "absent" stands for a missing key.
QJsonValue jsonValue(const QString &text)
{
    // Undefined is what QJsonObject::value() returns for a key that is not there, so this case
    // behaves like a real lookup.
    if (text == QLatin1String("absent"))
        return QJsonValue(QJsonValue::Undefined);
    // The brackets make a one-element array, so that bare values such as 5 or null can be parsed
    // too.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"));
    // A typing mistake in a case stops the run here; otherwise it could pass as a value that
    // coerces to the default. The size check also catches text such as 1, 2, which parses as two
    // elements.
    if (!doc.isArray() || doc.array().size() != 1)
        qFatal("bad test value %s", qPrintable(text));
    return doc.array().at(0);
}

QJsonObject jsonObject(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestCoercions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The present column tells a real zero from a failed conversion; expected is just a filler
    // where present is false.
    void intOf_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        const qint64 maxI = std::numeric_limits<qint64>::max();
        const qint64 minI = std::numeric_limits<qint64>::min();
        QTest::newRow("integer") << "5" << true << qint64(5);
        QTest::newRow("negative integer") << "-5" << true << qint64(-5);
        QTest::newRow("double truncates") << "5.9" << true << qint64(5);
        QTest::newRow("negative double toward zero") << "-5.9" << true << qint64(-5);
        // This is 2^53 + 1, which a double cannot hold: a detour through double would give
        // 9007199254740992.
        QTest::newRow("beyond 2^53 exact") << "9007199254740993" << true << qint64(9007199254740993LL);
        // Numbers out of range clamp to the nearest limit, whereas a text out of range is refused,
        // as in the overflow case below.
        QTest::newRow("huge double clamps high") << "1e300" << true << maxI;
        QTest::newRow("huge double clamps low") << "-1e300" << true << minI;
        QTest::newRow("text") << "\"42\"" << true << qint64(42);
        QTest::newRow("text with blanks") << "\" 42 \"" << true << qint64(42);
        QTest::newRow("text with plus") << "\"+7\"" << true << qint64(7);
        QTest::newRow("text negative") << "\"-7\"" << true << qint64(-7);
        // A leading zero does not switch to octal, which would give 8 here and would refuse 0008.
        QTest::newRow("leading zero is decimal") << "\"010\"" << true << qint64(10);
        QTest::newRow("leading zeros") << "\"0008\"" << true << qint64(8);
        QTest::newRow("hex") << "\"0x1F\"" << true << qint64(31);
        QTest::newRow("hex upper X") << "\"0X10\"" << true << qint64(16);
        QTest::newRow("negative hex") << "\"-0x10\"" << true << qint64(-16);
        QTest::newRow("largest") << "\"9223372036854775807\"" << true << maxI;
        // The magnitude of the minimum is one more than the maximum, so parsing the digits as a
        // positive qint64 and negating afterwards would overflow.
        QTest::newRow("smallest") << "\"-9223372036854775808\"" << true << minI;
        QTest::newRow("overflow text") << "\"9223372036854775808\"" << false << qint64(0);
        // A number 5.9 is cut to 5, but a text has to be a whole integer: fractions, exponents and
        // trailing letters fail instead of being cut.
        QTest::newRow("fraction text") << "\"1.5\"" << false << qint64(0);
        QTest::newRow("exponent text") << "\"1e3\"" << false << qint64(0);
        QTest::newRow("trailing letters") << "\"12abc\"" << false << qint64(0);
        QTest::newRow("word") << "\"abc\"" << false << qint64(0);
        QTest::newRow("empty text") << "\"\"" << false << qint64(0);
        QTest::newRow("bare sign") << "\"-\"" << false << qint64(0);
        QTest::newRow("bare hex prefix") << "\"0x\"" << false << qint64(0);
        QTest::newRow("bad hex digit") << "\"0x1G\"" << false << qint64(0);
        QTest::newRow("octal digit 8 is fine") << "\"08\"" << true << qint64(8);
        // The text holds a Unicode digit outside ASCII; it is refused, although Unicode gives it
        // the value 3.
        QTest::newRow("arabic-indic digit") << "\"\u0663\"" << false << qint64(0);
        // Booleans are not read as 1 or 0.
        QTest::newRow("true") << "true" << false << qint64(0);
        QTest::newRow("null") << "null" << false << qint64(0);
        QTest::newRow("object") << "{}" << false << qint64(0);
        QTest::newRow("list") << "[1]" << false << qint64(0);
        QTest::newRow("absent") << "absent" << false << qint64(0);
    }
    void intOf()
    {
        QFETCH(QString, value);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const std::optional<qint64> got = coerceInt(jsonValue(value));
        QCOMPARE(got.has_value(), present);
        // Dereferencing an empty optional is undefined, so the value is compared just for the
        // cases that have one.
        if (present)
            QCOMPARE(*got, expected);
    }

    void numOf_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("double") << "2.5" << 2.5;
        QTest::newRow("integer") << "7" << 7.0;
        QTest::newRow("negative") << "-0.25" << -0.25;
        QTest::newRow("text") << "\"2.5\"" << 2.5;
        QTest::newRow("text with blanks") << "\" 3 \"" << 3.0;
        // Exponents are accepted in texts here, unlike in the integer coercion, which refuses the
        // same text.
        QTest::newRow("text exponent") << "\"1e3\"" << 1000.0;
        QTest::newRow("text garbage") << "\"abc\"" << 0.0;
        QTest::newRow("empty text") << "\"\"" << 0.0;
        QTest::newRow("true") << "true" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("list") << "[2]" << 0.0;
        QTest::newRow("absent") << "absent" << 0.0;
    }
    void numOf()
    {
        QFETCH(QString, value);
        QFETCH(double, expected);
        // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at zero,
        // so the 0.0 cases need an exact zero.
        QCOMPARE(coerceNum(jsonValue(value)), expected);
    }

    void boolOf_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("one point zero") << "1.0" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("zero") << "0" << false;
        // Among numbers, 1 alone means true; this is not the usual rule that anything but zero is
        // true.
        QTest::newRow("two") << "2" << false;
        QTest::newRow("text true") << "\"true\"" << false;
        QTest::newRow("text one") << "\"1\"" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("object") << "{}" << false;
        QTest::newRow("absent") << "absent" << false;
    }
    void boolOf()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        QCOMPARE(coerceBool(jsonValue(value)), expected);
    }

    void objOf_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("object") << "{\"a\":1}" << "{\"a\":1}";
        // An object may arrive encoded as a JSON text and is then decoded; other JSON inside a
        // text gives an empty object.
        QTest::newRow("json text of object") << "\"{\\\"a\\\":1}\"" << "{\"a\":1}";
        QTest::newRow("json text of list") << "\"[1]\"" << "{}";
        QTest::newRow("json text of number") << "\"5\"" << "{}";
        QTest::newRow("invalid json text") << "\"{not json\"" << "{}";
        // The text starts with a valid object, but the whole text has to parse.
        QTest::newRow("json text with trailing junk") << "\"{} x\"" << "{}";
        QTest::newRow("empty text") << "\"\"" << "{}";
        QTest::newRow("number") << "5" << "{}";
        QTest::newRow("list") << "[{}]" << "{}";
        QTest::newRow("null") << "null" << "{}";
        QTest::newRow("absent") << "absent" << "{}";
    }
    void objOf()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QJsonObject got = coerceObj(jsonValue(value));
        // The compact form has no blanks, so objects can be compared as plain text.
        QCOMPARE(QString::fromUtf8(QJsonDocument(got).toJson(QJsonDocument::Compact)), expected);
    }

    void listOf_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("only objects kept, in order")
            << "[1, {\"id\": 2}, \"x\", null, {\"id\": 5}, [3]]" << QList<qint64>{2, 5};
        QTest::newRow("empty list") << "[]" << QList<qint64>{};
        QTest::newRow("object instead of list") << "{\"id\": 1}" << QList<qint64>{};
        // Lists differ from objects here: a list wrapped in a text is not unpacked and gives an
        // empty list.
        QTest::newRow("json text of list is not decoded") << "\"[{\\\"id\\\":1}]\"" << QList<qint64>{};
        QTest::newRow("number") << "4" << QList<qint64>{};
        QTest::newRow("absent") << "absent" << QList<qint64>{};
    }
    void listOf()
    {
        QFETCH(QString, value);
        QFETCH(QList<qint64>, ids);
        // Slot serves as the element type because its id shows which elements were kept and in
        // what order.
        const QList<Slot> slots = coerceList<Slot>(jsonValue(value));
        QList<qint64> got;
        for (const Slot &s : slots)
            got.append(s.id());
        QCOMPARE(got, ids);
    }

    void textList_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        // The JSON parser keeps no trace of a zero fraction, so 5.0 reads as the integer 5.
        QTest::newRow("mixed elements")
            << "[\"a\", 5, 2.5, 5.0, true, null, {\"k\":1}, [1,2]]"
            << QStringList{"a", "5", "2.5", "5", "true", "null", "{\"k\":1}", "[1,2]"};
        // Empty texts are not dropped and blanks are not trimmed.
        QTest::newRow("texts unchanged") << "[\"\", \" x \"]" << QStringList{"", " x "};
        QTest::newRow("not a list") << "\"a\"" << QStringList{};
        QTest::newRow("absent") << "absent" << QStringList{};
    }
    void textList()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        QCOMPARE(coerceTextList(jsonValue(value)), expected);
    }

    void keyReads()
    {
        const QJsonObject o = jsonObject(R"({"t": "x", "e": "", "n": 3, "o": {"a": 1}, "s": "{\u0022a\u0022:1}"})");
        QCOMPARE(textOr(o, QLatin1String("t"), QStringLiteral("d")), QStringLiteral("x"));
        QCOMPARE(textOr(o, QLatin1String("n"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(textOr(o, QLatin1String("missing"), QStringLiteral("d")), QStringLiteral("d"));
        // An empty text counts as present for textOr; nonEmptyTextOr is the one that replaces it
        // with the default.
        QCOMPARE(textOr(o, QLatin1String("e"), QStringLiteral("d")), QString());
        QCOMPARE(nonEmptyTextOr(o, QLatin1String("e"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(optText(o, QLatin1String("t")), std::optional<QString>(QStringLiteral("x")));
        QVERIFY(!optText(o, QLatin1String("n")).has_value());
        QVERIFY(optObj(o, QLatin1String("o")).has_value());
        // The text under s would decode to an object, but optObj accepts real objects and does not
        // unpack texts.
        QVERIFY(!optObj(o, QLatin1String("s")).has_value());
    }
};

QTEST_GUILESS_MAIN(TestCoercions)
#include "tst_coercions.moc"
