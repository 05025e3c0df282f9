/*
 * Answers whether the desktop is dark and reports when that answer flips. A source given to
 * setSource() wins, then Qt's colour scheme where it is known, then the lightness of one palette
 * colour. The watcher's triggers, application events and Qt's signal, both end in recheck(), which
 * compares with the stored answer.
 */
#include "ui/kit/system_scheme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace SystemScheme {

namespace {
std::function<bool()> &source()
{
    static std::function<bool()> f;
    return f;
}
} // namespace

void setSource(std::function<bool()> f)
{
    source() = std::move(f);
}

bool prefersDark()
{
    if (source())
        return source()();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    if (scheme != Qt::ColorScheme::Unknown)
        return scheme == Qt::ColorScheme::Dark;
#endif
    // Lightness runs from 0 to 255, so 127 still counts as dark and 128 as light.
    return QGuiApplication::palette().color(probeGroup, probeRole).lightness() < 128;
}

} // namespace SystemScheme

SystemSchemeWatcher::SystemSchemeWatcher(QObject *parent) : QObject(parent), m_dark(SystemScheme::prefersDark())
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, [this] { recheck(); });
#endif
}

bool SystemSchemeWatcher::eventFilter(QObject *o, QEvent *e)
{
    // The platform re-resolves the application palette on a desktop theme change.
    if (o == QCoreApplication::instance() &&
        (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::ThemeChange))
        recheck();
    return QObject::eventFilter(o, e);
}

void SystemSchemeWatcher::recheck()
{
    const bool dark = SystemScheme::prefersDark();
    if (dark == m_dark)
        return;
    // Stored before the signal, so a slot that calls dark() reads the new value.
    m_dark = dark;
    Q_EMIT changed(dark);
}
