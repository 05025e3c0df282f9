#pragma once

// Whether a mouse button is held down anywhere in the application, and when the last one is let
// go. A change that would move controls (a banner coming in above them) waits for the release:
// nothing moves under a pointer that is pressing it.

#include <QObject>

class PointerHold : public QObject {
    Q_OBJECT
public:
    // Watches the application's mouse presses from the first call on.
    static PointerHold &instance();
    bool held() const { return m_buttons != 0; }

Q_SIGNALS:
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PointerHold();
    Qt::MouseButtons::Int m_buttons = 0;
};
