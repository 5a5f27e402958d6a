#pragma once

#include <QWidget>

#include "quarv/BaseDrawOptions.h"

namespace quarv {

// The draw options of the call history: the rows' font, and a grey copy of
// it for the second line.
class TPhoneDrawOptions : public TBaseDrawOptions {
 public:
  explicit TPhoneDrawOptions(QWidget* owningControl = nullptr);

  TQuarvFont& GrayFont() { return m_grayFont; }

 private:
  TQuarvFont m_grayFont;
};

}  // namespace quarv
