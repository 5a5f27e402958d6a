#pragma once

// The application core's tests: a small application behind CmdSenderContext
// on the data model's fake application (ModelFixture.h), the facade of the
// GUI-core test folder started once with a recorder copy (Babbro) that
// records every request, and the requests one action made.

#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiCoreTest.h"
#include "ModelFixture.h"
#include "ModelTestSupport.h"
#include "quarv/AppShareObject.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfObject.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"

namespace quarv::coretest {

// The application as the senders and the state objects see it. Sent
// messages are delivered on the process's bus and their classes noted;
// posted ones are kept here, in order.
class TTestApp : public CmdSenderContext {
 public:
  explicit TTestApp(modeltest::TFakeModelContext& model)
      : m_model(model), m_conf(*this), m_appShare(*this), m_senders(*this) {}

  TUser* Me() const override { return m_model.me; }
  int64_t MyUserID() const override { return m_model.me ? m_model.me->GetUserID() : 0; }
  int64_t GetServerTimeUtc() const override { return serverTime; }
  TConfObject& Conf() override { return m_conf; }
  TAppShareObject& AppShare() override { return m_appShare; }
  TCmdSenders& CmdSenders() override { return m_senders; }
  QStringList& GetCanceledPrintWBoards() override { return canceledPrints; }
  TUserDB* MyUserDB() const override { return userDB; }
  int SendMsg(TQMsg& msg) override {
    sent.push_back(msg.ClassName());
    return MsgMonitor().Send(msg);
  }
  void PostMsg(std::unique_ptr<TQMsg> msg) override { posted.push_back(std::move(msg)); }

  int64_t serverTime = 1800000000;
  QStringList canceledPrints;
  TUserDB* userDB = nullptr;
  std::vector<QString> sent;
  std::vector<std::unique_ptr<TQMsg>> posted;

 private:
  modeltest::TFakeModelContext& m_model;
  TConfObject m_conf;
  TAppShareObject m_appShare;
  TCmdSenders m_senders;
};

// A compact form of an XML document for comparisons: each element as its
// name and " name=value" per attribute in document order, children in
// brackets. "" for text that is no XML.
QString XmlShape(const QString& xml);

// Per test: the fake model with me (id 1000) and bob (42), a user database
// made from the template in a fresh folder, the data home in that folder.
class CoreTest : public modeltest::ModelTest {
 protected:
  static constexpr int64_t kMeId = 1000;
  static constexpr int64_t kBobId = 42;

  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The requests the action made, in order: every line the recorder got
  // between the action's start and a marker request sent after it.
  static std::vector<testrec::Line> Requests(const std::function<void()>& action);
  static testrec::RecorderLog& Recorder();
  // The id of a request by its catalogue name.
  static int Id(const char* name);
  // The database's answer (sqlite3 program) after the idle queue ran.
  QString Query(const QString& sql);

  std::unique_ptr<TTestApp> m_app;
  std::unique_ptr<TUserDB> m_db;
  QString m_dbFile;
  QByteArray m_oldDataHome;
};

}  // namespace quarv::coretest
