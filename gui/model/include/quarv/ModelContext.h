#pragma once

// What the data model needs of the application object, as two small
// interfaces registered in the services object (GuiServices().Provide):
// ModelContext answers the model's questions (the registries, me, the login
// state, the server clock, the settings the classes read); ModelRequests
// carries the requests that model classes make of the service. The
// application implements both; tests install fakes.
//
// The crowd and discussion settings store keeps the two per-conversation
// settings (MsgType, SkipPicMsg) that crowds and discussions read and write.
// Until the user database provides it, a store that keeps nothing answers 0
// and False, as a closed database does.
//
// GUI thread only.

#include <QString>
#include <cstdint>

#include "quarv/QuarvRtti.h"

namespace quarv {

class TConf;
class TDrawObject;
class THZPYDict;
class TModelStore;
class TQMsg;
class TUser;

QUARV_ENUM(TUserNameShowType, unsNickname, unsMemoName)

enum class TGroupKind { Crowd, Discussion };

class TGroupSettingsStore {
 public:
  virtual ~TGroupSettingsStore() = default;
  // False when nothing is stored for the id; the values are then untouched.
  virtual bool LoadSettings(TGroupKind kind, int64_t id, uint8_t& msgType, bool& skipPicMsg) = 0;
  // A missing row is inserted.
  virtual void SetMsgType(TGroupKind kind, int64_t id, uint8_t value) = 0;
  virtual void SetSkipPicMsg(TGroupKind kind, int64_t id, bool value) = 0;
};

// Keeps nothing.
class TNullGroupSettingsStore : public TGroupSettingsStore {
 public:
  bool LoadSettings(TGroupKind, int64_t, uint8_t&, bool&) override { return false; }
  void SetMsgType(TGroupKind, int64_t, uint8_t) override {}
  void SetSkipPicMsg(TGroupKind, int64_t, bool) override {}
};

class ModelRequests {
 public:
  virtual ~ModelRequests() = default;
  // Asks the server for a user's base information (answered by the user
  // base-info report).
  virtual void GetUserBaseInfo(int64_t userId) = 0;

  // The chat and file requests of the chat content and the transfer classes;
  // the application core forwards them to its command senders (a fake that
  // does not care drops them).
  // Watch for the picture (binary type 2) or voice (3) binary of a received
  // message; the chat sender asks the module once per id.
  virtual void MonitorRecvPicture(const QString& /*guid*/) {}
  virtual void MonitorRecvAudio(const QString& /*fileId*/) {}
  // Close an upload or a download of a file.
  virtual void CloseSendFile(const QString& /*fileId*/) {}
  virtual void CloseRecvFile(const QString& /*fileId*/) {}
  // The configuration sender's change-password and forgotten-password pages.
  virtual QString GetChangePasswordUrl() { return QString(); }
  virtual QString GetForgetPasswordUrl() { return QString(); }
};

class ModelContext {
 public:
  virtual ~ModelContext() = default;

  // The registries and my own lists.
  virtual TModelStore& Store() = 0;
  // The current user; null before the first login.
  virtual TUser* Me() const = 0;
  // 1 while logged in.
  virtual int LoginState() const = 0;
  // The server's current local date-time.
  virtual TDateTime ServerNow() const = 0;
  // Milliseconds of a monotonic clock (injectable in tests).
  virtual int64_t TickMs() const = 0;
  virtual bool HasAudioModule() const = 0;
  virtual bool HasVideoModule() const = 0;
  // The conference that is open; null when none.
  virtual TConf* CurrentConf() const = 0;
  // The per-user folder, where the avatar module keeps its picture cache.
  virtual QString DataPath() const = 0;
  // Settings of the current user the classes read and write.
  virtual TUserNameShowType UserNameShowType() const = 0;
  virtual bool DisableAllSounds() const = 0;
  virtual void SetDisableAllSounds(bool value) = 0;
  virtual bool DisableTrayIconFlash() const = 0;
  virtual void SetDisableTrayIconFlash(bool value) = 0;
  // A private-chat reminder is pending for the object (a user or a group).
  virtual bool HasPrivateChatReminder(const TDrawObject* object) const = 0;
  // Sends a message synchronously on the GUI bus; its Return.
  virtual int SendMsg(TQMsg& msg) = 0;
  // The pinyin dictionary; null when there is none.
  virtual THZPYDict* Pinyin() const = 0;
  virtual TGroupSettingsStore& GroupSettings() = 0;
  // 1 in the guest conference-join mode, else 0.
  virtual int LoginMode() const { return 0; }
  // Application sharing is going on.
  virtual bool IsAppSharing() const { return false; }
};

// The installed context; raises EAssertionFailed when none is installed.
ModelContext& ModelCtx();
// The installed requests; null when none (the request is then dropped).
ModelRequests* ModelReqs();

}  // namespace quarv
