#include "ui/kit/focus_guard.h"

#include <QApplication>

FocusReturn::FocusReturn(QWidget *fallback) : m_focus(QApplication::focusWidget()), m_fallback(fallback) {}

namespace {

bool canTake(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled() && w->window();
}

} // namespace

void FocusReturn::restore() const
{
    QWidget *target = canTake(m_focus) ? m_focus.data() : canTake(m_fallback) ? m_fallback.data() : nullptr;
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    if (!QApplication::activeWindow())
        target->window()->activateWindow();
}

bool cycleFocusWithin(QWidget *container, bool next)
{
    if (!container)
        return true;
    QList<QWidget *> chain;
    // The window's focus chain gives the tab order; keep the links inside the container.
    QWidget *w = container;
    do {
        w = w->nextInFocusChain();
        if (w != container && container->isAncestorOf(w) && w->isVisibleTo(container) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !chain.contains(w))
            chain.append(w);
    } while (w && w != container);
    if (chain.isEmpty())
        return true;
    QWidget *current = QApplication::focusWidget();
    qsizetype i = chain.indexOf(current);
    // A focus on a proxy (a line edit's completer, a view's viewport) counts as its owner.
    for (qsizetype k = 0; i < 0 && k < chain.size(); ++k)
        if (current && chain[k]->isAncestorOf(current))
            i = k;
    const qsizetype n = chain.size();
    const qsizetype target = i < 0 ? (next ? 0 : n - 1) : (i + (next ? 1 : n - 1)) % n;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool holdsFocus(const QWidget *w)
{
    const QWidget *f = QApplication::focusWidget();
    return w && f && (f == w || w->isAncestorOf(f));
}

void parkFocus(QWidget *leaving, QWidget *keeper)
{
    if (keeper && holdsFocus(leaving) && !(keeper == leaving || leaving->isAncestorOf(keeper)))
        keeper->setFocus(Qt::OtherFocusReason);
}

void setEnabledKeepingFocus(QWidget *w, bool enabled, QWidget *keeper)
{
    if (!w || w->isEnabled() == enabled)
        return;
    if (!enabled)
        parkFocus(w, keeper);
    w->setEnabled(enabled);
}

bool keyboardFocusReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}
