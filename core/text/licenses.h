#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The licence texts the open-source licences page shows. Entries are registered at start-up and
// their texts read only when the page asks for them.
struct LicenseEntry {
    QStringList packages;
    std::function<QString()> text;
};

class Licenses
{
public:
    static void add(const QStringList &packages, std::function<QString()> text);
    static const QList<LicenseEntry> &entries();
    // Registers the application's own licence and the bun runtime's, read from the assets
    // compiled into the core.
    static void registerBuiltIn();
    // The text of a compiled-in asset (":/assets/licenses/..."); empty when it is missing.
    static QString asset(const QString &name);
};
