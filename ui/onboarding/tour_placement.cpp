#include "ui/onboarding/tour_placement.h"

#include <algorithm>

namespace {

// Unlike std::clamp this tolerates lo > hi (a window smaller than the card and its margins):
// the lower bound wins, so the card keeps its margin at the top left.
double clampTo(double v, double lo, double hi)
{
    return std::max(lo, std::min(v, hi));
}

} // namespace

QRectF TourCardPlacement::rect(double cardHeight) const
{
    const double top = pointer == TourPointer::Down ? y - cardHeight : y;
    return QRectF(left, top, tourCardWidth, cardHeight);
}

TourCardPlacement placeTourCard(const QRectF &r, const QSizeF &window)
{
    const double W = window.width();
    const double H = window.height();
    TourCardPlacement out;
    if (r.height() > H / 2) {
        // A tall target such as a side pane: the card stands beside it.
        if (W - r.right() > 360) {
            out.left = r.right() + 14;
            out.pointer = TourPointer::Left;
        } else {
            out.left = clampTo(r.left() - 344, 16, W - 346);
            out.pointer = TourPointer::Right;
        }
        out.y = clampTo(r.center().y() - 110, 16, H - 260);
        out.pointerAt = clampTo(r.center().y() - out.y, 22, 180);
        return out;
    }
    out.left = clampTo(r.center().x() - 165, 16, W - 346);
    if (H - r.bottom() > 264) {
        out.y = r.bottom() + 14;
        out.pointer = TourPointer::Up;
    } else if (r.top() > 264) {
        out.y = r.top() - 14;
        out.pointer = TourPointer::Down;
    } else {
        out.y = clampTo(H - 266, 16, H);
        out.pointer = TourPointer::Up;
    }
    out.pointerAt = clampTo(r.center().x() - out.left, 22, 308);
    return out;
}
