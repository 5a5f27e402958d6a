#pragma once

// Calendar dates as TDateTime day numbers (days since 30 December 1899).

#include <QDate>
#include <cmath>

#include "quarv/QuarvRtti.h"

namespace quarv::modeldates {

inline QDate ZeroDate() { return QDate(1899, 12, 30); }
inline TDateTime FromDate(const QDate& date) { return static_cast<TDateTime>(ZeroDate().daysTo(date)); }
inline QDate ToDate(TDateTime value) { return ZeroDate().addDays(static_cast<qint64>(std::floor(value))); }

}  // namespace quarv::modeldates
