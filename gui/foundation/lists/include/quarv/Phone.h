#pragma once

// One call of the call history: its record and the name of the party. The
// row is painted by the data model's phone painter in the services object
// (without one the number is written).
//
// GUI thread only.

#include <QDateTime>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>

#include "quarv/DrawObject.h"
#include "quarv/PhoneDrawOptions.h"
#include "quarv/SipHistoryRecord.h"

namespace quarv {

class TPhone : public TDrawObject {
 public:
  void Draw(QPainter& g, TPhoneDrawOptions& options, const QRect& rect, int left, bool hot) const;
  // The party's name and number, as the row shows them without a painter.
  QString Caption() const;

  TSipHistoryRecord Record;
  QString UserName;
};

}  // namespace quarv
