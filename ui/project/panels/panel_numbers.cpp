/*
 * Reads typed numbers, prints numbers back as text and turns a value and its limit into a
 * percentage.
 */
#include "ui/project/panels/panel_numbers.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

std::optional<double> parseNumber(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString printNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    // Below 1e15 the cast to qint64 is exact; 1e15 itself takes the last line and prints as
    // "1e+15", which parseNumber reads again.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

double percentOf(double value, double limit)
{
    if (!std::isfinite(value) || !std::isfinite(limit))
        return 0;
    if (limit <= 0)
        return value > 0 ? 100 : 0;
    // Not capped: 150 of 100 gives 150.
    return value / limit * 100.0;
}
