#pragma once

#include <QString>
#include <QStringList>

// The slice of the preferences store that the tours and the setup gate use: boolean flags
// by key. The controller's preferences store is adapted to it; tests use an in-memory one.
class FlagStore {
public:
    virtual ~FlagStore() = default;
    // False when the key is absent or holds no boolean.
    virtual bool flag(const QString &key) const = 0;
    virtual void setFlag(const QString &key, bool value) = 0;
    virtual QStringList keys() const = 0;
    virtual void remove(const QString &key) = 0;
};
