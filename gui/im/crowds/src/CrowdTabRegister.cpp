#include "quarv/GuiServices.h"
#include "quarv/IMCrowdDiscussionFrame.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The crowds and discussions tab: both lists and their pages.
void RegisterCrowdDiscussionFrame(TGuiServices& services) {
  IMMainFramesIn(services).Tab(TIMMainTab::CrowdDiscussion) = [](QWidget* owner) -> TBaseIMMainFrame* {
    return CreateFrame<TIMCrowdDiscussionFrame>(owner);
  };
}

}  // namespace quarv
