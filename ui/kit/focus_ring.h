#pragma once

class QKeyEvent;
class QPainter;
class QRectF;

// Paints the keyboard-focus ring of a painted control: the accent, 1.5 wide, inside `r`.
void paintFocusRing(QPainter &p, const QRectF &r, double radius);

// Whether a key press activates a painted control: Enter, Return or Space.
bool activatesControl(const QKeyEvent *e);
