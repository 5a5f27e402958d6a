/*
 * Holds the application's central object, which builds the conference, sharing, sender and drag
 * parts, publishes itself through GuiServices and runs the process from Start to Stop. Start
 * initialises the core and registers the API callbacks. The first successful login message creates
 * m_me, swaps in the user's settings and opens the user database; later ones refresh only the
 * status and the server time. m_me is null before that login, and m_userDB can stay null after it
 * when the database does not open, so code using either must test it. Stop writes what is pending
 * and ends the process.
 */
#include "quarv/PalvoApp.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "quarv/AppInfo.h"
#include "quarv/AppShareApi.h"
#include "quarv/AppShareObject.h"
#include "quarv/AudioApi.h"
#include "quarv/ChatApi.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfApi.h"
#include "quarv/ConfObject.h"
#include "quarv/DragObject.h"
#include "quarv/EmailApi.h"
#include "quarv/FadexUser.h"
#include "quarv/FileBoxApi.h"
#include "quarv/FileTransApi.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupApi.h"
#include "quarv/GroupFileTransTable.h"
#include "quarv/GuiServices.h"
#include "quarv/HZPYDict.h"
#include "quarv/IReminderManager.h"
#include "quarv/ImApi.h"
#include "quarv/ImMsgs.h"
#include "quarv/LoginAccountList.h"
#include "quarv/MonitorLog.h"
#include "quarv/MyStatusSource.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QMsgClassRegistry.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/RecordApi.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/RowPainters.h"
#include "quarv/SipApi.h"
#include "quarv/SipHistoriesTable.h"
#include "quarv/SipHistoryRecord.h"
#include "quarv/SmsApi.h"
#include "quarv/UIQCmds.h"
#include "quarv/UpdateApi.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UserDBUpdater.h"
#include "quarv/UserList.h"
#include "quarv/VideoApi.h"
#include "quarv/VideoMixerApi.h"
#include "quarv/ViewLogFrm.h"
#include "quarv/VoteApi.h"
#include "quarv/WBoardApi.h"

namespace quarv {

namespace {

// Not an owner. The constructor sets it, so the newest instance wins, and the destructor clears it
// only if it still points to that instance.
TPalvoApp* g_current = nullptr;

// Counts from an arbitrary start and ignores changes of the system clock, so only differences
// between two ticks mean anything.
int64_t SteadyTickMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The IM module's rule for names that become folders: a DBID outside it
// never reaches the file system.
bool IsPlainFolderName(const QString& text) {
  // Static, so the pattern is compiled once. Dots and slashes do not match, which rules out names
  // such as ".." or "a/b"; neither does an empty text.
  static const QRegularExpression kPlainName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return kPlainName.match(text).hasMatch();
}

}  // namespace

TPalvoApp::TPalvoApp(TClock clock, TQMsgMonitor* bus)
    : m_clock(std::move(clock)), m_bus(bus != nullptr ? bus : &MsgMonitor()) {
  // A caller may leave either function of the clock empty. Both must be filled before the server
  // time is taken further down, because calling an empty std::function throws.
  if (!m_clock.TickMs) m_clock.TickMs = &SteadyTickMs;
  if (!m_clock.UtcSeconds) m_clock.UtcSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
  m_exit = [](int code) {
    // The core's pools stop first: a handler still running gets at most 2 s,
    // a stuck one is left behind. Then the login locks go, and the process
    // ends without the statics' destructors, which would run under the
    // modules' threads.
    if (!TImApi::StopFacadex())
      PalvoLog().Log(
          QStringLiteral("TPalvoApp"), QStringLiteral("Stop"), lmtWarning,
          QStringLiteral("a worker of the core was still in a handler; the process ends without it"));
    // Must come before _Exit, which does not return.
    AppInfo().ReleaseLoginLocks();
    std::_Exit(code);
  };
  // Set before the parts below are built, so a constructor among them that calls PalvoApp() gets
  // this object and does not set off a second one.
  g_current = this;

  // First subscriber of every class it handles: before any window exists.
  SubscribeBusMsgs();
  m_conf = std::make_unique<TConfObject>(*this);
  m_appShare = std::make_unique<TAppShareObject>(*this);
  m_otherUsers = std::make_unique<TRefUserList>();
  m_cmdSenders = std::make_unique<TCmdSenders>(*this);
  m_dragObject = std::make_unique<TDragObject>(*this);
  // Until the server says otherwise the server clock is the local one.
  m_serverTimeUtc = m_clock.UtcSeconds();
  // Taken together with m_serverTimeUtc: GetServerTimeUtc adds the ticks passed since this value,
  // so the two are always set as a pair.
  m_tickAtServerTime = m_clock.TickMs();
  m_groupFileTransRecords = std::make_unique<TGroupFileTransRecordList>();
  // A plain settings object, so that m_myConfig is not null before login. SetupAfterFirstLogin
  // replaces it with the factory's.
  m_myConfig = std::make_unique<IMyConfig>();
  m_statusSource = std::make_unique<TMyStatusSource>(*this);
  // The viewer exists before any callback can log.
  m_viewLog = &quarv::ViewLogForm();
  InstallMonitorLog(*m_bus, this, m_viewLog);
  ProvideServices();
}

TPalvoApp::~TPalvoApp() {
  // First, so that no bus message reaches a handler while the parts it uses are being destroyed.
  m_bus->RemoveListener(this);
  // Cleared only if it is still ours, as another instance may have put its own source there.
  if (GuiServices().StatusSource == m_statusSource.get()) GuiServices().StatusSource = nullptr;
  CloseGuestMutex();
  m_bus->SetOnLog(nullptr, {});
  // The database goes while m_groupFileTransRecords still exists, since it was given a raw pointer
  // to that list at login.
  m_userDB.reset();
  m_cmdSenders.reset();
  m_dragObject.reset();
  m_appShare.reset();
  m_conf.reset();
  if (g_current == this) g_current = nullptr;
}

// An instance built elsewhere takes precedence; only when there is none does the first call create
// one.
TPalvoApp& PalvoApp() {
  if (g_current != nullptr) return *g_current;
  // Freed when the program's statics go; the process normally ends in Stop.
  static std::unique_ptr<TPalvoApp> app = std::make_unique<TPalvoApp>();
  return *app;
}

// A context provided as a service comes first. ProvideServices does not register this object as
// WindowContext, so without another provider the fallback below answers and may create the
// application.
WindowContext& WindowCtx() {
  if (WindowContext* context = GuiServices().Get<WindowContext>()) return *context;
  return PalvoApp();
}

void TPalvoApp::ProvideServices() {
  TGuiServices& services = GuiServices();
  // The deleter does nothing because the services must not destroy the application. The aliasing
  // constructor then makes pointers to the single interfaces that share this control block.
  std::shared_ptr<TPalvoApp> self(this, [](TPalvoApp*) {});
  services.Provide<ModelContext>(std::shared_ptr<ModelContext>(self, this));
  services.Provide<ModelRequests>(std::shared_ptr<ModelRequests>(self, this));
  services.Provide<CmdSenderContext>(std::shared_ptr<CmdSenderContext>(self, this));
  // Reads m_me at each call, so the result is null before login and the user afterwards, with no
  // need to register again.
  services.CurrentUser = [this]() -> TListUser* { return m_me; };
  services.MyUserId = [this]() -> int64_t { return m_me != nullptr ? m_me->GetUserID() : 0; };
  // Sorts by SortGroup first and by display name within a group: "Zoe" in group 0 comes before
  // "Adam" in group 1. An entry that is not a TUser counts as group 0, and the stable sort keeps
  // equal entries in their former order.
  services.SortUsers = [](QList<TListUser*>& users) {
    std::stable_sort(users.begin(), users.end(), [](TListUser* a, TListUser* b) {
      const auto* ua = dynamic_cast<TUser*>(a);
      const auto* ub = dynamic_cast<TUser*>(b);
      const int ga = ua != nullptr ? ua->SortGroup() : 0;
      const int gb = ub != nullptr ? ub->SortGroup() : 0;
      if (ga != gb) return ga < gb;
      return CompareDisplayNames(a->GetDisplayName(), b->GetDisplayName(), false) < 0;
    });
  };
  services.DragUsers = [this](QWidget* source, int x, int y, const QList<TListUser*>& users) {
    m_dragObject->DragUsers(source, x, y, users);
  };
  // For an unknown user it returns false and leaves the caller's image untouched.
  services.UserAvatar = [this](qint64 userId, QImage& avatar) {
    TUser* user = AllUsers().FindUser(userId);
    if (user == nullptr) return false;
    avatar = user->GetSmallAvatar().GetGPImage();
    return true;
  };
  services.SkinPath = [this] { return m_skinPath; };
  services.StatusSource = m_statusSource.get();
  // The rows the foundation's lists own, and their action-button hints.
  TRowPainters::Install(services);
  // The call history of the phone list: nothing without a user database.
  services.SaveSipHistory = [this](TSipHistoryRecord& record) {
    if (m_userDB) m_userDB->SipHistoriesTable().Save(record);
  };
  services.DeleteSipHistory = [this](const TSipHistoryRecord& record) {
    // A record never stored has no row.
    if (m_userDB && record.ID != 0) m_userDB->SipHistoriesTable().Delete(record.ID);
  };
  services.CreatePhoneFriend = [this](const QString& xml) { m_cmdSenders->User().CreatePhoneFriend(xml); };
  services.UpdatePhoneFriend = [this](int64_t userId, const QString& xml) {
    m_cmdSenders->User().UpdatePhoneFriend(userId, xml);
  };
  // The windows above the core register their openers and finders here.
  FormOpenersIn(services);
}

// ---- start, restart, stop ----

bool TPalvoApp::Start() {
  // Later calls return the first result, a failure included; initialisation is not tried again.
  if (m_started) return m_startResult;
  m_dataPath = GetAppDataPath();
  m_startResult = TImApi::InitializeFacadex(m_dataPath);
  // Callbacks are registered and modules queried only on a core that came up. After a failure the
  // module flags keep the values they had.
  if (m_startResult) {
    TImApi::RegisterCallbacks();
    TAppShareApi::RegisterCallbacks();
    TAudioApi::RegisterCallbacks();
    TChatApi::RegisterCallbacks();
    TConfApi::RegisterCallbacks();
    TEmailApi::RegisterCallbacks();
    TFileBoxApi::RegisterCallbacks();
    TFileTransApi::RegisterCallbacks();
    TGroupApi::RegisterCallbacks();
    TVideoMixerApi::RegisterCallbacks();
    TRecordApi::RegisterCallbacks();
    TSipApi::RegisterCallbacks();
    TSmsApi::RegisterCallbacks();
    TUpdateApi::RegisterCallbacks();
    TVideoApi::RegisterCallbacks();
    TVoteApi::RegisterCallbacks();
    TWBoardApi::RegisterCallbacks();
    m_modules.Load([this](int type) { return m_cmdSenders->Config().HasModule(type); });
  }
  m_started = true;
  return m_startResult;
}

void TPalvoApp::Restart() {
  // Saved before the new process is started, so the new one finds automatic login switched off.
  AppInfo().AutoLoginEnabled = false;
  try {
    AppInfo().Save();
  } catch (const std::exception& e) {
    PalvoLog().LogError(this, QStringLiteral("Restart"), QString::fromUtf8(e.what()));
  }
  const QString mode = m_guestMode == 1 ? QStringLiteral("GuestJoinConf") : QStringLiteral("LogoutToLogin");
  // The new process is told the id of this one, which is still running and gives up its login
  // locks only in m_exit.
  const QStringList args{mode, QString::number(::getpid())};
  // A failed start is logged, but this process stops all the same.
  if (!TQuarvWinfn::StartProcess(paths::ProgramFile(), args, paths::ProgramDir()))
    PalvoLog().LogError(this, QStringLiteral("Restart"),
                        QStringLiteral("the program could not be started again"));
  Stop();
}

void TPalvoApp::Stop(int exitCode) {
  // The bus is shut down before OnClose, and both come before the writes below, so data that a
  // directly called OnClose receiver hands to the database or the settings is still saved.
  m_bus->Shutdown();
  emit OnClose();
  // What is queued is written before the process goes: history inserts in
  // one transaction, the machine-wide settings and the user's settings.
  try {
    if (m_userDB) m_userDB->Flush();
  } catch (const std::exception& e) {
    PalvoLog().LogError(this, QStringLiteral("Stop"), QString::fromUtf8(e.what()));
  }
  // A separate try block, so that a failed database flush does not keep the settings from being
  // written.
  try {
    AppInfo().Save();
    // Without a user or in guest mode there are no personal settings to write.
    if (m_me != nullptr && m_guestMode == 0) m_myConfig->Save();
  } catch (const std::exception& e) {
    PalvoLog().LogError(this, QStringLiteral("Stop"), QString::fromUtf8(e.what()));
  }
  // The GUI log writes each entry through to its file; this line is the
  // stop's last.
  PalvoLog().LogText(QStringLiteral("TPalvoApp.Stop: the process ends (%1)").arg(exitCode));
  m_exit(exitCode);
}

// ---- state ----

TConf* TPalvoApp::CurrentConf() const { return m_conf->CurrentConf(); }

bool TPalvoApp::IsAppSharing() const { return m_appShare->Sharing(); }

// Before Start has stored the path it is looked up anew, so the folder is known at any time.
QString TPalvoApp::DataPath() const { return m_dataPath.isEmpty() ? GetAppDataPath() : m_dataPath; }

int64_t TPalvoApp::MyUserID() const { return m_me != nullptr ? m_me->GetUserID() : 0; }

void TPalvoApp::PostMsg(std::unique_ptr<TQMsg> msg) { m_bus->Post(std::move(msg)); }

// Advances the last known server time by the local ticks since then, in whole seconds: time 1000
// at tick 5000, asked at tick 7900, gives 1000 + 2900 / 1000 = 1002. A tick lower than the stored
// one counts as no time passed.
int64_t TPalvoApp::GetServerTimeUtc() const {
  const int64_t elapsed = m_clock.TickMs() - m_tickAtServerTime;
  return m_serverTimeUtc + std::max<int64_t>(elapsed, 0) / 1000;
}

TDateTime TPalvoApp::GetServerNow() const { return TQuarvSysfn::UtcUnixToLocal(GetServerTimeUtc()); }

// Returns true if this process holds the guest lock, also when it already held it. False means
// that another holder has it or that the attempt failed; only the failure is logged.
bool TPalvoApp::CreateGuestMutex() {
  if (m_guestLock.Held()) return true;
  std::string error;
  const QString folder = DataPath();
  const auto result = m_guestLock.TryAcquire(kGuestLockName, folder.toStdString(), &error);
  if (result == palvo::namedlock::NamedLock::Result::Error)
    PalvoLog().LogError(this, QStringLiteral("CreateGuestMutex"), QString::fromStdString(error));
  return result == palvo::namedlock::NamedLock::Result::Acquired;
}

void TPalvoApp::CloseGuestMutex() { m_guestLock.Release(); }

// The receiver is the connection's context, so Qt drops the call when the receiver is destroyed
// first.
void TPalvoApp::WhenStopping(QObject* receiver, std::function<void()> call) {
  connect(this, &TPalvoApp::OnClose, receiver, std::move(call));
}

int TPalvoApp::SendMsg(TQMsg& msg) { return m_bus->Send(msg); }

// Asks over the bus whether a private chat reminder exists for the object; an answer of exactly 1
// means yes. The interface pointer is cast across to TRttiObject, which gives null if the object
// is not one.
bool TPalvoApp::HasPrivateChatReminder(const TDrawObject* object) const {
  TUIQueryReminderCmd query;
  query.DestObject = dynamic_cast<const TRttiObject*>(object);
  query.ReminderClass = &TUIPrivateChatReminderMsg::StaticClassInfo();
  return m_bus->Send(query) == 1;
}

QStringList& TPalvoApp::GetCanceledPrintWBoards() {
  // Created on first use. HasCanceledPrint does not create the list and takes a missing one as
  // "nothing cancelled".
  if (!m_canceledPrintWBoards) m_canceledPrintWBoards = std::make_unique<QStringList>();
  return *m_canceledPrintWBoards;
}

bool TPalvoApp::HasCanceledPrint(const QString& wboardId) const {
  return m_canceledPrintWBoards && m_canceledPrintWBoards->contains(wboardId);
}

void TPalvoApp::UpdateLoginAccount() {
  if (m_me == nullptr) return;
  try {
    TLoginAccountList accounts;
    accounts.Load();
    // Works on a freshly loaded list. A user who is not in it is not added, and nothing is saved
    // then.
    TLoginAccount* account = accounts.FindByUserID(m_me->GetUserID());
    if (account == nullptr) return;
    account->AvatarType = m_me->AvatarType();
    // A custom avatar keeps its path, any other only its file name: "/a/b/3.png" is stored as
    // "3.png". RestoreMyAvatar reads the name back together with the type.
    account->AvatarName =
        m_me->AvatarType() == ateCustom ? m_me->AvatarFile() : QFileInfo(m_me->AvatarFile()).fileName();
    account->Nickname = m_me->BaseInfo().Nickname;
    accounts.Save();
  } catch (const std::exception& e) {
    PalvoLog().LogError(this, QStringLiteral("UpdateLoginAccount"), QString::fromUtf8(e.what()));
  }
}

// ---- my avatar ----

void TPalvoApp::ChangeMySystemAvatar(const QString& name) {
  m_cmdSenders->User().ChangeSystemAvatar(name);
  // Type 1 marks a system avatar; ChangeMyCustomAvatar passes 0. TakeMyAvatar itself decides
  // whether the change is applied here.
  TakeMyAvatar(1, name);
}

void TPalvoApp::ChangeMyCustomAvatar(const QByteArray& png) {
  m_cmdSenders->User().ChangeCustomAvatar(png, QStringLiteral(".png"));
  // The request above is sent in any case. A picture is kept locally only for a signed-in regular
  // user when the avatars module is absent.
  if (m_modules.HasAvatars || m_me == nullptr || m_guestMode != 0) return;
  const QString folder = TPalvofn::GetUserAvatarsFolder();
  // Named by content: the same picture chosen again is the same file.
  const QString name =
      QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(32));
  const QString file = folder + name + QStringLiteral(".png");
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves
  // an existing picture as it was. The folder is created first in the condition because open needs
  // it.
  QSaveFile out(file);
  if (!QDir().mkpath(folder) || !out.open(QIODevice::WriteOnly) || out.write(png) != png.size() ||
      !out.commit()) {
    PalvoLog().LogError(this, QStringLiteral("ChangeMyCustomAvatar"),
                        QStringLiteral("the picture cannot be kept: %1").arg(file));
    return;
  }
  TakeMyAvatar(0, file);
}

void TPalvoApp::TakeMyAvatar(int avatarType, const QString& avatarName) {
  if (m_modules.HasAvatars || m_me == nullptr || m_guestMode != 0) return;
  // Through my own handler, as the report would come: applied, saved in
  // the account, announced to the windows.
  TImUserAvatarReportMsg report;
  report.UserID = m_me->GetUserID();
  report.AvatarType = avatarType;
  report.AvatarName = avatarName;
  SendMsg(report);
}

void TPalvoApp::RestoreMyAvatar() {
  if (m_modules.HasAvatars || m_me == nullptr || m_guestMode != 0) return;
  try {
    TLoginAccountList accounts;
    accounts.Load();
    const TLoginAccount* account = accounts.FindByUserID(m_me->GetUserID());
    if (account == nullptr || account->AvatarName.isEmpty()) return;
    // The payload applies the model's rule for avatar names (a shipped
    // picture by name, a custom file inside the data folder only).
    TFadexUser payload;
    // Filled from the user first, so that only the two avatar fields differ when the payload is
    // assigned back.
    m_me->AssignToFadexUser(payload);
    payload.bsystemavatar = account->AvatarType == ateSystem ? 1 : 0;
    payload.avatarname = account->AvatarName;
    m_me->AssignFromFadexUser(payload);
  } catch (const std::exception& e) {
    PalvoLog().LogError(this, QStringLiteral("RestoreMyAvatar"), QString::fromUtf8(e.what()));
  }
}

THZPYDict* TPalvoApp::Pinyin() const { return &HZPYDict(); }

// Without a user database the store held by this object answers, so callers always get a valid
// reference. They should not keep it across a login, as OpenUserDB replaces the database.
TGroupSettingsStore& TPalvoApp::GroupSettings() {
  if (m_userDB) return m_userDB->GroupSettings();
  return m_noGroupSettings;
}

// ---- login ----

void TPalvoApp::SetupAfterFirstLogin(int status, const QString& dbid, int64_t userId) {
  // m_me is set just once. A second login goes through the short branch of OnImMeLoginResultMsg
  // and must not get here.
  if (m_me != nullptr) throw EAssertionFailed(QStringLiteral("TPalvoApp.SetupAfterFirstLogin: me exists"));
  auto user = std::make_unique<TUser>();
  user->SetUserID(userId);
  user->DBID = dbid;
  // Clamped because the number comes from a message: 9 becomes 5 and -1 becomes 0 before the cast.
  user->IMUserInfo().SetStatus(static_cast<TUserStatusEnum>(std::clamp(status, 0, 5)));
  std::unique_ptr<TQuarvBase> base = std::move(user);
  // The list of all users takes the object over, and m_me only points into it. The steps below
  // need m_me, so this comes first.
  m_me = AllUsers().GetItem(AllUsers().Insert(base));
  m_conf->Members().Clear();
  m_loginState = 1;
  RestoreMyAvatar();

  // With no factory, or one that returns null, the plain settings object stays and is the one
  // loaded below.
  if (auto* factory = GuiServices().Get<IMyConfigFactory>()) {
    if (std::unique_ptr<IMyConfig> config = factory->Create()) m_myConfig = std::move(config);
  }
  m_myConfig->Load();
  if (auto* reminders = GuiServices().Get<IReminderManager>()) reminders->EnsureSubscribed();

  OpenUserDB();
  if (m_userDB) {
    ResetTransferStates();
    // Marked before LoadAll, so the records read into memory already carry the interrupted state.
    m_userDB->GroupFileTransTable().MarkInterrupted();
    m_userDB->GroupFileTransTable().LoadAll(*m_groupFileTransRecords);
    m_userDB->SetGroupFileTransRecords(m_groupFileTransRecords.get());
  }
  TPalvofn::ClearUserCache();
}

void TPalvoApp::OpenUserDB() {
  // Dropped first, so each early return below leaves no database instead of an old one.
  m_userDB.reset();
  try {
    if (m_guestMode == 0) {
      // Set before the database is touched: TMyConfig::Save requires type 1, and settings can then
      // be saved even if the database fails to open.
      m_me->BaseInfo().AccountType = 1;
      const QString fileName = TPalvofn::GetUserFolder() + QStringLiteral("UserDB.db9");
      QString error;
      // The file is brought up to date before TUserDB opens it, and a failed update means it is
      // not opened at all.
      if (!TUserDBUpdater::UpdateFile(fileName, &error)) {
        PalvoLog().LogError(this, QStringLiteral("OpenUserDB"),
                            QStringLiteral("the user database cannot be prepared: %1").arg(error));
        return;
      }
      auto db = std::make_unique<TUserDB>(fileName);
      if (!db->Connected()) {
        PalvoLog().LogError(this, QStringLiteral("OpenUserDB"),
                            QStringLiteral("the user database cannot be opened: %1").arg(fileName));
        return;
      }
      m_userDB = std::move(db);
    } else {
      m_me->BaseInfo().AccountType = 2;
      auto db = std::make_unique<TUserDB>(QString());
      if (!db->Connected()) {
        PalvoLog().LogError(this, QStringLiteral("OpenUserDB"), QStringLiteral("no temporary database"));
        return;
      }
      // The guest's database is opened first and then updated through its own connection. It
      // becomes m_userDB only after that, so an exception here leaves m_userDB null.
      TUserDBUpdater::UpdateDB(db->Connection());
      m_userDB = std::move(db);
    }
  } catch (const std::exception& e) {
    // Running on without storage beats stopping: the user can still talk.
    m_userDB.reset();
    PalvoLog().LogError(this, QStringLiteral("OpenUserDB"), QString::fromUtf8(e.what()));
  }
}

void TPalvoApp::ResetTransferStates() {
  if (!m_userDB) return;
  // An exception is caught in this function, so a fault in these tables does not stop the login
  // steps that follow.
  try {
    m_userDB->ChatGraphicsTable().ReplaceTransState();
    m_userDB->ChatAudiosTable().ReplaceTransState();
  } catch (const std::exception& e) {
    PalvoLog().LogError(this, QStringLiteral("ResetTransferStates"), QString::fromUtf8(e.what()));
  }
}

void TPalvoApp::OnImMeLoginResultMsg(TImMeLoginResultMsg& msg) {
  if (msg.LoginResult != 0) return;
  // Checked only while there is no user yet, because only the first login takes the DBID over into
  // m_me.
  if (m_me == nullptr && !msg.DBID.isEmpty() && !IsPlainFolderName(msg.DBID)) {
    // Shown as a failed login to every later subscriber: nothing is created.
    Warn(QStringLiteral("OnImMeLoginResultMsg"),
         QStringLiteral("a DBID that is no plain name; login refused"));
    msg.LoginResult = 1;
    return;
  }
  // Both values are renewed at each successful login, the repeated ones included, which corrects
  // any drift of the local ticks.
  m_serverTimeUtc = msg.ServerTimeUTC;
  m_tickAtServerTime = m_clock.TickMs();
  // A repeated login keeps the user object, settings and database. It updates just the status and
  // tells the windows about it.
  if (m_me != nullptr) {
    m_loginState = 1;
    m_me->IMUserInfo().SetStatus(static_cast<TUserStatusEnum>(std::clamp(msg.Status, 0, 5)));
    SendUserBaseInfoChanged(m_me->GetUserID(), TUserBaseInfoTypeSet{ubiStatus});
    return;
  }
  SetupAfterFirstLogin(msg.Status, msg.DBID, msg.UserID);
}

void TPalvoApp::Warn(const QString& handler, const QString& text) const {
  PalvoLog().Log(QStringLiteral("TPalvoApp"), handler + QStringLiteral(": ") + text, lmtWarning);
}

// ---- model requests ----

void TPalvoApp::GetUserBaseInfo(int64_t userId) { m_cmdSenders->User().GetUserBaseInfo(userId); }

// This and the requests below rely on m_cmdSenders, which exists from the constructor on, so they
// need no null test.
void TPalvoApp::MonitorRecvPicture(const QString& guid) { m_cmdSenders->Chat().MonitorRecvPicture(guid); }

void TPalvoApp::MonitorRecvAudio(const QString& fileId) { m_cmdSenders->Chat().MonitorRecvAudio(fileId); }

void TPalvoApp::CloseSendFile(const QString& fileId) { m_cmdSenders->FileTrans().CloseSendFile(fileId); }

void TPalvoApp::CloseRecvFile(const QString& fileId) { m_cmdSenders->FileTrans().CloseRecvFile(fileId); }

QString TPalvoApp::GetChangePasswordUrl() { return m_cmdSenders->Config().GetChangePasswordUrl(); }

QString TPalvoApp::GetForgetPasswordUrl() { return m_cmdSenders->Config().GetForgetPasswordUrl(); }

}  // namespace quarv
