#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// The compact binary encoding that both ends of every method channel share.
//
// Values: null (an invalid QVariant or nullptr), bool, int (32 bit), qlonglong (64 bit), double,
// QString (UTF-8 on the wire), QByteArray, QVariantList (QStringList is sent as a list of texts) and
// QVariantMap (text keys). A decoded value has exactly these types, so int and qlonglong round-trip
// as themselves. Every value starts with a one-byte tag; sizes are compact (one byte below 254).
class StandardMessageCodec
{
public:
    // Appends the encoding of value to out. Fails (and leaves out unchanged) for a type the
    // encoding has no tag for, naming it in error.
    static bool encode(const QVariant &value, QByteArray &out, QString *error = nullptr);
    static std::optional<QByteArray> encode(const QVariant &value, QString *error = nullptr);

    // Decodes exactly one value that fills the whole of bytes. Malformed or truncated input, an
    // unknown tag, trailing bytes or nesting deeper than maxDepth give none and a reason.
    static std::optional<QVariant> decode(const QByteArray &bytes, QString *error = nullptr);

    // Reads one value at offset and moves offset past it; used by the method codec to read the
    // parts of a call or an envelope one after the other.
    static std::optional<QVariant> decodeAt(const QByteArray &bytes, qsizetype &offset,
                                            QString *error = nullptr);

    static constexpr int maxDepth = 128;
};

// One call on a method channel: a method name and one argument (null when there is none).
struct MethodCall
{
    QString method;
    QVariant arguments;
};

// The answer to a call as the caller sees it.
struct MethodResponse
{
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;         // Success
    QString errorCode;      // Error
    QString errorMessage;   // Error
    QVariant errorDetails;  // Error

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }

    static MethodResponse success(const QVariant &value = {});
    static MethodResponse error(const QString &code, const QString &message = {},
                                const QVariant &details = {});
    static MethodResponse notImplemented();
};

// Calls and replies over the value encoding. A reply is an envelope: success with a value, or an
// error with code, message and details. The empty reply means "not implemented".
class StandardMethodCodec
{
public:
    static std::optional<QByteArray> encodeMethodCall(const MethodCall &call, QString *error = nullptr);
    static std::optional<MethodCall> decodeMethodCall(const QByteArray &bytes, QString *error = nullptr);

    static std::optional<QByteArray> encodeSuccessEnvelope(const QVariant &value, QString *error = nullptr);
    static QByteArray encodeErrorEnvelope(const QString &code, const QString &message,
                                          const QVariant &details = {});

    // The reply bytes as a response: empty is not implemented, a malformed envelope is reported
    // as an error with the code "malformed-reply" rather than thrown.
    static MethodResponse decodeEnvelope(const QByteArray &bytes);

    static constexpr const char *malformedReplyCode = "malformed-reply";
};
