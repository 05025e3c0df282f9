#pragma once

// What the screenshot tests share: where the pictures go, the four looks (light and dark,
// English and Chinese) as data rows, switching to a look, and letting the animations end.

#include "core/text/i18n.h"
#include "ui/kit/anim.h"
#include "ui/kit/style.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QString>
#include <QTest>

namespace looks {

// <VELQUORA_BINARY_DIR>/screenshots (the working folder when unset), created when missing.
inline QString shotDir()
{
    const QString dir = qEnvironmentVariable("VELQUORA_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// "light_en", "dark_zh": the part of a row's and a picture's name that names the look.
inline QString lookName(bool dark, const QString &lang)
{
    return (dark ? QStringLiteral("dark_") : QStringLiteral("light_")) + lang;
}

// Calls fn for light English, light Chinese, dark English and dark Chinese, in that order.
template <typename Fn>
void forEachLook(Fn &&fn)
{
    for (const bool dark : {false, true})
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")})
            fn(dark, lang);
}

// The columns "dark" and "lang" with one row per look, named by lookName.
inline void addLookRows()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("lang");
    forEachLook([](bool dark, const QString &lang) { QTest::newRow(qPrintable(lookName(dark, lang))) << dark << lang; });
}

// The column "dark" with a row for the light theme and one for the dark, in English.
inline void addThemeRows()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The interface language, the theme and the application palette of a look.
inline void applyLook(bool dark, const QString &lang)
{
    setAppLang(lang);
    ThemeManager::instance().setDark(dark);
    ThemeManager::instance().applyTo(qApp);
}

// The pointer leaves the window (no hover in the picture), then every animation runs to its end.
inline void settle()
{
    QCursor::setPos(-100, -100);
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().finishAll();
    }
}

} // namespace looks
