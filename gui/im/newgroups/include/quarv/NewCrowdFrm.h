#pragma once

// The dialog that asks the server for a new crowd: its name, who may join
// it, and the contacts invited at once (the contact picker). It only sends
// the request; the new crowd reaches the lists through the group events.
// One dialog at a time, modeless, brought forward when asked again.
//
// GUI thread only.

#include "quarv/AuthType.h"
#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScreen;

namespace quarv {

class TSelUsersFrame;

class TNewCrowdForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The client area as designed, and the least it may shrink to.
  static constexpr int kWidth = 534;
  static constexpr int kHeight = 461;
  static constexpr int kMinWidth = 534;
  static constexpr int kMinHeight = 411;
  // Every new crowd has room for this many members.
  static constexpr int kCrowdSize = 500;
  static constexpr int kMaxNameLength = 30;

  // The picker offers registered users only (bit n = account type n).
  static constexpr unsigned kPickerAccountTypes = 1u << 1;

  explicit TNewCrowdForm(QWidget* owner = nullptr);

  // The open dialog or a new one (with its picker), centred on the monitor,
  // shown and activated.
  static TNewCrowdForm* Show(QScreen* monitor);

  void Translate() override;
  // Online and a name that is not blank; else tells why and keeps the dialog.
  bool CanApply() override;
  // The join policy the radio buttons choose.
  TAuthTypeEnum JoinPolicy() const;
  TSelUsersFrame* SelUsersFrame() const { return m_selUsers; }

  QGroupBox* gbxCrowdProps;
  QLabel* lblSubject;
  QLineEdit* edtCrowdName;
  QWidget* pnlCrowdAuthType;
  QLabel* lblCrowdAuthType;
  QRadioButton* rbNeedAuthAllowAll;
  QRadioButton* rbNeedAuthNeedCheck;
  QRadioButton* rbNeedAuthDisallowAll;
  QGroupBox* gbxSelUsers;
  QWidget* pnlUsers;

  QUARV_PUBLISHED_TEXT(ResCrowdNameCannotBeEmpty, QStringLiteral("请输入群名称。"));

 protected:
  void DoShow() override;

 private:
  void EmbedPicker();
  void OkClick();

  TSelUsersFrame* m_selUsers = nullptr;
};

}  // namespace quarv
