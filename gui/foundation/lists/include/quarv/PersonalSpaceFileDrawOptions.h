#pragma once

#include "quarv/BaseDrawOptions.h"

namespace quarv {

// The draw options of the personal-space file list.
class TPersonalSpaceFileDrawOptions : public TBaseDrawOptions {
 public:
  using TBaseDrawOptions::TBaseDrawOptions;
};

}  // namespace quarv
