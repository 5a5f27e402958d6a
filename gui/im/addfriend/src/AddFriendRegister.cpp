#include "quarv/AddFriendFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The add-friend dialog: opened for a user, found by user id, handed the
// friend events of windows that saw them first.
void RegisterAddFriendWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.ShowAddFriend = [](TUser* user) { TAddFriendForm::ShowAddFriend(user); };
  openers.FindAddFriendForm = [](int64_t userId) -> QWidget* {
    return TAddFriendForm::FindAddFriendForm(userId);
  };
  openers.HandAddFriendInvite = [](TUser* user, TQMsg& event) -> QWidget* {
    return TAddFriendForm::HandEvent(user, event);
  };
}

}  // namespace quarv
