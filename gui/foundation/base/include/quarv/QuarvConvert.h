#pragma once

// Text forms of numbers shared by the XML document, persistence and the
// settings readers. Floats are always written with "." and read with "." or
// ",", so a file from a client with other regional settings still loads.

#include <QString>
#include <cstdint>

namespace quarv {

// General format with up to 15 significant digits ("0.1", "1E15", "1.5E-7").
QString FloatToText(double value);
// "." or "," as the decimal separator; false (value untouched) when unparsable.
bool TryTextToFloat(const QString& text, double& value);
// A decimal 64-bit integer with an optional sign; false when unparsable.
bool TryTextToInt64(const QString& text, int64_t& value);

}  // namespace quarv
