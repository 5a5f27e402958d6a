#include "quarv/AddPhoneFriendFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/PhoneVideoCallFrm.h"
#include "quarv/ServiceWindows.h"

namespace quarv {

// The phone contact dialogs of the friends tab and the search, and the SIP
// video call window of the main window's test aid.
void RegisterPhoneWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.EditPhoneFriend = [](QWidget* owner, const QString& caption, TFadexPhone& phone) {
    return TAddPhoneFriendForm::Execute(owner, caption, phone);
  };
  openers.ShowPhoneFriendInfo = [](QWidget* owner, TUser* user) {
    TAddPhoneFriendForm::EditPhoneFriend(owner, user);
  };
  openers.ShowVideoCall = [](const QString& uri) -> QWidget* {
    return TPhoneVideoCallForm::ShowVideoCall(uri);
  };
}

}  // namespace quarv
