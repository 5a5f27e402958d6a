#include "quarv/AddPhoneFriendFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/PhoneMainFrm.h"
#include "quarv/PhoneVideoCallFrm.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ServiceWindows.h"
#include "quarv/SipMsgs.h"

namespace quarv {

// The dialer, found, opened for a user or a number and handed an incoming
// call; the phone contact dialogs of the friends tab and the search; the SIP
// video call window of the main window's test aid.
void RegisterPhoneWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.FindPhoneForm = []() -> QWidget* { return TQuarvVclfn::FindForm<TPhoneMainForm>(); };
  openers.ShowPhone = [](TUser* user, const QString& number) -> QWidget* {
    return TPhoneMainForm::ShowAndCall(user, number);
  };
  openers.HandPhoneEvent = [](QWidget* form, TQMsg& event) {
    auto* phone = qobject_cast<TPhoneMainForm*>(form);
    if (auto* invite = dynamic_cast<TSipImChatInviteMsg*>(&event); phone != nullptr && invite != nullptr)
      phone->OnSipInvite(*invite);
  };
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
