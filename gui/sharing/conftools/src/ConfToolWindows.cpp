#include "quarv/ConfToolWindows.h"

#include "quarv/ConfDataFrames.h"
#include "quarv/ConfVoteFram.h"

namespace quarv {

void RegisterConfToolWindows(TGuiServices& services) {
  ConfDataFramesIn(services).Kind(cdleVote) = [](QWidget* owner) -> TBaseConfMainFrame* {
    return CreateFrame<TConfVoteFrame>(owner);
  };
}

}  // namespace quarv
