/*
 * Turns QVariant values into tagged little-endian bytes and back, and builds method calls and
 * replies from such values. Writing runs through the recursive encodeInto, which appends to a
 * buffer; reading runs through a Reader, a cursor over bytes it does not own. The message codec
 * wraps both, so that a failed encode adds nothing for the caller and a failed decodeAt leaves the
 * offset where it was. The method codec writes several values back to back and reads them in the
 * same order by passing one offset along.
 */
#include "engine/standard_codec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// These numbers are the wire format: changing one breaks every peer that still uses the old value.
// A number not listed, such as 5 or 9, makes Reader::value fail.
enum Tag : quint8 {
    TagNull = 0,
    TagTrue = 1,
    TagFalse = 2,
    TagInt32 = 3,
    TagInt64 = 4,
    TagDouble = 6,
    TagString = 7,
    TagBytes = 8,
    TagList = 12,
    TagMap = 13,
};

enum EnvelopeTag : quint8 { EnvelopeSuccess = 0, EnvelopeError = 1 };

// Writes the lowest byte first on every machine: a quint16 of 300 (0x012C) becomes 2C 01. Callers
// name T, because its width must equal the one Reader::raw reads.
template<typename T>
void putRaw(QByteArray &out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

// The first byte is the size itself or a marker: below 254 it stands alone, 254 announces two more
// bytes and 255 four. So 253 is FD, 254 is FE FE 00, 300 is FE 2C 01 and 70000 is FF 70 11 01 00.
// Reader::size undoes this.
void putSize(QByteArray &out, quint32 size)
{
    if (size < 254) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(254));
        putRaw<quint16>(out, quint16(size));
    } else {
        out.append(char(255));
        putRaw<quint32>(out, size);
    }
}

void putBytes(QByteArray &out, const QByteArray &bytes)
{
    putSize(out, quint32(bytes.size()));
    out.append(bytes);
}

void fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

// Appends the tag, then the payload, calling itself for the items of lists and maps. On failure
// the bytes written so far stay in out, for example a list's tag, count and first items, so the
// caller must drop the buffer. depth is 0 for the outermost value and grows by one per container.
bool encodeInto(const QVariant &value, QByteArray &out, QString *error, int depth)
{
    // Bounds the recursion. Depth 128 itself still passes: 128 lists inside each other may hold a
    // number, but one more list around them puts the number at depth 129, which is refused.
    if (depth > StandardMessageCodec::maxDepth) {
        fail(error, QStringLiteral("value is nested too deeply"));
        return false;
    }
    const int type = value.typeId();
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out.append(char(TagNull));
        return true;
    case QMetaType::Bool:
        out.append(char(value.toBool() ? TagTrue : TagFalse));
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        out.append(char(TagInt32));
        putRaw<qint32>(out, qint32(value.toInt()));
        return true;
    case QMetaType::UInt: {
        const uint u = value.toUInt();
        // The value picks the tag: 2147483647 still goes out as Int32, while 3000000000 would turn
        // negative there, so it is sent as Int64 and comes back as a qlonglong.
        if (u <= uint(std::numeric_limits<qint32>::max())) {
            out.append(char(TagInt32));
            putRaw<qint32>(out, qint32(u));
        } else {
            out.append(char(TagInt64));
            putRaw<qint64>(out, qint64(u));
        }
        return true;
    }
    case QMetaType::LongLong:
    case QMetaType::Long:
        out.append(char(TagInt64));
        putRaw<qint64>(out, value.toLongLong());
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = value.toULongLong();
        // The wire has no unsigned tag, and anything above 9223372036854775807 would arrive as a
        // negative number.
        if (u > qulonglong(std::numeric_limits<qint64>::max())) {
            fail(error, QStringLiteral("unsigned integer does not fit in 64 signed bits"));
            return false;
        }
        out.append(char(TagInt64));
        putRaw<qint64>(out, qint64(u));
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        out.append(char(TagDouble));
        const double d = value.toDouble();
        // putRaw orders the bytes of an integer, so the bit pattern is copied into one unchanged.
        // A float is widened to double first, which is exact, and comes back as a double.
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        putRaw<quint64>(out, bits);
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QChar:
        out.append(char(TagString));
        putBytes(out, value.toString().toUtf8());
        return true;
    case QMetaType::QByteArray:
        out.append(char(TagBytes));
        putBytes(out, value.toByteArray());
        return true;
    // Writes the same bytes as a QVariantList holding these texts, without wrapping each one in a
    // QVariant. The reader therefore gives back a QVariantList.
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        out.append(char(TagList));
        putSize(out, quint32(list.size()));
        for (const QString &s : list) {
            out.append(char(TagString));
            putBytes(out, s.toUtf8());
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        out.append(char(TagList));
        putSize(out, quint32(list.size()));
        for (const QVariant &item : list) {
            if (!encodeInto(item, out, error, depth + 1))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A map iterates in key order and a hash in no fixed order, so going through a map gives
        // the same bytes for the same entries: keys b and a are written as a, b.
        const QVariantMap map = type == QMetaType::QVariantMap ? value.toMap() : [&] {
            QVariantMap m;
            const QVariantHash h = value.toHash();
            for (auto it = h.cbegin(); it != h.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        }();
        out.append(char(TagMap));
        putSize(out, quint32(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out.append(char(TagString));
            putBytes(out, it.key().toUtf8());
            if (!encodeInto(it.value(), out, error, depth + 1))
                return false;
        }
        return true;
    }
    default:
        fail(error, QStringLiteral("values of type %1 cannot be encoded")
                        .arg(QString::fromLatin1(value.metaType().name())));
        return false;
    }
}

// A cursor over one message, which must outlive it. Each read checks that enough bytes are left,
// then moves m_offset past what it took. After a failure the offset may stand in the middle of a
// value, so reading has to stop there.
class Reader
{
public:
    Reader(const QByteArray &bytes, qsizetype offset, QString *error)
        : m_bytes(bytes), m_offset(offset), m_error(error)
    {
    }

    qsizetype offset() const { return m_offset; }
    qsizetype remaining() const { return m_bytes.size() - m_offset; }

    bool byte(quint8 &b)
    {
        if (remaining() < 1)
            return truncated();
        b = quint8(m_bytes.at(m_offset++));
        return true;
    }

    template<typename T>
    bool raw(T &value)
    {
        if (remaining() < qsizetype(sizeof(T)))
            return truncated();
        value = qFromLittleEndian<T>(m_bytes.constData() + m_offset);
        m_offset += qsizetype(sizeof(T));
        return true;
    }

    bool size(quint32 &out)
    {
        quint8 b = 0;
        if (!byte(b))
            return false;
        if (b < 254) {
            out = b;
        } else if (b == 254) {
            // raw takes its width from the type, so reading straight into the 32-bit out would
            // consume four bytes instead of two.
            quint16 s = 0;
            if (!raw(s))
                return false;
            out = s;
        } else {
            if (!raw(out))
                return false;
        }
        return true;
    }

    bool bytes(QByteArray &out)
    {
        quint32 n = 0;
        if (!size(n))
            return false;
        // mid quietly returns a shorter array when too little is left, so a message that was cut
        // off has to be caught before it.
        if (qsizetype(n) > remaining())
            return truncated();
        out = m_bytes.mid(m_offset, qsizetype(n));
        m_offset += qsizetype(n);
        return true;
    }

    bool text(QString &out)
    {
        QByteArray utf8;
        if (!bytes(utf8))
            return false;
        // With Stateless, a sequence cut off at the end counts as an error instead of waiting for
        // more input. The conversion runs when the result is assigned to out, so hasError has to
        // be asked after that.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out = decoder.decode(utf8);
        if (decoder.hasError())
            return failed(QStringLiteral("text is not valid UTF-8"));
        return true;
    }

    // Mirrors encodeInto. Containers are filled in a local list or map, so out is set only once
    // the whole value has been read.
    bool value(QVariant &out, int depth)
    {
        if (depth > StandardMessageCodec::maxDepth)
            return failed(QStringLiteral("value is nested too deeply"));
        quint8 tag = 0;
        if (!byte(tag))
            return false;
        switch (tag) {
        case TagNull:
            out = QVariant();
            return true;
        case TagTrue:
            out = QVariant(true);
            return true;
        case TagFalse:
            out = QVariant(false);
            return true;
        case TagInt32: {
            qint32 v = 0;
            if (!raw(v))
                return false;
            out = QVariant(int(v));
            return true;
        }
        case TagInt64: {
            qint64 v = 0;
            if (!raw(v))
                return false;
            out = QVariant(qlonglong(v));
            return true;
        }
        case TagDouble: {
            quint64 bits = 0;
            if (!raw(bits))
                return false;
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            out = QVariant(d);
            return true;
        }
        case TagString: {
            QString s;
            if (!text(s))
                return false;
            out = QVariant(s);
            return true;
        }
        case TagBytes: {
            QByteArray b;
            if (!bytes(b))
                return false;
            out = QVariant(b);
            return true;
        }
        case TagList: {
            quint32 n = 0;
            if (!size(n))
                return false;
            // Every element takes at least one byte, so a count beyond what is left is a lie;
            // checking first keeps a forged count from reserving gigabytes.
            if (qsizetype(n) > remaining())
                return truncated();
            QVariantList list;
            list.reserve(qsizetype(n));
            for (quint32 i = 0; i < n; ++i) {
                QVariant item;
                if (!value(item, depth + 1))
                    return false;
                list.append(item);
            }
            out = QVariant(list);
            return true;
        }
        case TagMap: {
            quint32 n = 0;
            if (!size(n))
                return false;
            // An entry takes at least three bytes (key tag, key size, value tag), so no complete
            // map exceeds this looser bound. With 10 bytes left, a count of 6 is refused before
            // any entry is read.
            if (qsizetype(n) > remaining() / 2)
                return truncated();
            QVariantMap map;
            for (quint32 i = 0; i < n; ++i) {
                quint8 keyTag = 0;
                if (!byte(keyTag))
                    return false;
                if (keyTag != TagString)
                    return failed(QStringLiteral("map key is not text"));
                QString key;
                if (!text(key))
                    return false;
                QVariant item;
                if (!value(item, depth + 1))
                    return false;
                // A key that occurs twice keeps its last value, so the map can end up smaller than
                // n.
                map.insert(key, item);
            }
            out = QVariant(map);
            return true;
        }
        default:
            return failed(QStringLiteral("unknown value tag %1").arg(tag));
        }
    }

    bool failed(const QString &why)
    {
        fail(m_error, why);
        return false;
    }

private:
    bool truncated() { return failed(QStringLiteral("message ends too early")); }

    const QByteArray &m_bytes;
    qsizetype m_offset;
    QString *m_error;
};

} // namespace

// Works in a buffer of its own because encodeInto can fail halfway. encodeErrorEnvelope depends on
// this when it appends a null after a failed attempt.
bool StandardMessageCodec::encode(const QVariant &value, QByteArray &out, QString *error)
{
    QByteArray buffer;
    if (!encodeInto(value, buffer, error, 0))
        return false;
    out.append(buffer);
    return true;
}

std::optional<QByteArray> StandardMessageCodec::encode(const QVariant &value, QString *error)
{
    QByteArray out;
    if (!encodeInto(value, out, error, 0))
        return std::nullopt;
    return out;
}

std::optional<QVariant> StandardMessageCodec::decodeAt(const QByteArray &bytes, qsizetype &offset,
                                                       QString *error)
{
    if (offset < 0 || offset > bytes.size()) {
        fail(error, QStringLiteral("offset outside the message"));
        return std::nullopt;
    }
    Reader reader(bytes, offset, error);
    QVariant value;
    if (!reader.value(value, 0))
        return std::nullopt;
    offset = reader.offset();
    return value;
}

std::optional<QVariant> StandardMessageCodec::decode(const QByteArray &bytes, QString *error)
{
    qsizetype offset = 0;
    auto value = decodeAt(bytes, offset, error);
    if (!value)
        return std::nullopt;
    if (offset != bytes.size()) {
        fail(error, QStringLiteral("unexpected bytes after the value"));
        return std::nullopt;
    }
    return value;
}

MethodResponse MethodResponse::success(const QVariant &value)
{
    MethodResponse r;
    r.kind = Kind::Success;
    r.value = value;
    return r;
}

MethodResponse MethodResponse::error(const QString &code, const QString &message,
                                     const QVariant &details)
{
    MethodResponse r;
    r.kind = Kind::Error;
    r.errorCode = code;
    r.errorMessage = message;
    r.errorDetails = details;
    return r;
}

MethodResponse MethodResponse::notImplemented()
{
    return MethodResponse{};
}

// A call is two values without a count: the name as text, then the arguments. "ping" without
// arguments is 07 04 70 69 6E 67 00; the final null is required, as decodeMethodCall fails without
// it.
std::optional<QByteArray> StandardMethodCodec::encodeMethodCall(const MethodCall &call, QString *error)
{
    QByteArray out;
    out.append(char(TagString));
    putBytes(out, call.method.toUtf8());
    if (!StandardMessageCodec::encode(call.arguments, out, error))
        return std::nullopt;
    return out;
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const QByteArray &bytes, QString *error)
{
    qsizetype offset = 0;
    const auto method = StandardMessageCodec::decodeAt(bytes, offset, error);
    if (!method)
        return std::nullopt;
    // decodeAt accepts a value of any kind, and toString would turn the number 5 into a method
    // named "5".
    if (method->typeId() != QMetaType::QString) {
        fail(error, QStringLiteral("method name is not text"));
        return std::nullopt;
    }
    const auto arguments = StandardMessageCodec::decodeAt(bytes, offset, error);
    if (!arguments)
        return std::nullopt;
    if (offset != bytes.size()) {
        fail(error, QStringLiteral("unexpected bytes after the call"));
        return std::nullopt;
    }
    return MethodCall{method->toString(), *arguments};
}

// Even a null result takes two bytes, 00 00, so it cannot be mistaken for the empty reply.
std::optional<QByteArray> StandardMethodCodec::encodeSuccessEnvelope(const QVariant &value, QString *error)
{
    QByteArray out;
    out.append(char(EnvelopeSuccess));
    if (!StandardMessageCodec::encode(value, out, error))
        return std::nullopt;
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString &code, const QString &message,
                                                    const QVariant &details)
{
    QByteArray out;
    out.append(char(EnvelopeError));
    out.append(char(TagString));
    putBytes(out, code.toUtf8());
    out.append(char(TagString));
    putBytes(out, message.toUtf8());
    // Details the encoding cannot carry are dropped rather than losing the whole error.
    if (!StandardMessageCodec::encode(details, out))
        out.append(char(TagNull));
    return out;
}

// Callers get a response for any input: isError covers both an error the other end sent and a
// reply that could not be read, with the reason in the message.
MethodResponse StandardMethodCodec::decodeEnvelope(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return MethodResponse::notImplemented();
    const auto malformed = [](const QString &why) {
        return MethodResponse::error(QString::fromLatin1(malformedReplyCode),
                                     QStringLiteral("The reply could not be read: %1").arg(why));
    };
    QString why;
    qsizetype offset = 1;
    const quint8 kind = quint8(bytes.at(0));
    if (kind == EnvelopeSuccess) {
        const auto value = StandardMessageCodec::decodeAt(bytes, offset, &why);
        if (!value)
            return malformed(why);
        if (offset != bytes.size())
            return malformed(QStringLiteral("unexpected bytes after the value"));
        return MethodResponse::success(*value);
    }
    if (kind == EnvelopeError) {
        const auto code = StandardMessageCodec::decodeAt(bytes, offset, &why);
        if (!code)
            return malformed(why);
        const auto message = StandardMessageCodec::decodeAt(bytes, offset, &why);
        if (!message)
            return malformed(why);
        // The encoder writes a null when there are no details, so an error that stops after the
        // message is malformed.
        const auto details = StandardMessageCodec::decodeAt(bytes, offset, &why);
        if (!details)
            return malformed(why);
        if (offset != bytes.size())
            return malformed(QStringLiteral("unexpected bytes after the error"));
        if (code->typeId() != QMetaType::QString)
            return malformed(QStringLiteral("error code is not text"));
        // A null message passes and becomes an empty text; the code has no such exception.
        if (message->isValid() && message->typeId() != QMetaType::QString)
            return malformed(QStringLiteral("error message is not text"));
        return MethodResponse::error(code->toString(), message->toString(), *details);
    }
    return malformed(QStringLiteral("unknown reply kind %1").arg(kind));
}
