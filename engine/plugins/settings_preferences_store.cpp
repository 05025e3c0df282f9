/*
 * Stores typed preferences in one JSON file by giving QSettings a custom file format. A write
 * escapes the key, sets the value and syncs at once, and the resulting status becomes the return
 * value and the error text. A getter reads the value under the escaped key and checks its stored
 * type instead of converting it. Keys are escaped only inside QSettings: the JSON reader escapes
 * them on the way in, and the writer restores them on the way out.
 */
#include "engine/plugins/settings_preferences_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

// QSettings reads "/" and "\" in a key as group separators and rewrites them; escaping keeps
// every key exactly as the application wrote it.
QString escapeKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        // The escape sign is escaped too, or a key that really contains "%2F" would come back as
        // "/". For example, "a/b" becomes "a%2Fb", while "a%2Fb" becomes "a%252Fb".
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        // Needs two more characters after the sign. A "%" too near the end, or one followed by
        // another code, is copied as it stands.
        if (key.at(i) == u'%' && i + 2 < key.size()) {
            const QStringView code = QStringView(key).mid(i + 1, 2);
            if (code == u"25") {
                out += u'%';
                // With the loop's own step this passes all three characters, so decoded text is
                // not decoded again: "%252F" gives "%" and then a plain "2F".
                i += 2;
                continue;
            }
            if (code == u"2F") {
                out += u'/';
                i += 2;
                continue;
            }
            if (code == u"5C") {
                out += u'\\';
                i += 2;
                continue;
            }
        }
        out += key.at(i);
    }
    return out;
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    // An empty or blank file counts as a store without values, not as a format error.
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // The top level must be an object; for valid JSON of another shape, such as an array,
    // QSettings reports a format error.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        // Nulls, arrays and nested objects are left out, so their keys read as missing.
        if (v.isBool() || v.isString() || v.isDouble())
            map.insert(escapeKey(it.key()), v.toVariant());
    }
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(unescapeKey(it.key()), QJsonValue::fromVariant(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // A short write counts as a failure, which QSettings learns from the false result.
    return device.write(bytes) == bytes.size();
}

QSettings::Format jsonFormat()
{
    // Static, so the format is registered once per process however many stores are opened;
    // QSettings has only a limited number of custom formats. Keys that differ only in case stay
    // separate.
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("json"), readJson, writeJson, Qt::CaseSensitive);
    return format;
}

} // namespace

SettingsPreferencesStore::SettingsPreferencesStore() : SettingsPreferencesStore(defaultFilePath()) {}

SettingsPreferencesStore::SettingsPreferencesStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, jsonFormat()))
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // QSettings has already read the file while being constructed, so a damaged one shows here.
    // The constructor only records it for lastError().
    if (m_settings->status() == QSettings::FormatError)
        m_lastError = QStringLiteral("The preferences file %1 could not be read").arg(filePath);
}

SettingsPreferencesStore::~SettingsPreferencesStore() = default;

QString SettingsPreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/preferences.json");
}

QString SettingsPreferencesStore::filePath() const
{
    return m_settings->fileName();
}

QVariant SettingsPreferencesStore::read(const QString &key) const
{
    // A missing key gives an invalid QVariant, which fails the type test in each getter.
    return m_settings->value(escapeKey(key));
}

std::optional<QString> SettingsPreferencesStore::string(const QString &key) const
{
    const QVariant v = read(key);
    // Tests the type because toString() would also turn a stored number or flag into text: 5 must
    // give none here, not "5".
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<bool> SettingsPreferencesStore::flag(const QString &key) const
{
    const QVariant v = read(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> SettingsPreferencesStore::integer(const QString &key) const
{
    const QVariant v = read(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        // A whole number written as a double reads back as either; keep it readable as integer.
        const double d = v.toDouble();
        // The range is tested before the cast, since casting a double that does not fit qint64 is
        // undefined; NaN fails the test as well. The limits lie just inside 2^53, up to which a
        // double holds whole numbers exactly. So 3.0 gives 3, while 2.5 is cut to 2, differs from
        // the original and gives none.
        if (d >= -9.0e15 && d <= 9.0e15 && d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> SettingsPreferencesStore::number(const QString &key) const
{
    const QVariant v = read(key);
    switch (v.typeId()) {
    // Integers are accepted because a number such as 5.0 can come back from JSON as an integer.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return std::nullopt;
    }
}

bool SettingsPreferencesStore::contains(const QString &key) const
{
    return m_settings->contains(escapeKey(key));
}

QStringList SettingsPreferencesStore::keys() const
{
    QStringList out;
    // These are the escaped forms, so each is turned back into the key the application used.
    const QStringList raw = m_settings->allKeys();
    out.reserve(raw.size());
    for (const QString &k : raw)
        out.append(unescapeKey(k));
    return out;
}

bool SettingsPreferencesStore::setString(const QString &key, const QString &value)
{
    return write(key, QVariant(value));
}

bool SettingsPreferencesStore::setFlag(const QString &key, bool value)
{
    return write(key, QVariant(value));
}

bool SettingsPreferencesStore::setInteger(const QString &key, qint64 value)
{
    // Stored as a 64-bit integer, one of the types integer() accepts, so it can be read back
    // before the file is loaded again.
    return write(key, QVariant(qlonglong(value)));
}

bool SettingsPreferencesStore::setNumber(const QString &key, double value)
{
    return write(key, QVariant(value));
}

bool SettingsPreferencesStore::remove(const QString &key)
{
    m_settings->remove(escapeKey(key));
    // Goes through the same commit as a write, so the result tells whether the removal reached the
    // disk.
    return commit();
}

QString SettingsPreferencesStore::lastError() const
{
    return m_lastError;
}

bool SettingsPreferencesStore::write(const QString &key, const QVariant &value)
{
    // Refused before QSettings is touched, so the stored values stay as they were and only the
    // error text changes.
    if (key.isEmpty()) {
        m_lastError = QStringLiteral("A preference needs a key");
        return false;
    }
    m_settings->setValue(escapeKey(key), value);
    return commit();
}

bool SettingsPreferencesStore::commit()
{
    // QSettings would otherwise write at some later time; syncing now lets the status speak for
    // this change. It also takes in changes that others made to the file.
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        // Success clears the text of an earlier failure, so lastError() does not report a problem
        // that is over.
        m_lastError.clear();
        return true;
    case QSettings::AccessError:
        m_lastError = QStringLiteral("The preferences file %1 could not be written").arg(filePath());
        return false;
    // Possible after a write too, because syncing can read the file again.
    case QSettings::FormatError:
        m_lastError = QStringLiteral("The preferences file %1 could not be read").arg(filePath());
        return false;
    }
    // Reached only for a status value outside the three cases above, and counted as a failure.
    return false;
}
