/*
 * Lets model code run without the real application. The ModelTest constructor points the
 * shipped-data and data paths into a temporary folder and provides one fake context and one fake
 * request sink through a services scope, so both must be in place before a test creates model
 * objects. Tests steer the model by setting public fields of the context, and check it through the
 * recorded requests and the load and write counters. The registries live inside the context, so
 * they are new for each test.
 */
#pragma once

// The data-model tests' fixture: a fake application behind ModelContext and
// ModelRequests, a fresh store of registries, the shipped-data folder and
// the data folder in a fresh temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <vector>

#include "QStringPrinter.h"
#include "QtTestLoop.h"
#include "quarv/GuiServices.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"

namespace quarv::modeltest {

// Keeps the requested ids in call order, repeats included, and sends nothing; the other requests
// keep the behaviour of the base class.
class TFakeRequests : public ModelRequests {
 public:
  void GetUserBaseInfo(int64_t userId) override { baseInfoRequests.push_back(userId); }
  std::vector<int64_t> baseInfoRequests;
};

// Records the writes; answers what it was given.
class TRecordingGroupSettings : public TGroupSettingsStore {
 public:
  bool LoadSettings(TGroupKind, int64_t, uint8_t& msgType, bool& skipPicMsg) override {
    // Counted before the row check, so loads that find nothing are included.
    ++loads;
    // The output values stay untouched here, so the caller's own defaults stand.
    if (!hasRow) return false;
    msgType = storedMsgType;
    skipPicMsg = storedSkipPic;
    return true;
  }
  // Only the call is counted: the stored fields do not change, and a later load still returns what
  // the test put there.
  void SetMsgType(TGroupKind, int64_t, uint8_t) override { ++writes; }
  void SetSkipPicMsg(TGroupKind, int64_t, bool) override { ++writes; }
  bool hasRow = false;
  uint8_t storedMsgType = 0;
  bool storedSkipPic = false;
  int loads = 0;
  int writes = 0;
};

// Answers from plain fields that a test may change at any time. The raw pointers for the user, the
// conference, the dictionary and the reminder objects are not owned, so whatever a test puts there
// must outlive its use.
class TFakeModelContext : public ModelContext {
 public:
  TModelStore& Store() override { return store; }
  TUser* Me() const override { return me; }
  int LoginState() const override { return loginState; }
  // Server time and ticks stand still until a test changes the fields, which keeps time-dependent
  // results repeatable.
  TDateTime ServerNow() const override { return serverNow; }
  int64_t TickMs() const override { return tickMs; }
  bool HasAudioModule() const override { return audioModule; }
  bool HasVideoModule() const override { return videoModule; }
  TConf* CurrentConf() const override { return currentConf; }
  QString DataPath() const override { return dataPath; }
  TUserNameShowType UserNameShowType() const override { return nameShowType; }
  bool DisableAllSounds() const override { return disableAllSounds; }
  void SetDisableAllSounds(bool value) override { disableAllSounds = value; }
  bool DisableTrayIconFlash() const override { return disableTrayIconFlash; }
  void SetDisableTrayIconFlash(bool value) override { disableTrayIconFlash = value; }
  // Objects are compared by address only and are never dereferenced.
  bool HasPrivateChatReminder(const TDrawObject* object) const override {
    return std::find(reminders.begin(), reminders.end(), object) != reminders.end();
  }
  // Messages go to this context's own bus, so they do not reach another test's context.
  int SendMsg(TQMsg& msg) override { return bus.Send(msg); }
  THZPYDict* Pinyin() const override { return pinyin; }
  TGroupSettingsStore& GroupSettings() override { return groupSettings; }

  TModelStore store;
  TUser* me = nullptr;
  int loginState = 1;
  TDateTime serverNow = 0;
  int64_t tickMs = 0;
  bool audioModule = true;
  bool videoModule = true;
  TConf* currentConf = nullptr;
  QString dataPath;
  TUserNameShowType nameShowType = unsNickname;
  THZPYDict* pinyin = nullptr;
  bool disableAllSounds = false;
  bool disableTrayIconFlash = false;
  std::vector<const TDrawObject*> reminders;
  TQMsgMonitor bus;
  TRecordingGroupSettings groupSettings;
};

class ModelTest : public ::testing::Test {
 protected:
  ModelTest() {
    palvotest::EnsureQtApp();
    m_shipped = m_dir.filePath(QStringLiteral("shipped"));
    // mkpath also creates the missing parent, so this one call makes both "shipped" and "Avatars".
    QDir().mkpath(m_shipped + QStringLiteral("/Avatars"));
    paths::SetShippedDataDir(m_shipped);
    m_ctx->dataPath = m_dir.filePath(QStringLiteral("data"));
    QDir().mkpath(m_ctx->dataPath);
    // Registered under the interface type, which is the key that model code asks for, not the
    // fake's own type.
    m_services->Provide<ModelContext>(m_ctx);
    m_services->Provide<ModelRequests>(m_requests);
  }
  // The path setting outlives the fixture, so it is cleared here, before the temporary folder it
  // names is removed.
  ~ModelTest() override { paths::SetShippedDataDir(QString()); }

  TModelStore& Store() { return m_ctx->store; }
  TAllUserList& Users() { return m_ctx->store.AllUsers(); }
  // A registered user with an id and a nickname.
  TUser* AddUser(int64_t id, const QString& nickname, TUserStatusEnum status = usOnline,
                 int accountType = 1) {
    // The nickname goes into the XML as it stands, so pass names without quotes, ampersands or
    // angle brackets.
    TUser* user = Users().GetOrCreateFromXml(QStringLiteral("<user id='%1' nickname='%2' accounttype='%3'/>")
                                                 .arg(id)
                                                 .arg(nickname)
                                                 .arg(accountType));
    // The status is not part of the document and is set separately; users are online unless the
    // caller says otherwise.
    user->IMUserInfo().SetStatus(status);
    return user;
  }

  // Declared first and so destroyed last: the folder stays on disk until all the other members are
  // gone.
  QTemporaryDir m_dir;
  QString m_shipped;
  TGuiServicesScope m_services;
  std::shared_ptr<TFakeModelContext> m_ctx = std::make_shared<TFakeModelContext>();
  std::shared_ptr<TFakeRequests> m_requests = std::make_shared<TFakeRequests>();
};

}  // namespace quarv::modeltest
