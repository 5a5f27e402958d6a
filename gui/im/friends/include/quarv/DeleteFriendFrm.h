#pragma once

// The question before a friend is deleted: the user in a one-row list with
// a big avatar; a click on him opens his information dialog.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"

class QLabel;

namespace quarv {

class TNormalUserListBox;
class TUser;

class TDeleteFriendForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 320;
  static constexpr int kClientHeight = 142;

  explicit TDeleteFriendForm(QWidget* owner = nullptr);
  ~TDeleteFriendForm() override;

  void Translate() override;
  void SetUser(TUser* user);

  // Modal; true when closed with OK. A missing owner is a fault.
  static bool Execute(QWidget* owner, TUser* user);

  QLabel* lblPrompt;
  TNormalUserListBox* lbUsers;
};

}  // namespace quarv
