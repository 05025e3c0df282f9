#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The persistent key-value store of the application's settings: texts, flags, integers and
// numbers under flat keys. A getter gives none when the key is missing or holds another kind of
// value (an integer is also readable as a number). Writes report whether they reached the disk;
// lastError() then says why not.
class PreferencesStore
{
public:
    static constexpr const char *pluginKey = "velquora.preferences";

    virtual ~PreferencesStore() = default;

    virtual std::optional<QString> string(const QString &key) const = 0;
    virtual std::optional<bool> flag(const QString &key) const = 0;
    virtual std::optional<qint64> integer(const QString &key) const = 0;
    virtual std::optional<double> number(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;
    virtual QStringList keys() const = 0;

    virtual bool setString(const QString &key, const QString &value) = 0;
    virtual bool setFlag(const QString &key, bool value) = 0;
    virtual bool setInteger(const QString &key, qint64 value) = 0;
    virtual bool setNumber(const QString &key, double value) = 0;
    virtual bool remove(const QString &key) = 0;

    virtual QString lastError() const = 0;

    // The file the store keeps its values in, when it is one ("" otherwise): the owner of a
    // secret kept here restricts the file to its own user.
    virtual QString location() const { return QString(); }
};
