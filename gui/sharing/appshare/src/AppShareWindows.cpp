/*
 * Puts a maker in the conference data frames' cdleAppShare slot, which builds the frame for the
 * given owner.
 */
#include "quarv/AppShareWindows.h"

#include "quarv/ConfAppShareFram.h"
#include "quarv/ConfDataFrames.h"

namespace quarv {

void RegisterAppShareWindows(TGuiServices& services) {
  ConfDataFramesIn(services).Kind(cdleAppShare) = [](QWidget* owner) -> TBaseConfMainFrame* {
    return CreateFrame<TConfAppShareFrame>(owner);
  };
}

}  // namespace quarv
