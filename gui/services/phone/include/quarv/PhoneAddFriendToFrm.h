#pragma once

// Picks one of my phone contacts, to which the dialer adds a number: every
// phone contact of my friend groups once, in a plain list. A double click
// on a row or OK with a row chosen ends the dialog.
//
// Keyboard: the arrow keys move in the list, Enter is OK, Esc Cancel.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QLabel;

namespace quarv {

class TNormalUserListBox;
class TUIOwnerComponentDestroyingMsg;
class TUser;

class TPhoneAddFriendToForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 300;
  static constexpr int kClientHeight = 340;

  explicit TPhoneAddFriendToForm(QWidget* owner = nullptr);
  ~TPhoneAddFriendToForm() override;

  QUARV_PUBLISHED_TEXT(ResSelectNeedAddFriend, QStringLiteral("请选择需要添加到的联系人。"));

  void Translate() override;

  // Modal over the owner; true and the chosen contact on OK.
  static bool Execute(QWidget* owner, TUser*& user);

  // The phone contacts of my friend groups, each once.
  void FillUsers();
  TUser* SelectedUser() const;

  QLabel* lblHeading;
  TNormalUserListBox* lbUsers;

 protected:
  bool CanApply() override;

 private:
  void OnOwnerDestroying(TUIOwnerComponentDestroyingMsg& msg);
};

}  // namespace quarv
