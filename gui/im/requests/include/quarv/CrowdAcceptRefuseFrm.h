#pragma once

// The crowd answer dialog: a user invites me into a crowd (kind 0) or
// applies to join my crowd (kind 1); I accept, or refuse with a reason of
// up to 50 characters. One dialog per crowd, user and kind, modeless; it
// closes on OK (after sending the answer), on Cancel, when the crowd is
// dissolved and when the crowd creator's account is deleted.
//
// GUI thread only.

#include "quarv/BaseGroupMsgForm.h"
#include "quarv/PublishedText.h"

class QLineEdit;
class QRadioButton;

namespace quarv {

class TCrowd;
class TGroupDestroyedMsg;
class TImUserDestroyedMsg;
class TUser;

class TCrowdAcceptRefuseForm : public TBaseGroupMsgForm {
  Q_OBJECT

 public:
  static constexpr int kKindInvite = 0;
  static constexpr int kKindApply = 1;
  static constexpr int kClientWidth = 396;
  static constexpr int kClientHeight = 316;
  static constexpr int kAvatarSize = 60;
  static constexpr int kMaxReasonLength = 50;

  explicit TCrowdAcceptRefuseForm(QWidget* owner = nullptr);

  // The open dialog of the crowd, user and kind, or a new one; filled with
  // the message, shown and activated. Null for a missing crowd or user.
  static TCrowdAcceptRefuseForm* Execute(TCrowd* crowd, TUser* user, const QString& reason, int kind);
  static TCrowdAcceptRefuseForm* FindForm(const TCrowd* crowd, const TUser* user, int kind);
  // The crowd as the payload document the invitation answers carry.
  static QString CrowdXml(const TCrowd& crowd);

  TCrowd* Crowd() const { return m_crowd; }
  TUser* User() const { return m_user; }
  int Kind() const { return m_kind; }
  void OkClick();
  void Translate() override;

  QRadioButton* rbAccept = nullptr;
  QRadioButton* rbRefuse = nullptr;
  QLineEdit* edtReason = nullptr;

  QUARV_PUBLISHED_TEXT(ResPleaseInputRefuseReason, QStringLiteral("请输入拒绝理由"));

 private:
  void ShowMessage(const QString& reason);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TCrowd* m_crowd = nullptr;
  TUser* m_user = nullptr;
  int m_kind = kKindInvite;
};

}  // namespace quarv
