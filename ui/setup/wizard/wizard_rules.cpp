/*
 * Computes the panel's size, the ready count and the tool groups from the arguments alone.
 */
#include "ui/setup/wizard/wizard_rules.h"

#include <QtGlobal>

namespace WizardRules {

QSize panelSize(QSize window)
{
    // A 1000 by 600 window gives 920 by 560; at 380 wide the minimum wins, 360 instead of 340.
    return {qBound(360, window.width() - 40, 920), qBound(480, window.height() - 40, 700)};
}

int readyCount(const QList<SetupTool> &tools, const QHash<QString, SetupTest> &tests)
{
    int n = 0;
    for (const SetupTool &t : tools) {
        if (!t.agent())
            continue;
        const auto it = tests.constFind(t.id);
        // An unset loggedIn does not equal true, and a failed test does not cancel a sign-in.
        if ((it != tests.constEnd() && it->ok) || t.loggedIn == std::optional<bool>(true))
            ++n;
    }
    return n;
}

QList<SetupTool> group(const QList<SetupTool> &tools, const QString &name)
{
    const bool prerequisites = name == QLatin1String("prerequisite");
    QList<SetupTool> out;
    for (const SetupTool &t : tools)
        if (t.group == name && (prerequisites || t.agent()))
            out.append(t);
    return out;
}

} // namespace WizardRules
