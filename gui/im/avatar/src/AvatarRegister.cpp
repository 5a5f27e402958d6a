/*
 * Fills in the shared opener for the avatar dialog, so callers can show it without knowing its
 * class.
 */
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"
#include "quarv/UserChangeAvatarFrm.h"

namespace quarv {

// The avatar dialog.
void RegisterAvatarWindows(TGuiServices& services) {
  FormOpenersIn(services).ShowAvatarDialog = [](QWidget* owner) {
    TUserChangeAvatarForm::ShowAvatarDialog(owner);
  };
}

}  // namespace quarv
