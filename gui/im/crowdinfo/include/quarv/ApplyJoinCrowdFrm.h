#pragma once

// The request to join a crowd: the crowd and its creator as links, and a
// reason the creator reads when the crowd needs verification. OK sends the
// request unless the crowd admits nobody or was dissolved, tells the user
// the outcome and closes. One dialog per crowd; it closes when the crowd or
// its creator is destroyed.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QLabel;

namespace quarv {

class TCrowd;
class TGroupDestroyedMsg;
class TImUserDestroyedMsg;
class TLimitLengthDemo;
class TReminderAvatarButton;

class TApplyJoinCrowdForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kMaxReasonLength = 100;
  static constexpr int kAvatarSize = 116;
  static constexpr int kAvatarMargin = 5;

  explicit TApplyJoinCrowdForm(QWidget* owner = nullptr);

  // The open join dialog of the crowd or a new one, shown and activated.
  static TApplyJoinCrowdForm* ShowApplyJoin(TCrowd* crowd);
  static TApplyJoinCrowdForm* FindApplyJoinForm(const TCrowd* crowd);

  void SetCrowd(TCrowd* crowd);
  TCrowd* Crowd() const { return m_crowd; }
  void Translate() override;
  void OkClick();
  void CrowdNameClick();
  void CreatorClick();

  TReminderAvatarButton* btnAvatar;
  // Links: a click, Enter or Space opens the crowd's or the creator's information.
  QLabel* lblCrowdName;
  QLabel* lblCreator;
  QLabel* lblNeedAuth;
  TLimitLengthDemo* memNeedAuth;

  QUARV_PUBLISHED_TEXT(ResJoinCrowdRefused, QStringLiteral("群管理员拒绝了您的加群请求。"));
  QUARV_PUBLISHED_TEXT(ResJoinCrowdSentOk, QStringLiteral("您的加群请求已经发送成功。"));
  QUARV_PUBLISHED_TEXT(ResApplyJoinCrowdInfoFmt, QStringLiteral("您将申请加入群：%s"));
  QUARV_PUBLISHED_TEXT(ResCrowdCreatorFmt, QStringLiteral("创建人：%s"));

 private:
  void ShowCrowd();
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TCrowd* m_crowd = nullptr;
};

}  // namespace quarv
