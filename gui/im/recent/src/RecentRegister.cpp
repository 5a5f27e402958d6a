/*
 * Puts a factory into the slot of the main window's recent tab; the frame is built only when that
 * factory is called.
 */
#include "quarv/BaseFram.h"
#include "quarv/GuiServices.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMRecentFrame.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The recent conversations tab.
void RegisterRecentFrame(TGuiServices& services) {
  IMMainFramesIn(services).Tab(TIMMainTab::Recent) = [](QWidget* owner) -> TBaseIMMainFrame* {
    return CreateFrame<TIMRecentFrame>(owner);
  };
}

}  // namespace quarv
