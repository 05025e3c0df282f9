/*
 * Collects licence entries in one shared list, pairing package names with a function that reads
 * the text from compiled-in resources each time it is called.
 */
#include "core/text/licenses.h"

#include <QFile>

namespace {
QList<LicenseEntry> &registry()
{
    static QList<LicenseEntry> list;
    return list;
}
} // namespace

void Licenses::add(const QStringList &packages, std::function<QString()> text)
{
    registry().append({packages, std::move(text)});
}

const QList<LicenseEntry> &Licenses::entries()
{
    return registry();
}

QString Licenses::asset(const QString &name)
{
    Q_INIT_RESOURCE(license_assets);
    QFile file(QStringLiteral(":/assets/licenses/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// add does not look for duplicates, so a second call would list both entries again.
void Licenses::registerBuiltIn()
{
    add({QStringLiteral("Velquora"), QStringLiteral("zantrel")},
        [] { return asset(QStringLiteral("velquora-LICENSE.txt")); });
    add({QStringLiteral("Bun")}, [] { return asset(QStringLiteral("bun-LICENSE.md")); });
}
