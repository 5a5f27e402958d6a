#pragma once

// TPalvoApp: the GUI program's application object, one per process. The
// program's start-up code reaches it through PalvoApp(); windows see it as
// their WindowContext (WindowCtx()). It owns the registries and my own lists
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
#include <set>
#include <unordered_map>
#include <utility>

#include "namedlock/NamedLock.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/IMyConfig.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/Modules.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

// The parts' classes are declared by WindowContext.h.
class IUserStatusSource;
class TAppShareObject;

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

class TPalvoApp : public QObject,
                  public WindowContext,
                  public ProgramControl,
                  public ModelRequests,
                  public CmdSenderContext {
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

  // ---- the registries and my lists (WindowContext's, through Store()) ----
  // The users reported for the special group type gtOtherUsers.
  TRefUserList& OtherUsers() override { return *m_otherUsers; }

  // ---- owned parts ----
  TCmdSenders& CmdSenders() override { return *m_cmdSenders; }
  TConfObject& Conf() override { return *m_conf; }
  TAppShareObject& AppShare() override { return *m_appShare; }
  TDragObject& DragObject() override { return *m_dragObject; }
  // Which optional modules the service offers, read by Start.
  const TModules& Modules() const override { return m_modules; }
  TGroupFileTransRecordList& GroupFileTransRecords() override { return *m_groupFileTransRecords; }
  // The current user's settings: the defaults until the first login.
  IMyConfig& MyConfig() override { return *m_myConfig; }
  // The user database; null before the first login and when it could not
  // be opened (the client then runs without storage).
  TUserDB* MyUserDB() const override { return m_userDB.get(); }
  TQMsgMonitor& Bus() override { return *m_bus; }
  // The process's API log viewer, which the bus's log hook feeds.
  TViewLogForm* ViewLogForm() override { return m_viewLog; }
  ProgramControl& Program() override { return *this; }

  // ---- state ----
  // GuestMode() is WindowContext's, on LoginMode().
  // 0 normal user, 1 guest; set by the login window before a guest join.
  void SetGuestMode(uint8_t mode) override { m_guestMode = mode; }
  // Between a group-list report's begin and end (the handlers set it).
  bool GroupListReporting() const override { return m_groupListReporting; }
  // Between the offline-data report's begin and end (the handlers set it).
  bool OfflineDataReporting() const override { return m_offlineDataReporting; }
  // Start ran, and what it answered.
  bool Started() const { return m_started; }
  bool StartResult() const { return m_startResult; }
  // Set when the user chooses the quiet status; the main window shows its
  // notice once and clears it.
  bool QuietNoticePending() const override { return m_quietNoticePending; }
  void SetQuietNoticePending(bool value) override { m_quietNoticePending = value; }
  // A chat window records a voice message (one at a time).
  bool VoiceMsgRecording() const override { return m_voiceMsgRecording; }
  void SetVoiceMsgRecording(bool value) override { m_voiceMsgRecording = value; }
  // The folder of the skin in force (with a trailing "/"); whoever switches
  // the skin keeps it equal to the skin object's folder.
  QString SkinPath() const override { return m_skinPath; }
  void SetSkinPath(const QString& path) override { m_skinPath = path; }
  void ChangeMySystemAvatar(const QString& name) override;
  // The picture is kept in my folder's "Avatars" under a name from its
  // content.
  void ChangeMyCustomAvatar(const QByteArray& png) override;

  // ---- operations ----
  bool Start();
  void Restart() override;
  void Stop() override { Stop(0); }
  // Writes what is queued (history, settings) and ends the process with the
  // code through the exit function.
  void Stop(int exitCode);
  void WhenStopping(QObject* receiver, std::function<void()> call) override;
  int64_t GetServerTimeUtc() const override;
  TDateTime GetServerNow() const;
  // False when another instance holds the guest lock.
  bool CreateGuestMutex() override;
  void CloseGuestMutex() override;
  bool HoldsGuestMutex() const { return m_guestLock.Held(); }
  QStringList& GetCanceledPrintWBoards() override;
  bool HasCanceledPrint(const QString& wboardId) const;
  void UpdateLoginAccount();
  // Kept reported list into kept list: objects of devices still reported stay.
  static void MergeDeviceList(TFadexDeviceList& kept, const TFadexDeviceList& reported);
  void UpdateUserVideoDevices(TUser& user, const TFadexVideoIn& reported);

  // The process's end (tests replace it: the process then goes on). The
  // program's own stops the core's pools (a worker busy in a handler gets
  // at most 2 s), lets the login locks go and ends at once.
  void SetExitFunction(ExitFunction exit) { m_exit = std::move(exit); }
  QString DataFolder() const { return DataPath(); }

  // ---- ModelContext ----
  TModelStore& Store() override { return m_store; }
  TUser* Me() const override { return m_me; }
  int LoginState() const override { return m_loginState; }
  TDateTime ServerNow() const override { return GetServerNow(); }
  int64_t TickMs() const override { return m_clock.TickMs(); }
  bool HasAudioModule() const override { return m_modules.HasAudio; }
  bool HasVideoModule() const override { return m_modules.HasVideo; }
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
  int LoginMode() const override { return m_guestMode; }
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
  // Without the avatars module: my avatar as the service would report it
  // (type 1 system, 0 custom), and my saved account's one taken back at
  // the first login.
  void TakeMyAvatar(int avatarType, const QString& avatarName);
  void RestoreMyAvatar();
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
  // On a report after an earlier one: my list of the group type is emptied
  // by the first report of that type (4 also by an organisation server's
  // conference list), before its items go in.
  void ReplaceMyList(int groupType);
  void ClearMyList(int groupType);
  // At the end of such a report: what it did not report again is gone.
  void SweepReReport();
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
  // The status menus' source, installed in the services object.
  std::unique_ptr<IUserStatusSource> m_statusSource;
  std::unique_ptr<TUserDB> m_userDB;
  std::unique_ptr<QStringList> m_canceledPrintWBoards;
  TNullGroupSettingsStore m_noGroupSettings;
  TViewLogForm* m_viewLog = nullptr;

  TModules m_modules;
  TUser* m_me = nullptr;
  int m_loginState = 0;
  uint8_t m_guestMode = 0;
  bool m_started = false;
  bool m_startResult = false;
  bool m_groupListReporting = false;
  // A group-list report has ended once: later ones report my lists anew.
  bool m_groupListReported = false;
  // What a report after an earlier one (a lost connection, a database
  // channel opened again) has replaced so far. My lists and their members
  // stay as they were until the new report of their kind replaces them,
  // so that the windows never show them empty in between; what it did not
  // report again goes at its end.
  struct TReReport {
    std::set<int> groupTypes;
    bool confs = false;
    bool servers = false;
    std::set<const void*> serverGroups;
    std::set<std::pair<int, int64_t>> userLists;
  };
  std::unique_ptr<TReReport> m_reReport;
  bool m_offlineDataReporting = false;
  bool m_quietNoticePending = false;
  bool m_voiceMsgRecording = false;
  QString m_skinPath;
  int64_t m_serverTimeUtc = 0;
  int64_t m_tickAtServerTime = 0;
  QString m_dataPath;
  palvo::namedlock::NamedLock m_guestLock;
  // The organisation server each of its conferences came from.
  std::unordered_map<int64_t, int> m_confServers;
  ExitFunction m_exit;
};

// The process's application object, created on first use; while a test's
// own TPalvoApp lives, that one. Only the program's start-up code calls
// it; windows take WindowCtx().
TPalvoApp& PalvoApp();

}  // namespace quarv
