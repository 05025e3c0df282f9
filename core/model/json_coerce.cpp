/*
 * Reads loosely typed JSON values as C++ types without throwing. A value of the wrong kind becomes
 * an empty optional, a neutral value such as 0 or an empty object, or the caller's fallback,
 * depending on the function. Integers in text go through `parseIntText`, and `jsonTextForm` turns
 * any value into text for the list and text helpers.
 */
#include "core/model/json_coerce.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

// Exact as a double, unlike the largest qint64, 2^63 - 1, which would round up to this same
// number.
constexpr double twoTo63 = 9223372036854775808.0;

// Gives values up to 15 whatever the base, so the caller must reject digits too large for its own
// base.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isIntegerStored(const QJsonValue &v)
{
    // Qt keeps integers that fit 64 bits as integers; the variant tells them from doubles.
    return v.toVariant().typeId() == QMetaType::LongLong;
}

} // namespace

// Accepts surrounding space, one sign and a 0x prefix, then digits to the end: "-0x10" gives -16,
// while "12a", "+-5" and "12.5" give none.
std::optional<qint64> parseIntText(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    // The size test leaves a bare "0x" in base 10, where the x is then rejected as a digit.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate the magnitude unsigned so that the most negative value still fits.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 magnitude = 0;
    for (const QChar c : text) {
        const int d = hexDigit(c);
        if (d < 0 || d >= base)
            return std::nullopt;
        // Tests before multiplying, so the magnitude cannot wrap. For a positive decimal at
        // 922337203685477580, a next digit of 7 still fits, but 8 lowers the quotient to
        // 922337203685477579 and is refused.
        if (magnitude > (limit - quint64(d)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(d);
    }
    // A magnitude of 2^63 has no positive qint64 to negate, so the minimum is returned directly.
    if (negative)
        return magnitude == (quint64(1) << 63) ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

// Numbers lose their fraction toward zero, so 7.9 gives 7 and -7.9 gives -7. Text must be a whole
// integer, so "7.9" gives none.
std::optional<qint64> coerceInt(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return std::nullopt;
        // Out-of-range numbers are clamped, so 1e30 gives the largest qint64. NaN and these limits
        // must be handled before the cast below, which is undefined for values that do not fit.
        if (d >= twoTo63)
            return std::numeric_limits<qint64>::max();
        if (d < -twoTo63)
            return std::numeric_limits<qint64>::min();
        const double t = std::trunc(d);
        // Integers read back exactly; beyond 2^53 the double would lose digits.
        return v.toInteger(static_cast<qint64>(t));
    }
    case QJsonValue::String:
        return parseIntText(v.toString());
    default:
        return std::nullopt;
    }
}

// Text is parsed too, so " 2.5 " gives 2.5. A failure gives 0, which the caller cannot tell from a
// real zero.
double coerceNum(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

// The number 1 counts as true; 2 and the text "true" do not.
bool coerceBool(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    return v.isDouble() && v.toDouble() == 1.0;
}

QJsonObject coerceObj(const QJsonValue &v)
{
    if (v.isObject())
        return v.toObject();
    // An object may also come encoded as JSON text: "{\"a\":1}" is parsed, while text holding an
    // array or broken JSON gives an empty object.
    if (v.isString()) {
        const QString text = v.toString();
        if (text.isEmpty())
            return {};
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            return doc.object();
    }
    return {};
}

// Differs from `jsonTextForm` only for null and undefined, which become a null string here instead
// of "null".
QString textFormOrEmpty(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull() ? QString() : jsonTextForm(v);
}

QString jsonTextForm(const QJsonValue &v)
{
    switch (v.type()) {
    // Text is returned without quotes at this level; inside an array or object the JSON writer
    // quotes it.
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        if (isIntegerStored(v))
            return QString::number(v.toInteger());
        const double d = v.toDouble();
        // A whole number held as a double keeps a ".0" to set it apart from an integer: 1e20
        // becomes "100000000000000000000.0". From 1e21 on, the shortest form below is used, giving
        // "1e+21".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e21)
            return QString::number(d, 'f', 0) + QStringLiteral(".0");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QStringList coerceTextList(const QJsonValue &v)
{
    QStringList out;
    if (!v.isArray())
        return out;
    const QJsonArray arr = v.toArray();
    out.reserve(arr.size());
    // No element is dropped, so the list lines up with the array: ["a", 1, null] gives "a", "1"
    // and "null".
    for (const QJsonValue &e : arr)
        out.append(jsonTextForm(e));
    return out;
}

// Empty text counts as present and is returned; `nonEmptyTextOr` is the one that replaces it with
// the fallback.
QString textOr(const QJsonObject &o, QLatin1String key, const QString &fallback)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

// Empty text is still a value here; a missing key, null or a number gives none.
std::optional<QString> optText(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

QString nonEmptyTextOr(const QJsonObject &o, QLatin1String key, const QString &fallback)
{
    const QJsonValue v = o.value(key);
    if (v.isString()) {
        QString s = v.toString();
        if (!s.isEmpty())
            return s;
    }
    return fallback;
}

// Stricter than `coerceObj`: an object encoded as text gives none, and so does a missing key,
// which lets the caller tell absence from an empty object.
std::optional<QJsonObject> optObj(const QJsonObject &o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (v.isObject())
        return v.toObject();
    return std::nullopt;
}
