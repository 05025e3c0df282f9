#pragma once

// The workspace on screen for a test, and where a session stands in its list.

#include "tests/support/test_backend.h"

#include "core/text/i18n.h"
#include "ui/kit/style.h"
#include "ui/shell/session_list.h"
#include "ui/shell/shell.h"

#include <QApplication>
#include <QString>
#include <QTest>

#include <memory>

class AppController;

namespace workspace_test {

// First of all in a test class that shows the workspace: the translations and the installed
// fonts it draws with loaded, then the test backend started. False when the backend did not
// start (its errorString says why).
inline bool startBackend(TestBackend &backend)
{
    I18n::load();
    AppFonts::loadAvailableFonts();
    return backend.start();
}

// What showShell waits for: the window drawn, or also holding the keyboard (focus tests).
enum class Wait { Exposed, Active };

// A workspace of the given size on screen; null when its window never came up.
inline std::unique_ptr<Shell> showShell(AppController *app, int width, int height = 800, Wait wait = Wait::Exposed)
{
    auto shell = std::make_unique<Shell>(app);
    shell->resize(width, height);
    shell->show();
    shell->activateWindow();
    const bool up = wait == Wait::Active ? QTest::qWaitForWindowActive(shell.get())
                                         : QTest::qWaitForWindowExposed(shell.get());
    if (!up)
        return nullptr;
    QApplication::processEvents();
    return shell;
}

// The row of a session in the list; -1 when it is not listed.
inline int sessionRow(const SessionList *list, const QString &id)
{
    for (int i = 0; i < list->sessionModel()->rowCount(); ++i)
        if (!list->sessionModel()->row(i).heading && list->sessionModel()->row(i).session.id() == id)
            return i;
    return -1;
}

// The first row that is a session rather than a heading; -1 when there is none.
inline int firstSessionRow(const SessionList *list)
{
    for (int i = 0; i < list->sessionModel()->rowCount(); ++i)
        if (!list->sessionModel()->row(i).heading)
            return i;
    return -1;
}

} // namespace workspace_test
