#pragma once

#include "quarv/BaseDrawOptions.h"

namespace quarv {

// The draw options of the crowd lists.
class TCrowdDrawOptions : public TBaseDrawOptions {
 public:
  using TBaseDrawOptions::TBaseDrawOptions;

  // The crowd's id follows its name (the search results ask for it).
  bool ShowCrowdID = false;
};

}  // namespace quarv
