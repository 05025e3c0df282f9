/*
 * Sizes a stack of approval cards to the room it is given and scrolls it by stops worked out from
 * where the cards lie. place() caps each card's input, settles the layout and only then fixes the
 * frame's height. wheelEvent() gathers wheel turns into whole notches and walks the sorted list
 * from stops(), while reveal() answers the cards' focusMoved signal.
 */
#include "ui/work/activity/approval_area.h"

#include "ui/work/activity/approval_cards.h"

#include <QLayout>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

ApprovalArea::ApprovalArea(AppController *app, QWidget *parent) : PageScroll(parent)
{
    m_cards = new ApprovalCards(app, this);
    setWidget(m_cards);
    setWidgetResizable(true);
    m_cards->setAutoFillBackground(false);
    connect(m_cards, &ApprovalCards::focusMoved, this, &ApprovalArea::reveal);
}

int ApprovalArea::cardWidth() const
{
    const QMargins m = m_cards->layout()->contentsMargins();
    // The frame's own width stands in while the viewport has none, and the floor of 1 keeps zero
    // and negative widths out of chromeHeight().
    const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
    return qMax(1, width - m.left() - m.right());
}

int ApprovalArea::leastRoom() const
{
    const QMargins m = m_cards->layout()->contentsMargins();
    int chrome = 0;
    for (ApprovalCard *card : m_cards->cards())
        chrome = qMax(chrome, card->chromeHeight(cardWidth()));
    return m.top() + m.bottom() + chrome + minInputRoom;
}

void ApprovalArea::place(int room)
{
    const QList<ApprovalCard *> cards = m_cards->cards();
    setVisible(!cards.isEmpty());
    if (cards.isEmpty())
        return;
    // A card fits the frame whole, and its input takes at most half of the room, so that the
    // next card shows below a long one and the frame says there is more.
    const QMargins m = m_cards->layout()->contentsMargins();
    const int width = cardWidth();
    for (ApprovalCard *card : cards) {
        const int whole = room - m.top() - m.bottom() - card->chromeHeight(width);
        // Room 400, margins 14 and chrome 120 give whole 266 and half 200, so the cap is 200; at
        // room 150 whole is 16, the floor of 60 wins and the frame scrolls.
        card->setInputCap(qMax(minInputRoom, qMin(whole, room / 2)));
    }
    // New caps only ask for a layout pass, so it is forced here: the height read below must
    // already count them.
    m_cards->layout()->activate();
    const int frameWidth = viewport()->width() > 0 ? viewport()->width() : this->width();
    const int natural = m_cards->hasHeightForWidth() ? m_cards->heightForWidth(frameWidth) : m_cards->sizeHint().height();
    const int h = qMin(natural, room);
    if (height() != h || minimumHeight() != h)
        setFixedHeight(h);
}

QList<int> ApprovalArea::stops() const
{
    const int last = verticalScrollBar()->maximum();
    const int shown = viewport()->height();
    QList<int> out{0, last};
    for (const ApprovalCard *card : m_cards->cards()) {
        const QRect r = card->geometry();
        out.append(std::clamp(r.top() - stopMargin, 0, last));
        // With 300 shown, top 100 and height 400, bottom() is 499, so the stops are 94 and 499 + 1
        // + 6 - 300 = 206.
        if (r.height() + 2 * stopMargin > shown)
            out.append(std::clamp(r.bottom() + 1 + stopMargin - shown, 0, last));
    }
    // The binary searches in wheelEvent() need sorted stops, and clamping can make several equal.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void ApprovalArea::reveal(const ApprovalCard *card)
{
    if (!card || !m_cards->cards().contains(const_cast<ApprovalCard *>(card)))
        return;
    m_cards->layout()->activate();
    const QRect r = card->geometry();
    const int shown = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    if (r.height() + 2 * stopMargin <= shown) {
        // Whole, moving no further than needed.
        if (r.top() - stopMargin < bar->value())
            bar->setValue(r.top() - stopMargin);
        else if (r.bottom() + 1 + stopMargin > bar->value() + shown)
            bar->setValue(r.bottom() + 1 + stopMargin - shown);
    } else {
        bar->setValue(r.bottom() + 1 + stopMargin - shown);
    }
}

void ApprovalArea::wheelEvent(QWheelEvent *e)
{
    // A touchpad scrolls as the fingers move; a wheel's notches go card by card.
    if (!e->pixelDelta().isNull() || e->angleDelta().y() == 0) {
        PageScroll::wheelEvent(e);
        return;
    }
    m_notches += e->angleDelta().y();
    // Three turns of -50 add up to -150: one step down with -30 kept, since division and remainder
    // both cut toward zero.
    const int steps = m_notches / QWheelEvent::DefaultDeltasPerStep;
    m_notches %= QWheelEvent::DefaultDeltasPerStep;
    QScrollBar *bar = verticalScrollBar();
    const QList<int> at = stops();
    int value = bar->value();
    for (int i = 0; i < std::abs(steps); ++i) {
        if (steps < 0) {
            // Strictly past the value, so standing on a stop still moves: with stops 0, 94, 206
            // and value 94, down gives 206 and up gives 0.
            const auto next = std::upper_bound(at.begin(), at.end(), value);
            if (next != at.end())
                value = *next;
        } else {
            const auto next = std::lower_bound(at.begin(), at.end(), value);
            if (next != at.begin())
                value = *std::prev(next);
        }
    }
    bar->setValue(value);
    e->accept();
}
