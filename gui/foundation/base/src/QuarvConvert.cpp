/*
 * Converts numbers to text and back, whatever the regional settings are. The two Try functions
 * ignore surrounding blanks; on text they cannot read they return false and leave the caller's
 * value as it was.
 */
#include "quarv/QuarvConvert.h"

#include <QLocale>
#include <cmath>

namespace quarv {

QString FloatToText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Also catches negative zero, which would otherwise come out as "-0".
  if (value == 0) return QStringLiteral("0");
  // QString::number uses the C locale whatever the process locale is.
  QString text = QString::number(value, 'g', 15);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e >= 0) {
    // Going through an integer drops the plus sign and leading zeros: "1e+20" becomes "1E20" and
    // "1e-07" becomes "1E-7".
    const int exponent = text.mid(e + 1).toInt();
    text = text.left(e) + QLatin1Char('E') + QString::number(exponent);
  }
  return text;
}

bool TryTextToFloat(const QString& text, double& value) {
  QString t = text.trimmed();
  if (t.isEmpty()) return false;
  const QString upper = t.toUpper();
  if (upper == QLatin1String("NAN")) {
    value = std::nan("");
    return true;
  }
  if (upper == QLatin1String("INF") || upper == QLatin1String("+INF")) {
    value = HUGE_VAL;
    return true;
  }
  if (upper == QLatin1String("-INF")) {
    value = -HUGE_VAL;
    return true;
  }
  // A comma counts as the decimal separator, not as grouping: "1,5" reads as 1.5, while "1,234.5"
  // turns into "1.234.5" and is refused.
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  for (QChar c : t) {
    // Only digits, one separator, a sign and an exponent.
    if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
          c == QLatin1Char('e') || c == QLatin1Char('E'))) {
      return false;
    }
  }
  bool ok = false;
  const double parsed = QLocale::c().toDouble(t, &ok);
  if (!ok) return false;
  value = parsed;
  return true;
}

bool TryTextToInt64(const QString& text, int64_t& value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  // A number outside the 64-bit range clears ok as well, so it is refused and not clamped.
  const qlonglong parsed = t.toLongLong(&ok, 10);
  if (!ok) return false;
  value = parsed;
  return true;
}

}  // namespace quarv
