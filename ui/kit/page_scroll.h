#pragma once

#include <QPointer>
#include <QScrollArea>

class QFocusEvent;
class QKeyEvent;
class QMoveEvent;
class QResizeEvent;
class QScrollBar;

// A vertical scroll area for a page of reading matter (a wizard page). While its content is
// taller than itself it is a Tab stop, so that the arrow, page, Home and End keys can scroll a
// page that holds no control of its own, and with focus from the keyboard it draws the focus
// ring round what it shows; when everything fits it takes no focus. A child that takes the
// focus scrolls into view, whichever way the focus came. Made sideways (Qt::Horizontal), it
// does the same across: a stop while its content is wider than itself, Left, Right, Home and
// End scroll it.
class PageScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit PageScroll(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Vertical);
    ~PageScroll() override;
    bool showsFocusRing() const { return m_keyFocus && hasFocus(); }
    // Draws the ring `outset` px outside the area, over `host` (an ancestor; the window when
    // null), instead of inside what it shows: for a page whose content runs to its edges.
    void setRingOutset(int outset, QWidget *host = nullptr);

protected:
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void showRing(bool on);
    void reveal(QWidget *child);
    void placeRing();
    QScrollBar *bar() const;
    QPointer<QWidget> m_ring;
    QPointer<QWidget> m_ringHost;
    Qt::Orientation m_orientation;
    int m_outset = 0;
    bool m_keyFocus = false;
};
