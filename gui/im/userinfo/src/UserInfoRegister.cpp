/*
 * Puts the user dialog behind the ShowUserInfo opener, so callers need the openers only, not the
 * form.
 */
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"
#include "quarv/UserInfoFrm.h"

namespace quarv {

// The user information dialog.
void RegisterUserInfoWindows(TGuiServices& services) {
  FormOpenersIn(services).ShowUserInfo = [](TUser* user) { TUserInfoForm::ShowUserInfo(user); };
}

}  // namespace quarv
