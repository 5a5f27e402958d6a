// The reminder queue's friend, crowd, discussion, conference and service
// notices on the application object's test folder (the real facade, core
// and user database; the requests recorded): friend requests by my
// authentication setting, crowd events, the texts of popped crowd and
// discussion reminders, conference invitations and notifications, a file
// shared into a crowd, SMS, server notices and mail reports.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "RecordingSoundOutput.h"
#include "quarv/AddFriendHistoriesTable.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/EmailMsgs.h"
#include "quarv/FadexFile.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminder.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/ReminderForms.h"
#include "quarv/SkinObject.h"
#include "quarv/SmsMsgs.h"
#include "quarv/SoundPlayer.h"
#include "quarv/SysNoticesTable.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"

namespace quarv::appcoretest {
namespace noticestest {

constexpr int64_t kMyId = 5001;
constexpr int64_t kBob = 2001;    // my friend
constexpr int64_t kCarol = 2002;  // not my friend
constexpr int64_t kDave = 2003;   // not known before his request
constexpr int64_t kFriendsGroup = 101;
constexpr int64_t kMyCrowd = 7001;     // I created it
constexpr int64_t kOtherCrowd = 7002;  // one of mine, created by bob
constexpr int64_t kDiscussionId = 8001;
const QString kSysSound = QStringLiteral("/sounds/system.wav");

using palvotest::OpenForms;

QString UserXml(int64_t id, const QString& nickname) {
  return QStringLiteral("<user id=\"%1\" nickname=\"%2\"/>").arg(id).arg(nickname);
}
QString CrowdXml(int64_t id, const QString& name, int64_t creator) {
  return QStringLiteral("<crowd id=\"%1\" name=\"%2\" creatoruserid=\"%3\"/>").arg(id).arg(name).arg(creator);
}

// A maker of a crowd event (group type 3) that fill sets up further.
template <class T>
std::function<std::unique_ptr<TQMsg>()> Event(std::function<void(T&)> fill = {}) {
  return [fill] {
    auto msg = std::make_unique<T>();
    msg->GroupType = gtCrowd;
    if (fill) fill(*msg);
    return std::unique_ptr<TQMsg>(std::move(msg));
  };
}

class NoticesTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->ManualClock = &m_clock;
    m_services->Provide<IReminderManager>(m_manager);
    m_services->Provide<TSoundPlayer>(
        std::make_shared<TSoundPlayer>(std::make_unique<TRecordingOutput>(&m_sounds)));
    m_openers->FindAddFriendForm = [this](int64_t id) -> QWidget* {
      return id == kBob || id == kDave ? m_addFriendForm.get() : nullptr;
    };
    m_openers->FindCrowdAcceptRefuse = [this](const TCrowd*, const TUser*, int) -> QWidget* {
      return m_answerForm.get();
    };
    m_openers->ShowCrowdAcceptRefuse = [this](TCrowd* crowd, TUser* user, const QString& reason, int kind) {
      m_answers
          << QStringLiteral("%1|%2|%3|%4").arg(crowd->CrowdName, user->BaseInfo().Nickname, reason).arg(kind);
    };
    m_openers->ShowConfInvite = [this](TUser* inviter, const QString& subject, int64_t confId) {
      m_confNotices
          << QStringLiteral("invite %1|%2|%3").arg(inviter->BaseInfo().Nickname, subject).arg(confId);
    };
    m_openers->ShowConfNotify = [this](TUser* sender, const QString& subject, const QString& start) {
      m_confNotices << QStringLiteral("notify %1|%2|%3").arg(sender->BaseInfo().Nickname, subject, start);
    };
    m_openers->FindConfMainForm = [this] { return m_confForm.get(); };
    m_openers->FindSMSForm = [this] { return m_smsForm.get(); };
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      m_chats.push_back(object);
      return nullptr;
    };
    m_services->Provide<TFormOpeners>(m_openers);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    ASSERT_NE(CurrentMyConfig(), nullptr);
    ASSERT_TRUE(m_manager->Subscribed());
    Config().SysSoundInfo().SysMsgSoundFile = kSysSound;
    Me().PermissionInfo().CanConf = true;
    Me().PermissionInfo().CanSMS = true;
    Me().PermissionInfo().CanEmailDetect = true;

    m_bob = NewUser(kBob, QStringLiteral("Bob Stone"));
    m_carol = NewUser(kCarol, QStringLiteral("Carol"));
    auto friends = New<TFriendGroup>();
    friends->ID = kFriendsGroup;
    friends->RefUserList().Add(m_bob);
    std::unique_ptr<TQuarvBase> group = std::move(friends);
    m_app->MyFriendGroups().Add(
        static_cast<TFriendGroup*>(m_app->AllFriendGroups().GetItem(m_app->AllFriendGroups().Insert(group))));
    m_myCrowd = NewCrowd(kMyCrowd, QStringLiteral("Builders"), kMyId);
    m_otherCrowd = NewCrowd(kOtherCrowd, QStringLiteral("Lunch club"), kBob);
    auto discussion = New<TDiscussion>();
    discussion->SetDiscussionID(kDiscussionId);
    discussion->Subject = QStringLiteral("Release plan");
    std::unique_ptr<TQuarvBase> discussionBase = std::move(discussion);
    m_discussion = m_app->AllDiscussions().GetItem(m_app->AllDiscussions().Insert(discussionBase));
    m_app->MyDiscussions().Add(m_discussion);
  }
  void TearDown() override {
    m_manager->Clear();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TBaseReminderForm*>(widget) || qobject_cast<TBaseGroupMsgForm*>(widget)) delete widget;
    }
    AppCoreTest::TearDown();
  }

  // The shared text tables read again in the language in force, and again
  // when the guard ends (built-in for the tests after).
  static auto EnglishTexts() {
    ResetStringTables();
    return qScopeGuard([] { ResetStringTables(); });
  }

  TMyConfig& Config() { return *CurrentMyConfig(); }
  TUser& Me() { return *m_app->Me(); }
  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    user->BaseInfo().AccountType = 1;
    std::unique_ptr<TQuarvBase> base = std::move(user);
    return m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base));
  }
  TCrowd* NewCrowd(int64_t id, const QString& name, int64_t creator) {
    auto crowd = New<TCrowd>();
    crowd->SetCrowdID(id);
    crowd->CrowdName = name;
    crowd->CreateUserID = creator;
    std::unique_ptr<TQuarvBase> base = std::move(crowd);
    TCrowd* added = m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(base));
    m_app->MyCrowds().Add(added);
    return added;
  }
  // A visible stand-in for another area's window.
  static std::unique_ptr<QWidget> ShownWindow() {
    auto window = std::make_unique<QWidget>();
    window->show();
    return window;
  }

  // Sends the message as the facade's binding would; answers whether a
  // listener after the manager saw it (it was not handled).
  template <class T>
  bool Deliver(T& msg) {
    QObject later;
    bool seen = false;
    m_app->Bus().AddListener<T>(&later, [&](T&) { seen = true; });
    m_app->Bus().Send(msg);
    return seen;
  }
  bool FriendRequest(int64_t from, const QString& nickname) {
    TGroupUserInviteMsg msg;
    msg.GroupType = gtFriendGroup;
    msg.SrcUserXml = UserXml(from, nickname);
    msg.Reason = QStringLiteral("Hello");
    return Deliver(msg);
  }
  bool CrowdInvite(const QString& crowdXml, int64_t from) {
    TGroupUserInviteMsg msg;
    msg.GroupType = gtCrowd;
    msg.GroupXml = crowdXml;
    msg.SrcUserXml = UserXml(from, m_app->AllUsers().GetNickname(from));
    return Deliver(msg);
  }

  // The requests an action made, one line each: "<export>(<values>)".
  static QStringList Requests(const std::function<void()>& action) {
    return RequestTexts(Recorder(), action, {"GroupAcceptInvite", "GroupRefuseInvite"});
  }

  int Entries(const TRttiObject* source, const TClassInfo& kind) const {
    int count = 0;
    for (int i = 0; i < m_manager->Reminders().Count(); ++i) {
      const TMsgReminder* item = m_manager->Reminders().GetItem(i);
      if (item->Object() == source && &item->Kind() == &kind) ++count;
    }
    return count;
  }
  int Entries() const { return m_manager->Reminders().Count(); }
  static const TClassInfo& FriendKind() { return TUIAddFriendReminderMsg::StaticClassInfo(); }
  static const TClassInfo& CrowdKind() { return TUIAddCrowdReminderMsg::StaticClassInfo(); }
  static const TClassInfo& DiscussionKind() { return TUIAddDiscussionReminderMsg::StaticClassInfo(); }

  // The texts of the crowd and discussion message windows open now.
  static QStringList GroupMsgTexts() {
    QStringList texts;
    for (TBaseGroupMsgForm* form : OpenForms<TBaseGroupMsgForm>()) texts << form->MsgText();
    return texts;
  }
  static void CloseGroupMsgForms() {
    for (TBaseGroupMsgForm* form : OpenForms<TBaseGroupMsgForm>()) delete form;
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TMsgReminderMgr> m_manager = std::make_shared<TMsgReminderMgr>();
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::unique_ptr<QWidget> m_addFriendForm;
  std::unique_ptr<QWidget> m_answerForm;
  std::unique_ptr<QWidget> m_confForm;
  std::unique_ptr<QWidget> m_smsForm;
  QStringList m_sounds;
  QStringList m_answers;
  QStringList m_confNotices;
  std::vector<TDrawObject*> m_chats;
  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  TCrowd* m_myCrowd = nullptr;
  TCrowd* m_otherCrowd = nullptr;
  TDiscussion* m_discussion = nullptr;
};

// A friend request by my authentication setting: accepted into my first
// friend group, refused, or queued; a blocked requester is refused always.
TEST_F(NoticesTest, FriendRequestsByAuthType) {
  struct Case {
    const char* name;
    TAuthTypeEnum authType;
    std::function<void()> arrange;
    bool passed;  // not handled: the database and the windows see it
    int entries;
    QStringList requests;
  };
  const auto blockDave = [this] {
    Config().FriendMgrInfo().ShieldMsgUserCodes().AddStr(QStringLiteral("2003"));
  };
  const Case cases[] = {
      {"allow all: accepted into the first friend group",
       ateAllowAll,
       {},
       false,
       0,
       {QStringLiteral("GroupAcceptInvite(2|101|2003)")}},
      {"allow all without a friend group: queued",
       ateAllowAll,
       [this] { m_app->MyFriendGroups().Clear(); },
       true,
       1,
       {}},
      {"needs checking: queued", ateNeedCheck, {}, true, 1, {}},
      {"needs checking, the add-friend window visible: flashed",
       ateNeedCheck,
       [this] { m_addFriendForm = ShownWindow(); },
       true,
       0,
       {}},
      {"needs checking, the add-friend window hidden: queued",
       ateNeedCheck,
       [this] { m_addFriendForm = std::make_unique<QWidget>(); },
       true,
       1,
       {}},
      {"disallow all: refused",
       ateDisallowAll,
       {},
       false,
       0,
       {QStringLiteral("GroupRefuseInvite(2|0|2003|)")}},
      {"blocked, allow all: refused",
       ateAllowAll,
       blockDave,
       false,
       0,
       {QStringLiteral("GroupRefuseInvite(2|0|2003|)")}},
      {"blocked, needs checking: refused",
       ateNeedCheck,
       blockDave,
       false,
       0,
       {QStringLiteral("GroupRefuseInvite(2|0|2003|)")}},
  };
  TFriendGroup* friends = m_app->MyFriendGroups().GetItem(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Me().BaseInfo().AuthType = c.authType;
    if (c.arrange) c.arrange();
    bool passed = false;
    EXPECT_EQ(Requests([&] { passed = FriendRequest(kDave, QStringLiteral("Dave")); }), c.requests);
    EXPECT_EQ(passed, c.passed);
    TUser* dave = m_app->AllUsers().FindUser(kDave);
    ASSERT_NE(dave, nullptr);
    EXPECT_EQ(Entries(dave, FriendKind()), c.entries);
    EXPECT_EQ(Entries(), c.entries);
    // A friend request plays no sound.
    EXPECT_TRUE(m_sounds.isEmpty());
    m_manager->Clear();
    m_addFriendForm.reset();
    Config().FriendMgrInfo().ShieldMsgUserCodes().Clear();
    if (m_app->MyFriendGroups().GetCount() == 0) m_app->MyFriendGroups().Add(friends);
  }

  // While offline data arrives, a request the table holds already is dropped.
  Me().BaseInfo().AuthType = ateNeedCheck;
  TPalvoAppTestAccess::SetOfflineDataReporting(*m_app, true);
  EXPECT_TRUE(FriendRequest(kCarol, QStringLiteral("Carol")));
  m_manager->Clear();
  EXPECT_FALSE(FriendRequest(kCarol, QStringLiteral("Carol")));
  EXPECT_EQ(Entries(), 0);
  // Outside offline data the same request comes through again.
  TPalvoAppTestAccess::SetOfflineDataReporting(*m_app, false);
  EXPECT_TRUE(FriendRequest(kCarol, QStringLiteral("Carol")));
  EXPECT_EQ(Entries(m_carol, FriendKind()), 1);
}

// Answers to my requests and a new friend: the visible add-friend window
// flashes, else one friend reminder per user; a new friend group is made.
TEST_F(NoticesTest, FriendAnswersAndNewFriends) {
  TGroupUserInviteAcceptedMsg accepted;
  accepted.GroupType = gtFriendGroup;
  accepted.UserID = kCarol;
  EXPECT_TRUE(Deliver(accepted));
  TGroupUserInviteRefusedMsg refused;
  refused.GroupType = gtFriendGroup;
  refused.UserID = kCarol;
  EXPECT_TRUE(Deliver(refused));
  // One friend reminder per user: the refusal replaced the acceptance.
  ASSERT_EQ(Entries(m_carol, FriendKind()), 1);
  EXPECT_EQ(m_manager->FirstReminderOf(m_carol)->Message().ClassInfo().ClassName(),
            QStringLiteral("TGroupUserInviteRefusedMsg"));

  TGroupUserAddedMsg added;
  added.GroupType = gtFriendGroup;
  added.GroupID = 777;
  added.UserXml = UserXml(kDave, QStringLiteral("Dave"));
  EXPECT_TRUE(Deliver(added));
  TUser* dave = m_app->AllUsers().FindUser(kDave);
  ASSERT_NE(dave, nullptr);
  TFriendGroup* group = m_app->MyFriendGroups().FindByID(777);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->RefUserList().IndexOf(dave), 0);
  EXPECT_EQ(Entries(dave, FriendKind()), 1);
  // Delivered twice: still one member, one reminder.
  Deliver(added);
  EXPECT_EQ(group->RefUserList().GetCount(), 1);
  EXPECT_EQ(Entries(dave, FriendKind()), 1);

  // With dave's add-friend window visible nothing more is queued.
  m_manager->Clear();
  m_addFriendForm = ShownWindow();
  EXPECT_TRUE(Deliver(added));
  EXPECT_EQ(Entries(), 0);
}

// What each crowd or discussion event leaves in the queue, and whether the
// later listeners see it.
TEST_F(NoticesTest, CrowdEvents) {
  const QString newCrowd = CrowdXml(7100, QStringLiteral("Readers"), kBob);
  struct Case {
    const char* name;
    std::function<bool()> deliver;
    bool passed;
    TRttiObject* source;  // whose entries are counted
    int entries;
    int sounds;
  };
  const auto userDeleted = [this](int64_t crowd, int64_t user) {
    TGroupUserDeletedMsg msg;
    msg.GroupType = gtCrowd;
    msg.GroupID = crowd;
    msg.UserID = user;
    return Deliver(msg);
  };
  const auto apply = [this](int64_t crowd, int64_t user, const QString& nickname) {
    TGroupApplyJoinMsg msg;
    msg.GroupType = gtCrowd;
    msg.GroupID = crowd;
    msg.UserXml = UserXml(user, nickname);
    msg.Reason = QStringLiteral("Let me in");
    return Deliver(msg);
  };
  const Case cases[] = {
      {"an invitation to a crowd of mine is handled",
       [&] { return CrowdInvite(CrowdXml(kOtherCrowd, QStringLiteral("Lunch club"), kBob), kBob); }, false,
       m_otherCrowd, 0, 0},
      {"an invitation to a new crowd is queued", [&] { return CrowdInvite(newCrowd, kBob); }, true, nullptr,
       1, 1},
      {"an invitation while its answer dialog is visible",
       [&] {
         m_answerForm = ShownWindow();
         return CrowdInvite(newCrowd, kBob);
       },
       true, nullptr, 0, 0},
      {"a member leaving a crowd I did not create", [&] { return userDeleted(kOtherCrowd, kCarol); }, true,
       m_otherCrowd, 0, 0},
      {"a member leaving my crowd", [&] { return userDeleted(kMyCrowd, kCarol); }, true, m_myCrowd, 1, 1},
      {"my own leaving", [&] { return userDeleted(kOtherCrowd, kMyId); }, true, m_otherCrowd, 1, 1},
      {"an unknown member leaving", [&] { return userDeleted(kMyCrowd, 2999); }, true, m_myCrowd, 0, 0},
      {"an application", [&] { return apply(kMyCrowd, kCarol, QStringLiteral("Carol")); }, true, m_myCrowd, 1,
       1},
      {"an application from a blocked user",
       [&] {
         Config().FriendMgrInfo().ShieldMsgUserCodes().AddStr(QStringLiteral("2002"));
         return apply(kMyCrowd, kCarol, QStringLiteral("Carol"));
       },
       false, m_myCrowd, 0, 0},
      {"an application to an unknown crowd", [&] { return apply(7999, kCarol, QStringLiteral("Carol")); },
       true, m_myCrowd, 0, 0},
      {"a member joined my crowd",
       [&] {
         TGroupUserAddedMsg msg;
         msg.GroupType = gtCrowd;
         msg.GroupID = kMyCrowd;
         msg.UserXml = UserXml(kCarol, QStringLiteral("Carol"));
         return Deliver(msg);
       },
       true, m_myCrowd, 1, 1},
      {"a member joined a crowd I did not create",
       [&] {
         TGroupUserAddedMsg msg;
         msg.GroupType = gtCrowd;
         msg.GroupID = kOtherCrowd;
         msg.UserXml = UserXml(kCarol, QStringLiteral("Carol"));
         return Deliver(msg);
       },
       true, m_otherCrowd, 0, 0},
      {"my crowd dissolved",
       [&] {
         TGroupDestroyedMsg msg;
         msg.GroupType = gtCrowd;
         msg.GroupID = kOtherCrowd;
         return Deliver(msg);
       },
       true, m_otherCrowd, 1, 1},
      {"an invitee refused",
       [&] {
         TGroupUserInviteRefusedMsg msg;
         msg.GroupType = gtCrowd;
         msg.GroupID = kMyCrowd;
         msg.UserID = kCarol;
         return Deliver(msg);
       },
       true, m_myCrowd, 1, 1},
      {"my application accepted",
       [&] {
         TGroupApplyAcceptedMsg msg;
         msg.GroupType = gtCrowd;
         msg.GroupXml = newCrowd;
         return Deliver(msg);
       },
       true, nullptr, 1, 1},
      {"a failed creation",
       [&] {
         TGroupCreateResultMsg msg;
         msg.GroupType = gtCrowd;
         msg.CreateResult = 1;
         msg.GroupXml = newCrowd;
         return Deliver(msg);
       },
       true, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sounds.clear();
    EXPECT_EQ(c.deliver(), c.passed);
    TRttiObject* source = c.source != nullptr ? c.source : m_app->AllCrowds().FindCrowd(7100);
    EXPECT_EQ(Entries(source, CrowdKind()), c.entries);
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(m_sounds, QStringList(c.sounds, kSysSound));
    m_manager->Clear();
    m_answerForm.reset();
    Config().FriendMgrInfo().ShieldMsgUserCodes().Clear();
  }

  // Sounds off: queued without a sound.
  Config().SysSoundInfo().DisableAllSounds = true;
  m_sounds.clear();
  userDeleted(kMyCrowd, kCarol);
  EXPECT_EQ(Entries(), 1);
  EXPECT_TRUE(m_sounds.isEmpty());
  m_manager->Clear();
}

// The same invitation twice in the offline data queues one reminder; a
// kick takes the group's entries first; a created crowd and discussion
// become mine; a join failure 500 shows its text at once.
TEST_F(NoticesTest, DuplicatesKicksCreationsAndJoinFailures) {
  const QString readers = CrowdXml(7100, QStringLiteral("Readers"), kBob);
  TPalvoAppTestAccess::SetOfflineDataReporting(*m_app, true);
  EXPECT_TRUE(CrowdInvite(readers, kBob));
  EXPECT_FALSE(CrowdInvite(readers, kBob));
  TCrowd* crowd = m_app->AllCrowds().FindCrowd(7100);
  ASSERT_NE(crowd, nullptr);
  EXPECT_EQ(Entries(crowd, CrowdKind()), 1);
  TPalvoAppTestAccess::SetOfflineDataReporting(*m_app, false);

  // Kicked: the crowd's two entries and its chat reminder go, one is queued.
  TGroupUserDeletedMsg left;
  left.GroupType = gtCrowd;
  left.GroupID = kMyCrowd;
  left.UserID = kCarol;
  Deliver(left);
  Deliver(left);
  m_manager->PushReminder(m_myCrowd, TUIPrivateChatReminderMsg::StaticClassInfo(), left);
  ASSERT_EQ(Entries(m_myCrowd, CrowdKind()), 2);
  for (auto [type, id, source] : {std::tuple<int, int64_t, TRttiObject*>{3, kMyCrowd, m_myCrowd},
                                  std::tuple<int, int64_t, TRttiObject*>{5, kDiscussionId, m_discussion}}) {
    TGroupMeBeKickedMsg kicked;
    kicked.GroupType = type;
    kicked.GroupID = id;
    kicked.AdminUserID = kBob;
    EXPECT_TRUE(Deliver(kicked));
    ASSERT_NE(m_manager->FirstReminderOf(source), nullptr);
    EXPECT_EQ(m_manager->FirstReminderOf(source)->Message().ClassInfo().ClassName(),
              QStringLiteral("TGroupMeBeKickedMsg"));
    EXPECT_EQ(Entries(source, type == 3 ? CrowdKind() : DiscussionKind()), 1);
  }
  EXPECT_EQ(Entries(m_myCrowd, TUIPrivateChatReminderMsg::StaticClassInfo()), 0);
  m_manager->Clear();

  // Created: I am a member, the group is mine; a crowd is queued, a
  // discussion opens its chat.
  TGroupCreateResultMsg created;
  created.GroupType = gtCrowd;
  created.GroupXml = CrowdXml(7200, QStringLiteral("Makers"), kMyId);
  Deliver(created);
  TCrowd* makers = m_app->AllCrowds().FindCrowd(7200);
  ASSERT_NE(makers, nullptr);
  EXPECT_GE(m_app->MyCrowds().IndexOf(makers), 0);
  EXPECT_GE(makers->RefUserList().IndexOf(&Me()), 0);
  EXPECT_EQ(Entries(makers, CrowdKind()), 1);
  created.GroupType = gtDiscussion;
  created.GroupXml = QStringLiteral("<discussion id=\"8200\" name=\"Plans\" creatoruserid=\"5001\"/>");
  Deliver(created);
  TDiscussion* plans = m_app->AllDiscussions().FindDiscussion(8200);
  ASSERT_NE(plans, nullptr);
  EXPECT_GE(m_app->MyDiscussions().IndexOf(plans), 0);
  EXPECT_GE(plans->RefUserList().IndexOf(&Me()), 0);
  EXPECT_EQ(m_chats, std::vector<TDrawObject*>{plans});
  EXPECT_EQ(Entries(), 1);
  // Added to a crowd: mine, a member, nothing queued.
  TGroupAddedMsg addedTo;
  addedTo.GroupType = gtCrowd;
  addedTo.GroupXml = CrowdXml(7300, QStringLiteral("Runners"), kBob);
  Deliver(addedTo);
  TCrowd* runners = m_app->AllCrowds().FindCrowd(7300);
  ASSERT_NE(runners, nullptr);
  EXPECT_GE(m_app->MyCrowds().IndexOf(runners), 0);
  EXPECT_GE(runners->RefUserList().IndexOf(&Me()), 0);
  EXPECT_EQ(Entries(), 1);
  m_manager->Clear();

  // Join failure 500 of a known crowd: the dissolved text at once, without
  // a crowd; another number or an unknown crowd shows nothing.
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  const auto builtIn = EnglishTexts();
  for (auto [error, id] : {std::pair<int, int64_t>{404, kOtherCrowd}, {500, 7999}, {500, kOtherCrowd}}) {
    TGroupJoinFailureMsg failed;
    failed.GroupType = gtCrowd;
    failed.GroupID = id;
    failed.ErrorNo = error;
    Deliver(failed);
  }
  ASSERT_EQ(OpenForms<TCrowdMsgForm>().size(), 1);
  EXPECT_EQ(OpenForms<TCrowdMsgForm>().first()->MsgText(),
            QStringLiteral("Crowd Lunch club has been dissolved."));
  EXPECT_EQ(OpenForms<TCrowdMsgForm>().first()->Crowd(), nullptr);
  EXPECT_EQ(Entries(), 0);
}

// Every text a popped crowd or discussion reminder shows, with friend and
// non-friend names and with and without reasons; the invitations and
// applications open the answer dialog instead.
TEST_F(NoticesTest, PopTexts) {
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  const auto builtIn = EnglishTexts();
  SkinObject().SetSkinName(QStringLiteral("Default"));
  struct Case {
    const char* name;
    TRttiObject* source;
    std::function<std::unique_ptr<TQMsg>()> event;
    QString text;    // empty: no message window
    QString answer;  // the answer dialog opened, or empty
  };
  const auto refusedBy = [](int64_t user, const QString& reason) {
    return Event<TGroupUserInviteRefusedMsg>([=](auto& msg) {
      msg.UserID = user;
      msg.Reason = reason;
    });
  };
  const auto deleted = [](int64_t user) {
    return Event<TGroupUserDeletedMsg>([=](auto& msg) { msg.UserID = user; });
  };
  const auto added = [](int64_t user, const QString& nickname) {
    return Event<TGroupUserAddedMsg>([=](auto& msg) { msg.UserXml = UserXml(user, nickname); });
  };
  const auto kickedBy = [](int type, int64_t admin) {
    return Event<TGroupMeBeKickedMsg>([=](auto& msg) {
      msg.GroupType = type;
      msg.AdminUserID = admin;
    });
  };
  const auto applyRefused = [](const QString& reason) {
    return Event<TGroupApplyRefusedMsg>([=](auto& msg) { msg.Reason = reason; });
  };
  const QString reason = QStringLiteral("\r\nReason for refusal:\r\n");
  const Case cases[] = {
      {"application accepted",
       m_otherCrowd,
       Event<TGroupApplyAcceptedMsg>(),
       QStringLiteral("Crowd Lunch club: administrator Bob Stone accepted your request to join."),
       {}},
      {"application refused",
       m_otherCrowd,
       applyRefused({}),
       QStringLiteral("Crowd Lunch club: administrator Bob Stone refused your request to join."),
       {}},
      {"application refused with a reason",
       m_otherCrowd,
       applyRefused(QStringLiteral("Full")),
       QStringLiteral("Crowd Lunch club: administrator Bob Stone refused your request to join.") + reason +
           QStringLiteral("Full"),
       {}},
      {"crowd dissolved",
       m_otherCrowd,
       Event<TGroupDestroyedMsg>(),
       QStringLiteral("Crowd Lunch club has been dissolved."),
       {}},
      {"crowd created",
       m_myCrowd,
       Event<TGroupCreateResultMsg>(),
       QStringLiteral("You created crowd Builders. Invite your friends to join it now."),
       {}},
      {"a friend refused to join",
       m_myCrowd,
       refusedBy(kBob, {}),
       QStringLiteral("Your friend Bob Stone refused to join crowd Builders."),
       {}},
      {"a friend refused to join, with a reason",
       m_myCrowd,
       refusedBy(kBob, QStringLiteral("Busy")),
       QStringLiteral("Your friend Bob Stone refused to join crowd Builders.") + reason +
           QStringLiteral("Busy"),
       {}},
      {"someone refused to join",
       m_myCrowd,
       refusedBy(kCarol, {}),
       QStringLiteral("Carol refused to join crowd Builders"),
       {}},
      {"someone unknown refused to join, with a reason",
       m_myCrowd,
       refusedBy(2999, QStringLiteral("No")),
       QStringLiteral(" refused to join crowd Builders") + reason + QStringLiteral("No"),
       {}},
      {"someone joined my crowd",
       m_myCrowd,
       added(kCarol, QStringLiteral("Carol")),
       QStringLiteral("Carol has joined crowd Builders"),
       {}},
      {"I joined my crowd", m_myCrowd, added(kMyId, QStringLiteral("me")), {}, {}},
      {"someone joined a crowd I did not create",
       m_otherCrowd,
       added(kCarol, QStringLiteral("Carol")),
       {},
       {}},
      {"I left", m_otherCrowd, deleted(kMyId), QStringLiteral("You left crowd Lunch club."), {}},
      {"a friend left my crowd",
       m_myCrowd,
       deleted(kBob),
       QStringLiteral("Your friend Bob Stone left crowd Builders."),
       {}},
      {"someone left my crowd", m_myCrowd, deleted(kCarol), QStringLiteral("Carol left crowd Builders."), {}},
      {"someone left a crowd I did not create", m_otherCrowd, deleted(kCarol), {}, {}},
      {"kicked by a known admin",
       m_otherCrowd,
       kickedBy(3, kBob),
       QStringLiteral("Lunch club: administrator Bob Stone removed you from the crowd."),
       {}},
      {"kicked by an unknown admin",
       m_otherCrowd,
       kickedBy(3, 2999),
       QStringLiteral("The administrator of Lunch club removed you from the crowd."),
       {}},
      {"kicked from a discussion by a known admin",
       m_discussion,
       kickedBy(5, kCarol),
       QStringLiteral("Carol removed you from discussion Release plan."),
       {}},
      {"kicked from a discussion",
       m_discussion,
       kickedBy(5, 0),
       QStringLiteral("You have been removed from discussion Release plan."),
       {}},
      {"an application to my crowd",
       m_myCrowd,
       Event<TGroupApplyJoinMsg>([](auto& msg) {
         msg.UserXml = UserXml(kCarol, QStringLiteral("Carol"));
         msg.Reason = QStringLiteral("Let me in");
       }),
       {},
       QStringLiteral("Builders|Carol|Let me in|1")},
      {"an invitation",
       m_otherCrowd,
       Event<TGroupUserInviteMsg>([](auto& msg) {
         msg.SrcUserXml = UserXml(kBob, QStringLiteral("Bob Stone"));
         msg.Reason = QStringLiteral("ignored");
       }),
       {},
       QStringLiteral("Lunch club|Bob Stone||0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TClassInfo& kind = dynamic_cast<TDiscussion*>(c.source) != nullptr ? DiscussionKind() : CrowdKind();
    m_manager->PushReminder(c.source, kind, *c.event());
    m_manager->PopReminder(c.source, kind, true);
    EXPECT_EQ(GroupMsgTexts(), c.text.isEmpty() ? QStringList() : QStringList{c.text});
    EXPECT_EQ(m_answers, c.answer.isEmpty() ? QStringList() : QStringList{c.answer});
    for (TBaseGroupMsgForm* form : OpenForms<TBaseGroupMsgForm>()) {
      const auto* crowdForm = qobject_cast<TCrowdMsgForm*>(form);
      EXPECT_TRUE(crowdForm != nullptr ? crowdForm->Crowd() == c.source
                                       : qobject_cast<TDiscussionMsgForm*>(form)->Discussion() == c.source);
    }
    EXPECT_EQ(Entries(), 0);
    CloseGroupMsgForms();
    m_answers.clear();
  }

  // A newcomer unknown before the event is named when it is popped.
  TGroupUserAddedMsg joined;
  joined.GroupType = gtCrowd;
  joined.GroupID = kMyCrowd;
  joined.UserXml = UserXml(kDave, QStringLiteral("Dave"));
  Deliver(joined);
  m_manager->PopReminder(m_myCrowd, CrowdKind(), true);
  EXPECT_EQ(GroupMsgTexts(), QStringList{QStringLiteral("Dave has joined crowd Builders")});
  CloseGroupMsgForms();

  // A name holding "%s" stays as it is.
  m_carol->BaseInfo().Nickname = QStringLiteral("100% %s");
  m_manager->PushReminder(m_myCrowd, CrowdKind(), *deleted(kCarol)());
  m_manager->PopReminder(m_myCrowd, CrowdKind(), false);
  EXPECT_EQ(GroupMsgTexts(), QStringList{QStringLiteral("100% %s left crowd Builders.")});
  CloseGroupMsgForms();

  // The crowd message window with a popped text, English, Default skin.
  m_manager->PushReminder(m_myCrowd, CrowdKind(), *refusedBy(kBob, QStringLiteral("Busy"))());
  m_manager->PopReminder(m_myCrowd, CrowdKind(), true);
  ASSERT_EQ(OpenForms<TCrowdMsgForm>().size(), 1);
  TCrowdMsgForm* form = OpenForms<TCrowdMsgForm>().first();
  // The reason stands on lines of its own.
  const QStringList lines = TBaseGroupMsgForm::LayOutText(form->MsgText(), form->font(), QSize(2000, 1000));
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Your friend Bob Stone refused to join crowd Builders."),
                                QStringLiteral("Reason for refusal:"), QStringLiteral("Busy")}));
  EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("CrowdMsgFormPopText")));
}

// Conference invitations and notifications: one notice call per event with
// the conference's subject and id (start time); none while the conference
// window shows that very conference, none without the right.
TEST_F(NoticesTest, ConferenceNotices) {
  const QString confXml = QStringLiteral("<conf id=\"90001\" subject=\"Weekly\" starttime=\"1700003600\"/>");
  const auto invite = [&] {
    TGroupUserInviteMsg msg;
    msg.GroupType = gtConf;
    msg.GroupXml = confXml;
    msg.SrcUserXml = UserXml(kCarol, QStringLiteral("Carol"));
    return Deliver(msg);
  };
  EXPECT_TRUE(invite());
  EXPECT_TRUE(invite());
  EXPECT_EQ(m_confNotices, QStringList(2, QStringLiteral("invite Carol|Weekly|90001")));
  EXPECT_EQ(Entries(), 0);

  // The conference window shows another conference: the notice opens.
  m_confNotices.clear();
  m_confForm = ShownWindow();
  auto other = New<TConf>();
  other->ConfID = 90002;
  m_app->Conf().SetConf(other.get());
  EXPECT_TRUE(invite());
  EXPECT_EQ(m_confNotices.size(), 1);
  // It shows this one: handled, nothing opens.
  m_app->Conf().SetConf(m_app->AllConfs().FindConf(90001));
  EXPECT_FALSE(invite());
  EXPECT_EQ(m_confNotices.size(), 1);
  m_app->Conf().SetConf(nullptr);

  m_confNotices.clear();
  TConfNotifyMsg notify;
  notify.ConfXml = confXml;
  notify.SrcUserXml = UserXml(kBob, QStringLiteral("Bob Stone"));
  EXPECT_TRUE(Deliver(notify));
  const QString start =
      QDateTime::fromSecsSinceEpoch(1700003600).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  EXPECT_EQ(m_confNotices, QStringList{QStringLiteral("notify Bob Stone|Weekly|") + start});

  // Without the conference right nothing opens.
  m_confNotices.clear();
  Me().PermissionInfo().CanConf = false;
  invite();
  Deliver(notify);
  EXPECT_TRUE(m_confNotices.isEmpty());
}

// A file carol shares into my crowd becomes her message in that crowd:
// stored, reminded and shown; my own, an unknown uploader's or another
// crowd's file gives nothing.
TEST_F(NoticesTest, CrowdFileBecomesAChatMessageOfTheUploader) {
  std::vector<std::unique_ptr<TQMsg>> seen;
  QObject chatWindows;
  m_app->Bus().AddListener<TChatRecvTextMessageMsg>(
      &chatWindows, [&](TChatRecvTextMessageMsg& msg) { seen.push_back(msg.CloneMsg()); });
  const auto share = [&](int64_t crowd, int64_t uploader) {
    TFileTransGroupFileAddedMsg msg;
    msg.GroupType = gtCrowd;
    msg.GroupID = crowd;
    msg.FileXml = QStringLiteral(
                      "<file id=\"F-9\" name=\"plan.pdf\" uploader=\"%1\" size=\"2048\" time=\"1700000000\" "
                      "url=\"http://files.example.com/F-9\"/>")
                      .arg(uploader);
    Deliver(msg);
  };
  TUserDB* db = m_app->MyUserDB();
  const int stored = db->HistoriesTable().GetCount(gtCrowd, 0, kMyCrowd);
  share(kMyCrowd, kCarol);
  ASSERT_EQ(seen.size(), 1u);
  const auto& text = static_cast<const TChatRecvTextMessageMsg&>(*seen.front());
  EXPECT_EQ(text.GroupType, gtCrowd);
  EXPECT_EQ(text.GroupID, kMyCrowd);
  EXPECT_EQ(text.FromUserID, kCarol);
  EXPECT_EQ(text.ToUserID, 0);
  EXPECT_EQ(text.TimeUTC, m_app->GetServerTimeUtc());
  TChatData content;
  ASSERT_TRUE(content.LoadFromReceived(text.Data()));
  EXPECT_EQ(text.TextID, content.MessageID);
  // The notice line, the icon and the name as links that open the crowd's shared files.
  QStringList texts;
  int links = 0;
  for (int i = 0; i < content.ItemList()->GetCount(); ++i) {
    const TBaseChatItem* item = content.ItemList()->GetItem(i);
    if (const auto* link = dynamic_cast<const TLinkTextChatItem*>(item)) {
      EXPECT_EQ(link->LinkType, lteQMsgClass);
      EXPECT_TRUE(link->URL.contains(QStringLiteral("TUIIMOpenCrowdShareFrameMsg")))
          << link->URL.toStdString();
      EXPECT_TRUE(link->URL.contains(QStringLiteral("7001"))) << link->URL.toStdString();
      ++links;
    } else if (const auto* picture = dynamic_cast<const TLinkPictureChatItem*>(item)) {
      EXPECT_EQ(picture->LinkType, lteQMsgClass);
      ++links;
    }
    if (const auto* line = dynamic_cast<const TTextChatItem*>(item)) texts << line->Text;
  }
  EXPECT_EQ(links, 2);
  EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(ImStr().CrowdShareFileUploaded))
      << texts.join('|').toStdString();
  EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("plan.pdf")))
      << texts.join('|').toStdString();
  // Reminded as carol's message in the crowd, and stored.
  EXPECT_EQ(Entries(m_myCrowd, TUIPrivateChatReminderMsg::StaticClassInfo()), 1);
  db->Flush();
  EXPECT_EQ(db->HistoriesTable().GetCount(gtCrowd, 0, kMyCrowd), stored + 1);

  seen.clear();
  share(kMyCrowd, kMyId);
  share(kMyCrowd, 2999);
  share(7999, kCarol);
  TFileTransGroupFileAddedMsg broken;
  broken.GroupType = gtCrowd;
  broken.GroupID = kMyCrowd;
  broken.FileXml = QStringLiteral("<file id=");
  Deliver(broken);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Entries(), 1);
}

// An SMS from an unknown number makes one phone-only contact; a second one
// finds it; the visible SMS window takes it instead of the queue.
TEST_F(NoticesTest, SmsReminders) {
  const auto sms = [&](const QString& number) {
    TSmsRecvTextMsg msg;
    msg.PhoneNumber = number;
    msg.Text = QStringLiteral("hi");
    return Deliver(msg);
  };
  m_bob->BaseInfo().Mobile = QStringLiteral("13800000001");
  EXPECT_TRUE(sms(QStringLiteral("13800000001")));
  EXPECT_EQ(Entries(m_bob, TUISmsRecvTextReminderMsg::StaticClassInfo()), 1);

  const int users = m_app->AllUsers().GetCount();
  sms(QStringLiteral("13900000002"));
  sms(QStringLiteral("13900000002"));
  ASSERT_EQ(m_app->AllUsers().GetCount(), users + 1);
  TUser* phone = m_app->AllUsers().FindUserByMobile(QStringLiteral("13900000002"));
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(phone->AccountType(), 3);
  EXPECT_EQ(phone->BaseInfo().Nickname, QStringLiteral("13900000002"));
  EXPECT_GT(phone->GetUserID(), int64_t{1} << 62);
  EXPECT_EQ(Entries(phone, TUISmsRecvTextReminderMsg::StaticClassInfo()), 1);
  EXPECT_EQ(Entries(), 2);
  EXPECT_TRUE(m_sounds.isEmpty());

  // The SMS window visible: nothing queued; no number or no right: nothing at all.
  m_manager->Clear();
  m_smsForm = ShownWindow();
  sms(QStringLiteral("13900000002"));
  m_smsForm.reset();
  sms(QString());
  Me().PermissionInfo().CanSMS = false;
  sms(QStringLiteral("13700000003"));
  EXPECT_EQ(Entries(), 0);
  EXPECT_EQ(m_app->AllUsers().GetCount(), users + 1);
}

// A server notice is stored and shown once per id and issue time.
TEST_F(NoticesTest, ServerNoticeShownOncePerIdAndIssueTime) {
  const auto notice = [&](int64_t id, int64_t issued) {
    TImSysNoticeReportMsg msg;
    msg.NoticeID = id;
    msg.IssueTime = issued;
    msg.NoticeType = 1;
    msg.NoticeTitle = QStringLiteral("Maintenance");
    // Loopback with nothing listening: the page fails at once.
    msg.NoticeURL = QStringLiteral("http://127.0.0.1:9/notice");
    Deliver(msg);
  };
  // Each shown notice is a window that waits for its page.
  notice(11, 1000);
  notice(11, 1000);
  EXPECT_EQ(OpenForms<TSysNoticeReminderForm>().size(), 1);
  notice(11, 2000);
  notice(12, 1000);
  EXPECT_EQ(OpenForms<TSysNoticeReminderForm>().size(), 3);
  // A notice issued again replaces its stored issue time.
  TSysNoticesTable& table = m_app->MyUserDB()->SysNoticesTable();
  EXPECT_TRUE(table.Exists(2000, 11));
  EXPECT_FALSE(table.Exists(1000, 11));
  EXPECT_TRUE(table.Exists(1000, 12));
}

// A mail report: from the last mail to the first, one red dot and one
// notice per mail newer than the stored date, which then advances; a
// malformed payload or date shows and stores nothing.
TEST_F(NoticesTest, MailReports) {
  const auto report = [&](const std::vector<std::pair<QString, int64_t>>& mails) {
    TFadexEmailList list;
    for (const auto& [subject, date] : mails) {
      TFadexEmail* mail = list.Add(New<TFadexEmail>());
      mail->subject = subject;
      mail->date = date;
      mail->fromemail = subject.toLower() + QStringLiteral("@example.com");
    }
    return list.SaveToXmlUtf8(true);
  };
  const auto deliver = [&](const QByteArray& payload) {
    TEmailMailsReportMsg msg;
    msg.SetData(payload.constData(), payload.size());
    Deliver(msg);
  };
  // The subject of each new notice as its red dot is sent: the notices open
  // one after the other, so the dot of the n-th finds n - 1 open.
  QStringList order;
  int dots = 0;
  QObject mainWindow;
  m_app->Bus().AddListener<TUIIMRecvNewMailMsg>(&mainWindow, [&](TUIIMRecvNewMailMsg&) {
    ++dots;
    order << QString::number(OpenForms<TNewMailReminderForm>().size());
  });
  const auto subjects = [] {
    QStringList found;
    for (TNewMailReminderForm* form : OpenForms<TNewMailReminderForm>()) {
      const QString text = form->lblEmailInfo->text();
      for (const QString& subject : {QStringLiteral("Second"), QStringLiteral("Third")})
        if (text.endsWith(subject)) found << subject;
    }
    found.sort();
    return found;
  };
  const auto closeAll = [] {
    for (TNewMailReminderForm* form : OpenForms<TNewMailReminderForm>()) delete form;
  };

  Config().EmailDetectInfo().LastEmailDateUTCBk = 1500;
  // The later one in the list first: "Second" opens before "Third".
  QPointer<TNewMailReminderForm> firstOpened;
  QObject spy;
  m_app->Bus().AddListener<TUIIMRecvNewMailMsg>(&spy, [&](TUIIMRecvNewMailMsg&) {
    if (dots == 2) firstOpened = OpenForms<TNewMailReminderForm>().value(0);
  });
  deliver(report(
      {{QStringLiteral("First"), 1000}, {QStringLiteral("Second"), 3000}, {QStringLiteral("Third"), 2000}}));
  EXPECT_EQ(dots, 2);
  EXPECT_EQ(order, (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
  ASSERT_TRUE(firstOpened);
  EXPECT_TRUE(firstOpened->lblEmailInfo->text().endsWith(QStringLiteral("Third")));
  EXPECT_EQ(subjects(), (QStringList{QStringLiteral("Second"), QStringLiteral("Third")}));
  EXPECT_EQ(Config().EmailDetectInfo().LastEmailDateUTCBk, 3000);
  closeAll();

  // Nothing newer: nothing shown, the date stays.
  dots = 0;
  deliver(report({{QStringLiteral("Old"), 2500}, {QStringLiteral("Same"), 3000}}));
  EXPECT_EQ(dots, 0);
  EXPECT_EQ(Config().EmailDetectInfo().LastEmailDateUTCBk, 3000);

  // Malformed: a cut payload, a date that does not read.
  QByteArray cut = report({{QStringLiteral("Cut"), 9000}});
  cut.chop(cut.size() / 3);
  deliver(cut);
  QByteArray badDate = report({{QStringLiteral("Odd"), 9000}});
  badDate.replace("9000", "soon");
  deliver(badDate);
  deliver(QByteArray());
  EXPECT_EQ(dots, 0);
  EXPECT_TRUE(OpenForms<TNewMailReminderForm>().isEmpty());
  EXPECT_EQ(Config().EmailDetectInfo().LastEmailDateUTCBk, 3000);

  // Without the detection right nothing at all.
  Me().PermissionInfo().CanEmailDetect = false;
  deliver(report({{QStringLiteral("New"), 9000}}));
  EXPECT_EQ(dots, 0);
  EXPECT_EQ(Config().EmailDetectInfo().LastEmailDateUTCBk, 3000);
}

// The manager's listeners come before the per-user database's: a request
// it accepts is stored as accepted, never as waiting.
TEST_F(NoticesTest, AcceptedRequestIsNotStoredAsWaiting) {
  Me().BaseInfo().AuthType = ateAllowAll;
  FriendRequest(kDave, QStringLiteral("Dave"));
  TUserDB* db = m_app->MyUserDB();
  db->Flush();
  EXPECT_FALSE(db->AddFriendHistoriesTable().Exists(afsWait, kMyId, kDave, kDave));
  EXPECT_TRUE(db->AddFriendHistoriesTable().Exists(afsAccepted, kMyId, kDave, kDave));
}

}  // namespace noticestest
}  // namespace quarv::appcoretest
