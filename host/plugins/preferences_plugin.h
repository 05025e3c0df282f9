#pragma once

#include "engine/plugins/settings_preferences_store.h"

#include <QObject>

// The preferences store as a plug-in service owned by the main window.
class PreferencesPlugin : public QObject, public SettingsPreferencesStore
{
    Q_OBJECT

public:
    explicit PreferencesPlugin(const QString &filePath, QObject *parent = nullptr)
        : QObject(parent), SettingsPreferencesStore(filePath)
    {
    }
};
