#pragma once

#include <QMargins>
#include <QString>

class CardBox;
class QBoxLayout;
class QWidget;
class TourKey;

// Puts a card with `title` around `trailing` and `body` at `old`'s place in `layout` (or at
// `index` when there is no old card), keeping both widgets alive: a title change remakes
// only the frame, never the fields inside it.
CardBox *replaceCard(CardBox *old, QBoxLayout *layout, int index, const QString &title, QWidget *trailing,
                     QWidget *body, TourKey *tourKey, int padding);
CardBox *replaceCard(CardBox *old, QBoxLayout *layout, int index, const QString &title, QWidget *trailing,
                     QWidget *body, TourKey *tourKey, const QMargins &padding);
