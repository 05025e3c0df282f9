/*
 * Decides whether translucent windows will show what is behind them: an override answers first,
 * then on the xcb platform the X server, and otherwise the answer is yes. Nothing is cached, so
 * each call that reaches the X server waits for its replies.
 */
#include "ui/kit/compositing.h"

#include <QGuiApplication>

#if defined(VELQUORA_HAS_XCB)
#include <QByteArray>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace Compositing {

namespace {
// An empty optional means no override, which is different from an override of false.
std::optional<bool> &override_()
{
    static std::optional<bool> value;
    return value;
}

#if defined(VELQUORA_HAS_XCB)
// An X11 compositing manager owns the selection _NET_WM_CM_S<screen>.
bool x11Composites()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    // When the server cannot be asked, compositing is assumed.
    if (!c)
        return true;
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    // The screen is the number after the last dot, if that dot follows the colon: ":0.1" gives 1
    // and ":0" gives 0, while a dot in a host name is ignored.
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return true;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool composites = owner && owner->owner != XCB_NONE;
    // The caller frees xcb replies; free() accepts the null of a failed owner query.
    std::free(owner);
    std::free(atom);
    return composites;
}
#endif
} // namespace

bool desktopComposites()
{
    if (override_())
        return *override_();
#if defined(VELQUORA_HAS_XCB)
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11Composites();
#endif
    // Wayland always composites; the other platforms here do too.
    return true;
}

void setOverride(std::optional<bool> composites)
{
    override_() = composites;
}

} // namespace Compositing
