#pragma once

// TMyConfig: every setting of one user of the client, saved as
// "<user folder>Config.ini" (object XML, root "TMyConfig"). The application
// object creates one at the first login through the per-user settings hook
// (InstallMyConfigFactory) and loads it; forms read it through
// CurrentMyConfig() and call Save right after they changed a setting.
// Guests load it but never save it.
//
// GUI thread only.

#include <memory>

#include "quarv/ConfigClasses.h"
#include "quarv/IMyConfig.h"
#include "quarv/WBDataRecall.h"

namespace quarv {

class TGuiServices;

class TMyConfig : public TQuarvPersistent, public IMyConfig {
  QUARV_RTTI_CLASS()

 public:
  TMyConfig();
  ~TMyConfig() override;

  // Reads Config.ini over the current values when it exists; a fault keeps
  // what was read before it.
  void Load() override;
  // Writes Config.ini (temporary file and rename) when a registered user is
  // logged in; a failure is logged and the settings stay in memory.
  void Save() override;
  // The file's path; empty before a login.
  static QString FileName();

  // ---- IMyConfig ----
  TUserNameShowType UserNameShowType() const override { return m_userShowInfo->UserNameShowType; }
  bool DisableAllSounds() const override { return m_sysSoundInfo->DisableAllSounds; }
  void SetDisableAllSounds(bool value) override { m_sysSoundInfo->DisableAllSounds = value; }
  bool DisableTrayIconFlash() const override { return m_sysSoundInfo->DisableTrayIconFlash; }
  void SetDisableTrayIconFlash(bool value) override { m_sysSoundInfo->DisableTrayIconFlash = value; }
  bool IMHideWhenSnapshot() const override { return m_sysHotkeyInfo->IMHideWhenSnapshot; }
  bool ConfHideWhenSnapshot() const override { return m_sysHotkeyInfo->ConfHideWhenSnapshot; }

  // ---- published, in the order of the file ----
  TWBDataRecall& AppShareWBDataRecall() const { return *m_appShareWBDataRecall; }
  QString CustomColorsText;
  TEmailDetectInfo& EmailDetectInfo() const { return *m_emailDetectInfo; }
  TFileTransInfo& FileTransInfo() const { return *m_fileTransInfo; }
  TFriendMgrInfo& FriendMgrInfo() const { return *m_friendMgrInfo; }
  THistorySecureInfo& HistorySecureInfo() const { return *m_historySecureInfo; }
  TIMChatFormInfo& IMChatFormInfo() const { return *m_imChatFormInfo; }
  TIMConfListFrameInfo& IMConfListFrameInfo() const { return *m_imConfListFrameInfo; }
  TIMCrowdFrameInfo& IMCrowdFrameInfo() const { return *m_imCrowdFrameInfo; }
  TIMDiscussionFrameInfo& IMDiscussionFrameInfo() const { return *m_imDiscussionFrameInfo; }
  TIMFriendsFrameInfo& IMFriendsFrameInfo() const { return *m_imFriendsFrameInfo; }
  TIMMainFormInfo& IMMainFormInfo() const { return *m_imMainFormInfo; }
  TIMPubGroupFrameInfo& IMPubGroupFrameInfo() const { return *m_imPubGroupFrameInfo; }
  TIMRecentFrameInfo& IMRecentFrameInfo() const { return *m_imRecentFrameInfo; }
  QString PhoneConfURL;
  TSysHotkeyInfo& SysHotkeyInfo() const { return *m_sysHotkeyInfo; }
  TSysSoundInfo& SysSoundInfo() const { return *m_sysSoundInfo; }
  TUserConfInfo& UserConfInfo() const { return *m_userConfInfo; }
  TUserReminderInfo& UserReminderInfo() const { return *m_userReminderInfo; }
  TUserReplyInfo& UserReplyInfo() const { return *m_userReplyInfo; }
  TUserShowInfo& UserShowInfo() const { return *m_userShowInfo; }
  TUserSkinInfo& UserSkinInfo() const { return *m_userSkinInfo; }
  TUserStatusInfo& UserStatusInfo() const { return *m_userStatusInfo; }
  TVideoPollingInfo& VideoPollingInfo() const { return *m_videoPollingInfo; }
  TViewPictureInfo& ViewPictureInfo() const { return *m_viewPictureInfo; }
  TWBDataRecall& WBoardWBDataRecall() const { return *m_wboardWBDataRecall; }

 private:
  std::unique_ptr<TWBDataRecall> m_appShareWBDataRecall;
  std::unique_ptr<TEmailDetectInfo> m_emailDetectInfo;
  std::unique_ptr<TFileTransInfo> m_fileTransInfo;
  std::unique_ptr<TFriendMgrInfo> m_friendMgrInfo;
  std::unique_ptr<THistorySecureInfo> m_historySecureInfo;
  std::unique_ptr<TIMChatFormInfo> m_imChatFormInfo;
  std::unique_ptr<TIMConfListFrameInfo> m_imConfListFrameInfo;
  std::unique_ptr<TIMCrowdFrameInfo> m_imCrowdFrameInfo;
  std::unique_ptr<TIMDiscussionFrameInfo> m_imDiscussionFrameInfo;
  std::unique_ptr<TIMFriendsFrameInfo> m_imFriendsFrameInfo;
  std::unique_ptr<TIMMainFormInfo> m_imMainFormInfo;
  std::unique_ptr<TIMPubGroupFrameInfo> m_imPubGroupFrameInfo;
  std::unique_ptr<TIMRecentFrameInfo> m_imRecentFrameInfo;
  std::unique_ptr<TSysHotkeyInfo> m_sysHotkeyInfo;
  std::unique_ptr<TSysSoundInfo> m_sysSoundInfo;
  std::unique_ptr<TUserConfInfo> m_userConfInfo;
  std::unique_ptr<TUserReminderInfo> m_userReminderInfo;
  std::unique_ptr<TUserReplyInfo> m_userReplyInfo;
  std::unique_ptr<TUserShowInfo> m_userShowInfo;
  std::unique_ptr<TUserSkinInfo> m_userSkinInfo;
  std::unique_ptr<TUserStatusInfo> m_userStatusInfo;
  std::unique_ptr<TVideoPollingInfo> m_videoPollingInfo;
  std::unique_ptr<TViewPictureInfo> m_viewPictureInfo;
  std::unique_ptr<TWBDataRecall> m_wboardWBDataRecall;
};

// The logged-in user's settings; null before the first login or while the
// application keeps another settings object (a test's).
TMyConfig* CurrentMyConfig();

// Registers the factory of TMyConfig as the per-user settings hook of the
// application core in the services object.
void InstallMyConfigFactory(TGuiServices& services);

}  // namespace quarv
