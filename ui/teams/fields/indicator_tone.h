#pragma once

class QAbstractButton;

// Gives a check box or radio button an indicator that stands out in both themes (the stock
// one draws its outline from the window colour, which vanishes on the dark card), and keeps
// it so across theme switches.
void toneIndicator(QAbstractButton *button);
