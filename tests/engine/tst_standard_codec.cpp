/*
 * Checks that StandardMessageCodec turns a QVariant into bytes and back with its type and value
 * kept, and that StandardMethodCodec does the same for method calls and reply envelopes. The round
 * trips test encoder and decoder against each other, while the malformed rows are bytes written by
 * hand that the decoder must answer with an error. Message and call decoding report failure
 * through an empty optional; envelope decoding gives a MethodResponse in every case tested here,
 * and its kind tells the outcome. The tests share no state and can run in any order.
 */
#include "engine/standard_codec.h"

#include <QtTest>

#include <limits>

class TestStandardCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_keepsValueAndType_data();
    void roundTrip_keepsValueAndType();
    void stringList_decodesAsListOfTexts();
    void unsupportedType_failsToEncode();
    void malformedBytes_giveErrorNotCrash_data();
    void malformedBytes_giveErrorNotCrash();
    void methodCall_roundTrips_data();
    void methodCall_roundTrips();
    void envelopes_decodeToTheThreeKinds();
    void malformedEnvelope_isAnError_data();
    void malformedEnvelope_isAnError();
};

namespace {

// Builds from the inside out: depth 0 gives ["leaf"], and depth 2 gives [[["leaf"], 0], 1]. The
// number after each inner list shows whether decoding goes on at the right place once a nested
// list ends.
QVariantList nestedLists(int depth)
{
    QVariantList v{QStringLiteral("leaf")};
    for (int i = 0; i < depth; ++i)
        v = QVariantList{QVariant(v), i};
    return v;
}

// fromHex skips characters that are not hex digits, so a typing slip in a row changes the bytes
// without any error.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

void TestStandardCodec::roundTrip_keepsValueAndType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("int zero") << QVariant(0);
    QTest::newRow("int negative") << QVariant(-17);
    QTest::newRow("int max") << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min());
    // Small enough for an int, yet it must come back as qlonglong: the encoder may not choose the
    // width by the value.
    QTest::newRow("int64 small") << QVariant(qlonglong(5));
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qlonglong>::min());
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through double would
    // give 9007199254740992.
    QTest::newRow("int64 past 2^53") << QVariant(qlonglong(9007199254740993LL));
    QTest::newRow("double") << QVariant(3.141592653589793);
    QTest::newRow("double negative zero") << QVariant(-0.0);
    QTest::newRow("double huge") << QVariant(1.7976931348623157e308);
    QTest::newRow("double tiny") << QVariant(4.9e-324);
    QTest::newRow("empty text") << QVariant(QString(QLatin1String("")));
    QTest::newRow("ascii text") << QVariant(QStringLiteral("families"));
    QTest::newRow("chinese text") << QVariant(QStringLiteral("维舟 · 显示主窗口"));
    QTest::newRow("emoji text") << QVariant(QStringLiteral("ok 👍🏽 done"));
    // Each é takes two bytes in UTF-8, so this is 600 bytes; a size counted in characters would
    // cut the text in half.
    QTest::newRow("text of 300 chars") << QVariant(QString(300, u'é'));
    // 70000 bytes is more than 16 bits can count (65535), so the size needs its 32-bit form.
    QTest::newRow("text of 70000 chars") << QVariant(QString(70000, u'x'));
    QTest::newRow("empty bytes") << QVariant(QByteArray(""));
    // The length 4 is needed: without it the constructor stops at the first zero byte and the
    // array would be empty.
    QTest::newRow("bytes with zeros") << QVariant(QByteArray("\x00\x01\xff\x00", 4));
    QTest::newRow("empty list") << QVariant(QVariantList());
    QTest::newRow("mixed list")
        << QVariant(QVariantList{1, qlonglong(2), 3.5, QStringLiteral("four"), QVariant(), true});
    QTest::newRow("empty map") << QVariant(QVariantMap());
    QTest::newRow("map of everything")
        << QVariant(QVariantMap{{QStringLiteral("token"), QStringLiteral("0a0b")},
                                {QStringLiteral("n"), 7},
                                {QStringLiteral("big"), qlonglong(1) << 40},
                                {QStringLiteral("none"), QVariant()},
                                {QStringLiteral("名字"), QStringLiteral("值")},
                                {QString(QLatin1String("")), false}});
    QTest::newRow("nested maps and lists")
        << QVariant(QVariantMap{{QStringLiteral("a"),
                                 QVariantList{QVariantMap{{QStringLiteral("b"), QVariantList{}}},
                                              QVariantList{QVariantList{1}}}}});
    QTest::newRow("list of 300 items") << QVariant(QVariantList(300, QVariant(1)));
    // 100 levels must pass, while the 10000 levels among the malformed rows must fail, so a depth
    // limit has to lie between the two.
    QTest::newRow("deep nesting within limit") << QVariant(nestedLists(100));
}

void TestStandardCodec::roundTrip_keepsValueAndType()
{
    QFETCH(QVariant, value);
    QString error;
    const auto bytes = StandardMessageCodec::encode(value, &error);
    QVERIFY2(bytes.has_value(), qPrintable(error));
    const auto decoded = StandardMessageCodec::decode(*bytes, &error);
    QVERIFY2(decoded.has_value(), qPrintable(error));
    // Compared on its own because QVariant equality converts between number types: int 5 equals
    // qlonglong 5.
    QCOMPARE(decoded->typeId(), value.typeId());
    QCOMPARE(*decoded, value);
    // -0.0 equals 0.0, so the comparison above would not notice a lost sign.
    if (value.typeId() == QMetaType::Double)
        QCOMPARE(std::signbit(decoded->toDouble()), std::signbit(value.toDouble()));
}

// A QStringList is accepted for encoding but comes back as a QVariantList, so a reader has to
// convert it. The null text at the end compares equal to an empty one.
void TestStandardCodec::stringList_decodesAsListOfTexts()
{
    const QStringList families{QStringLiteral("Noto Sans"), QStringLiteral("文泉驿"), QString()};
    const auto decoded = StandardMessageCodec::decode(*StandardMessageCodec::encode(families));
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->typeId(), QMetaType::QVariantList);
    QCOMPARE(decoded->toStringList(), families);
}

void TestStandardCodec::unsupportedType_failsToEncode()
{
    QString error;
    // Filled beforehand to show that a failed encode leaves the caller's buffer as it was, with no
    // half-written value in it.
    QByteArray out("keep");
    QVERIFY(!StandardMessageCodec::encode(QVariant(QDateTime::currentDateTime()), out, &error));
    QCOMPARE(out, QByteArray("keep"));
    QVERIFY(error.contains(QLatin1String("QDateTime")));
    // Inside a container the whole value fails, not just the member.
    QVERIFY(!StandardMessageCodec::encode(QVariant(QVariantList{1, QVariant(QSize(1, 1))}), &error));
}

void TestStandardCodec::malformedBytes_giveErrorNotCrash_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unknown tag") << hex("63");
    QTest::newRow("int32 cut short") << hex("030102");
    QTest::newRow("int64 cut short") << hex("0401020304");
    QTest::newRow("double cut short") << hex("06000000");
    // Claims five bytes of text and holds one, 61.
    QTest::newRow("text longer than message") << hex("070561");
    QTest::newRow("text size cut short") << hex("07fe01");
    QTest::newRow("text size 32 bit cut short") << hex("07ff0100");
    // c3 opens a two-byte UTF-8 sequence, but 28 cannot continue one.
    QTest::newRow("invalid utf-8") << hex("0702c328");
    // The count is 4294967295 with a single byte after it. Reserving room for the claimed count
    // would ask for gigabytes before the missing items are noticed.
    QTest::newRow("list claims 4 billion items") << hex("0cffffffffff00");
    QTest::newRow("list element missing") << hex("0c0200");
    QTest::newRow("map claims more than it holds") << hex("0d05070161");
    // The bytes are complete, but the key is the int32 0; map keys must be texts.
    QTest::newRow("map key not text") << hex("0d010300000000" "00");
    QTest::newRow("map value missing") << hex("0d01070161");
    // The first 00 is a whole null value, so the second is left over; a message must be used up to
    // its last byte.
    QTest::newRow("trailing bytes") << hex("0000");
    // 10000 lists of one item around a null, 20001 bytes in all. Nothing is cut short, so only the
    // depth can be refused; a recursive decoder without a limit could run out of stack.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep.append(hex("0c01"));
    deep.append(hex("00"));
    QTest::newRow("nesting far too deep") << deep;
}

void TestStandardCodec::malformedBytes_giveErrorNotCrash()
{
    QFETCH(QByteArray, bytes);
    QString error;
    const auto decoded = StandardMessageCodec::decode(bytes, &error);
    QVERIFY(!decoded.has_value());
    QVERIFY(!error.isEmpty());
}

void TestStandardCodec::methodCall_roundTrips_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("arguments");
    QTest::newRow("no argument") << QStringLiteral("register") << QVariant();
    QTest::newRow("map argument") << QStringLiteral("token")
                                  << QVariant(QVariantMap{{QStringLiteral("env"), QStringLiteral("production")}});
    QTest::newRow("text argument") << QStringLiteral("error") << QVariant(QStringLiteral("不可用"));
    // An empty name is still a name, so this must decode as a call.
    QTest::newRow("empty method name") << QString(QLatin1String("")) << QVariant(1);
}

// In the row without an argument the last byte is the whole null value, so cutting it off leaves a
// name alone, which must not pass as a call with no argument.
void TestStandardCodec::methodCall_roundTrips()
{
    QFETCH(QString, method);
    QFETCH(QVariant, arguments);
    const auto bytes = StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments});
    QVERIFY(bytes.has_value());
    const auto call = StandardMethodCodec::decodeMethodCall(*bytes);
    QVERIFY(call.has_value());
    QCOMPARE(call->method, method);
    QCOMPARE(call->arguments, arguments);
    // A call is a name followed by one value; anything else is not a call.
    QVERIFY(!StandardMethodCodec::decodeMethodCall(bytes->left(bytes->size() - 1)).has_value());
    // The added 00 is a readable null, so this is refused for holding one value too many.
    QVERIFY(!StandardMethodCodec::decodeMethodCall(*bytes + hex("00")).has_value());
    // A valid message, but it does not start with a text that could be the method name.
    QVERIFY(!StandardMethodCodec::decodeMethodCall(*StandardMessageCodec::encode(QVariantList{1, 2})).has_value());
}

void TestStandardCodec::envelopes_decodeToTheThreeKinds()
{
    const QVariant value = QVariantList{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
    const MethodResponse ok = StandardMethodCodec::decodeEnvelope(*StandardMethodCodec::encodeSuccessEnvelope(value));
    QVERIFY(ok.isSuccess());
    QCOMPARE(ok.value, value);

    // Success with a null value is a reply in its own right and must not be mixed up with the
    // empty reply at the end, which means not implemented.
    const MethodResponse nil = StandardMethodCodec::decodeEnvelope(*StandardMethodCodec::encodeSuccessEnvelope({}));
    QVERIFY(nil.isSuccess());
    QVERIFY(!nil.value.isValid());

    const QVariant details = QVariantMap{{QStringLiteral("retry"), false}};
    const MethodResponse err = StandardMethodCodec::decodeEnvelope(
        StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("denied"), QStringLiteral("没有权限"), details));
    QVERIFY(err.isError());
    QCOMPARE(err.errorCode, QStringLiteral("denied"));
    QCOMPARE(err.errorMessage, QStringLiteral("没有权限"));
    QCOMPARE(err.errorDetails, details);

    QVERIFY(StandardMethodCodec::decodeEnvelope(QByteArray()).isNotImplemented());
}

void TestStandardCodec::malformedEnvelope_isAnError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The first byte gives the kind, 00 for success and 01 for an error; 07 is neither.
    QTest::newRow("unknown kind") << hex("0700");
    QTest::newRow("success without value") << hex("00");
    QTest::newRow("success with trailing byte") << hex("000000");
    QTest::newRow("error without message") << hex("01070161");
    // The code is the int32 1 where a text is required.
    QTest::newRow("error code not text") << hex("0103010000000701620000");
    // Code "a" and message "b" are whole, but the details are a list that claims one item and
    // ends.
    QTest::newRow("error cut in details") << hex("010701610701620c01");
}

// An unreadable reply comes back as an error with one fixed code, so a caller handles it on the
// same path as an error sent by the other side. Empty bytes are not among the rows because they
// mean not implemented.
void TestStandardCodec::malformedEnvelope_isAnError()
{
    QFETCH(QByteArray, bytes);
    const MethodResponse response = StandardMethodCodec::decodeEnvelope(bytes);
    QVERIFY(response.isError());
    QCOMPARE(response.errorCode, QString::fromLatin1(StandardMethodCodec::malformedReplyCode));
    QVERIFY(!response.errorMessage.isEmpty());
}

// Gives the tests a QCoreApplication and no GUI application, so they run without a display.
QTEST_GUILESS_MAIN(TestStandardCodec)
#include "tst_standard_codec.moc"
