// The form helpers against the real application object, facade and core of
// the application object's test folder: the windows they open are
// recording entries of TFormOpeners, addresses go to the services object's
// opener, message boxes to its runner, and requests (an enter, a grant, the
// update check) are read from a recorder copy that records every request.

#include "quarv/PalvoFormfn.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <iostream>
#include <string>

#include "AppCoreTest.h"
#include "RecorderLog.h"
#include "hubrix/MessageIds.h"
#include "namedlock/NamedLock.h"
#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/PalvoConsts.h"
#include "quarv/Phone.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RecordApi.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserList.h"

namespace quarv::appcoretest {
namespace {

constexpr int64_t kMeId = 5000001;
constexpr int64_t kBobId = 42;
constexpr int64_t kConfId = 77;

class PalvoFormfnTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  // Before the facade starts: Babbro records every request.
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    ASSERT_TRUE(m_runtime.isValid());
    ::setenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit().constData(), 1);
    m_services->OpenUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    m_services->StartProcess = [this](const QString& program, const QStringList& args, const QString&) {
      opened << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
      return true;
    };
    m_services->RunDialog = [this](QDialog& dialog) {
      auto& box = dynamic_cast<QMessageBox&>(dialog);
      boxes << box.text();
      if (QAbstractButton* button = box.button(answer)) button->click();
      return 0;
    };
    auto openers = std::make_shared<TFormOpeners>();
    openers->FindConfMainForm = [this]() -> QWidget* { return confForm; };
    openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      auto* form = new QWidget;
      form->setAttribute(Qt::WA_DeleteOnClose);
      chatForms.emplace_back(form, object);
      calls << QStringLiteral("create");
      return form;
    };
    openers->PrivateChatObject = [this](const QWidget* form) -> TDrawObject* {
      for (const auto& [chat, object] : chatForms)
        if (chat == form) return object;
      return nullptr;
    };
    openers->ShowPrivateChatForm = [this](QWidget*) { calls << QStringLiteral("show"); };
    openers->ExecutePrivateChatAction = [this](QWidget*, TPrivateChatAction action) {
      calls << QStringLiteral("action %1").arg(static_cast<int>(action));
    };
    openers->OpenForwardFile = [this](QWidget*, const QString& file) {
      calls << QStringLiteral("forward ") + file;
    };
    m_services->Provide<TFormOpeners>(openers);
  }

  void TearDown() override {
    for (auto& [form, object] : chatForms) delete form.data();
    chatForms.clear();
    m_app->Conf().SetConf(nullptr);
    AppCoreTest::TearDown();
  }

  // The names of the requests the action made: every request the recorder
  // got before a marker request sent after the action.
  static QStringList Requests(const std::function<void()>& action) {
    QStringList made;
    for (const testrec::Line& line : RequestsDuring(Recorder(), action)) made << NameOf(line.id);
    return made;
  }

  // The name of a request these tests expect; others by their id.
  static QString NameOf(int id) {
    for (const char* name : {"ConfEnter", "ConfGrantPermission", "UpdateStartCheck", "UpdateStopCheck",
                             "ImCreatePhoneFriend", "ImUpdatePhoneFriend"})
      if (hubrix::catalogue::IdOf(name) == id) return QString::fromLatin1(name);
    return QStringLiteral("request %1").arg(id);
  }

  TConf* RegisterConf(int64_t id, const QString& subject) {
    auto conf = std::make_unique<TConf>();
    conf->ConfID = id;
    conf->Subject = subject;
    std::unique_ptr<TQuarvBase> base = std::move(conf);
    m_app->AllConfs().Insert(base);
    return m_app->AllConfs().FindConf(id);
  }

  QTemporaryDir m_runtime;
  QStringList opened;
  QStringList boxes;
  QStringList calls;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  QWidget* confForm = nullptr;
  std::vector<std::pair<QPointer<QWidget>, TDrawObject*>> chatForms;
};

// What a link does by its type, the origin of the content holding it and
// its target.
TEST_F(PalvoFormfnTest, LinksActByTypeOriginAndTarget) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("report.txt"));
  QFile created(file);
  ASSERT_TRUE(created.open(QIODevice::WriteOnly));
  created.close();
  const QString missing = dir.filePath(QStringLiteral("gone.txt"));
  const QString missingDir = dir.filePath(QStringLiteral("gone"));
  const QString fileUrl = QUrl::fromLocalFile(file).toString();
  const QString dirUrl = QUrl::fromLocalFile(dir.path()).toString();
  const QString grant = QStringLiteral(
      "<TConfChairGrantUserPermissionCmd PermissionStatus=\"1\" PermissionType=\"3\" UserID=\"42\"/>");
  const QString fileMgr = QStringLiteral("<tuiconfopenfilemgrformmsg/>");
  const QString fileMissing = WideFormat(AppStr().FileMaybeDeletedFmt, missing);
  const QString dirMissing = WideFormat(AppStr().DirectoryMaybeDeletedFmt, missingDir);
  constexpr auto L = TChatOrigin::Local;
  constexpr auto R = TChatOrigin::Remote;

  struct Case {
    int type;
    TChatOrigin origin;
    QString text;
    QStringList opened;    // addresses handed to the opener
    QStringList boxes;     // texts shown
    QStringList calls;     // window openers called
    QStringList requests;  // requests that reached the recorder
    int busMessages;       // TUIConfOpenFileMgrFormMsg sent
  };
  // clang-format off
  const std::vector<Case> cases = {
      {lteFile, L, file, {fileUrl}, {}, {}, {}, 0},
      {lteFile, R, file, {}, {}, {}, {}, 0},
      {lteFile, L, missing, {}, {fileMissing}, {}, {}, 0},
      {lteFileLocation, L, missing, {}, {fileMissing}, {}, {}, 0},
      {lteFileLocation, R, file, {}, {}, {}, {}, 0},
      {lteDirectory, L, dir.path(), {dirUrl}, {}, {}, {}, 0},
      {lteDirectory, L, missingDir, {}, {dirMissing}, {}, {}, 0},
      {lteDirectory, R, dir.path(), {}, {}, {}, {}, 0},
      {lteFileForward, L, file, {}, {}, {QStringLiteral("forward ") + file}, {}, 0},
      {lteFileForward, R, file, {}, {}, {}, {}, 0},
      {lteHttp, R, QStringLiteral("https://example.org/a?b=1"), {QStringLiteral("https://example.org/a?b=1")}, {}, {}, {}, 0},
      {lteHttp, L, QStringLiteral("http://example.org/"), {QStringLiteral("http://example.org/")}, {}, {}, {}, 0},
      {lteHttp, L, QStringLiteral("file:///etc/passwd"), {}, {}, {}, {}, 0},
      {lteHttp, R, QStringLiteral("javascript:alert(1)"), {}, {}, {}, {}, 0},
      {lteHttp, R, QStringLiteral("smb://host/share"), {}, {}, {}, {}, 0},
      {lteHttp, L, QStringLiteral("/etc/passwd"), {}, {}, {}, {}, 0},
      {lteHttp, R, QStringLiteral("mailto:bob@example.org"), {}, {}, {}, {}, 0},
      {lteMailto, R, QStringLiteral("mailto:bob@example.org"), {QStringLiteral("mailto:bob@example.org")}, {}, {}, {}, 0},
      {lteMailto, R, QStringLiteral("https://example.org/"), {}, {}, {}, {}, 0},
      {lteMailto, L, file, {}, {}, {}, {}, 0},
      {ltePostCoreCmd, L, grant, {}, {}, {}, {QStringLiteral("ConfGrantPermission")}, 0},
      {ltePostCoreCmd, R, grant, {}, {}, {}, {}, 0},
      {ltePostCoreCmd, L, QStringLiteral("<TConfChairGrantUserPermissionCmd UserID=\"42\""), {}, {}, {}, {}, 0},
      {ltePostCoreCmd, L, QStringLiteral("<tconfchairgrantuserpermissioncmd UserID=\"42\"/>"), {}, {}, {}, {}, 0},
      {lteQMsgClass, L, fileMgr, {}, {}, {}, {}, 1},
      {lteQMsgClass, R, fileMgr, {}, {}, {}, {}, 0},
      {lteQMsgClass, L, QStringLiteral("<TUIConfOpenFileMgrFormMsg"), {}, {}, {}, {}, 0},
      {lteQMsgClass, L, QStringLiteral("<TUIConfSysInfoLogMsg LogText=\"x\"/>"), {}, {}, {}, {}, 0},
      {lteNone, L, file, {}, {}, {}, {}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("type %1 %2 %3")
                     .arg(c.type)
                     .arg(c.origin == L ? "local" : "remote", c.text)
                     .toStdString());
    opened.clear();
    boxes.clear();
    calls.clear();
    int busMessages = 0;
    QObject owner;
    m_app->Bus().AddListener<TUIConfOpenFileMgrFormMsg>(&owner,
                                                        [&](TUIConfOpenFileMgrFormMsg&) { ++busMessages; });
    const QStringList requests =
        Requests([&] { TPalvoFormfn::ExecuteLink(c.type, c.text, nullptr, c.origin); });
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(busMessages, c.busMessages);
  }
}

// With a conference window open nothing else may be entered; the open
// conference is brought forward instead.
TEST_F(PalvoFormfnTest, CanEnterConfRefusesWhileTheConferenceWindowIsOpen) {
  QWidget window;
  window.resize(200, 100);
  confForm = &window;
  m_app->Conf().SetConf(RegisterConf(kConfId, QStringLiteral("Weekly")));
  struct Case {
    int64_t confId;
    QString text;
    bool broughtForward;
  };
  const Case cases[] = {
      {kConfId, WideFormat(ConfStr().AlreadyInThisConfFmt, QStringLiteral("Weekly")), true},
      {kConfId + 1, WideFormat(ConfStr().NeedExitConfToEnterNewConfFmt, QStringLiteral("Weekly")), false},
  };
  for (const Case& c : cases) {
    window.hide();
    boxes.clear();
    EXPECT_FALSE(TPalvoFormfn::CanEnterConf(nullptr, c.confId));
    EXPECT_EQ(boxes, QStringList{c.text});
    EXPECT_EQ(window.isVisible(), c.broughtForward);
  }
  EXPECT_FALSE(TPalvoFormfn::CanCreateConf(nullptr));
}

// Another client process in a conference holds the conference-window lock:
// a child (this program again) holds it until told to let go. The check
// only probes the lock, it never keeps it.
TEST_F(PalvoFormfnTest, CanCreateConfRefusesWhileAnotherProcessHoldsTheConferenceLock) {
  const auto child =
      StartLockHolder(QStringLiteral("PALVO_CONF_LOCK_CHILD"), QStringLiteral("PalvoFormfnConfLockChild.*"));
  ASSERT_NE(child, nullptr);

  EXPECT_FALSE(TPalvoFormfn::CanCreateConf(nullptr));
  EXPECT_FALSE(TPalvoFormfn::CanEnterConf(nullptr, kConfId));
  EXPECT_EQ(boxes, QStringList(2, ConfStr().OtherProcessInConf));

  child->write("release\n");
  ASSERT_TRUE(child->waitForFinished(60000));
  EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();
  boxes.clear();
  EXPECT_TRUE(TPalvoFormfn::CanCreateConf(nullptr));
  EXPECT_TRUE(boxes.isEmpty());
  // The probe left the lock free for the conference window.
  palvo::namedlock::NamedLock window;
  EXPECT_EQ(window.TryAcquire(kConfMainFormLockName, m_app->DataPath().toStdString()),
            palvo::namedlock::NamedLock::Result::Acquired);
}

// The child of the test above; skipped unless started by it.
class PalvoFormfnConfLockChild : public ::testing::Test {};

TEST_F(PalvoFormfnConfLockChild, HoldsTheConferenceLockUntilTold) {
  if (qEnvironmentVariableIsEmpty("PALVO_CONF_LOCK_CHILD")) GTEST_SKIP() << "started by the lock test only";
  palvo::namedlock::NamedLock lock;
  std::string error;
  ASSERT_EQ(lock.TryAcquire(kConfMainFormLockName, "/nonexistent", &error),
            palvo::namedlock::NamedLock::Result::Acquired)
      << error;
  std::cout << "held" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  lock.Release();
}

// Entering after confirmation: only a registered conference, only on yes.
TEST_F(PalvoFormfnTest, EnterConfWithConfirmationAsksOnlyForARegisteredConference) {
  RegisterConf(kConfId, QStringLiteral("Weekly"));
  const QString question = WideFormat(ConfStr().ConfirmEnterConfFmt, QStringLiteral("Weekly"));
  struct Case {
    int64_t confId;
    QMessageBox::StandardButton answer;
    bool entered;
    QStringList boxes;
  };
  const Case cases[] = {
      {kConfId + 1, QMessageBox::Yes, false, {}},
      {kConfId, QMessageBox::No, false, {question}},
      {kConfId, QMessageBox::Yes, true, {question}},
  };
  for (const Case& c : cases) {
    boxes.clear();
    answer = c.answer;
    bool result = !c.entered;
    const QStringList requests = Requests([&] { result = TPalvoFormfn::EnterConf(nullptr, true, c.confId); });
    EXPECT_EQ(result, c.entered);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(requests, c.entered ? QStringList{QStringLiteral("ConfEnter")} : QStringList{});
  }
}

// Calls start in the partner's chat window; never with myself, never with
// a user no longer known.
TEST_F(PalvoFormfnTest, StartAudioChatOpensThePartnersChatButNeverMine) {
  LogIn(kMeId, 1800000000, 1, QStringLiteral("dbF"));
  ASSERT_NE(m_app->Me(), nullptr);
  TUser* bob = m_app->AllUsers().GetOrCreateUser(kBobId);
  TUser* stranger = m_app->AllUsers().GetOrCreateUser(kBobId + 1);
  auto group = std::make_unique<TFriendGroup>();
  group->ID = 7;
  TFriendGroup* friends = group.get();
  std::unique_ptr<TQuarvBase> base = std::move(group);
  m_app->AllFriendGroups().Insert(base);
  m_app->MyFriendGroups().Add(friends);
  friends->RefUserList().Add(bob);

  TPalvoFormfn::StartAudioChat(m_app->Me());
  TPalvoFormfn::StartAudioChat(stranger);
  TPalvoFormfn::StartAudioChat(nullptr);
  EXPECT_TRUE(calls.isEmpty()) << calls.join(u',').toStdString();

  TPalvoFormfn::StartAudioChat(bob);
  TPalvoFormfn::StartVideoChat(bob);
  EXPECT_EQ(calls, (QStringList{QStringLiteral("create"), QStringLiteral("show"), QStringLiteral("action 0"),
                                QStringLiteral("show"), QStringLiteral("action 1")}));
  EXPECT_EQ(TPalvoFormfn::FindPrivateChatForm(bob), chatForms.front().first.data());
}

// The update check follows the switch only with the update module.
TEST_F(PalvoFormfnTest, SetUpdateCheckNeedsTheUpdateModule) {
  TPalvoAppTestAccess::Modules(*m_app).HasUpdate = false;
  EXPECT_EQ(Requests([] { TPalvoFormfn::SetUpdateCheck(1); }), QStringList{});
  TPalvoAppTestAccess::Modules(*m_app).HasUpdate = true;
  EXPECT_EQ(Requests([] { TPalvoFormfn::SetUpdateCheck(2); }), QStringList{});
  EXPECT_EQ(Requests([] {
              TPalvoFormfn::SetUpdateCheck(1);
              TPalvoFormfn::SetUpdateCheck(0);
            }),
            (QStringList{QStringLiteral("UpdateStartCheck"), QStringLiteral("UpdateStopCheck")}));
}

// The phone list's call history goes to the user's database: a first save
// inserts the row and gives the record its id, a second one updates it.
// Phone friends go to the user sender.
TEST_F(PalvoFormfnTest, PhoneRowsReachTheDatabaseAndTheSender) {
  LogIn(kMeId, 1800000000, 1, QStringLiteral("dbP"));
  ASSERT_NE(m_app->MyUserDB(), nullptr);
  TPhone phone;
  TSipHistoryRecord& record = phone.HistoryRecord();
  record.OwnerUserID = kMeId;
  record.PhoneNumber = QStringLiteral("5551234");
  record.Direction = 1;
  record.LastChatSec = 0;
  phone.SaveHistory();
  ASSERT_NE(record.ID, 0);
  const int64_t id = record.ID;
  record.Connected = true;
  record.LastChatSec = 61;
  phone.SaveHistory();
  EXPECT_EQ(record.ID, id);
  m_app->MyUserDB()->Flush();
  const QString file = DataFolder() + QStringLiteral("dbP/Users/5000001/UserDB.db9");
  EXPECT_EQ(
      Sqlite3(file, QStringLiteral("select ID, PhoneNumber, Connected, LastChatSec from SipHistories;")),
      QStringLiteral("%1|5551234|1|61").arg(id));
  phone.DeleteHistory();
  m_app->MyUserDB()->Flush();
  EXPECT_EQ(Sqlite3(file, QStringLiteral("select count(*) from SipHistories;")), QStringLiteral("0"));
  // A record never stored has no row to delete.
  TPhone unsaved;
  unsaved.DeleteHistory();

  // Phone friends go to the user sender; the rows' painters and button
  // hints are the data model's.
  const QString xml = QStringLiteral("<TUser UserID=\"0\" PhoneNumber=\"5551234\"/>");
  EXPECT_EQ(Requests([&] {
              TPhone::CreatePhoneFriend(xml);
              TPhone::UpdatePhoneFriend(kBobId, xml);
            }),
            (QStringList{QStringLiteral("ImCreatePhoneFriend"), QStringLiteral("ImUpdatePhoneFriend")}));
  EXPECT_TRUE(GuiServices().PaintPhone);
  EXPECT_EQ(GuiServices().DestObjectButtonHint(3), ImStr().DestObjectButtonHintTextChat);
}

}  // namespace
}  // namespace quarv::appcoretest
