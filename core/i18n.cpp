/*
 * Keeps one process-wide language name behind a getter and a setter, and fills {name} placeholders
 * in a text from a map of values.
 */
#include "core/i18n.h"

#include <QRegularExpression>

namespace {
QString &currentLang()
{
    static QString lang = QStringLiteral("en");
    return lang;
}
} // namespace

QString appLang()
{
    return currentLang();
}

void setAppLang(const QString &lang)
{
    currentLang() = lang;
}

QString tr(const QString &text, const QVariantMap &args)
{
    QString out = text.isNull() ? QString(QLatin1String("")) : text;
    if (args.isEmpty())
        return out;
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    QString filled;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(out);
    // Matches come from the source text, not from the result, so a value that itself contains
    // "{x}" is inserted as it is.
    while (it.hasNext()) {
        const auto m = it.next();
        filled += QStringView(out).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (args.contains(name)) {
            const QVariant v = args.value(name);
            filled += v.isNull() ? QString() : v.toString();
        } else {
            // An unknown name keeps its braces: "{n} of {total}" with only n = 3 gives "3 of
            // {total}".
            filled += m.captured(0);
        }
        last = m.capturedEnd();
    }
    filled += QStringView(out).mid(last);
    return filled;
}
