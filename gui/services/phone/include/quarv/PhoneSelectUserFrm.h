#pragma once

// Picks a contact and one of its numbers for the dialer: the contact tree
// of the picker frame (registered users and phone contacts with a number),
// and below it one radio button per number of the chosen contact, checked
// every 200 ms. OK is enabled while a number is offered.
//
// Keyboard: the tree takes the arrow keys, Tab reaches the numbers and the
// buttons, Enter is OK, Esc Cancel.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"

class QRadioButton;

namespace quarv {

class TGuiTimer;
class TSelUsersFrame;
class TUIOwnerComponentDestroyingMsg;

class TPhoneSelectUserForm : public TBaseDialogForm {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties", "ChosenNumber")
  Q_PROPERTY(QString ChosenNumber READ ChosenNumber)

 public:
  static constexpr int kClientWidth = 300;
  static constexpr int kClientHeight = 400;
  // How often the chosen contact is looked at.
  static constexpr int kCheckIntervalMs = 200;

  explicit TPhoneSelectUserForm(QWidget* owner = nullptr);
  ~TPhoneSelectUserForm() override;

  void Translate() override;

  // Modal over the owner; true and the chosen number on OK.
  static bool Execute(QWidget* owner, QString& number);

  // The number of the shown and checked button; empty when none.
  QString ChosenNumber() const;
  void tmCheckTimer();

  TSelUsersFrame* frmSelUsers;
  QWidget* pnlBottom;
  QRadioButton* rbNumber1;
  QRadioButton* rbNumber2;
  TGuiTimer* tmCheck;

 protected:
  bool CanApply() override;
  void DoShow() override;

 private:
  void OnOwnerDestroying(TUIOwnerComponentDestroyingMsg& msg);
};

}  // namespace quarv
