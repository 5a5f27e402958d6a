#pragma once

#include "quarv/BaseDrawOptions.h"
#include "quarv/ConfigClasses.h"

namespace quarv {

// The recent list's options: its sort order and which conversations it
// shows. The selection holds TRecentItem objects.
class TRecentDrawOptions : public TBaseDrawOptions {
 public:
  using TBaseDrawOptions::TBaseDrawOptions;

  TRecentSortType SortType = rstDateTime;
  TRecentViewType ViewType = rvtAll;
};

}  // namespace quarv
