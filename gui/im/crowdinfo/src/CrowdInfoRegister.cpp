/*
 * Puts the crowd information and join dialogs behind the form openers, so callers reach them
 * through two function objects and need not know the dialog classes.
 */
#include "quarv/ApplyJoinCrowdFrm.h"
#include "quarv/CrowdInfoFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The crowd information and join dialogs.
void RegisterCrowdInfoWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.ShowCrowdInfo = [](TCrowd* crowd, TCrowdInfoPage page) {
    TCrowdInfoForm::ShowCrowdInfo(crowd, page);
  };
  openers.ShowApplyJoin = [](TCrowd* crowd) { TApplyJoinCrowdForm::ShowApplyJoin(crowd); };
}

}  // namespace quarv
