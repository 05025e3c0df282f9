#include "core/net/redact.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {
const QString mask = QStringLiteral("***");

// The ways an encoder may write the token in an address or a form body.
QStringList encodedForms(const QString &token)
{
    QStringList forms{token};
    // QUrl and RFC 3986: only -._~ stay; encodeURIComponent also leaves !*'(); form
    // encoding leaves *-._ and writes a blank as "+".
    const QByteArray strict = QUrl::toPercentEncoding(token);
    const QByteArray lenient = QUrl::toPercentEncoding(token, "!*'()");
    QByteArray form = QUrl::toPercentEncoding(token, "*", "~");
    form.replace("%20", "+");
    for (const QByteArray &encoded : {strict, lenient, form}) {
        const QString upper = QString::fromLatin1(encoded);
        // The same with lower-case hex digits.
        QString lower = upper;
        for (qsizetype i = 0; i + 2 < lower.size(); ++i) {
            if (lower[i] == QLatin1Char('%')) {
                lower[i + 1] = lower[i + 1].toLower();
                lower[i + 2] = lower[i + 2].toLower();
                i += 2;
            }
        }
        forms << upper << lower;
    }
    forms.removeDuplicates();
    // Longest first, so that a shorter form never leaves half of a longer one behind.
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}
} // namespace

QString redactSecret(QString text, const QString &token)
{
    if (!token.isEmpty()) {
        for (const QString &form : encodedForms(token))
            text.replace(form, mask);
    }
    static const QRegularExpression tokenParam(QStringLiteral("([?&]token=)[^&#\\s]*"));
    text.replace(tokenParam, QStringLiteral("\\1***"));
    return text;
}
