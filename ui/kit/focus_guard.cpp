#include "ui/kit/focus_guard.h"

#include <QApplication>
#include <QLayout>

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

namespace {

// Moves the focus one step along `candidates`, of which only the reachable ones inside the
// container count, wrapping at either end.
void stepAlong(const QWidget *container, const QList<QWidget *> &candidates, bool next)
{
    QList<QWidget *> chain;
    for (QWidget *w : candidates)
        if (w != container && container->isAncestorOf(w) && w->isVisibleTo(container) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !chain.contains(w))
            chain.append(w);
    if (chain.isEmpty())
        return;
    QWidget *current = QApplication::focusWidget();
    qsizetype i = chain.indexOf(current);
    // A focus on a proxy (a line edit's completer, a view's viewport) counts as its owner.
    for (qsizetype k = 0; i < 0 && k < chain.size(); ++k)
        if (current && chain[k]->isAncestorOf(current))
            i = k;
    const qsizetype n = chain.size();
    const qsizetype target = i < 0 ? (next ? 0 : n - 1) : (i + (next ? 1 : n - 1)) % n;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void addInLayoutOrder(QWidget *w, QList<QWidget *> &out);

void addInLayoutOrder(QLayout *layout, QList<QWidget *> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            addInLayoutOrder(w, out);
        else if (QLayout *inner = item->layout())
            addInLayoutOrder(inner, out);
    }
}

void addInLayoutOrder(QWidget *w, QList<QWidget *> &out)
{
    if (out.contains(w))
        return;
    out.append(w);
    if (QLayout *l = w->layout())
        addInLayoutOrder(l, out);
    // Children outside any layout (a scroll area's viewport, overlays) follow, as made.
    for (QObject *o : w->children())
        if (auto *child = qobject_cast<QWidget *>(o); child && !child->isWindow())
            addInLayoutOrder(child, out);
}

} // namespace

bool cycleFocusWithin(QWidget *container, bool next)
{
    if (!container)
        return true;
    // The window's focus chain gives the tab order.
    QList<QWidget *> chain;
    QWidget *w = container;
    do {
        w = w->nextInFocusChain();
        chain.append(w);
    } while (w && w != container);
    stepAlong(container, chain, next);
    return true;
}

bool cycleFocusInLayoutOrder(QWidget *container, bool next)
{
    if (!container)
        return true;
    QList<QWidget *> order;
    addInLayoutOrder(container, order);
    stepAlong(container, order, next);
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

namespace {
// Kept on a control whose focus was parked while it was off: the widget that had it, given the
// focus back when the control comes on again unless the focus moved on meanwhile. A keeper that
// is a control of its own (a text field) keeps it: the person may be typing there.
constexpr char parkedFocus[] = "focusParkedWhileOff";
constexpr char parkedByKeyboard[] = "focusParkedByKeyboard";
} // namespace

void setEnabledKeepingFocus(QWidget *w, bool enabled, QWidget *keeper)
{
    if (!w || w->isEnabled() == enabled)
        return;
    if (!enabled) {
        QWidget *focused = QApplication::focusWidget();
        const bool parks = keeper && keeper->focusPolicy() == Qt::NoFocus && holdsFocus(w)
                           && !(keeper == w || w->isAncestorOf(keeper));
        // A focus the keyboard gave keeps showing as such when it comes back.
        const bool byKeyboard = parks && w->window()->testAttribute(Qt::WA_KeyboardFocusChange);
        parkFocus(w, keeper);
        w->setEnabled(false);
        if (parks) {
            w->setProperty(parkedFocus, QVariant::fromValue(QPointer<QWidget>(focused)));
            w->setProperty(parkedByKeyboard, byKeyboard);
        }
        return;
    }
    w->setEnabled(true);
    const QVariant parked = w->property(parkedFocus);
    if (!parked.isValid())
        return;
    const bool byKeyboard = w->property(parkedByKeyboard).toBool();
    w->setProperty(parkedFocus, QVariant());
    w->setProperty(parkedByKeyboard, QVariant());
    QWidget *back = parked.value<QPointer<QWidget>>();
    if (keeper && back && QApplication::focusWidget() == keeper && back->isVisible() && back->isEnabled())
        back->setFocus(byKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

bool keyboardFocusReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}
