#include "ui/project/panels/panel_card.h"

#include "ui/kit/widgets.h"

#include <QBoxLayout>

CardBox *replaceCard(CardBox *old, QBoxLayout *layout, int index, const QString &title, QWidget *trailing,
                     QWidget *body, TourKey *tourKey, int padding)
{
    if (old) {
        index = layout->indexOf(old);
        if (trailing)
            trailing->setParent(nullptr);
        body->setParent(nullptr);
    }
    auto *card = new CardBox(title, trailing, body, {padding, padding, padding, padding}, tourKey,
                             layout->parentWidget());
    layout->insertWidget(index, card);
    if (trailing)
        trailing->show();
    body->show();
    delete old;
    return card;
}
