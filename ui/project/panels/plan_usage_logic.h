#pragma once

// The rules of the plan-limits card and the plan meter as plain functions: provider names and
// ring letters, the meter's level and its colour, window percentages and detail lines.

#include <QColor>
#include <QString>

#include <optional>

class PlanUsage;
class PlanWindow;

// "Claude", "Codex (ChatGPT)", "Gemini (Antigravity)"; any other provider is shown as it is.
QString providerLabel(const QString &provider);
// "C", "X", "G"; else the first character of the provider text, upper-cased ("?" for none).
QString providerLetter(const QString &provider);

// The fullest window of a provider: the highest percentage among its windows that have one,
// limited to 0..100 (0 when none has one).
double meterLevel(const PlanUsage &usage);

enum class LevelTone { Accent, Amber, Red };
// Red from 95, amber from 80, else the accent; looks at the unrounded level.
LevelTone levelTone(double level);
QColor levelColor(LevelTone tone);

// "—" for a window without a percentage, else the percentage rounded half away from zero and "%".
QString windowPercentText(std::optional<double> percent);
// The window's translated "detail" and its reset text, empty parts left out, joined by " · ".
QString windowDetail(const PlanWindow &window);
// The meter's tooltip: the provider's label, then one "{window}: {percent}" line per window.
QString meterTooltip(const PlanUsage &usage);
