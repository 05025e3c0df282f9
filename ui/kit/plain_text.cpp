#include "ui/kit/plain_text.h"

#include <QRegularExpression>
#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    // Text that cannot pass for markup is shown as it is already.
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString stripTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(text).remove(tag);
}
