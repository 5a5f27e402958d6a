#pragma once

// The information dialog of one crowd: its basic information for anybody;
// for a member also the member list and his message settings. The creator
// edits and applies; a member only looks (his message settings save at
// once); somebody outside is offered to join. One dialog per crowd, found
// among the open forms by its crowd; it closes when the crowd or its
// creator is destroyed.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"
#include "quarv/BaseOptionsFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/ImageList.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TBaseCrowdInfoFrame;
class TConfigNavigatorFrame;
class TCrowd;
class TGroupBaseInfoReportMsg;
class TGroupDestroyedMsg;
class TImUserDestroyedMsg;
class TReminderAvatarButton;

class TCrowdInfoForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // What OK does.
  enum TOkMode { okApply = 0, okNone = 1, okApplyJoin = 3 };

  static constexpr int kWidth = 514;
  static constexpr int kHeight = 402;
  static constexpr int kCheckIntervalMs = 200;
  static constexpr int kAvatarSize = 116;
  static constexpr int kAvatarMargin = 5;
  static constexpr int kJoinButtonWidth = 150;
  static constexpr int kIconSize = 24;

  explicit TCrowdInfoForm(QWidget* owner = nullptr);
  ~TCrowdInfoForm() override;

  // The open dialog of the crowd or a new one, at the page when one is given
  // and registered, shown and activated.
  static TCrowdInfoForm* ShowCrowdInfo(TCrowd* crowd, const TOptionsFrameClass* page = nullptr);
  static TCrowdInfoForm* ShowCrowdInfo(TCrowd* crowd, TCrowdInfoPage page);
  // The open dialog of the crowd, or null.
  static TCrowdInfoForm* FindCrowdInfoForm(const TCrowd* crowd);

  void SetCrowd(TCrowd* crowd);
  TCrowd* Crowd() const { return m_crowd; }
  TOkMode OkMode() const { return m_okMode; }
  void SelectPage(const TOptionsFrameClass* page);
  // The page in front, or null.
  TBaseCrowdInfoFrame* ActivePage() const;
  bool AnyPageModified() const;
  // Enables a visible Apply exactly when a made page is modified (the check
  // timer's work).
  void UpdateApplyButton();

  void Translate() override;
  bool CanApply() override;
  void DoApply() override;
  void OkClick();

  TOptionsFrameClassCategoryMgr Categories;
  TConfigNavigatorFrame* Navigator = nullptr;
  TMvsPanel* pnlAvatar;
  TReminderAvatarButton* btnAvatar;
  TMvsPanel* pnlNav;
  TMvsPanel* pnlFrames;
  TImageList ilType{kIconSize, kIconSize};
  TGuiTimer* tmCheck;

  QUARV_PUBLISHED_TEXT(ResCrowdSettingsTitleFmt, QStringLiteral("群设置 - %s"));
  QUARV_PUBLISHED_TEXT(ResJoinThisCrowdBtnTitle, QStringLiteral("加入该群"));

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ArrangeJoinButtons();
  void UpdateCaption();
  void RepaintAvatar();
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TCrowd* m_crowd = nullptr;
  TOkMode m_okMode = okApply;
};

}  // namespace quarv
