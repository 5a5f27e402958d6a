#pragma once

#include "quarv/UserDrawOptions.h"

namespace quarv {

// The draw options of the user lists.
class TNormalUserDrawOptions : public TUserDrawOptions {
 public:
  using TUserDrawOptions::TUserDrawOptions;
};

}  // namespace quarv
