#include "quarv/CrowdAcceptRefuseFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The crowd answer dialog.
void RegisterRequestWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.ShowCrowdAcceptRefuse = [](TCrowd* crowd, TUser* user, const QString& reason, int kind) {
    TCrowdAcceptRefuseForm::Execute(crowd, user, reason, kind);
  };
  openers.FindCrowdAcceptRefuse = [](const TCrowd* crowd, const TUser* user, int kind) -> QWidget* {
    return TCrowdAcceptRefuseForm::FindForm(crowd, user, kind);
  };
}

}  // namespace quarv
