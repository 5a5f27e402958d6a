/*
 * Answers questions about the current user, the conference and the users in the model store, and
 * sends notifications over the bus. The senders build a message, pass it to Bus().Send by
 * reference and let it go when they return, so a handler must not keep its address.
 */
#include "quarv/WindowContext.h"

#include "quarv/ConfObject.h"
#include "quarv/QMsgClassRegistry.h"
#include "quarv/User.h"
#include "quarv/UserList.h"

namespace quarv {

bool WindowContext::IsGuestUser() const { return Me() != nullptr && Me()->BaseInfo().AccountType == 2; }

bool WindowContext::IsNoDisturb() { return Conf().CurrentConf() != nullptr && Conf().NoDisturb().Active(); }

// The first match ends the search, and null gives false at once. A user who is in none of the
// searched groups also gives false, even if the application holds that user elsewhere.
bool WindowContext::UserExists(const TUser* user) {
  if (user == nullptr) return false;
  TModelStore& store = Store();
  for (int i = 0; i < store.MyFriendGroups().GetCount(); ++i)
    if (store.MyFriendGroups().GetItem(i)->RefUserList().IndexOf(user) >= 0) return true;
  for (int i = 0; i < store.MyPubGroups().GetCount(); ++i)
    if (store.MyPubGroups().GetItem(i)->ContainsUser(user, true)) return true;
  for (int i = 0; i < store.MyCrowds().GetCount(); ++i)
    if (store.MyCrowds().GetItem(i)->RefUserList().IndexOf(user) >= 0) return true;
  for (int i = 0; i < store.MyDiscussions().GetCount(); ++i)
    if (store.MyDiscussions().GetItem(i)->RefUserList().IndexOf(user) >= 0) return true;
  for (int i = 0; i < store.MyOrgServers().GetCount(); ++i) {
    const TRefPubGroupList& groups = store.MyOrgServers().GetItem(i)->Groups();
    for (int j = 0; j < groups.GetCount(); ++j)
      if (groups.GetItem(j)->ContainsUser(user, true)) return true;
  }
  return false;
}

void WindowContext::SendNewMsg(const TClassInfo& msgClass) {
  std::unique_ptr<TQMsg> msg = TQMsgClassRegistry::Instance().CreateMsg(msgClass);
  // A class for which the registry creates nothing raises an error here, before the null pointer
  // could be dereferenced.
  if (!msg) throw EAssertionFailed(QStringLiteral("WindowContext.SendNewMsg: no message class"));
  Bus().Send(*msg);
}

void WindowContext::MarkUserOnline(TUser* user) {
  if (user == nullptr) return;
  const TUserStatusEnum status = user->IMUserInfo().StoredStatus();
  // A stored status other than offline or online, such as usBuzy, is kept and no notification goes
  // out. A user already online passes, so the notification is sent again.
  if (status != usOffline && status != usOnline) return;
  user->IMUserInfo().SetStatus(usOnline);
  SendUserBaseInfoChanged(user->GetUserID(), TUserBaseInfoTypeSet{ubiStatus});
}

void WindowContext::SendUserBaseInfoChanged(int64_t userId, TUserBaseInfoTypeSet infoTypes) {
  TUIIMUserBaseInfoChangedMsg msg;
  msg.UserID = userId;
  msg.InfoTypes = infoTypes;
  Bus().Send(msg);
}

void WindowContext::SendOwnerComponentDestroying(QObject* form) {
  TUIOwnerComponentDestroyingMsg msg;
  msg.OwnerComponent = form;
  Bus().Send(msg);
}

}  // namespace quarv
