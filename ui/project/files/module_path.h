#pragma once

#include <QString>

// Where a module that is loaded on demand lies: beside the library (or program) this code is
// part of; a build tree's test programs live elsewhere and find it at `fallback`, where the
// build put it.
QString moduleBesideThisCode(const QString &fileName, const QString &fallback);
