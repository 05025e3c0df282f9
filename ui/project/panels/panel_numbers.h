#pragma once

#include <QString>

#include <optional>

// A number the person typed: blanks around it ignored, then an integer or a decimal number
// ("150", "2.5", "-3", "1e6"). Anything else answers none: "50k", "50,000", "inf", "nan",
// an empty text, and numbers too large to be finite.
std::optional<double> parseNumber(const QString &text);

// A number as a field shows it: integers without a fraction ("2000000"), others in their
// shortest form ("2.5").
QString printNumber(double value);

// value ÷ limit × 100 for a usage bar; a limit of 0 (or below) counts as reached when anything
// was used and as empty otherwise, so no view ever divides by zero.
double percentOf(double value, double limit);
