#pragma once

// TPalvoApp: the GUI program's application object, one per process,
// reached through PalvoApp(). It owns the registries and my own lists
// (TModelStore), the command senders, the conference, sharing and drag
// state, the module flags, me, the per-user settings and the user database.
// It is the first subscriber of the GUI bus: it sees every login result and
// model report before any window (PalvoAppHandlers.cpp), keeps the model in
// step and turns raw reports into the GUI's change notifications.
//
// Life of the process:
//   creation  subscribes the handlers, makes the state objects and the
//             registries, sets the server clock to the local clock and the
//             bus's log hook, and fills the services object's seams;
//   Start     starts the facade on the data folder and registers the
//             seventeen callback records, once;
//   login     the first successful login result creates me, the settings
//             and the user database; a later one (after a lost connection)
//             only marks me online again;
//   Restart   starts the program again ("LogoutToLogin" or "GuestJoinConf"
//             and this process id, as separate arguments), then Stop;
//   Stop      shuts the bus down, tells the hidden main form, writes what
//             is queued (history, settings, log) and ends the process with
//             exit code 0 through the exit function, without waiting for
//             the core's threads.
//
// The server clock runs on a 64-bit monotonic tick: it never wraps.
//
// GUI thread only, like everything the bus delivers.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "namedlock/NamedLock.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/IMyConfig.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/Modules.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/UIQMsgs.h"

namespace quarv {

class TAppShareObject;
class TCmdSenders;
class TConfObject;
class TDragObject;
class TGroupFileTransRecordList;
class TRefUserList;
class TUserDB;
class TViewLogForm;

class TImUserDestroyedMsg;
class TImMeLoginResultMsg;
class TImServerDisconnectedMsg;
class TImOfflineDataReportBeginMsg;
class TImOfflineDataReportEndMsg;
class TGroupListReportBeginMsg;
class TGroupListReportEndMsg;
class TGroupListReportMsg;
class TGroupUserListReportMsg;
class TServerGroupListReportMsg;
class TServerDeletedMsg;
class TServerAllDeletedMsg;
class TGroupAddedMsg;
class TGroupBaseInfoReportMsg;
class TImUserBaseInfoReportMsg;
class TImUserStatusReportMsg;
class TImUserAvatarReportMsg;
class TImModiftyFriendMemoNameResultMsg;
class TConfApplyPermissionMsg;
class TConfPermissionGrantedMsg;
class TConfAllSpeakMutedMsg;
class TConfChairChangedMsg;
class TVideoEnumDeviceMsg;
class TVideoUserDevicesReportMsg;
class TAudioEnumDeviceMsg;
class TWBoardDestroyedMsg;
class TWBoardPageAddedMsg;
class TAppShareRecvControlDataMsg;
class TFadexConf;
class TFadexDeviceList;
class TFadexVideoIn;

// The guest instance's lock name.
inline constexpr char kGuestLockName[] = "{F0F567D0-340C-435C-8D85-467301CA8D05}";

class TPalvoApp : public QObject, public ModelContext, public ModelRequests, public CmdSenderContext {
  Q_OBJECT

 public:
  // The clocks the application reads: a monotonic millisecond tick and the
  // local clock in UTC Unix seconds. Empty members take the real ones.
  struct TClock {
    std::function<int64_t()> TickMs;
    std::function<int64_t()> UtcSeconds;
  };
  using ExitFunction = std::function<void(int exitCode)>;

  // bus: the process's bus unless a test gives its own.
  explicit TPalvoApp(TClock clock = {}, TQMsgMonitor* bus = nullptr);
  ~TPalvoApp() override;
  TPalvoApp(const TPalvoApp&) = delete;
  TPalvoApp& operator=(const TPalvoApp&) = delete;

  // ---- the registries and my lists ----
  TAllConfList& AllConfs() { return m_store.AllConfs(); }
  TAllUserList& AllUsers() { return m_store.AllUsers(); }
  TAllCrowdList& AllCrowds() { return m_store.AllCrowds(); }
  TAllDiscussionList& AllDiscussions() { return m_store.AllDiscussions(); }
  TAllFriendGroupList& AllFriendGroups() { return m_store.AllFriendGroups(); }
  TAllPubGroupList& AllPubGroups() { return m_store.AllPubGroups(); }
  TAllOrgServerList& AllOrgServers() { return m_store.AllOrgServers(); }
  TRefFriendGroupList& MyFriendGroups() { return m_store.MyFriendGroups(); }
  TRefPubGroupList& MyPubGroups() { return m_store.MyPubGroups(); }
  TRefCrowdList& MyCrowds() { return m_store.MyCrowds(); }
  TRefDiscussionList& MyDiscussions() { return m_store.MyDiscussions(); }
  TRefOrgServerList& MyOrgServers() { return m_store.MyOrgServers(); }
  TRefConfList& MyConfs() { return m_store.MyConfs(); }
  // The users reported for the special group type gtOtherUsers.
  TRefUserList& OtherUsers() { return *m_otherUsers; }

  // ---- owned parts ----
  TCmdSenders& CmdSenders() override { return *m_cmdSenders; }
  TConfObject& Conf() override { return *m_conf; }
  TAppShareObject& AppShare() override { return *m_appShare; }
  TDragObject& DragObject() { return *m_dragObject; }
  TModules Modules;
  TGroupFileTransRecordList& GroupFileTransRecords() { return *m_groupFileTransRecords; }
  // The current user's settings: the defaults until the first login.
  IMyConfig& MyConfig() { return *m_myConfig; }
  // The user database; null before the first login and when it could not
  // be opened (the client then runs without storage).
  TUserDB* MyUserDB() const override { return m_userDB.get(); }
  TQMsgMonitor& Bus() { return *m_bus; }
  // The process's API log viewer, which the bus's log hook feeds.
  TViewLogForm* ViewLogForm() { return m_viewLog; }

  // ---- state ----
  // 0 normal user, 1 guest; set by the login window before a guest join.
  uint8_t GuestMode = 0;
  bool GroupListReporting = false;
  bool OfflineDataReporting = false;
  bool Started = false;
  bool StartResult = false;
  bool QuietNoticePending = false;
  bool VoiceMsgRecording = false;
  // The folder of the skin in force (with a trailing "/").
  QString SkinPath;
  // The password of this session's login: memory only, never logged or saved.
  QString Password;

  // ---- operations ----
  bool Start();
  void Restart();
  void Stop();
  bool IsOnline() const { return m_loginState == 1; }
  bool IsGuestUser() const;
  bool IsNoDisturb() const;
  int64_t GetServerTimeUtc() const override;
  TDateTime GetServerNow() const;
  // False when another instance holds the guest lock.
  bool CreateGuestMutex();
  void CloseGuestMutex();
  bool HoldsGuestMutex() const { return m_guestLock.Held(); }
  void SendNewMsg(const TClassInfo& msgClass);
  void SendUserBaseInfoChanged(int64_t userId, TUserBaseInfoTypeSet infoTypes);
  void MarkUserOnline(TUser* user);
  void SendOwnerComponentDestroying(QObject* form);
  bool UserExists(const TUser* user) const;
  QStringList& GetCanceledPrintWBoards() override;
  bool HasCanceledPrint(const QString& wboardId) const;
  void UpdateLoginAccount();
  // Kept reported list into kept list: objects of devices still reported stay.
  static void MergeDeviceList(TFadexDeviceList& kept, const TFadexDeviceList& reported);
  void UpdateUserVideoDevices(TUser& user, const TFadexVideoIn& reported);

  // The process's end (tests replace it: the process then goes on).
  void SetExitFunction(ExitFunction exit) { m_exit = std::move(exit); }
  QString DataFolder() const { return DataPath(); }

  // ---- ModelContext ----
  TModelStore& Store() override { return m_store; }
  TUser* Me() const override { return m_me; }
  int LoginState() const override { return m_loginState; }
  TDateTime ServerNow() const override { return GetServerNow(); }
  int64_t TickMs() const override { return m_clock.TickMs(); }
  bool HasAudioModule() const override { return Modules.HasAudio; }
  bool HasVideoModule() const override { return Modules.HasVideo; }
  TConf* CurrentConf() const override;
  // The data folder the facade was started on, else the per-user data folder.
  QString DataPath() const override;
  TUserNameShowType UserNameShowType() const override { return m_myConfig->UserNameShowType(); }
  bool DisableAllSounds() const override { return m_myConfig->DisableAllSounds(); }
  void SetDisableAllSounds(bool value) override { m_myConfig->SetDisableAllSounds(value); }
  bool DisableTrayIconFlash() const override { return m_myConfig->DisableTrayIconFlash(); }
  void SetDisableTrayIconFlash(bool value) override { m_myConfig->SetDisableTrayIconFlash(value); }
  bool HasPrivateChatReminder(const TDrawObject* object) const override;
  int SendMsg(TQMsg& msg) override;
  // The shipped dictionary (nothing matches by pinyin without it).
  THZPYDict* Pinyin() const override;
  TGroupSettingsStore& GroupSettings() override;
  int LoginMode() const override { return GuestMode; }
  bool IsAppSharing() const override;

  // ---- ModelRequests ----
  void GetUserBaseInfo(int64_t userId) override;
  void MonitorRecvPicture(const QString& guid) override;
  void MonitorRecvAudio(const QString& fileId) override;
  void CloseSendFile(const QString& fileId) override;
  void CloseRecvFile(const QString& fileId) override;
  QString GetChangePasswordUrl() override;
  QString GetForgetPasswordUrl() override;

  // ---- CmdSenderContext (the rest is above) ----
  int64_t MyUserID() const override;
  void PostMsg(std::unique_ptr<TQMsg> msg) override;

 Q_SIGNALS:
  // The hidden main form's close hook: emitted by Stop after the bus shut down.
  void OnClose();

 private:
  friend class TPalvoAppTestAccess;

  void SubscribeBusMsgs();
  void ProvideServices();
  void SetupAfterFirstLogin(int status, const QString& dbid, int64_t userId);
  void OpenUserDB();
  void ResetTransferStates();

  // The 28 handlers, in subscription order.
  void OnImUserDestroyedMsg(TImUserDestroyedMsg& msg);
  void OnImMeLoginResultMsg(TImMeLoginResultMsg& msg);
  void OnImServerDisconnectedMsg(TImServerDisconnectedMsg& msg);
  void OnImOfflineDataReportBeginMsg(TImOfflineDataReportBeginMsg& msg);
  void OnImOfflineDataReportEndMsg(TImOfflineDataReportEndMsg& msg);
  void OnGroupListReportBeginMsg(TGroupListReportBeginMsg& msg);
  void OnGroupListReportEndMsg(TGroupListReportEndMsg& msg);
  void OnGroupListReportMsg(TGroupListReportMsg& msg);
  void OnGroupUserListReportMsg(TGroupUserListReportMsg& msg);
  void OnServerGroupListReportMsg(TServerGroupListReportMsg& msg);
  void OnServerDeletedMsg(TServerDeletedMsg& msg);
  void OnServerAllDeletedMsg(TServerAllDeletedMsg& msg);
  void OnGroupAddedMsg(TGroupAddedMsg& msg);
  void OnGroupBaseInfoReportMsg(TGroupBaseInfoReportMsg& msg);
  void OnImUserBaseInfoReportMsg(TImUserBaseInfoReportMsg& msg);
  void OnImUserStatusReportMsg(TImUserStatusReportMsg& msg);
  void OnImUserAvatarReportMsg(TImUserAvatarReportMsg& msg);
  void OnImModifyFriendMemoNameResultMsg(TImModiftyFriendMemoNameResultMsg& msg);
  void OnConfApplyPermissionMsg(TConfApplyPermissionMsg& msg);
  void OnConfPermissionGrantedMsg(TConfPermissionGrantedMsg& msg);
  void OnConfAllSpeakMutedMsg(TConfAllSpeakMutedMsg& msg);
  void OnConfChairChangedMsg(TConfChairChangedMsg& msg);
  void OnVideoEnumDeviceMsg(TVideoEnumDeviceMsg& msg);
  void OnVideoUserDevicesReportMsg(TVideoUserDevicesReportMsg& msg);
  void OnAudioEnumDeviceMsg(TAudioEnumDeviceMsg& msg);
  void OnWBoardDestroyedMsg(TWBoardDestroyedMsg& msg);
  void OnWBoardPageAddedMsg(TWBoardPageAddedMsg& msg);
  void OnAppShareRecvControlDataMsg(TAppShareRecvControlDataMsg& msg);

  void SetControlPermission(TUser& user, int state);
  void ConfBaseInfoReport(int64_t confId, const QString& xml);
  // The conference of a reported item, registered when new, assigned from it.
  TConf* MergeConf(const TFadexConf& item);
  // A warning about network input that was left out.
  void Warn(const QString& handler, const QString& text) const;

  TClock m_clock;
  TQMsgMonitor* m_bus;
  // Declared in the order of creation; destroyed in reverse.
  std::unique_ptr<TConfObject> m_conf;
  std::unique_ptr<TAppShareObject> m_appShare;
  TModelStore m_store;
  std::unique_ptr<TRefUserList> m_otherUsers;
  std::unique_ptr<TCmdSenders> m_cmdSenders;
  std::unique_ptr<TDragObject> m_dragObject;
  std::unique_ptr<TGroupFileTransRecordList> m_groupFileTransRecords;
  std::unique_ptr<IMyConfig> m_myConfig;
  std::unique_ptr<TUserDB> m_userDB;
  std::unique_ptr<QStringList> m_canceledPrintWBoards;
  TNullGroupSettingsStore m_noGroupSettings;
  TViewLogForm* m_viewLog = nullptr;

  TUser* m_me = nullptr;
  int m_loginState = 0;
  int64_t m_serverTimeUtc = 0;
  int64_t m_tickAtServerTime = 0;
  QString m_dataPath;
  palvo::namedlock::NamedLock m_guestLock;
  // The organisation server each of its conferences came from.
  std::unordered_map<int64_t, int> m_confServers;
  ExitFunction m_exit;
};

// The process's application object, created on first use; while a test's
// own TPalvoApp lives, that one.
TPalvoApp& PalvoApp();

}  // namespace quarv
