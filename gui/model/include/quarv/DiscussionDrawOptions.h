#pragma once

#include "quarv/BaseDrawOptions.h"

namespace quarv {

// The draw options of the discussion lists.
class TDiscussionDrawOptions : public TBaseDrawOptions {
 public:
  using TBaseDrawOptions::TBaseDrawOptions;
};

}  // namespace quarv
