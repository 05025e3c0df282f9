/*
 * Walks an answer's text with simdjson's on-demand parser and collects, for each element of its
 * list, the keys of one nested object in the order they were written. fieldKeyOrders finds the
 * list and passes each element to keysOf, which fills that element's key list. The parser moves
 * forward through the text and decodes as it goes, so an error may show up late; one met at any
 * step discards the lists gathered so far.
 */
#include "core/model/json_key_order.h"

#include <simdjson.h>

#include <string_view>

namespace {

namespace od = simdjson::ondemand;

QString text(std::string_view s)
{
    // The view has no terminating null, so its size goes along; the QString is a copy that no
    // longer depends on the parser's buffer.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The keys of the object under `field`, or nothing when it is not an object; false when the
// text is broken.
bool keysOf(od::value element, std::string_view field, QStringList &keys)
{
    od::json_type type;
    if (element.type().get(type) != simdjson::SUCCESS)
        return false;
    if (type != od::json_type::object)
        return true;
    od::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        return false;
    od::value value;
    const simdjson::error_code found = object.find_field_unordered(field).get(value);
    // A missing field is no error: keys stays empty and the walk goes on.
    if (found == simdjson::NO_SUCH_FIELD)
        return true;
    if (found != simdjson::SUCCESS)
        return false;
    od::json_type valueType;
    if (value.type().get(valueType) != simdjson::SUCCESS)
        return false;
    if (valueType != od::json_type::object)
        return true;
    od::object inner;
    if (value.get_object().get(inner) != simdjson::SUCCESS)
        return false;
    for (auto fieldResult : inner) {
        od::field f;
        if (std::move(fieldResult).get(f) != simdjson::SUCCESS)
            return false;
        std::string_view key;
        if (f.unescaped_key().get(key) != simdjson::SUCCESS)
            return false;
        const QString k = text(key);
        // A repeated key keeps its first place: B, A, B gives B, A.
        if (!keys.contains(k))
            keys.append(k);
    }
    return true;
}

} // namespace

QList<QStringList> fieldKeyOrders(const QByteArray &answer, QLatin1String field)
{
    const std::string_view name(field.data(), size_t(field.size()));
    // simdjson may read past the end of its input, so it needs this padded copy, which has to
    // outlive doc and every value read from it.
    const simdjson::padded_string padded(answer.constData(), size_t(answer.size()));
    od::parser parser;
    od::document doc;
    if (parser.iterate(padded).get(doc) != simdjson::SUCCESS)
        return {};
    od::json_type type;
    if (doc.type().get(type) != simdjson::SUCCESS)
        return {};
    od::array list;
    if (type == od::json_type::object) {
        od::object top;
        od::value result;
        if (doc.get_object().get(top) != simdjson::SUCCESS || top.find_field_unordered("result").get(result) != simdjson::SUCCESS
            || result.get_array().get(list) != simdjson::SUCCESS)
            return {};
    } else if (type != od::json_type::array || doc.get_array().get(list) != simdjson::SUCCESS) {
        return {};
    }
    QList<QStringList> out;
    for (auto elementResult : list) {
        od::value element;
        if (std::move(elementResult).get(element) != simdjson::SUCCESS)
            return {};
        QStringList keys;
        if (!keysOf(element, name, keys))
            return {};
        // Appended even when empty, so that entry i belongs to element i of the answer's list.
        out.append(keys);
    }
    return out;
}
