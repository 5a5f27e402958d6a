#pragma once

#include <QWidget>

#include "quarv/BaseDrawOptions.h"

namespace quarv {

// The draw options of the call history: the rows' font is grey.
class TPhoneDrawOptions : public TBaseDrawOptions {
 public:
  explicit TPhoneDrawOptions(QWidget* owningControl = nullptr);
};

}  // namespace quarv
