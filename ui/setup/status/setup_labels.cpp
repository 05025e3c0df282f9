/*
 * Makes labels that show their text literally, with no rich-text parsing, and colours them through
 * the palette.
 */
#include "ui/setup/status/setup_labels.h"

#include <QLabel>

void tint(QLabel *label, const QColor &c)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

QLabel *plainLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}
