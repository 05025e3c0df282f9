// The session list's keyboard: the row the keyboard is on, its ring, and the keys that move it,
// open a session or open its menu.

#include "ui/shell/session_list.h"

#include "ui/kit/focus_guard.h"

#include <QKeyEvent>

// The keyboard's place is kept as a session id and looked up again on each call, so it follows the
// session when the model reorders or resets its rows. The result is -1 when no id is set or the
// session is no longer listed.
int SessionList::keyRow() const
{
    if (m_keySid.isEmpty())
        return -1;
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (!m_model->row(i).heading && m_model->row(i).session.id() == m_keySid)
            return i;
    return -1;
}

// The m_keyRing flag outlives a loss of focus, so the focus test is what hides the ring meanwhile.
bool SessionList::showsKeyRing() const
{
    return m_keyRing && hasFocus();
}

void SessionList::repaintRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        viewport()->update(visualRect(m_model->index(row)));
}

void SessionList::setKeyRow(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->row(row).heading)
        return;
    // The old row has to be repainted before m_keySid changes, because keyRow() finds it through
    // that id.
    repaintRow(keyRow());
    m_keySid = m_model->row(row).session.id();
    scrollTo(m_model->index(row));
    repaintRow(row);
}

void SessionList::focusInEvent(QFocusEvent *e)
{
    // Any other reason leaves the ring as it was when the list last had focus.
    if (keyboardFocusReason(e->reason()))
        m_keyRing = true;
    else if (e->reason() == Qt::MouseFocusReason)
        m_keyRing = false;
    // Arriving with nothing to stand on: the selected session, else the first one.
    if (keyRow() < 0) {
        int start = -1;
        for (int i = 0; i < m_model->rowCount() && start < 0; ++i)
            if (m_model->data(m_model->index(i), SessionListModel::SelectedRole).toBool())
                start = i;
        for (int i = 0; i < m_model->rowCount() && start < 0; ++i)
            if (!m_model->row(i).heading)
                start = i;
        // The id is set directly rather than through setKeyRow, so gaining focus does not scroll
        // the list. With no session rows the id stays as it was.
        if (start >= 0)
            m_keySid = m_model->row(start).session.id();
    }
    repaintRow(keyRow());
    QListView::focusInEvent(e);
}

void SessionList::focusOutEvent(QFocusEvent *e)
{
    repaintRow(keyRow());
    QListView::focusOutEvent(e);
}

void SessionList::keyPressEvent(QKeyEvent *e)
{
    const int k = e->key();
    const int count = m_model->rowCount();
    const int current = keyRow();
    // Finds the next session row past from, skipping headings, or -1 at the end of the list. The
    // start may lie just outside the rows: step(-1, 1) gives the first session and step(count, -1)
    // the last.
    const auto step = [this, count](int from, int dir) {
        for (int i = from + dir; i >= 0 && i < count; i += dir)
            if (!m_model->row(i).heading)
                return i;
        return -1;
    };
    int target = -1;
    switch (k) {
    case Qt::Key_Up:
        target = current < 0 ? step(count, -1) : step(current, -1);
        break;
    case Qt::Key_Down:
        target = step(current, 1);
        break;
    case Qt::Key_Home:
        target = step(-1, 1);
        break;
    case Qt::Key_End:
        target = step(count, -1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // One row less than fits, so a row stays in view as a landmark: a viewport 340 high gives
        // 340 / 34 - 1 = 9. A very low viewport still moves by one.
        const int rows = qMax(1, viewport()->height() / SessionListModel::rowHeight - 1);
        const int dir = k == Qt::Key_PageUp ? -1 : 1;
        target = current;
        for (int n = 0; n < rows; ++n) {
            const int next = step(target, dir);
            // Running out of rows keeps the last one reached, so a page of 9 with 4 sessions left
            // moves 4.
            if (next < 0)
                break;
            target = next;
        }
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        pickRow(current);
        e->accept();
        return;
    case Qt::Key_Menu:
        if (DropdownMenu *menu = openMenu(current))
            menu->showKeyFocus();
        e->accept();
        return;
    case Qt::Key_F10:
        if (e->modifiers() & Qt::ShiftModifier) {
            if (DropdownMenu *menu = openMenu(current))
                menu->showKeyFocus();
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_PageUp
        || k == Qt::Key_PageDown) {
        m_keyRing = true;
        // At either end there is no target, but the ring may just have been switched on, so the
        // current row still needs a repaint.
        if (target >= 0)
            setKeyRow(target);
        else
            repaintRow(current);
        e->accept();
        return;
    }
    // Tab, Shift+Tab and the window's shortcuts go on as usual.
    QAbstractScrollArea::keyPressEvent(e);
}
