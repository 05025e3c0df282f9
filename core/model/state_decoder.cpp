#include "core/model/state_decoder.h"

#include "core/model/input_buffer.h"
#include "core/model/message_check.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringEncoder>
#include <QThread>
#include <QThreadPool>

#include <simdjson.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <latch>
#include <memory>
#include <string_view>
#include <vector>

namespace {

namespace od = simdjson::ondemand;

// A 128-bit fingerprint of a span of bytes: equal fingerprints are taken as equal bytes.
struct Fingerprint {
    quint64 lo = 0;
    quint64 hi = 0;
    friend bool operator==(const Fingerprint &, const Fingerprint &) = default;
};

size_t qHash(const Fingerprint &f, size_t seed = 0) noexcept
{
    return size_t(f.lo ^ seed);
}

struct Span {
    const char *begin = nullptr;
    const char *end = nullptr;
    qsizetype size() const { return qsizetype(end - begin); }
};

Fingerprint fingerprintOf(Span s)
{
    const XXH128_hash_t h = XXH3_128bits(s.begin, size_t(s.size()));
    return {h.low64, h.high64};
}

// JSON's four white-space characters (the same four QJsonDocument skips).
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One top-level member as the scan found it: its value's bytes and, for a list, its elements'.
struct MemberScan {
    const char *keyQuote = nullptr; // the key's opening quote
    Span value;
    bool list = false;
    std::vector<const char *> elementStarts;
    std::vector<Span> elements;
};

struct ObjectScan {
    Span whole;
    std::vector<MemberScan> members;
};

// The end of the value before `next`: back over white space, the separator, white space.
// Null when the bytes between are not exactly that.
const char *endBefore(const char *next, char separator, const char *floor)
{
    const char *p = next - 1;
    while (p > floor && isSpace(*p))
        --p;
    if (p <= floor || *p != separator)
        return nullptr;
    --p;
    while (p > floor && isSpace(*p))
        --p;
    return p >= floor && !isSpace(*p) ? p + 1 : nullptr;
}

const char *skipSpaceBack(const char *p, const char *floor)
{
    while (p > floor && isSpace(p[-1]))
        --p;
    return p;
}

// Fills in the ends of the members (and of list elements) once the object's closing brace is
// known, and checks the bytes between list elements are exactly JSON's separators.
bool finishObject(ObjectScan &scan)
{
    const char *closer = scan.whole.end - 1;
    if (scan.whole.size() < 2 || *scan.whole.begin != '{' || *closer != '}')
        return false;
    for (size_t i = 0; i < scan.members.size(); ++i) {
        MemberScan &m = scan.members[i];
        const char *end = i + 1 < scan.members.size() ? endBefore(scan.members[i + 1].keyQuote, ',', m.value.begin)
                                                       : skipSpaceBack(closer, m.value.begin);
        if (!end || end <= m.value.begin)
            return false;
        m.value.end = end;
        // The placeholder standing for the value must not run into a neighbouring token.
        const char before = m.value.begin[-1];
        if (before != ':' && !isSpace(before))
            return false;
        if (!m.list)
            continue;
        if (*m.value.begin != '[' || end[-1] != ']')
            return false;
        const char *listCloser = end - 1;
        m.elements.resize(m.elementStarts.size());
        const char *p = m.value.begin + 1;
        while (p < listCloser && isSpace(*p))
            ++p;
        if (m.elementStarts.empty()) {
            if (p != listCloser)
                return false;
            continue;
        }
        if (p != m.elementStarts.front())
            return false;
        for (size_t k = 0; k < m.elementStarts.size(); ++k) {
            const char *start = m.elementStarts[k];
            const char *elementEnd = k + 1 < m.elementStarts.size() ? endBefore(m.elementStarts[k + 1], ',', start)
                                                                     : skipSpaceBack(listCloser, start);
            if (!elementEnd || elementEnd <= start)
                return false;
            m.elements[k] = {start, elementEnd};
        }
    }
    return true;
}

// Records where each member of obj starts; lists of the state get their elements' starts, and
// in a socket message the object under the one "data" key is scanned as the state.
bool scanMembers(od::object &obj, ObjectScan &out, bool splitLists, ObjectScan *state)
{
    for (auto memberResult : obj) {
        od::field member;
        if (std::move(memberResult).get(member) != simdjson::SUCCESS)
            return false;
        MemberScan m;
        m.keyQuote = member.key().raw() - 1;
        od::value value = member.value();
        const std::string_view token = value.raw_json_token();
        if (token.empty())
            return false;
        m.value.begin = token.data();
        if (splitLists && token.front() == '[') {
            od::array list;
            if (value.get_array().get(list) != simdjson::SUCCESS)
                return false;
            m.list = true;
            for (auto elementResult : list) {
                od::value element;
                if (std::move(elementResult).get(element) != simdjson::SUCCESS)
                    return false;
                const std::string_view elementToken = element.raw_json_token();
                if (elementToken.empty())
                    return false;
                m.elementStarts.push_back(elementToken.data());
            }
        } else if (state && token.front() == '{' && std::memcmp(m.keyQuote, "\"data\"", 6) == 0) {
            if (state->whole.begin) // a second "data": leave it to the whole decode
                return false;
            od::object inner;
            if (value.get_object().get(inner) != simdjson::SUCCESS)
                return false;
            state->whole.begin = m.value.begin;
            if (!scanMembers(inner, *state, true, nullptr))
                return false;
        }
        out.members.push_back(std::move(m));
    }
    return true;
}

// The object's bytes with every member value replaced by "[i]", i its index: QJsonDocument
// checks the skeleton exactly as it checks the whole (keys and their escapes, duplicate keys,
// white space, what surrounds the object), and says which value each key ended with.
// (from, to) are the bytes the skeleton covers: the whole input for the outermost object.
std::optional<QJsonObject> parseSkeleton(const ObjectScan &scan, Span range)
{
    QByteArray skeleton;
    skeleton.reserve(range.size() / 64 + 64 + qsizetype(scan.members.size()) * 8);
    const char *at = range.begin;
    for (size_t i = 0; i < scan.members.size(); ++i) {
        const Span v = scan.members[i].value;
        skeleton.append(at, v.begin - at);
        skeleton.append('[').append(QByteArray::number(qulonglong(i))).append(']');
        at = v.end;
    }
    skeleton.append(at, range.end - at);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(skeleton, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// The member index a skeleton value stands for, or -1.
qsizetype placeholderIndex(const QJsonValue &v, size_t count)
{
    if (!v.isArray())
        return -1;
    const QJsonArray a = v.toArray();
    if (a.size() != 1 || !a.at(0).isDouble())
        return -1;
    const double i = a.at(0).toDouble();
    if (i < 0 || i >= double(count) || i != double(qint64(i)))
        return -1;
    return qsizetype(i);
}

// A string taken out of a parsed list or object still points into its container's storage,
// and with it holds every value parsed alongside: kept as the base of the next push, one string
// would keep a whole huge state alive long after it is gone. Strings get storage of their own.
QJsonValue ownStorage(const QJsonValue &v)
{
    return v.isString() ? QJsonValue(v.toString()) : v;
}

// Decodes the spans as values nested `depth` levels deep (1 = the top of a document), in one
// parse: wrapped in depth - 1 lists, so that QJsonDocument's nesting limit counts exactly as in
// the whole document. False when any of them is no single valid value.
bool parseSpans(const std::vector<Span> &spans, int depth, QList<QJsonValue> &out, qsizetype &parsedBytes)
{
    out.clear();
    if (spans.empty())
        return true;
    qsizetype total = 2 * depth + qsizetype(spans.size());
    for (const Span &s : spans)
        total += s.size();
    QByteArray buffer;
    buffer.reserve(total);
    for (int i = 1; i < depth; ++i)
        buffer.append('[');
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i)
            buffer.append(',');
        buffer.append(spans[i].begin, spans[i].size());
    }
    for (int i = 1; i < depth; ++i)
        buffer.append(']');
    parsedBytes += buffer.size();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(buffer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    QJsonArray list = doc.array();
    for (int i = 2; i < depth; ++i) {
        if (list.size() != 1 || !list.at(0).isArray())
            return false;
        list = list.at(0).toArray();
    }
    if (list.size() != qsizetype(spans.size()))
        return false;
    out.reserve(list.size());
    for (const QJsonValue &v : std::as_const(list))
        out.append(ownStorage(v));
    return true;
}

// A first state is decoded by several threads when its new bytes are at least this many, each
// thread parsing at least bytesPerThread: below that the hand-over costs more than it saves.
constexpr qsizetype parallelFloor = qsizetype(512) << 10;
constexpr qsizetype bytesPerThread = qsizetype(192) << 10;
// Messages checked on several threads live in the helpers' heaps (each thread allocates from a
// heap of its own), which keep much of it once the state is gone, while the pushes after it
// reuse the decoder's heap: above this many bytes of messages the check stays on one thread.
constexpr qsizetype parallelCheckCeiling = qsizetype(8) << 20;

// Splits `items` into `threads` contiguous runs of about equal bytes (`bytesOf`) and calls
// work(g, run) for each: run 0 on the calling thread, the others on the pool. Returns once every
// run is done.
template<typename Item, typename BytesOf, typename Work>
void shareOut(const std::vector<Item> &items, BytesOf bytesOf, QThreadPool *pool, int threads, Work work)
{
    std::vector<std::vector<Item>> runs(static_cast<size_t>(threads));
    qsizetype total = 0;
    for (const Item &item : items)
        total += qsizetype(bytesOf(item));
    const qsizetype share = total / threads + 1;
    qsizetype filled = 0;
    for (const Item &item : items) {
        runs[std::min(size_t(filled / share), runs.size() - 1)].push_back(item);
        filled += qsizetype(bytesOf(item));
    }
    // Shared, so that it outlives a helper still inside count_down() after the wait returned.
    const auto done = std::make_shared<std::latch>(std::ptrdiff_t(runs.size() - 1));
    for (size_t g = 1; g < runs.size(); ++g) {
        pool->start([&work, &run = runs[g], g, done] {
            work(g, run);
            done->count_down();
        });
    }
    work(0, runs[0]);
    done->wait();
}

// parseSpans shared out among the pool and the calling thread (see shareOut); the values come
// back in the spans' order, the same as one parseSpans gives (each span is parsed at the same
// depth either way).
bool parseSpansShared(const std::vector<Span> &spans, int depth, QList<QJsonValue> &out, qsizetype &parsedBytes,
                      QThreadPool *pool, int threads)
{
    if (!pool || threads <= 1 || spans.size() < size_t(threads))
        return parseSpans(spans, depth, out, parsedBytes);
    struct Group {
        QList<QJsonValue> values;
        qsizetype parsedBytes = 0;
        bool ok = false;
    };
    std::vector<Group> groups(static_cast<size_t>(threads));
    shareOut(spans, [](const Span &s) { return s.size(); }, pool, threads,
             [&groups, depth](size_t g, const std::vector<Span> &run) {
                 groups[g].ok = parseSpans(run, depth, groups[g].values, groups[g].parsedBytes);
             });
    out.clear();
    out.reserve(qsizetype(spans.size()));
    for (Group &group : groups) {
        if (!group.ok)
            return false;
        parsedBytes += group.parsedBytes;
        out.append(std::move(group.values));
    }
    return true;
}

// checkMessages shared out among the pool and the calling thread (see shareOut), each helper with
// a parser of its own; the messages come back in their order. Null when any run fails the check.
std::optional<std::vector<std::shared_ptr<const MessageSource>>>
checkMessagesShared(const std::vector<std::string_view> &messages, simdjson::ondemand::parser &parser,
                    QThreadPool *pool, int threads)
{
    if (!pool || threads <= 1 || messages.size() < size_t(threads))
        return checkMessages(messages, parser);
    std::vector<std::optional<std::vector<std::shared_ptr<const MessageSource>>>> checked(static_cast<size_t>(threads));
    shareOut(messages, [](std::string_view m) { return m.size(); }, pool, threads,
             [&checked, &parser](size_t g, const std::vector<std::string_view> &run) {
                 if (g == 0) {
                     checked[g] = checkMessages(run, parser);
                 } else {
                     simdjson::ondemand::parser own;
                     checked[g] = checkMessages(run, own);
                 }
             });
    std::vector<std::shared_ptr<const MessageSource>> out;
    out.reserve(messages.size());
    for (auto &sources : checked) {
        if (!sources)
            return std::nullopt;
        out.insert(out.end(), std::make_move_iterator(sources->begin()), std::make_move_iterator(sources->end()));
    }
    return out;
}

// The state object of a whole message (or of the bytes themselves), parsed in one go; the
// type was checked by the caller.
std::optional<QJsonObject> parseStateObject(Span input, bool message)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(input.begin, input.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    if (!message)
        return doc.object();
    const QJsonValue data = doc.object().value(QLatin1String("data"));
    if (!data.isObject())
        return std::nullopt;
    return data.toObject();
}

// A decoded list element as the next push may take it over.
struct Element {
    Fingerprint fingerprint;
    QJsonValue value;
    // A message checked but not decoded: value is then undefined.
    std::shared_ptr<const MessageSource> source;
    qint64 messageId = 0;
    bool object = false;
    bool system = false;

    // What the next push compares and the chat count reads of a message element.
    void learnFrom(const Message &m)
    {
        messageId = m.id();
        system = isSystemMessageType(m.type());
    }
};

// The previous push's elements of one list, found by fingerprint: first where the same
// position (shifted by what was dropped or added in front) says, else by a lookup table built
// only when that guess misses.
class ElementFinder
{
public:
    explicit ElementFinder(const std::vector<Element> *previous)
        : m_previous(previous)
    {
    }

    const Element *find(const Fingerprint &f, qsizetype position)
    {
        if (!m_previous || m_previous->empty())
            return nullptr;
        const qsizetype guess = position + m_shift;
        if (guess >= 0 && guess < qsizetype(m_previous->size()) && (*m_previous)[size_t(guess)].fingerprint == f)
            return &(*m_previous)[size_t(guess)];
        if (!m_indexed) {
            m_indexed = true;
            m_index.reserve(qsizetype(m_previous->size()));
            for (size_t i = 0; i < m_previous->size(); ++i)
                m_index.insert((*m_previous)[i].fingerprint, qsizetype(i));
        }
        const auto it = m_index.constFind(f);
        if (it == m_index.cend())
            return nullptr;
        m_shift = *it - position;
        return &(*m_previous)[size_t(*it)];
    }

private:
    const std::vector<Element> *m_previous;
    qsizetype m_shift = 0;
    bool m_indexed = false;
    QHash<Fingerprint, qsizetype> m_index;
};

StateSections sectionsOfKeys(const QSet<QString> &keys)
{
    StateSections out;
    for (const QString &k : keys)
        out |= stateSectionOf(k);
    return out;
}

struct MessageKey {
    qint64 id = 0;
    Fingerprint fingerprint;
};

bool strictlyRising(const std::vector<MessageKey> &keys)
{
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].id <= keys[i - 1].id)
            return false;
    }
    return true;
}

MessageDelta messageDelta(const std::vector<MessageKey> &before, const std::vector<MessageKey> &after)
{
    MessageDelta d;
    if (!strictlyRising(before) || !strictlyRising(after))
        return d;
    d.reset = false;
    size_t i = 0;
    size_t j = 0;
    while (i < before.size() && j < after.size()) {
        if (before[i].id == after[j].id) {
            if (!(before[i].fingerprint == after[j].fingerprint)) {
                d.changed.append(qsizetype(j));
                d.changedIds.append(after[j].id);
            }
            ++i;
            ++j;
        } else if (before[i].id < after[j].id) {
            d.removed.append(qsizetype(i));
            d.removedIds.append(before[i].id);
            ++i;
        } else {
            // A message new to the list sits before one that stays: no longer a plain append.
            // Both lists rise, so one merge finds whether any later one stays.
            bool laterKept = false;
            for (size_t k = i, l = j; k < before.size() && l < after.size();) {
                if (before[k].id == after[l].id) {
                    laterKept = true;
                    break;
                }
                if (before[k].id < after[l].id)
                    ++k;
                else
                    ++l;
            }
            if (laterKept)
                return MessageDelta{};
            break;
        }
    }
    for (; i < before.size(); ++i) {
        d.removed.append(qsizetype(i));
        d.removedIds.append(before[i].id);
    }
    for (; j < after.size(); ++j) {
        d.appended.append(qsizetype(j));
        d.appendedIds.append(after[j].id);
    }
    return d;
}

// At least as many bytes as the UTF-8 form of text takes: one per character below U+0080, two
// below U+0800, three above (a surrogate pair, four bytes, counts six; a lone one, replaced, three).
size_t utf8Bound(QStringView text)
{
    size_t bytes = 0;
    for (const QChar c : text)
        bytes += 1 + size_t(c.unicode() >= 0x80) + size_t(c.unicode() >= 0x800);
    return bytes;
}

} // namespace

struct StateDecoder::Impl {
    simdjson::ondemand::parser parser;
    InputBuffer padded;
    Stats stats;
    // Helps parse a large first state; its threads end after a while unused.
    std::unique_ptr<QThreadPool> pool;
    int poolThreads = 0;

    // How many threads (this one included) parse newBytes of a first state.
    int threadsFor(qsizetype newBytes)
    {
        if (newBytes < parallelFloor)
            return 1;
        if (!pool) {
            pool = std::make_unique<QThreadPool>();
            poolThreads = std::clamp(QThread::idealThreadCount() - 1, 0, 7);
            pool->setMaxThreadCount(std::max(poolThreads, 1));
        }
        return int(std::min<qsizetype>(poolThreads + 1, newBytes / bytesPerThread));
    }

    // The base of the next decode: the last state returned, its values by fingerprint, its
    // lists' elements, its message keys. `depth` is how deep that state sat in its document.
    std::shared_ptr<const DashboardState> previous;
    int previousDepth = 0;
    QHash<Fingerprint, QJsonValue> previousValues;
    QHash<QString, std::vector<Element>> previousLists;
    std::vector<MessageKey> previousMessages;

    // A huge frame leaves the scan buffer and the parser's indexes at its size: once frames
    // are far smaller again, let them go so that the next decode allocates what it needs.
    void fitTo(size_t length)
    {
        const size_t slack = 2 * length + (size_t(1) << 20);
        if (padded.capacity() > slack + simdjson::SIMDJSON_PADDING)
            padded.release();
        if (parser.capacity() > slack)
            parser = simdjson::ondemand::parser{};
    }

    void forget()
    {
        previous.reset();
        previousDepth = 0;
        previousValues.clear();
        previousLists.clear();
        previousMessages.clear();
    }

    // Puts the input into `padded` (with simdjson's zeroed padding after it) and returns its
    // length: bytes as they are, text turned into UTF-8 there directly.
    size_t load(QByteArrayView bytes);
    size_t load(QStringView text);
    std::shared_ptr<const DashboardState> decode(size_t length, bool message);
    std::shared_ptr<const DashboardState> incremental(size_t length, bool message, bool &understood);
    std::shared_ptr<const DashboardState> whole(QByteArrayView bytes, bool message);
};

size_t StateDecoder::Impl::load(QByteArrayView bytes)
{
    const size_t length = size_t(bytes.size());
    fitTo(length);
    // What the buffer held is not kept: growing it then copies nothing.
    padded.resize(0);
    padded.resize(length + simdjson::SIMDJSON_PADDING);
    if (length > 0)
        std::memcpy(padded.data(), bytes.data(), length);
    std::memset(padded.data() + length, 0, simdjson::SIMDJSON_PADDING);
    return length;
}

size_t StateDecoder::Impl::load(QStringView text)
{
    // A frame arrives as UTF-16; turning it into UTF-8 right here, in pieces, spares a whole
    // converted copy (and, on a first state, megabytes of memory touched for the first time).
    // The buffer is sized once, for the most the text can take, rather than grown as it fills.
    constexpr qsizetype piece = qsizetype(1) << 16;
    const size_t most = utf8Bound(text);
    fitTo(most);
    QStringEncoder encoder(QStringEncoder::Utf8);
    const size_t slack = size_t(encoder.requiredSpace(piece + 1)) + simdjson::SIMDJSON_PADDING;
    padded.resize(0);
    padded.resize(most + slack);
    size_t used = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(piece, text.size() - at);
        // A surrogate pair stays in one piece.
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
            ++n;
        const size_t room = used + size_t(encoder.requiredSpace(n)) + simdjson::SIMDJSON_PADDING;
        if (padded.size() < room)
            padded.resize(room);
        char *const end = encoder.appendToBuffer(padded.data() + used, text.sliced(at, n));
        used = size_t(end - padded.data());
        at += n;
    }
    padded.resize(used + simdjson::SIMDJSON_PADDING);
    std::memset(padded.data() + used, 0, simdjson::SIMDJSON_PADDING);
    return used;
}

std::shared_ptr<const DashboardState> StateDecoder::Impl::decode(size_t length, bool message)
{
    stats = {};
    bool understood = false;
    std::shared_ptr<const DashboardState> state = incremental(length, message, understood);
    stats.incremental = understood;
    if (!understood)
        state = whole(QByteArrayView(padded.data(), qsizetype(length)), message);
    return state;
}

std::shared_ptr<const DashboardState> StateDecoder::Impl::whole(QByteArrayView bytes, bool message)
{
    stats.parsedBytes += bytes.size();
    std::optional<DashboardState> decoded = message ? decodeMessageWhole(bytes) : decodeStateWhole(bytes);
    if (!decoded)
        return nullptr;
    // Nothing was fingerprinted: what changed is found by comparing the values themselves.
    auto state = std::make_shared<DashboardState>(std::move(*decoded));
    if (previous) {
        QSet<QString> changedKeys;
        const QJsonObject &now = state->json();
        const QJsonObject &before = previous->json();
        for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
            if (before.value(it.key()) != it.value())
                changedKeys.insert(it.key());
        }
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            if (!now.contains(it.key()))
                changedKeys.insert(it.key());
        }
        state->m_changes.sections = sectionsOfKeys(changedKeys);
        state->m_changes.messages.reset = state->m_changes.sections.testFlag(StateSection::Messages);
    }
    forget();
    previous = state;
    previousDepth = message ? 2 : 1;
    return state;
}

std::shared_ptr<const DashboardState> StateDecoder::Impl::incremental(size_t length, bool message,
                                                                       bool &understood)
{
    understood = false;
    if (length < 2)
        return nullptr;
    const char *base = padded.data();
    const Span input{base, base + length};

    od::document doc;
    if (parser.iterate(base, length, padded.size()).get(doc) != simdjson::SUCCESS)
        return nullptr;
    od::object root;
    if (doc.get_object().get(root) != simdjson::SUCCESS)
        return nullptr;

    // The outermost object runs from its first to its last non-blank byte.
    const char *first = base;
    while (first < input.end && isSpace(*first))
        ++first;
    const char *last = skipSpaceBack(input.end, base);

    ObjectScan outer;
    ObjectScan stateScan;
    outer.whole = {first, last};
    if (!scanMembers(root, outer, !message, message ? &stateScan : nullptr))
        return nullptr;
    // The scan stops at the object's closing brace; bytes after it (a stray "]}") would end up
    // inside the last member's span, which the whole decode refuses. Nothing may follow.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return nullptr;
    if (!finishObject(outer))
        return nullptr;
    ObjectScan &scan = message ? stateScan : outer;
    const int depth = message ? 2 : 1;

    const std::optional<QJsonObject> outerSkeleton = parseSkeleton(outer, input);
    if (!outerSkeleton)
        return nullptr;
    if (message) {
        // Exactly one raw "data" member holding an object, and it must be the one the key ends with.
        if (!stateScan.whole.begin)
            return nullptr;
        qsizetype dataIndex = -1;
        for (size_t i = 0; i < outer.members.size(); ++i) {
            if (outer.members[i].value.begin == stateScan.whole.begin)
                dataIndex = qsizetype(i);
        }
        if (dataIndex < 0 || placeholderIndex(outerSkeleton->value(QLatin1String("data")), outer.members.size()) != dataIndex)
            return nullptr;
        stateScan.whole.end = outer.members[size_t(dataIndex)].value.end;
        if (!finishObject(stateScan))
            return nullptr;
        // Every other member of the message is small: decode them all, so that one that is
        // invalid fails the message as it would fail the whole decode.
        std::vector<Span> others;
        std::vector<size_t> otherIndex;
        for (size_t i = 0; i < outer.members.size(); ++i) {
            if (qsizetype(i) != dataIndex) {
                others.push_back(outer.members[i].value);
                otherIndex.push_back(i);
            }
        }
        QList<QJsonValue> values;
        if (!parseSpans(others, 2, values, stats.parsedBytes))
            return nullptr;
        const qsizetype typeIndex = placeholderIndex(outerSkeleton->value(QLatin1String("type")), outer.members.size());
        QJsonValue type;
        for (size_t k = 0; k < otherIndex.size(); ++k) {
            if (qsizetype(otherIndex[k]) == typeIndex)
                type = values.at(qsizetype(k));
        }
        if (type != QLatin1String("state")) {
            // Dropped, as the whole decode drops it whether the rest is valid or not.
            understood = true;
            return nullptr;
        }
    }
    const std::optional<QJsonObject> skeleton = message ? parseSkeleton(scan, scan.whole) : outerSkeleton;
    if (!skeleton)
        return nullptr;

    if (previousDepth != depth)
        forget();

    // Which member each key ended with (a repeated key keeps its last value, as decided by the
    // skeleton's parse); every member is decoded or taken over, so an invalid one fails all.
    const size_t count = scan.members.size();
    std::vector<QString> keyOf(count);
    for (auto it = skeleton->constBegin(); it != skeleton->constEnd(); ++it) {
        const qsizetype i = placeholderIndex(it.value(), count);
        if (i < 0)
            return nullptr;
        keyOf[size_t(i)] = it.key();
    }

    std::vector<QJsonValue> values(count);
    std::vector<Fingerprint> fingerprints(count);
    std::vector<std::vector<Element>> lists(count);
    std::vector<Span> toParse;
    std::vector<size_t> toParseIndex;
    std::vector<Span> elementsToParse;
    std::vector<std::pair<size_t, size_t>> elementsToParseIndex;
    QHash<Fingerprint, QJsonValue> nextValues;
    for (size_t i = 0; i < count; ++i) {
        const MemberScan &m = scan.members[i];
        const bool split = m.list && !keyOf[i].isNull();
        if (!split) {
            fingerprints[i] = fingerprintOf(m.value);
            const auto it = previousValues.constFind(fingerprints[i]);
            if (it != previousValues.cend()) {
                values[i] = *it;
                ++stats.reusedValues;
            } else {
                toParse.push_back(m.value);
                toParseIndex.push_back(i);
            }
            continue;
        }
        const auto previousList = previousLists.constFind(keyOf[i]);
        ElementFinder finder(previousList != previousLists.cend() ? &*previousList : nullptr);
        std::vector<Element> &list = lists[i];
        list.resize(m.elements.size());
        std::vector<Fingerprint> all;
        for (size_t k = 0; k < m.elements.size(); ++k) {
            Element &e = list[k];
            e.fingerprint = fingerprintOf(m.elements[k]);
            if (const Element *known = finder.find(e.fingerprint, qsizetype(k))) {
                e = *known;
                ++stats.reusedValues;
            } else {
                elementsToParse.push_back(m.elements[k]);
                elementsToParseIndex.emplace_back(i, k);
            }
        }
        // The list's fingerprint is that of its elements' fingerprints: blanks between them
        // change nothing decoded.
        std::vector<Fingerprint> parts;
        parts.reserve(list.size() + 1);
        for (const Element &e : list)
            parts.push_back(e.fingerprint);
        parts.push_back({quint64(list.size()), 0x9e3779b97f4a7c15ULL});
        const XXH128_hash_t lh = XXH3_128bits(parts.data(), parts.size() * sizeof(Fingerprint));
        fingerprints[i] = {lh.low64, lh.high64};
    }

    // New messages are checked rather than decoded: the views read a few keys of each, which
    // the check reads too, and decode only the messages they show. The scan is done with the
    // parser, so the check may take it over.
    {
        std::vector<std::string_view> spans;
        std::vector<size_t> at;
        for (size_t k = 0; k < elementsToParseIndex.size(); ++k) {
            const Span &span = elementsToParse[k];
            if (keyOf[elementsToParseIndex[k].first] == QLatin1String("messages") && *span.begin == '{') {
                spans.emplace_back(span.begin, size_t(span.size()));
                at.push_back(k);
            }
        }
        // The first state after connecting checks its messages on several threads, as it
        // parses its other lists below: the window shows nothing until it is decoded.
        qsizetype spanBytes = 0;
        for (const std::string_view m : spans)
            spanBytes += qsizetype(m.size());
        const int checkThreads = previous || spanBytes > parallelCheckCeiling
            ? 1
            : int(std::min<qsizetype>(threadsFor(spanBytes), qsizetype(spans.size())));
        stats.checkThreads = checkThreads;
        if (const auto sources = spans.empty() ? std::nullopt
                                               : checkMessagesShared(spans, parser, pool.get(), checkThreads)) {
            std::vector<char> checked(elementsToParse.size(), 0);
            for (size_t n = 0; n < at.size(); ++n) {
                const auto [i, position] = elementsToParseIndex[at[n]];
                Element &e = lists[i][position];
                e.source = (*sources)[n];
                e.object = true;
                e.learnFrom(Message(e.source));
                checked[at[n]] = 1;
            }
            size_t kept = 0;
            for (size_t k = 0; k < elementsToParse.size(); ++k) {
                if (checked[k])
                    continue;
                elementsToParse[kept] = elementsToParse[k];
                elementsToParseIndex[kept] = elementsToParseIndex[k];
                ++kept;
            }
            elementsToParse.resize(kept);
            elementsToParseIndex.resize(kept);
            stats.checkedMessages = qsizetype(at.size());
        }
    }

    // When most of the state is new (another session), one parse of the whole input costs
    // less than copying the spans out and parsing them, and its object is the state as is.
    qsizetype newBytes = 0;
    for (const Span &s : toParse)
        newBytes += s.size();
    for (const Span &s : elementsToParse)
        newBytes += s.size();
    const bool atOnce = newBytes * 5 >= scan.whole.size() * 4;
    stats.atOnce = atOnce;
    // The first state after connecting, when large (in lists other than the checked messages), is
    // parsed span by span on several threads instead: the window shows nothing until it is decoded.
    // Later ones (another session's) take the single parse, which costs less processor time in all.
    const int threads = atOnce && !previous ? threadsFor(newBytes) : 1;
    stats.parseThreads = threads;
    std::optional<QJsonObject> wholeState;
    std::vector<bool> uncached(count, false);
    QList<QJsonValue> parsed;
    if (atOnce && threads == 1) {
        wholeState = parseStateObject(input, message);
        if (!wholeState)
            return nullptr;
        stats.parsedBytes += input.size();
        // A member whose key comes again later is not in the object: it is not kept for reuse.
        for (const size_t i : toParseIndex) {
            if (keyOf[i].isNull())
                uncached[i] = true;
            else
                values[i] = ownStorage(wholeState->value(keyOf[i]));
        }
        std::vector<QJsonArray> arrays(count);
        for (size_t i = 0; i < count; ++i) {
            if (!lists[i].empty())
                arrays[i] = wholeState->value(keyOf[i]).toArray();
            if (arrays[i].size() != qsizetype(lists[i].size()))
                return nullptr;
        }
        for (const auto &[i, position] : elementsToParseIndex)
            parsed.append(ownStorage(arrays[i].at(qsizetype(position))));
    } else {
        if (!parseSpans(toParse, depth + 1, parsed, stats.parsedBytes))
            return nullptr;
        for (size_t k = 0; k < toParseIndex.size(); ++k)
            values[toParseIndex[k]] = parsed.at(qsizetype(k));
        if (!parseSpansShared(elementsToParse, depth + 2, parsed, stats.parsedBytes, pool.get(), threads))
            return nullptr;
    }
    std::vector<char> messageLists(count, 0);
    for (size_t i = 0; i < count; ++i)
        messageLists[i] = keyOf[i] == QLatin1String("messages");
    for (size_t k = 0; k < elementsToParseIndex.size(); ++k) {
        const auto [i, position] = elementsToParseIndex[k];
        Element &e = lists[i][position];
        e.value = std::move(parsed[qsizetype(k)]);
        e.object = e.value.isObject();
        if (!e.object || !messageLists[i])
            continue;
        // A message the check left to the decode (see checkMessages): rare, so read from its object.
        e.learnFrom(Message(e.value.toObject()));
    }

    // The state's object: the skeleton's keys with their decoded values.
    const bool parsedWhole = wholeState.has_value();
    QJsonObject json = parsedWhole ? *wholeState : *skeleton;
    QHash<QString, quint64> sectionHashes;
    QHash<QString, std::vector<Element>> nextLists;
    std::vector<MessageKey> messageKeys;
    DashboardState::BuiltMessages builtMessages;
    bool haveBuiltMessages = false;
    QSet<QString> unchanged;
    // The message list when some of its messages are not decoded: the state's object gets it
    // only when asked for (see DashboardState::value).
    QString lazyKey;
    std::vector<std::pair<QJsonValue, std::shared_ptr<const MessageSource>>> lazyItems;
    for (size_t i = 0; i < count; ++i) {
        const bool split = !lists[i].empty() || (scan.members[i].list && !keyOf[i].isNull());
        const bool lazy = split && !parsedWhole
            && std::any_of(lists[i].begin(), lists[i].end(), [](const Element &e) { return bool(e.source); });
        if (lazy) {
            lazyItems.reserve(lists[i].size());
            for (const Element &e : lists[i])
                lazyItems.emplace_back(e.value, e.source);
        } else if (split && !parsedWhole) {
            QJsonArray arr;
            for (const Element &e : lists[i])
                arr.append(e.value);
            values[i] = arr;
        } else if (!split && !uncached[i]) {
            nextValues.insert(fingerprints[i], values[i]);
        }
        if (keyOf[i].isNull())
            continue;
        const QString &key = keyOf[i];
        if (lazy) {
            lazyKey = key;
            json.remove(key);
        } else if (!parsedWhole) {
            json.insert(key, values[i]);
        }
        quint64 hash = fingerprints[i].lo;
        if (hash == 0)
            hash = 1;
        sectionHashes.insert(key, hash);
        if (previous && previous->m_sectionHashes.value(key) == hash)
            unchanged.insert(key);
        if (key == QLatin1String("messages") && scan.members[i].list) {
            haveBuiltMessages = true;
            builtMessages.list.reserve(qsizetype(lists[i].size()));
            messageKeys.reserve(lists[i].size());
            for (const Element &e : lists[i]) {
                if (!e.object)
                    continue;
                builtMessages.list.append(e.source ? Message(e.source) : Message(e.value.toObject(), e.messageId));
                builtMessages.chatCount += e.system ? 0 : 1;
                messageKeys.push_back({e.messageId, e.fingerprint});
            }
        }
        if (scan.members[i].list)
            nextLists.insert(key, std::move(lists[i]));
    }

    const QJsonObject partial = lazyKey.isNull() ? QJsonObject() : json;
    auto state = std::shared_ptr<DashboardState>(new DashboardState(
        std::move(json), previous.get(), unchanged, haveBuiltMessages ? &builtMessages : nullptr));
    if (!lazyKey.isNull()) {
        state->m_source = std::make_shared<JsonSource>([partial, lazyKey, items = std::move(lazyItems)] {
            QJsonArray list;
            for (const auto &[value, source] : items)
                list.append(source ? QJsonValue(source->object()) : value);
            QJsonObject whole = partial;
            whole.insert(lazyKey, list);
            return whole;
        });
    }
    state->m_sectionHashes = std::move(sectionHashes);
    if (previous) {
        QSet<QString> changedKeys;
        for (auto it = state->m_sectionHashes.cbegin(); it != state->m_sectionHashes.cend(); ++it) {
            if (!unchanged.contains(it.key()))
                changedKeys.insert(it.key());
        }
        // The keys the previous state had (its object may not be assembled: do not ask it to be).
        const QList<QString> before = previous->m_sectionHashes.isEmpty() ? previous->json().keys()
                                                                           : previous->m_sectionHashes.keys();
        for (const QString &key : before) {
            if (!state->m_sectionHashes.contains(key))
                changedKeys.insert(key);
        }
        state->m_changes.sections = sectionsOfKeys(changedKeys);
        if (!state->m_changes.sections.testFlag(StateSection::Messages)) {
            state->m_changes.messages.reset = false;
        } else if (!previous->m_sectionHashes.isEmpty()) {
            state->m_changes.messages = messageDelta(previousMessages, messageKeys);
        }
    }

    understood = true;
    previous = state;
    previousDepth = depth;
    previousValues = std::move(nextValues);
    previousLists = std::move(nextLists);
    previousMessages = std::move(messageKeys);
    return state;
}

StateDecoder::StateDecoder()
    : d(std::make_unique<Impl>())
{
}

StateDecoder::~StateDecoder() = default;

std::shared_ptr<const DashboardState> StateDecoder::decodeMessage(QByteArrayView bytes)
{
    return d->decode(d->load(bytes), true);
}

std::shared_ptr<const DashboardState> StateDecoder::decodeMessageText(QStringView text)
{
    return d->decode(d->load(text), true);
}

void StateDecoder::prepare(qsizetype bytes)
{
    if (bytes > 0 && d->padded.capacity() < size_t(bytes) + simdjson::SIMDJSON_PADDING)
        d->padded.resizeReady(size_t(bytes) + simdjson::SIMDJSON_PADDING);
}

std::shared_ptr<const DashboardState> StateDecoder::decodeState(QByteArrayView bytes)
{
    return d->decode(d->load(bytes), false);
}

void StateDecoder::reset()
{
    d->forget();
}

const StateDecoder::Stats &StateDecoder::lastStats() const
{
    return d->stats;
}

StateDecoder::Footprint StateDecoder::footprint() const
{
    Footprint f;
    f.bufferBytes = qsizetype(d->padded.capacity() + d->parser.capacity());
    f.cachedValues = d->previousValues.size();
    for (const std::vector<Element> &list : std::as_const(d->previousLists))
        f.cachedValues += qsizetype(list.size());
    f.cachedMessages = qsizetype(d->previousMessages.size());
    return f;
}

std::optional<DashboardState> StateDecoder::decodeMessageWhole(QByteArrayView bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject message = doc.object();
    if (message.value(QLatin1String("type")) != QLatin1String("state"))
        return std::nullopt;
    const QJsonValue data = message.value(QLatin1String("data"));
    if (!data.isObject())
        return std::nullopt;
    return DashboardState(data.toObject());
}

std::optional<DashboardState> StateDecoder::decodeStateWhole(QByteArrayView bytes)
{
    return DashboardState::fromJson(bytes.toByteArray());
}
