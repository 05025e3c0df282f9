#pragma once

// The frame of the waiting approval cards above the timeline. Every card's answers can be reached
// where it stands: a card's tool input takes at most a share of the room and scrolls inside the
// card, so a card fits the frame whole (its header and its answers with it), and the frame scrolls
// card by card, a wheel's notch bringing the next card to its top.

#include <QList>
#include "ui/kit/page_scroll.h"

class AppController;
class ApprovalCard;
class ApprovalCards;

class ApprovalArea : public PageScroll {
    Q_OBJECT
public:
    explicit ApprovalArea(AppController *app, QWidget *parent = nullptr);

    ApprovalCards *cards() const { return m_cards; }
    // The least room the frame needs to show one card whole with the least of its input.
    int leastRoom() const;
    // Fits the cards to a room of that height: each card's input gets at most half of it, and the
    // frame is as tall as the cards, up to the room. Hidden without cards.
    void place(int room);
    // Scrolls so that the card shows whole (or, taller than the frame, from its answers up).
    void reveal(const ApprovalCard *card);
    // Where a wheel's notches stop: each card's top, and for a card taller than the frame also
    // the place that shows its foot; first and last the two ends.
    QList<int> stops() const;

    // A card's input keeps at least this much.
    static constexpr int minInputRoom = 60;
    // The room between cards and around them where a stop leaves a little of what is above.
    static constexpr int stopMargin = 6;

protected:
    void wheelEvent(QWheelEvent *e) override;

private:
    int cardWidth() const;
    ApprovalCards *m_cards;
    int m_notches = 0;   // a wheel's turn not yet worth a whole notch
};
