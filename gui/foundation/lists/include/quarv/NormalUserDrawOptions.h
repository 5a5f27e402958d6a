#pragma once

#include "quarv/BaseDrawOptions.h"

namespace quarv {

// The draw options of the user lists.
class TNormalUserDrawOptions : public TBaseDrawOptions {
 public:
  using TBaseDrawOptions::TBaseDrawOptions;
};

}  // namespace quarv
