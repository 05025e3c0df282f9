#pragma once

// A press lands only on what the person saw. Controls that have just appeared, or moved in their
// window (a card that took the place of one that went, a banner that slid up), ignore mouse
// presses for the platform's double-click interval, so the second click of a double click meant
// for what stood there before lands on nothing. A key held down never acts on them more than once.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>

class Clock;
class QWidget;

class PressGuard : public QObject {
    Q_OBJECT
public:
    explicit PressGuard(QObject *parent = nullptr);

    // Watches the control's place in its window and filters its presses.
    void guard(QWidget *control);
    // Whether a press now counts: the guarded controls have stood still for the interval.
    bool settled() const;
    // Counts the interval from now, as when the controls have just come back (enabled again).
    void restart();
    // Mouse presses (and double clicks) ignored so far.
    int ignoredPresses() const { return m_ignored; }

    // The platform's double-click interval.
    static qint64 intervalMs();
    // The clock every guard reads; null gives back the system's (tests drive a manual one).
    static void setClock(const Clock *clock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchUpTo(QWidget *control);
    void recheckPlaces();

    QList<QPointer<QWidget>> m_controls;
    QHash<const QWidget *, QPoint> m_places;   // each control's place in its window when last seen
    QSet<QObject *> m_watched;                  // the controls and their ancestors up to the window
    qint64 m_since;                             // when a control last appeared or moved
    int m_ignored = 0;
};
