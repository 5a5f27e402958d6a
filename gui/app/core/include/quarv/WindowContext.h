#pragma once

// What a window needs of the application, as the data model's ModelContext
// is what the model needs: me, the registries and my lists, the login state
// and the clocks (all of ModelContext), and beside them the command
// senders, the conference and drag state, the settings, the user database,
// the GUI bus, the module flags and the session's flags. The few windows
// that end or restart the program, or switch the login mode, reach that
// through Program().
//
// Windows find the context through WindowCtx(), never through the global
// application object: a test may provide a context of its own in the
// services object (GuiServices().Provide<WindowContext>, with the same
// object as its ModelContext); otherwise it is the application object.
// It is looked up, as ModelContext is, rather than handed to constructors:
// windows are made by the foundation's form and frame factories, the form
// openers and the popup cards, whose constructors take their owner only.
//
// Only the virtual members are what an implementation gives; the
// registries' shortcuts and the helpers below them are written on those.
//
// GUI thread only.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "quarv/IMyConfig.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/Modules.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/UIQMsgs.h"

class QObject;

namespace quarv {

class TAppShareObject;
class TCmdSenders;
class TConfObject;
class TDragObject;
class TGroupFileTransRecordList;
class TRefUserList;
class TUserDB;
class TViewLogForm;

// The program's life, for the login window, the tray and the menus that
// end or restart it.
class ProgramControl {
 public:
  virtual ~ProgramControl() = default;
  // 0 normal user, 1 guest; set by the login window before a guest join.
  virtual void SetGuestMode(uint8_t mode) = 0;
  // The guest instance's lock: false when another instance holds it.
  virtual bool CreateGuestMutex() = 0;
  virtual void CloseGuestMutex() = 0;
  // Starts the program again in the login mode in force, then Stop.
  virtual void Restart() = 0;
  // Ends the process: the bus shuts down, WhenStopping's calls run, what
  // is queued is written.
  virtual void Stop() = 0;
  // Runs call in Stop, after the bus shut down, while receiver lives.
  virtual void WhenStopping(QObject* receiver, std::function<void()> call) = 0;
};

class WindowContext : public ModelContext {
 public:
  // ---- the registries and my lists (through Store()) ----
  TAllConfList& AllConfs() { return Store().AllConfs(); }
  TAllUserList& AllUsers() { return Store().AllUsers(); }
  TAllCrowdList& AllCrowds() { return Store().AllCrowds(); }
  TAllDiscussionList& AllDiscussions() { return Store().AllDiscussions(); }
  TAllFriendGroupList& AllFriendGroups() { return Store().AllFriendGroups(); }
  TAllPubGroupList& AllPubGroups() { return Store().AllPubGroups(); }
  TAllOrgServerList& AllOrgServers() { return Store().AllOrgServers(); }
  TRefFriendGroupList& MyFriendGroups() { return Store().MyFriendGroups(); }
  TRefPubGroupList& MyPubGroups() { return Store().MyPubGroups(); }
  TRefCrowdList& MyCrowds() { return Store().MyCrowds(); }
  TRefDiscussionList& MyDiscussions() { return Store().MyDiscussions(); }
  TRefOrgServerList& MyOrgServers() { return Store().MyOrgServers(); }
  TRefConfList& MyConfs() { return Store().MyConfs(); }
  // The users reported for the special group type 100.
  virtual TRefUserList& OtherUsers() = 0;
  // The group file transfers, loaded from the user database at login.
  virtual TGroupFileTransRecordList& GroupFileTransRecords() = 0;

  // ---- the application's parts ----
  virtual TCmdSenders& CmdSenders() = 0;
  virtual TConfObject& Conf() = 0;
  virtual TDragObject& DragObject() = 0;
  // The state of the user's own application sharing (one per process).
  virtual TAppShareObject& AppShare() = 0;
  // The current user's settings: the defaults until the first login.
  virtual IMyConfig& MyConfig() = 0;
  // The user database; null before the first login and when it could not
  // be opened.
  virtual TUserDB* MyUserDB() const = 0;
  virtual TQMsgMonitor& Bus() = 0;
  // Which optional modules the service offers, read once at the start.
  virtual const TModules& Modules() const = 0;
  // The process's API log viewer.
  virtual TViewLogForm* ViewLogForm() = 0;
  virtual ProgramControl& Program() = 0;

  // ---- the session ----
  // My user id; 0 before the first login.
  virtual int64_t MyUserID() const = 0;
  // The server clock in UTC Unix seconds.
  virtual int64_t GetServerTimeUtc() const = 0;
  // Between a group-list report's begin and end.
  virtual bool GroupListReporting() const = 0;
  // Between the offline-data report's begin and end.
  virtual bool OfflineDataReporting() const = 0;
  // Set when the user chooses the quiet status; the main window shows its
  // notice once and clears it.
  virtual bool QuietNoticePending() const = 0;
  virtual void SetQuietNoticePending(bool value) = 0;
  // A chat window records a voice message (one at a time).
  virtual bool VoiceMsgRecording() const = 0;
  virtual void SetVoiceMsgRecording(bool value) = 0;
  // The folder of the skin in force (with a trailing "/"); whoever switches
  // the skin keeps it equal to the skin object's folder.
  virtual QString SkinPath() const = 0;
  virtual void SetSkinPath(const QString& path) = 0;

  // ---- my avatar ----
  // As the avatar dialog chose it: a shipped system avatar by its file
  // name, or a custom picture as PNG. Sent to the service; without the
  // avatars module, which would carry it there, also taken at once as the
  // service's report would, and kept for later sessions by the saved
  // account.
  virtual void ChangeMySystemAvatar(const QString& name) = 0;
  virtual void ChangeMyCustomAvatar(const QByteArray& png) = 0;

  bool IsOnline() const { return LoginState() == 1; }
  // 0 normal user, 1 guest (the login mode).
  uint8_t GuestMode() const { return static_cast<uint8_t>(LoginMode()); }
  // Me as an anonymous guest account.
  bool IsGuestUser() const;
  // In a conference whose do-not-disturb mode is on.
  bool IsNoDisturb();
  // The user is in one of my lists: friend groups, public groups (their
  // subgroups too), crowds, discussions, organisation servers' groups.
  bool UserExists(const TUser* user);

  // ---- notifications on the GUI bus ----
  // Sends a new message of the class (which must be registered).
  void SendNewMsg(const TClassInfo& msgClass);
  void SendUserBaseInfoChanged(int64_t userId, TUserBaseInfoTypeSet infoTypes);
  // An invitation or a message came from the user: shown online unless a
  // status of his own says otherwise.
  void MarkUserOnline(TUser* user);
  void SendOwnerComponentDestroying(QObject* form);
};

// The context windows use: the services object's entry when one is
// provided, else the application object.
WindowContext& WindowCtx();

}  // namespace quarv
