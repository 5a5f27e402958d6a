/*
 * Fills the organisation slot of the main-window tab table with a factory that builds the frame
 * for the owner it is given.
 */
#include "quarv/GuiServices.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMOrganizationsFrm.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The organisation tab.
void RegisterOrganizationFrames(TGuiServices& services) {
  IMMainFramesIn(services).Tab(TIMMainTab::Organization) = [](QWidget* owner) -> TBaseIMMainFrame* {
    return CreateFrame<TIMOrganizationsFrame>(owner);
  };
}

}  // namespace quarv
