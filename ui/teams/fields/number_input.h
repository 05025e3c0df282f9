#pragma once

// Reading a number the person typed into a limit or price field. An empty field means "no
// value"; anything else must be a plain, finite, non-negative decimal number ("1500000",
// "0.25"). "10k", "abc", "inf" and negative numbers are refused rather than read as no value.

#include <QString>

#include <optional>

struct NumberInput {
  bool empty = false;            // nothing typed (blanks only)
  std::optional<double> value;   // the number, when one was typed and it reads
  bool valid() const { return empty || value.has_value(); }
};

NumberInput parseNumberInput(const QString &text);

// The message for a field whose text does not read: names the (translated) field.
QString numberInputError(const QString &fieldLabel);
