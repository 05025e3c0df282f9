#include "core/model/message_check.h"

#include <QByteArray>

#include <cstring>

namespace {

namespace od = simdjson::ondemand;

// How deep a message may nest before the check leaves it to QJsonDocument: far below its limit
// (1,024 levels for the whole document), so a message that passes is never too deep there.
constexpr int maxDepth = 64;

std::string_view trimmed(std::string_view token)
{
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// JSON's number grammar, exactly: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view t)
{
    size_t i = 0;
    if (i < t.size() && t[i] == '-')
        ++i;
    if (i >= t.size() || !isDigit(t[i]))
        return false;
    if (t[i] == '0')
        ++i;
    else
        while (i < t.size() && isDigit(t[i]))
            ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (i >= t.size() || !isDigit(t[i]))
            return false;
        while (i < t.size() && isDigit(t[i]))
            ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (i >= t.size() || !isDigit(t[i]))
            return false;
        while (i < t.size() && isDigit(t[i]))
            ++i;
    }
    return i == t.size();
}

// A plain integer of at most 18 digits: QJsonDocument holds it as that integer.
bool plainInteger(std::string_view t, qint64 &out)
{
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        t.remove_prefix(1);
    if (t.empty() || t.size() > 18)
        return false;
    qint64 v = 0;
    for (const char c : t) {
        if (!isDigit(c))
            return false;
        v = v * 10 + (c - '0');
    }
    out = negative ? -v : v;
    return true;
}

bool checkValue(od::value value, int depth);

// Calls onField(key, value) for each member, its key unescaped (the key's bytes live in the
// parser's buffer only until the next text is read); false on the first that fails.
template <typename OnField>
bool forEachField(od::object object, OnField onField)
{
    for (auto fieldResult : object) {
        od::field field;
        if (std::move(fieldResult).get(field) != simdjson::SUCCESS)
            return false;
        std::string_view key;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS)
            return false;
        if (!onField(key, field.value()))
            return false;
    }
    return true;
}

bool checkObject(od::object object, int depth)
{
    return forEachField(object, [depth](std::string_view, od::value value) { return checkValue(value, depth + 1); });
}

bool checkValue(od::value value, int depth)
{
    if (depth > maxDepth)
        return false;
    od::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS)
        return false;
    switch (type) {
    case od::json_type::object: {
        od::object object;
        return value.get_object().get(object) == simdjson::SUCCESS && checkObject(object, depth);
    }
    case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS)
            return false;
        for (auto elementResult : array) {
            od::value element;
            if (std::move(elementResult).get(element) != simdjson::SUCCESS || !checkValue(element, depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::string: {
        std::string_view text;
        return value.get_string().get(text) == simdjson::SUCCESS;
    }
    case od::json_type::number:
        return jsonDocumentAcceptsNumber(trimmed(value.raw_json_token()));
    case od::json_type::boolean: {
        bool b = false;
        return value.get_bool().get(b) == simdjson::SUCCESS;
    }
    case od::json_type::null: {
        bool null = false;
        return value.is_null().get(null) == simdjson::SUCCESS && null;
    }
    }
    return false;
}

int factKeyOf(std::string_view key)
{
    for (int k = 0; k < MessageFacts::KeyCount; ++k) {
        const QLatin1String name = MessageFacts::keyName(MessageFacts::Key(k));
        if (key.size() == size_t(name.size()) && std::memcmp(key.data(), name.data(), key.size()) == 0)
            return k;
    }
    return -1;
}

// One message object: every value checked, its facts read. A repeated key keeps its last value,
// as in the decoded object. `usable` turns false when a fact is of a kind the facts do not carry
// (a number other than a plain integer, a list, an object).
bool checkMessage(od::value value, MessageFacts &facts, bool &usable)
{
    od::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;
    const std::array<quint64, 2> noText = messageTextFingerprint("", 0);
    facts.textFingerprint = noText;
    return forEachField(object, [&facts, &usable, &noText](std::string_view key, od::value v) {
        const int fact = factKeyOf(key);
        const bool isText = key == "text";
        if (fact < 0 && !isText)
            return checkValue(v, 2);
        od::json_type type;
        if (v.type().get(type) != simdjson::SUCCESS)
            return false;
        using Kind = MessageFacts::Value::Kind;
        MessageFacts::Value read;
        switch (type) {
        case od::json_type::string: {
            std::string_view text;
            if (v.get_string().get(text) != simdjson::SUCCESS)
                return false;
            if (isText)
                facts.textFingerprint = messageTextFingerprint(text.data(), qsizetype(text.size()));
            else
                read = {Kind::Text, false, 0, QString::fromUtf8(text.data(), qsizetype(text.size()))};
            break;
        }
        case od::json_type::number: {
            const std::string_view token = trimmed(v.raw_json_token());
            if (!jsonDocumentAcceptsNumber(token))
                return false;
            qint64 n = 0;
            if (plainInteger(token, n))
                read = {Kind::Integer, false, n, {}};
            break;
        }
        case od::json_type::boolean: {
            bool b = false;
            if (v.get_bool().get(b) != simdjson::SUCCESS)
                return false;
            read = {Kind::Bool, b, 0, {}};
            break;
        }
        case od::json_type::null: {
            bool null = false;
            if (v.is_null().get(null) != simdjson::SUCCESS || !null)
                return false;
            read = {Kind::Null, false, 0, {}};
            break;
        }
        default:
            if (!checkValue(v, 2))
                return false;
            break;
        }
        if (isText) {
            if (type != od::json_type::string)
                facts.textFingerprint = noText;
        } else if (read.kind == Kind::Undefined) {
            usable = false;
        } else {
            facts.values[size_t(fact)] = std::move(read);
        }
        return true;
    });
}

} // namespace

bool jsonDocumentAcceptsNumber(std::string_view token)
{
    if (!isJsonNumber(token))
        return false;
    qint64 n = 0;
    if (plainInteger(token, n))
        return true;
    // QJsonDocument reads a number without exponent whose fraction is all zeros as an integer
    // when it fits, any other as a double, and refuses one a double cannot hold (overflow and
    // underflow alike).
    bool isInt = true;
    const size_t dot = token.find('.');
    const size_t exponent = token.find_first_of("eE");
    if (exponent != std::string_view::npos)
        isInt = false;
    if (isInt && dot != std::string_view::npos) {
        for (size_t i = dot + 1; i < token.size(); ++i)
            isInt = isInt && token[i] == '0';
    }
    const QByteArray bytes = QByteArray::fromRawData(token.data(), qsizetype(token.size()));
    bool ok = false;
    if (isInt) {
        (void)bytes.toLongLong(&ok);
        if (ok)
            return true;
    }
    (void)bytes.toDouble(&ok);
    return ok;
}

std::optional<std::vector<std::shared_ptr<const MessageSource>>>
checkMessages(const std::vector<std::string_view> &messages, simdjson::ondemand::parser &parser)
{
    // One document, a list of the messages, so that the parser starts once; the messages then
    // keep it as the bytes they decode from.
    qsizetype length = 1 + qsizetype(messages.size());
    for (const std::string_view m : messages)
        length += qsizetype(m.size());
    QByteArray buffer(length + qsizetype(simdjson::SIMDJSON_PADDING), Qt::Uninitialized);
    std::vector<qsizetype> offsets;
    offsets.reserve(messages.size());
    char *out = buffer.data();
    *out++ = '[';
    for (size_t i = 0; i < messages.size(); ++i) {
        if (i)
            *out++ = ',';
        offsets.push_back(qsizetype(out - buffer.data()));
        std::memcpy(out, messages[i].data(), messages[i].size());
        out += messages[i].size();
    }
    *out++ = ']';
    length = qsizetype(out - buffer.data());
    std::memset(out, 0, simdjson::SIMDJSON_PADDING);

    od::document doc;
    if (parser.iterate(buffer.constData(), size_t(length), size_t(buffer.size())).get(doc) != simdjson::SUCCESS)
        return std::nullopt;
    od::array list;
    if (doc.get_array().get(list) != simdjson::SUCCESS)
        return std::nullopt;
    std::vector<std::shared_ptr<const MessageSource>> sources;
    sources.reserve(messages.size());
    for (auto elementResult : list) {
        od::value element;
        if (std::move(elementResult).get(element) != simdjson::SUCCESS)
            return std::nullopt;
        const size_t n = sources.size();
        if (n >= messages.size())
            return std::nullopt;
        MessageFacts facts;
        bool usable = true;
        if (!checkMessage(element, facts, usable))
            return std::nullopt;
        if (usable)
            facts.known = true;
        else
            facts = {}; // the message reads everything from its decoded object
        sources.push_back(std::make_shared<MessageSource>(buffer, offsets[n], qsizetype(messages[n].size()), std::move(facts)));
    }
    if (sources.size() != messages.size())
        return std::nullopt;
    return sources;
}
