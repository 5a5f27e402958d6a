#pragma once

// The dialog that asks the server for a new discussion with the contacts
// chosen in the contact picker. I am always among the chosen users (put
// back at every check, never removable); OK needs somebody besides me.
// It only sends the request; the new discussion reaches the lists through
// the group events. One dialog at a time, modeless, brought forward when
// asked again.
//
// GUI thread only.

#include <QList>

#include "quarv/BaseDialogFrm.h"

class QScreen;

namespace quarv {

class TGuiTimer;
class TSelUsersFrame;
class TUser;

class TNewDiscussionForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The client area as designed, and the least it may shrink to.
  static constexpr int kWidth = 534;
  static constexpr int kHeight = 411;
  static constexpr int kMinWidth = 534;
  static constexpr int kMinHeight = 411;
  // How often me is put back and OK's state renewed.
  static constexpr int kCheckIntervalMs = 100;

  // The picker offers registered users only (bit n = account type n).
  static constexpr unsigned kPickerAccountTypes = 1u << 1;

  explicit TNewDiscussionForm(QWidget* owner = nullptr);

  // The open dialog or a new one whose picker starts with me and the preset
  // users; preset users given to an open dialog join its chosen users.
  // Centred on the monitor, shown and activated.
  static TNewDiscussionForm* Show(QScreen* monitor, const QList<TUser*>& presetUsers = {});

  void Translate() override;
  // Online and somebody besides me chosen.
  bool CanApply() override;
  // Puts me back among the chosen users (not removable) and enables OK
  // from two chosen users.
  void CheckMe();
  // The chosen users without me, in the picker's order.
  QList<TUser*> ChosenOthers() const;
  TSelUsersFrame* SelUsersFrame() const { return m_selUsers; }

  TGuiTimer* tmCheck;

 private:
  void EmbedPicker(const QList<TUser*>& presetUsers);
  void OkClick();

  TSelUsersFrame* m_selUsers = nullptr;
};

}  // namespace quarv
