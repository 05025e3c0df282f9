#pragma once

#include "ui/setup/status/setup_tool.h"

#include <QHash>
#include <QSize>

// The setup wizard's plain rules.
namespace WizardRules {
// The panel's size for a window: 40 px less each way, within 360..920 by 480..700.
QSize panelSize(QSize window);
// Agents counted as ready on the agents page: signed in, or whose last test passed. An installed
// agent of unknown sign-in and no test is not counted; the group does not matter.
int readyCount(const QList<SetupTool> &tools, const QHash<QString, SetupTest> &tests);
// The tools of one group in list order; "core" and "more" hold agents only.
QList<SetupTool> group(const QList<SetupTool> &tools, const QString &group);
} // namespace WizardRules
