#include "quarv/GuiServices.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMMainSearchFrame.h"
#include "quarv/IMWindows.h"
#include "quarv/SearchSelUsersTree.h"

namespace quarv {

// The contact search tree, the main window's search results and the contact picker's tree.
void RegisterSearchWindows(TGuiServices& services) {
  IMMainFramesIn(services).SearchFrame = [](QWidget* owner) -> TBaseIMMainFrame* {
    return CreateFrame<TIMMainSearchFrame>(owner);
  };
  services.CreateSelUsersTree = &TSearchSelUsersTree::Create;
}

}  // namespace quarv
