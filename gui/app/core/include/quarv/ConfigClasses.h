#pragma once

// The settings classes that TMyConfig holds, one object of each (the
// ConfigClasses unit). Each is a persistable object: its published
// properties are its whole saved state, in the order of the Config.ini
// elements. Defaults are set by the constructors.
//
// Stored forms that other windows and older files rely on: hot keys are
// Windows-style integers (THotKeyMap), colours are TColor integers,
// sound files and the receive folder are absolute paths.
//
// GUI thread only.

#include <QString>
#include <memory>

#include "quarv/BaseDrawOptions.h"
#include "quarv/GdipTypes.h"
#include "quarv/ModelContext.h"
#include "quarv/QuarvFont.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/QuarvStr.h"
#include "quarv/UserStatus.h"

namespace quarv {

class TUser;

QUARV_ENUM(TCloseActionEnum, caeHideToTray, caeExitApp)
QUARV_ENUM(TKeySendMode, ksmEnter, ksmCtrlEnter)
QUARV_ENUM(TOnlineStatusType, ostSystem, ostCustom)
QUARV_ENUM(TOnlineReminderType, ortReminderNone, ortReminderAll, ortReminderCustom)
QUARV_ENUM(TChatMsgShowMode, cmsmBalloon, cmsmRichView)
QUARV_ENUM(TCloseCombineChatFormMode, ccmloseCurrentChat, ccmCloseAllChat)
QUARV_ENUM(TRecentSortType, rstDateTime, rstOnlineStatus)
QUARV_ENUM(TRecentViewType, rvtAll, rvtUsers, rvtGroups)
QUARV_ENUM(TVideoPollingMode, vpmAuto, vpmManual)

// The list views' avatar size is the foundation's enumeration; its saved names.
inline const TEnumInfo& QuarvEnumInfo(TAvatarSizeEnum) {
  static const TEnumInfo info(QStringLiteral("TAvatarSizeEnum"), "aseBig, aseSmall");
  return info;
}

// The application-workspace system colour, the picture viewer's background.
constexpr TColor clAppWorkSpace = kSystemColorFlag | 12;

// A colour as drawn: plain colours unchanged, system colours as fixed RGB
// values (0x00BBGGRR), so that a picture looks the same on every desktop.
TColor ResolveConfigColor(TColor color);

class TIMMainFormInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  bool AutoHide = true;
  TCloseActionEnum CloseAction = caeHideToTray;
  bool ShowTrayIcon = true;
  // Windows kept on top are not offered: always reads False.
  bool StayOnTop() const { return false; }
  void SetStayOnTop(bool) {}
};

class TSysHotkeyInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TSysHotkeyInfo();
  bool ConfHideWhenSnapshot = false;
  bool IMHideWhenSnapshot = false;
  int PickMsgHotkey = 0;
  bool ReminderWhenHotkeyError = true;
  TKeySendMode SendMsgMode = ksmCtrlEnter;
  int SnapshotHotkey = 0;
};

class TSysSoundInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // The six sounds switched on, each its file in the shipped "Sounds/".
  TSysSoundInfo();

  // As a document of its own the six files are written relative to the
  // shipped folder (outside it they stay absolute) and expanded when read.
  void SaveToXmlNode(TXmlNode* node) const override;
  void LoadFromXmlNode(const TXmlNode* node) override;

  bool DisableAllSounds = false;
  bool DisableTrayIconFlash = false;
  bool FriendMsgSoundEnabled = true;
  QString FriendMsgSoundFile;
  bool FriendOnlineSoundEnabled = true;
  QString FriendOnlineSoundFile;
  bool GroupMsgSoundEnabled = true;
  QString GroupMsgSoundFile;
  bool MediaInviteSoundEnabled = true;
  QString MediaInviteSoundFile;
  bool PhoneKeySoundEnabled = true;
  QString PhoneKeySoundFile;
  bool SysMsgSoundEnabled = true;
  QString SysMsgSoundFile;
};

class TUserStatus : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString Desc() const { return m_desc; }
  // Line breaks are removed: a status text is one line.
  void SetDesc(const QString& value);
  TUserStatusEnum Status = usOffline;
  TOnlineStatusType StatusType = ostSystem;

  // A custom entry's text; the status name for a system entry.
  QString GetDisplayText() const;

 private:
  QString m_desc;
};

class TUserStatusList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // The five system entries, usOnline to usHidden.
  TUserStatusList();
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  // The file can add custom entries but never change the system ones.
  void LoadFromXmlNode(const TXmlNode* node) override;
  TUserStatus* GetItem(int index) const {
    return static_cast<TUserStatus*>(TQuarvObjectList::GetItem(index));
  }
  TUserStatus* AddCustom(TUserStatusEnum status, const QString& text);
  // By status, system before custom, then text without regard to case.
  void SortEntries();

 private:
  void AddSystemEntries();
};

class TUserStatusInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TUserStatusInfo();
  ~TUserStatusInfo() override;
  TUserStatusList& UserStatusList() const { return *m_userStatusList; }

 private:
  std::unique_ptr<TUserStatusList> m_userStatusList;
};

class TUserReplyInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TUserReplyInfo();
  ~TUserReplyInfo() override;
  // The text at AutoReplyIndex, else the first, else empty.
  QString GetAutoReplyText() const;

  bool AutoReplyChecked = false;
  int AutoReplyIndex = -1;
  TQuarvStrList& AutoReplyList() const { return *m_autoReplyList; }
  TQuarvStrList& FastReplyList() const { return *m_fastReplyList; }

 private:
  std::unique_ptr<TQuarvStrList> m_autoReplyList;
  std::unique_ptr<TQuarvStrList> m_fastReplyList;
};

class TUserReminderInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TUserReminderInfo();
  ~TUserReminderInfo() override;
  bool NeedOnlineReminder(int64_t userId) const;
  bool NeedOnlineReminder(const TUser* user) const;

  bool AutoShowMsgReminder = true;
  TOnlineReminderType OnlineReminderType = ortReminderNone;
  TQuarvStrList& ReminderUserCodes() const { return *m_reminderUserCodes; }

 private:
  std::unique_ptr<TQuarvStrList> m_reminderUserCodes;
};

class TIMChatFormInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TIMChatFormInfo();
  ~TIMChatFormInfo() override;

  bool AcceptDither = true;
  bool AutoShowForm = false;
  bool ChatCombineMsgMode = false;
  int ChatingItemListBoxWidth = 120;
  TChatMsgShowMode ChatMsgShowMode = cmsmBalloon;
  TCloseCombineChatFormMode CloseCombineChatFormMode = ccmloseCurrentChat;
  bool CloseFormWhenESC = false;
  // Combined chat windows stay off: always reads False.
  bool CombineChatForm() const { return false; }
  void SetCombineChatForm(bool value) { m_combineChatForm = value; }
  int ConfChatEditorHeight = 150;
  bool ConfirmWhenESC = true;
  TQuarvFont& DefChatFont() const { return *m_defChatFont; }
  bool NeedAlertWhenCloseCombinForm = true;
  bool ShowSideBar = true;

 private:
  bool m_combineChatForm = false;
  std::unique_ptr<TQuarvFont> m_defChatFont;
};

class TFileTransInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // DefSavePath = "<user folder>FileRecv/" (empty before a login).
  TFileTransInfo();
  // As a document of its own the folder is relative to the shipped folder.
  void SaveToXmlNode(TXmlNode* node) const override;
  void LoadFromXmlNode(const TXmlNode* node) override;
  QString DefSavePath;
};

class TFriendMgrInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TFriendMgrInfo();
  ~TFriendMgrInfo() override;
  bool IsShieldMsgUserID(int64_t userId) const;
  bool IsShieldMsgUser(const TUser* user) const;
  TQuarvStrList& ShieldMsgUserCodes() const { return *m_shieldMsgUserCodes; }

 private:
  std::unique_ptr<TQuarvStrList> m_shieldMsgUserCodes;
};

class THistorySecureInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  bool AutoDelHistoryWhenExitApp = false;
  bool ConfirmWhenAutoDelete = false;
};

class TUserSkinInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int SkinHueOffset = 0;
  QString SkinPathName = QStringLiteral("Default");
  int SkinSaturation = 0;
};

class TUserConfInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TUserConfInfo();
  ~TUserConfInfo() override;
  TQuarvFont& DefChatFont() const { return *m_defChatFont; }

 private:
  std::unique_ptr<TQuarvFont> m_defChatFont;
};

class TViewPictureInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TColor BgColor = clAppWorkSpace;
};

// The list views' shared options.
class TBaseFrameInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  bool AvatarSelBig = true;
  TAvatarSizeEnum AvatarSize = aseSmall;
};

class TIMFriendsFrameInfo : public TBaseFrameInfo {
  QUARV_RTTI_CLASS()

 public:
  int FriendCount = 0;
  bool ShowFreshText = false;
  bool ShowMe = false;
  bool ShowOfflineUsers = true;
};

class TIMPubGroupFrameInfo : public TBaseFrameInfo {
  QUARV_RTTI_CLASS()

 public:
  bool ShowFreshText = false;
  bool ShowOfflineUsers = true;
};

class TIMConfListFrameInfo : public TBaseFrameInfo {
  QUARV_RTTI_CLASS()
};

class TIMCrowdFrameInfo : public TBaseFrameInfo {
  QUARV_RTTI_CLASS()
};

class TIMDiscussionFrameInfo : public TBaseFrameInfo {
  QUARV_RTTI_CLASS()
};

class TIMRecentFrameInfo : public TBaseFrameInfo {
  QUARV_RTTI_CLASS()

 public:
  TRecentSortType SortType = rstDateTime;
  TRecentViewType ViewType = rvtAll;
};

class TVideoPollingInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int AutoInterval = 60;
  bool IncludeLocal = true;
  bool PollingAll = true;
  int PollingCount = 1;
  TVideoPollingMode PollingMode = vpmAuto;
  // The users chosen for manual polling: never saved.
  QStringList PolledUsers;
};

class TUserShowInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TUserNameShowType UserNameShowType = unsMemoName;
};

class TEmailDetectInfo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // The clear mail password; empty when none is stored or it does not open.
  QString GetPassword() const;
  // PasswordEn := the sealed text of the password store (never clear).
  void SetPassword(const QString& text);
  // Starts or stops the mail check through the e-mail sender.
  void ApplyDetect() const;

  QString Email;
  bool Enabled = false;
  int IMAPPort = 143;
  QString IMAPServer;
  int IntervalSeconds = 900;
  int64_t LastEmailDateUTCBk = 0;
  int MailServerTypeInt = 0;
  QString PasswordEn;
  int POP3Port = 110;
  QString POP3Server;
  bool UseSSL = false;
  QString WebEmailURL;
};

}  // namespace quarv
