#include "ui/kit/plain_text.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    // Text that cannot pass for markup is shown as it is already.
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}
