#pragma once

#include <QRectF>
#include <QSizeF>

// The side of the tour card on which its pointer sits.
enum class TourPointer {
    Up,    // top edge: the card stands below the target
    Down,  // bottom edge: the card stands above the target
    Left,  // left edge: the card stands to the right of the target
    Right, // right edge: the card stands to the left of the target
};

struct TourCardPlacement {
    double left = 0;
    // The card's top edge, or for TourPointer::Down its bottom edge, so that a card of any
    // height keeps its pointer on the target.
    double y = 0;
    TourPointer pointer = TourPointer::Up;
    // Distance of the pointer's tip from the card's left edge (Up, Down) or top edge (Left, Right).
    double pointerAt = 0;

    // The card's rectangle for a card of the given height.
    QRectF rect(double cardHeight) const;
    bool operator==(const TourCardPlacement &) const = default;
};

inline constexpr double tourCardWidth = 330;

// Where the card goes next to the highlighted hole in a window of the given size.
TourCardPlacement placeTourCard(const QRectF &hole, const QSizeF &window);
