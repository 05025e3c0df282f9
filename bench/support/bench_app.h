#pragma once

#include "core/text/i18n.h"
#include "ui/kit/style.h"

#include <QApplication>

// The application a window benchmark runs in: offscreen, with the translations loaded and the
// theme's palette applied.
class BenchApp : public QApplication
{
public:
    BenchApp(int &argc, char **argv)
        : QApplication(offscreen(argc), argv)
    {
        I18n::load();
        ThemeManager::instance().applyTo(this);
    }

private:
    // The platform is chosen before the application exists.
    static int &offscreen(int &argc)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};
