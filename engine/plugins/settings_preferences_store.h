#pragma once

#include "engine/plugins/preferences_store.h"

#include <QSettings>

#include <memory>

// The preferences store on QSettings, in a JSON file so that every value keeps its kind (a flag
// stays a flag, an integer an integer) across runs. Keys are flat: a "/" in a key is kept as
// part of the name, not read as a group.
class SettingsPreferencesStore : public PreferencesStore
{
public:
    // The store of this user: preferences.json in the application's configuration folder.
    SettingsPreferencesStore();
    // A store in the given file, for tests and for a second profile.
    explicit SettingsPreferencesStore(const QString &filePath);
    ~SettingsPreferencesStore() override;

    static QString defaultFilePath();

    QString filePath() const;

    std::optional<QString> string(const QString &key) const override;
    std::optional<bool> flag(const QString &key) const override;
    std::optional<qint64> integer(const QString &key) const override;
    std::optional<double> number(const QString &key) const override;
    bool contains(const QString &key) const override;
    QStringList keys() const override;

    bool setString(const QString &key, const QString &value) override;
    bool setFlag(const QString &key, bool value) override;
    bool setInteger(const QString &key, qint64 value) override;
    bool setNumber(const QString &key, double value) override;
    bool remove(const QString &key) override;

    QString lastError() const override;
    QString location() const override { return filePath(); }

private:
    QVariant read(const QString &key) const;
    bool write(const QString &key, const QVariant &value);
    bool commit();

    std::unique_ptr<QSettings> m_settings;
    QString m_lastError;
};
