#pragma once

#include "ui/kit/clock.h"
#include "ui/onboarding/tour_contents.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class FrameTicker;
class QScrollBar;
class TourCard;

// The modal layer of a running tour over one window: the veil with a hole around the current
// step's control, the breathing glow around the hole, and the card. Steps move with the
// arrow keys, Enter, a tap on the veil or the card's buttons; Escape, Skip or the close
// control end the tour.
class TourOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 moveMs = 380;
    static constexpr qint64 breathMs = 1600;
    static constexpr qint64 fadeInMs = 260;
    static constexpr qint64 revealMs = 320;
    static constexpr double revealAlignment = 0.35;

    // Opens over the top-level window of host; the overlay deletes itself once closed.
    TourOverlay(const QList<TourStep> &steps, QWidget *host, Clock &clock = Clock::system());
    ~TourOverlay() override;

    int index() const { return current; }
    int stepCount() const { return int(steps.size()); }
    const QList<TourStep> &tourSteps() const { return steps; }
    bool isClosed() const { return closedFlag; }
    bool isAnimating() const;
    // Whether the frame has come to rest: no step pending, the hole on its control, the card
    // faded in and its diamonds still (the glow keeps breathing). The next frame shows it so.
    bool atRest() const;
    TourCard *card() const { return cardWidget; }

    // Moves to step i: below 0 nothing, at or past the end the tour closes.
    void go(int i);
    void closeTour();

    // The rectangle of the control that carries the key, in this overlay's coordinates;
    // none when it is not attached, not shown or smaller than 2 × 2 pixels.
    std::optional<QRectF> rectOf(const TourKey *key) const;
    // Whether a step could point at the control in that window: shown there and at least
    // 2 × 2 pixels. A control without area (a placeholder, one not laid out yet) would put the
    // hole in the middle of nowhere, so its step is left out like a hidden one.
    static bool pointable(const QWidget *control, const QWidget *window);
    // The highlighted hole at this moment (the gliding rectangle grown by 6 pixels).
    QRectF hole() const;

    // Lays the frame out for the clock's present time; runs on every animation frame.
    void refreshFrame();

    // Scrolls every scrollable ancestor of the control so that it shows at 0.35 of the
    // viewport, then calls done; anything that cannot scroll is left as it is.
    static void reveal(QWidget *control, Clock &clock, QObject *context, std::function<void()> done);

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF targetRect() const;
    void showStep();

    Clock &clock;
    QList<TourStep> steps;
    int current = 0;
    std::optional<QRectF> fromRect;
    QRectF paintedHole;
    qint64 moveStart = 0;
    bool moveRunning = false;
    qint64 openedAt = 0;
    bool closedFlag = false;
    bool pressedOnVeil = false;
    int pendingGo = -1;
    FrameTicker *ticker;
    TourCard *cardWidget;
    QPointer<QWidget> window;
    // Gets the keyboard focus back when the tour ends.
    QPointer<QWidget> focusBefore;
};
