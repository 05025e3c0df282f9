#pragma once

#include <QString>
#include <QTextDocument>

// The text a label or tooltip shows for `text`: Qt reads it as markup when it looks like markup
// (Qt::AutoText), else as it is.
inline QString shownText(const QString &text)
{
    QTextDocument doc;
    if (Qt::mightBeRichText(text))
        doc.setHtml(text);
    else
        doc.setPlainText(text);
    return doc.toPlainText();
}
