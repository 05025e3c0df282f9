/*
 * Turns a provider's usage windows into what the plan-limits card and the meter show: names, a
 * ring letter, a level with its colour, and texts. The level path runs from meterLevel() through
 * levelTone() to levelColor(), while the text functions read the windows on their own. Nothing
 * here keeps state, and missing or non-finite percentages are handled in each function that reads
 * them.
 */
#include "ui/project/panels/plan_usage_logic.h"

#include "core/model/json_coerce.h"
#include "core/model/records.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/style.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

QString providerLabel(const QString &provider)
{
    if (provider == QLatin1String("claude"))
        return QStringLiteral("Claude");
    if (provider == QLatin1String("codex"))
        return QStringLiteral("Codex (ChatGPT)");
    if (provider == QLatin1String("gemini"))
        return QStringLiteral("Gemini (Antigravity)");
    return provider;
}

QString providerLetter(const QString &provider)
{
    if (provider == QLatin1String("claude"))
        return QStringLiteral("C");
    if (provider == QLatin1String("codex"))
        return QStringLiteral("X");
    if (provider == QLatin1String("gemini"))
        return QStringLiteral("G");
    if (provider.isEmpty())
        return QStringLiteral("?");
    // Cuts at a grapheme boundary, so a surrogate pair or a letter with a combining accent stays
    // whole. "local" gives "L".
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, provider);
    const qsizetype end = graphemes.toNextBoundary();
    return provider.left(end > 0 ? end : 1).toUpper();
}

double meterLevel(const PlanUsage &usage)
{
    double level = 0;
    bool any = false;
    for (const PlanWindow &w : usage.windows()) {
        const std::optional<double> p = w.usedPercent();
        // A NaN taken as the first value would survive each later std::max, so non-finite values
        // are dropped before the comparison. Windows at 40, none and 120 give 120, which the clamp
        // below brings to 100.
        if (!p || !std::isfinite(*p))
            continue;
        level = any ? std::max(level, *p) : *p;
        any = true;
    }
    return std::clamp(level, 0.0, 100.0);
}

LevelTone levelTone(double level)
{
    // The higher limit has to be tested first, or 95 and above would stop at amber. A level of
    // 94.6 is amber even though windowPercentText() prints it as "95%".
    if (level >= 95)
        return LevelTone::Red;
    if (level >= 80)
        return LevelTone::Amber;
    return LevelTone::Accent;
}

QColor levelColor(LevelTone tone)
{
    switch (tone) {
    case LevelTone::Red: return StatusColor::red();
    case LevelTone::Amber: return StatusColor::amber();
    case LevelTone::Accent: break;
    }
    return AppColors::accent();
}

QString windowPercentText(std::optional<double> percent)
{
    // The value is not limited here: a window at 120 reads "120%" while the meter stops at 100.
    if (!percent || !std::isfinite(*percent))
        return QStringLiteral("—");
    return QString::number(qint64(std::round(*percent))) + QStringLiteral("%");
}

QString windowDetail(const PlanWindow &window)
{
    QStringList parts;
    // A detail that is not a string is treated like a missing one.
    const QJsonValue detail = window.json().value(QLatin1String("detail"));
    if (detail.isString() && !detail.toString().isEmpty())
        parts.append(::tr(detail.toString()));
    const QString reset = resetText(coerceInt(window.json().value(QLatin1String("resetsAt"))));
    if (!reset.isEmpty())
        parts.append(reset);
    return parts.join(QStringLiteral(" · "));
}

QString meterTooltip(const PlanUsage &usage)
{
    QStringList lines{providerLabel(usage.provider())};
    // Windows without a percentage keep their line and show a dash, whereas meterLevel() skips
    // them.
    for (const PlanWindow &w : usage.windows())
        lines.append(::tr(w.label()) + QStringLiteral(": ") + windowPercentText(w.usedPercent()));
    return lines.join(QLatin1Char('\n'));
}
