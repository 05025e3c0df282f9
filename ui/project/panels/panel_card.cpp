/*
 * Swaps a card's frame while the widgets in it live on: they leave the old card, move into a new
 * one at the same place, and then the old card is deleted.
 */
#include "ui/project/panels/panel_card.h"

#include "ui/kit/widgets.h"

#include <QBoxLayout>

CardBox *replaceCard(CardBox *old, QBoxLayout *layout, int index, const QString &title, QWidget *trailing,
                     QWidget *body, TourKey *tourKey, int padding)
{
    return replaceCard(old, layout, index, title, trailing, body, tourKey, QMargins(padding, padding, padding, padding));
}

CardBox *replaceCard(CardBox *old, QBoxLayout *layout, int index, const QString &title, QWidget *trailing,
                     QWidget *body, TourKey *tourKey, const QMargins &padding)
{
    if (old) {
        index = layout->indexOf(old);
        if (trailing)
            trailing->setParent(nullptr);
        // Deleting a widget deletes its children, so both must be out of the old card before that.
        body->setParent(nullptr);
    }
    auto *card = new CardBox(title, trailing, body, padding, tourKey,
                             layout->parentWidget());
    layout->insertWidget(index, card);
    // Changing a widget's parent hides it, hence the explicit show.
    if (trailing)
        trailing->show();
    body->show();
    delete old;
    return card;
}
