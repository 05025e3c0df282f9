/*
 * Reads typed text by trimming it, checking its shape and only then converting it, so refused text
 * ends up neither empty nor with a value.
 */
#include "ui/teams/fields/number_input.h"

#include "core/text/i18n.h"

#include <QRegularExpression>

#include <cmath>

NumberInput parseNumberInput(const QString &text) {
  NumberInput out;
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    out.empty = true;
    return out;
  }
  // Digits with an optional fraction only: no sign, no exponent, no words, no grouping.
  static const QRegularExpression plain(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
  if (!plain.match(t).hasMatch())
    return out;
  bool ok = false;
  const double v = t.toDouble(&ok);
  // A very long run of digits passes the pattern yet can exceed the range of a double.
  if (ok && std::isfinite(v) && v >= 0)
    out.value = v;
  return out;
}

QString numberInputError(const QString &fieldLabel) {
  return ::tr(QStringLiteral("{field}: enter a number without units or signs, or leave it empty"),
              {{QStringLiteral("field"), fieldLabel}});
}
