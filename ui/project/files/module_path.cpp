/*
 * Asks the dynamic loader which binary contains this code and looks for the module in that
 * binary's directory.
 */
#include "ui/project/files/module_path.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {
// Never called; only its address matters, to dladdr().
void anchor() {}
} // namespace

QString moduleBesideThisCode(const QString &fileName, const QString &fallback)
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&anchor), &info) != 0 && info.dli_fname) {
        const QString beside = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(fileName);
        if (QFileInfo::exists(beside))
            return beside;
    }
    return fallback;
}
