#pragma once

// The conversions every record getter (and every view that reads a record's JSON
// directly) shares. The backend is loose about types: counts sometimes arrive as texts,
// nested objects sometimes as JSON texts. These functions never throw and never fail;
// a value they cannot use gives the documented default.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An integer: integers as they are, other numbers truncated toward zero (clamped to the
// 64-bit range), texts parsed as a decimal integer with an optional sign and surrounding
// white space, or as hexadecimal after "0x". Anything else gives none.
std::optional<qint64> coerceInt(const QJsonValue &v);

// The text form of coerceInt: decimal always (a leading zero never means octal), "0x" hex.
std::optional<qint64> parseIntText(QStringView text);

// A number as a double; a text is parsed as a floating-point number, 0 when it does not parse.
double coerceNum(const QJsonValue &v);

// True only for true or the number 1.
bool coerceBool(const QJsonValue &v);

// An object as it is, a non-empty text holding the JSON of an object decoded; else empty.
QJsonObject coerceObj(const QJsonValue &v);

// A list of records made from the elements that are objects, in order; anything but a
// list gives an empty list.
template <typename Record>
QList<Record> coerceList(const QJsonValue &v)
{
    QList<Record> out;
    if (!v.isArray())
        return out;
    const QJsonArray arr = v.toArray();
    out.reserve(arr.size());
    for (const QJsonValue &e : arr) {
        if (e.isObject())
            out.append(Record(e.toObject()));
    }
    return out;
}

// The text form of any JSON value, as the backend's own scripts print it: texts unchanged,
// 5 as "5", 2.5 as "2.5", true as "true", null as "null", containers as compact JSON.
QString jsonTextForm(const QJsonValue &v);

// jsonTextForm, but an absent value or null reads as empty: a key read as text.
QString textFormOrEmpty(const QJsonValue &v);

// A list read as texts: each element a text unchanged or its text form; not a list gives empty.
QStringList coerceTextList(const QJsonValue &v);

// Plain key reads used by records and by views reading a record's JSON directly.
// The value when it is a JSON text, else the fallback.
QString textOr(const QJsonObject &o, QLatin1String key, const QString &fallback = QString());
// The value when it is a JSON text, else none.
std::optional<QString> optText(const QJsonObject &o, QLatin1String key);
// The value when it is a non-empty JSON text, else the fallback.
QString nonEmptyTextOr(const QJsonObject &o, QLatin1String key, const QString &fallback);
// The value when it is an object, else none (a JSON text is not decoded here).
std::optional<QJsonObject> optObj(const QJsonObject &o, QLatin1String key);
