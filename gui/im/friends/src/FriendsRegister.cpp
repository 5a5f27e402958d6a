/*
 * Installs the factory of the friends tab; the frame itself is created when the factory is called.
 */
#include "quarv/GuiServices.h"
#include "quarv/IMFriendsFrame.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The friends tab.
void RegisterFriendsFrame(TGuiServices& services) {
  IMMainFramesIn(services).Tab(TIMMainTab::Friends) = [](QWidget* owner) -> TBaseIMMainFrame* {
    return CreateFrame<TIMFriendsFrame>(owner);
  };
}

}  // namespace quarv
