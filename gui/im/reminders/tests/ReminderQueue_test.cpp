// The unread-reminder queue on the application object's test folder (the
// real facade and core, Babbro recording every request): what each chat
// event becomes (dropped, handled, a notice, queued), one entry per user
// against accumulating crowd messages, the flash timer on the manual clock,
// the query command, the listener order against the application object
// and the per-user database, and the pop that never nests.

#include <gtest/gtest.h>

#include <QWidget>
#include <map>

#include "AppCoreTest.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatMsgs.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/MsgReminder.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PubGroup.h"
#include "quarv/ReminderChatWindows.h"
#include "quarv/UIQCmds.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/VideoMsgs.h"

namespace quarv::appcoretest {
namespace reminderqueuetest {

constexpr int64_t kMyId = 5001;
constexpr int64_t kBob = 2001;
constexpr int64_t kCarol = 2002;
constexpr int64_t kStranger = 2999;  // never known
constexpr int64_t kCrowdId = 7001;
constexpr int64_t kDiscussionId = 8001;
constexpr int64_t kLeafGroupId = 6003;
constexpr int64_t kJoinTime = 1000;

// The chat windows as the queue asks about them: the request states and
// closings of their media frames, and the invitation notices.
class TFakeChatWindows : public IReminderChatWindows {
 public:
  TRequestStatus AudioStatus(QWidget*) const override { return audio; }
  TRequestStatus VideoStatus(QWidget*) const override { return video; }
  bool CloseAudioChat(QWidget*) override {
    closed << QStringLiteral("audio");
    return audio != TRequestStatus::rseUnknown;
  }
  bool CloseVideoChat(QWidget*) override {
    closed << QStringLiteral("video");
    return video != TRequestStatus::rseUnknown;
  }
  void ShowInviteNotice(TInviteNoticeKind kind, TUser*, const TQMsg&) override {
    notices.push_back(static_cast<int>(kind));
  }
  void CloseInviteNotice(TInviteNoticeKind kind, TUser*, const QString& fileId) override {
    closedNotices << QStringLiteral("%1:%2").arg(static_cast<int>(kind)).arg(fileId);
  }
  TRequestStatus audio = TRequestStatus::rseUnknown;
  TRequestStatus video = TRequestStatus::rseUnknown;
  QStringList closed;
  std::vector<int> notices;
  QStringList closedNotices;
};

QByteArray ChatXml(const QByteArray& items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TChatData IsAutoReply=\"False\" MessageID=\"M\">"
         "<FontList/><ItemList>" +
         items + "</ItemList></TChatData>";
}
const QByteArray kText = "<TTextChatItem NewLine=\"False\" FontIndex=\"0\" Text=\"Hi\"/>";
const QByteArray kPicture =
    "<TPictureChatItem NewLine=\"False\" AutoResize=\"True\" FileExt=\".png\" "
    "GUID=\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\" Height=\"20\" ShowHint=\"True\" Width=\"30\"/>";
const QByteArray kShake = "<TDitherChatItem NewLine=\"False\"/>";

class ReminderQueueTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->ManualClock = &m_clock;
    m_services->Provide<IReminderManager>(m_manager);
    m_services->Provide<IReminderChatWindows>(m_windows);
    m_openers->PrivateChatObject = [this](const QWidget* form) -> TDrawObject* {
      auto it = m_chatForms.find(form);
      return it != m_chatForms.end() ? it->second : nullptr;
    };
    m_openers->ShowPrivateChatForm = [this](QWidget* form) { m_broughtForward.push_back(form); };
    m_services->Provide<TFormOpeners>(m_openers);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    ASSERT_NE(CurrentMyConfig(), nullptr);
    ASSERT_TRUE(m_manager->Subscribed());

    m_bob = NewUser(kBob, QStringLiteral("bob"));
    m_carol = NewUser(kCarol, QStringLiteral("carol"));
    auto crowd = New<TCrowd>();
    crowd->SetCrowdID(kCrowdId);
    crowd->CrowdName = QStringLiteral("Builders");
    crowd->JoinTimeUTC = kJoinTime;
    std::unique_ptr<TQuarvBase> crowdBase = std::move(crowd);
    m_crowd = m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(crowdBase));
    auto discussion = New<TDiscussion>();
    discussion->SetDiscussionID(kDiscussionId);
    discussion->JoinTimeUTC = kJoinTime;
    std::unique_ptr<TQuarvBase> discussionBase = std::move(discussion);
    m_discussion = m_app->AllDiscussions().GetItem(m_app->AllDiscussions().Insert(discussionBase));
    // A public group three levels down: top > middle > leaf.
    TPubGroup* parent = nullptr;
    for (int64_t id : {int64_t{6001}, int64_t{6002}, kLeafGroupId}) {
      auto group = New<TPubGroup>();
      group->ID = id;
      std::unique_ptr<TQuarvBase> base = std::move(group);
      auto* added =
          static_cast<TPubGroup*>(m_app->AllPubGroups().GetItem(m_app->AllPubGroups().Insert(base)));
      if (parent == nullptr) {
        m_app->MyPubGroups().Add(added);
      } else {
        parent->RefSubGroupList().Add(added);
      }
      parent = added;
    }
    m_leaf = parent;

    m_app->Bus().AddListener<TUINewMsgReminderPushedMsg>(&m_counter, [this](auto&) { ++m_pushed; });
    m_app->Bus().AddListener<TUINewMsgReminderPopedMsg>(&m_counter, [this](auto&) { ++m_poped; });
    m_app->Bus().AddListener<TUIIMFlashOffsetChangedMsg>(&m_counter, [this](auto&) { ++m_flashes; });
  }
  void TearDown() override {
    m_manager->Clear();
    m_chatForms.clear();
    AppCoreTest::TearDown();
  }

  TUser* NewUser(int64_t id, const QString& nickname) {
    auto user = std::make_unique<TUser>();
    user->SetUserID(id);
    user->BaseInfo().Nickname = nickname;
    std::unique_ptr<TQuarvBase> base = std::move(user);
    return m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base));
  }
  TMyConfig& Config() { return *CurrentMyConfig(); }
  void SetMyStatus(TUserStatusEnum status) { m_app->Me()->IMUserInfo().SetStatus(status); }

  // A chat window of the source; shown or hidden.
  QWidget* OpenChatWindow(TDrawObject* source, bool visible) {
    auto form = std::make_unique<QWidget>();
    m_chatForms[form.get()] = source;
    if (visible) form->show();
    m_windowsOwned.push_back(std::move(form));
    return m_windowsOwned.back().get();
  }

  // Sends the message on the bus as the facade's binding would deliver it;
  // answers whether a listener after the manager saw it (it was not handled).
  template <class T>
  bool Deliver(T& msg) {
    QObject later;
    bool seen = false;
    m_app->Bus().AddListener<T>(&later, [&](T&) { seen = true; });
    m_app->Bus().Send(msg);
    return seen;
  }
  bool Text(int64_t from, int groupType, int64_t groupId, const QByteArray& items, int64_t time = 5000) {
    TChatRecvTextMessageMsg msg;
    msg.FromUserID = from;
    msg.GroupType = groupType;
    msg.GroupID = groupId;
    msg.TimeUTC = time;
    const QByteArray xml = ChatXml(items);
    msg.SetData(xml.constData(), xml.size());
    return Deliver(msg);
  }
  bool AudioInvite(int64_t from, const QString& session = QStringLiteral("S-a")) {
    TAudioImChatInviteMsg msg;
    msg.FromUserID = from;
    msg.SessionID = session;
    return Deliver(msg);
  }
  bool VideoInvite(int64_t from, const QString& session = QStringLiteral("S-v")) {
    TVideoImChatInviteMsg msg;
    msg.FromUserID = from;
    msg.SessionID = session;
    msg.DeviceID = QStringLiteral("cam0");
    return Deliver(msg);
  }
  bool ShareInvite(int64_t from) {
    TAppShareImChatInviteMsg msg;
    msg.FromUserID = from;
    msg.SessionID = QStringLiteral("S-s");
    msg.HostUserID = from;
    return Deliver(msg);
  }
  bool FileInvite(int64_t from, const QString& fileId = QStringLiteral("F1")) {
    TFileTransIMFileInviteMsg msg;
    msg.FromUserID = from;
    msg.FileID = fileId;
    msg.FileName = QStringLiteral("a.txt");
    return Deliver(msg);
  }

  int Entries() const { return m_manager->Reminders().Count(); }
  const TClassInfo& Chat() const { return TUIPrivateChatReminderMsg::StaticClassInfo(); }

  // The requests an action made, by name and first item.
  static QStringList Requests(const std::function<void()>& action) {
    QStringList made;
    for (const testrec::Line& line : RequestsDuring(Recorder(), action))
      made << NameOf(line.id) + QLatin1Char(' ') + QString::fromStdString(line.Str(0));
    return made;
  }
  static QString NameOf(int id) {
    for (const char* name :
         {"AudioRefuseChat", "VideoRefuseChat", "AppShareRefuseChat", "FileTransRefuseImFile"})
      if (hubrix::catalogue::IdOf(name) == id) return QString::fromLatin1(name);
    return QStringLiteral("request %1").arg(id);
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TMsgReminderMgr> m_manager = std::make_shared<TMsgReminderMgr>();
  std::shared_ptr<TFakeChatWindows> m_windows = std::make_shared<TFakeChatWindows>();
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::map<const QWidget*, TDrawObject*> m_chatForms;
  std::vector<std::unique_ptr<QWidget>> m_windowsOwned;
  std::vector<QWidget*> m_broughtForward;
  QObject m_counter;
  int m_pushed = 0;
  int m_poped = 0;
  int m_flashes = 0;
  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  TCrowd* m_crowd = nullptr;
  TDiscussion* m_discussion = nullptr;
  TPubGroup* m_leaf = nullptr;
};

// What a received text becomes: dropped (hidden from every later
// listener), handed on, or queued for the right source.
TEST_F(ReminderQueueTest, TextRules) {
  enum Outcome { kDropped, kPassed, kQueued };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int64_t from;
    int groupType;
    int64_t groupId;
    QByteArray items;
    int64_t time;
    Outcome outcome;
    int source;  // 0 bob, 1 leaf public group, 3 crowd, 5 discussion
  };
  const Case cases[] = {
      {"plain text from bob", {}, kBob, 0, 0, kText, 5000, kQueued, 0},
      {"unknown sender", {}, kStranger, 0, 0, kText, 5000, kPassed, 0},
      {"from me", {}, kMyId, 0, 0, kText, 5000, kDropped, 0},
      {"blocked sender",
       [this] { Config().FriendMgrInfo().ShieldMsgUserCodes().AddStr(QStringLiteral("2001")); }, kBob, 0, 0,
       kText, 5000, kDropped, 0},
      {"shake, shakes accepted", {}, kBob, 0, 0, kShake, 5000, kQueued, 0},
      {"shake, shakes refused", [this] { Config().IMChatFormInfo().AcceptDither = false; }, kBob, 0, 0,
       kShake, 5000, kDropped, 0},
      {"shake while hidden", [this] { SetMyStatus(usHidden); }, kBob, 0, 0, kShake, 5000, kDropped, 0},
      {"shake with text, shakes refused", [this] { Config().IMChatFormInfo().AcceptDither = false; }, kBob, 0,
       0, kShake + kText, 5000, kQueued, 0},
      {"public group three levels down", {}, kBob, 1, kLeafGroupId, kText, 5000, kQueued, 1},
      {"unknown public group", {}, kBob, 1, 6999, kText, 5000, kPassed, 0},
      {"crowd", {}, kBob, 3, kCrowdId, kText, 5000, kQueued, 3},
      {"discussion", {}, kBob, 5, kDiscussionId, kText, 5000, kQueued, 5},
      {"muted crowd: stored and shown, no reminder", [this] { m_crowd->SetMsgType(1); }, kBob, 3, kCrowdId,
       kText, 5000, kPassed, 0},
      {"crowd message older than my joining", {}, kBob, 3, kCrowdId, kText, kJoinTime - 1, kDropped, 0},
      {"discussion message older than my joining",
       {},
       kBob,
       5,
       kDiscussionId,
       kText,
       kJoinTime - 1,
       kDropped,
       0},
      {"skip pictures, only pictures", [this] { m_crowd->SetSkipPicMsg(true); }, kBob, 3, kCrowdId,
       kPicture + kPicture, 5000, kDropped, 0},
      {"skip pictures, text and pictures", [this] { m_crowd->SetSkipPicMsg(true); }, kBob, 3, kCrowdId,
       kPicture + kText, 5000, kQueued, 3},
      {"conversation visible", [this] { OpenChatWindow(m_bob, true); }, kBob, 0, 0, kText, 5000, kPassed, 0},
      {"chat window hidden", [this] { OpenChatWindow(m_bob, false); }, kBob, 0, 0, kText, 5000, kQueued, 0},
      {"chat windows show themselves", [this] { Config().IMChatFormInfo().AutoShowForm = true; }, kBob, 0, 0,
       kText, 5000, kPassed, 0},
      {"quiet: queued although windows show themselves",
       [this] {
         Config().IMChatFormInfo().AutoShowForm = true;
         SetMyStatus(usQuiet);
       },
       kBob, 0, 0, kText, 5000, kQueued, 0},
      {"another group type", {}, kBob, 4, 1, kText, 5000, kPassed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.arrange) c.arrange();
    const bool passed = Text(c.from, c.groupType, c.groupId, c.items, c.time);
    EXPECT_EQ(passed, c.outcome != kDropped);
    ASSERT_EQ(Entries(), c.outcome == kQueued ? 1 : 0);
    if (c.outcome == kQueued) {
      TRttiObject* sources[] = {m_bob, m_leaf, nullptr, m_crowd, nullptr, m_discussion};
      EXPECT_EQ(m_manager->FirstReminder()->Object(), sources[c.source]);
      EXPECT_EQ(&m_manager->FirstReminder()->Kind(), &Chat());
    }
    // Back to the defaults.
    m_manager->Clear();
    m_chatForms.clear();
    m_windowsOwned.clear();
    Config().FriendMgrInfo().ShieldMsgUserCodes().Clear();
    Config().IMChatFormInfo().AcceptDither = true;
    Config().IMChatFormInfo().AutoShowForm = false;
    m_crowd->SetMsgType(0);
    m_crowd->SetSkipPicMsg(false);
    SetMyStatus(usOnline);
  }
}

// Invitations: refused for a blocked sender, a notice only when neither
// quiet nor in do-not-disturb, queued unless the conversation is seen.
TEST_F(ReminderQueueTest, InvitationRules) {
  auto conf = New<TConf>();
  const auto noDisturb = [&] {
    m_app->Conf().SetConf(conf.get());
    m_app->Conf().NoDisturb().SetActive(true);
  };
  struct Case {
    const char* name;
    std::function<bool()> invite;
    std::function<void()> arrange;
    bool passed;
    int entries;
    std::vector<int> notices;
    const char* request;  // the refusal sent, or null
  };
  const Case cases[] = {
      {"audio", [this] { return AudioInvite(kBob); }, {}, true, 1, {0}, nullptr},
      {"video", [this] { return VideoInvite(kBob); }, {}, true, 1, {1}, nullptr},
      {"sharing", [this] { return ShareInvite(kBob); }, {}, true, 1, {2}, nullptr},
      {"file", [this] { return FileInvite(kBob); }, {}, true, 1, {3}, nullptr},
      {"unknown user", [this] { return AudioInvite(kStranger); }, {}, true, 0, {}, nullptr},
      {"blocked audio",
       [this] { return AudioInvite(kBob); },
       [this] { Config().FriendMgrInfo().ShieldMsgUserCodes().AddStr(QStringLiteral("2001")); },
       false,
       0,
       {},
       "AudioRefuseChat S-a"},
      {"blocked video",
       [this] { return VideoInvite(kBob); },
       [this] { Config().FriendMgrInfo().ShieldMsgUserCodes().AddStr(QStringLiteral("2001")); },
       false,
       0,
       {},
       "VideoRefuseChat S-v"},
      {"blocked file",
       [this] { return FileInvite(kBob); },
       [this] { Config().FriendMgrInfo().ShieldMsgUserCodes().AddStr(QStringLiteral("2001")); },
       false,
       0,
       {},
       "FileTransRefuseImFile F1"},
      {"do-not-disturb: queued without a notice",
       [this] { return VideoInvite(kBob); },
       noDisturb,
       true,
       1,
       {},
       nullptr},
      {"sharing in do-not-disturb",
       [this] { return ShareInvite(kBob); },
       noDisturb,
       false,
       0,
       {},
       "AppShareRefuseChat S-s"},
      {"quiet: queued without a notice",
       [this] { return AudioInvite(kBob); },
       [this] { SetMyStatus(usQuiet); },
       true,
       1,
       {},
       nullptr},
      {"visible conversation",
       [this] { return VideoInvite(kBob); },
       [this] { OpenChatWindow(m_bob, true); },
       true,
       0,
       {},
       nullptr},
      {"audio while the video frame waits",
       [this] { return AudioInvite(kBob); },
       [this] {
         OpenChatWindow(m_bob, false);
         m_windows->video = TRequestStatus::rseWaitForChat;
       },
       true,
       0,
       {},
       nullptr},
      {"windows show themselves: a call is not queued",
       [this] { return AudioInvite(kBob); },
       [this] { Config().IMChatFormInfo().AutoShowForm = true; },
       true,
       0,
       {},
       nullptr},
      {"windows show themselves: a file is not queued",
       [this] { return FileInvite(kBob); },
       [this] { Config().IMChatFormInfo().AutoShowForm = true; },
       true,
       0,
       {},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.arrange) c.arrange();
    m_windows->notices.clear();
    bool passed = false;
    const QStringList requests = Requests([&] { passed = c.invite(); });
    EXPECT_EQ(passed, c.passed);
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(m_windows->notices, c.notices);
    EXPECT_EQ(requests, c.request != nullptr ? QStringList{QString::fromLatin1(c.request)} : QStringList());
    m_manager->Clear();
    m_chatForms.clear();
    m_windowsOwned.clear();
    m_windows->video = TRequestStatus::rseUnknown;
    m_app->Conf().NoDisturb().SetActive(false);
    m_app->Conf().SetConf(nullptr);
    Config().FriendMgrInfo().ShieldMsgUserCodes().Clear();
    Config().IMChatFormInfo().AutoShowForm = false;
    SetMyStatus(usOnline);
  }
}

// My own request to bob still unanswered when his invitation arrives: the
// window comes forward, my chats close, and an invitation of the other
// kind than a closed chat is refused; nothing is queued.
TEST_F(ReminderQueueTest, CrossedRequests) {
  QWidget* form = OpenChatWindow(m_bob, false);
  m_windows->audio = TRequestStatus::rseRequestSent;
  EXPECT_FALSE(AudioInvite(kBob));
  EXPECT_EQ(Entries(), 0);
  EXPECT_EQ(m_broughtForward, std::vector<QWidget*>{form});
  EXPECT_EQ(m_windows->closed, (QStringList{QStringLiteral("audio"), QStringLiteral("video")}));

  // My video request pending: the audio invitation is refused too.
  m_windows->audio = TRequestStatus::rseUnknown;
  m_windows->video = TRequestStatus::rseRequestSent;
  const QStringList requests = Requests([&] { EXPECT_FALSE(AudioInvite(kBob, QStringLiteral("S-x"))); });
  EXPECT_EQ(requests, QStringList{QStringLiteral("AudioRefuseChat S-x")});
  EXPECT_EQ(Entries(), 0);

  // Video looks only while the window is visible: hidden, it is queued.
  EXPECT_TRUE(VideoInvite(kBob));
  EXPECT_EQ(Entries(), 1);
}

// A withdrawn call takes its own reminder and closes its notice.
TEST_F(ReminderQueueTest, WithdrawnInvitationTakesOnlyItsOwnReminder) {
  AudioInvite(kBob);
  ASSERT_EQ(Entries(), 1);
  TAudioImChatClosedMsg closed;
  closed.FromUserID = kBob;
  m_app->Bus().Send(closed);
  EXPECT_EQ(Entries(), 0);
  EXPECT_EQ(m_windows->closedNotices, QStringList{QStringLiteral("0:")});

  // A text after the invitation replaced it: the withdrawal keeps the text.
  VideoInvite(kBob);
  Text(kBob, 0, 0, kText);
  ASSERT_EQ(Entries(), 1);
  TVideoImChatClosedMsg videoClosed;
  videoClosed.FromUserID = kBob;
  m_app->Bus().Send(videoClosed);
  EXPECT_EQ(Entries(), 1);
}

// Three texts of one user leave one entry; crowd system messages
// accumulate one entry each, in arrival order.
TEST_F(ReminderQueueTest, OneEntryPerUserAndClassAgainstAccumulatingCrowdMessages) {
  for (int i = 0; i < 3; ++i) Text(kBob, 0, 0, kText, 5000 + i);
  Text(kCarol, 0, 0, kText);
  EXPECT_EQ(Entries(), 2);
  EXPECT_EQ(m_pushed, 4);

  TGroupUserAddedMsg first;
  TGroupUserDeletedMsg second;
  m_manager->PushReminder(m_crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), first);
  m_manager->PushReminder(m_crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), second);
  m_manager->PushReminder(m_bob, TUIAddFriendReminderMsg::StaticClassInfo(), first);
  m_manager->PushReminder(m_bob, TUIAddFriendReminderMsg::StaticClassInfo(), second);
  ASSERT_EQ(Entries(), 5);
  const TMsgReminderList& list = m_manager->Reminders();
  EXPECT_EQ(list.GetItem(2)->Message().ClassInfo().ClassName(), QStringLiteral("TGroupUserAddedMsg"));
  EXPECT_EQ(list.GetItem(3)->Message().ClassInfo().ClassName(), QStringLiteral("TGroupUserDeletedMsg"));
  EXPECT_EQ(list.GetItem(4)->Message().ClassInfo().ClassName(), QStringLiteral("TGroupUserDeletedMsg"));

  // Pops go in arrival order: the crowd's first message first.
  const int poped = m_poped;
  m_manager->PopReminder(m_crowd, TUIAddCrowdReminderMsg::StaticClassInfo(), false);
  ASSERT_EQ(Entries(), 4);
  EXPECT_EQ(m_manager->FirstReminderOf(m_crowd)->Message().ClassInfo().ClassName(),
            QStringLiteral("TGroupUserDeletedMsg"));
  EXPECT_EQ(m_poped, poped + 1);
}

// The 500 ms timer flips each source once per tick while anything is
// queued, and runs one tick more after the last pop.
TEST_F(ReminderQueueTest, FlashTimerStopsOneTickAfterTheLastPop) {
  Text(kBob, 0, 0, kText);
  Text(kBob, 3, kCrowdId, kText);
  EXPECT_TRUE(m_manager->Flashing());
  m_clock.Advance(TMsgReminderMgr::kFlashIntervalMs);
  EXPECT_EQ(m_flashes, 1);
  EXPECT_TRUE(m_bob->FlashOn);
  EXPECT_TRUE(m_crowd->FlashOn);
  m_clock.Advance(TMsgReminderMgr::kFlashIntervalMs);
  EXPECT_EQ(m_flashes, 2);
  EXPECT_FALSE(m_bob->FlashOn);

  // Popping with notification: the class's listeners open on it.
  std::vector<TRttiObject*> opened;
  QObject chatWindows;
  m_app->Bus().AddListener<TUIPrivateChatReminderMsg>(
      &chatWindows, [&](TUIPrivateChatReminderMsg& msg) { opened.push_back(msg.GroupOrUser); });
  m_clock.Advance(TMsgReminderMgr::kFlashIntervalMs);
  m_manager->PopReminder(m_bob, Chat(), true);
  m_manager->PopReminder(m_crowd, Chat(), true);
  EXPECT_EQ(opened, (std::vector<TRttiObject*>{m_bob, m_crowd}));
  EXPECT_EQ(Entries(), 0);
  // A shifted avatar does not stay shifted.
  EXPECT_FALSE(m_bob->FlashOn);
  EXPECT_FALSE(m_crowd->FlashOn);
  EXPECT_TRUE(m_manager->Flashing());
  const int before = m_flashes;
  m_clock.Advance(TMsgReminderMgr::kFlashIntervalMs);
  EXPECT_EQ(m_flashes, before + 1);
  EXPECT_FALSE(m_manager->Flashing());
  m_clock.Advance(TMsgReminderMgr::kFlashIntervalMs * 4);
  EXPECT_EQ(m_flashes, before + 1);

  // A pop that finds nothing sends nothing.
  const int poped = m_poped;
  m_manager->PopReminder(m_bob, Chat(), true);
  EXPECT_EQ(m_poped, poped);
}

TEST_F(ReminderQueueTest, QueryReminderAnswers) {
  Text(kBob, 0, 0, kText);
  FileInvite(kCarol, QStringLiteral("F7"));
  struct Case {
    TRttiObject* object;
    const TClassInfo* kind;
    int answer;
  };
  const Case cases[] = {
      {m_bob, &Chat(), 1},   {m_bob, nullptr, 1},   {m_bob, &TUIAddFriendReminderMsg::StaticClassInfo(), 0},
      {m_carol, &Chat(), 1}, {m_crowd, nullptr, 0},
  };
  for (const Case& c : cases) {
    TUIQueryReminderCmd cmd;
    cmd.DestObject = c.object;
    cmd.ReminderClass = c.kind;
    EXPECT_EQ(m_app->Bus().Send(cmd), c.answer);
  }
  // Just popped: 0. A file reminder goes with its file id only.
  m_manager->PopReminder(m_bob, Chat(), false);
  m_manager->RemoveFileReminders(m_carol, QStringLiteral("F8"));
  EXPECT_TRUE(m_manager->HasReminder(m_carol));
  m_manager->RemoveFileReminders(m_carol, QStringLiteral("F7"));
  for (TRttiObject* object : {static_cast<TRttiObject*>(m_bob), static_cast<TRttiObject*>(m_carol)}) {
    TUIQueryReminderCmd cmd;
    cmd.DestObject = object;
    cmd.ReminderClass = &Chat();
    EXPECT_EQ(m_app->Bus().Send(cmd), 0);
  }
}

// A pop whose notification leads to another pop: the inner one is ignored,
// the flag is cleared afterwards, also when a listener throws.
TEST_F(ReminderQueueTest, PopIsNotReentrantAndClearsItsFlagOnError) {
  Text(kBob, 0, 0, kText);
  Text(kCarol, 0, 0, kText);
  QObject listener;
  bool fail = false;
  m_app->Bus().AddListener<TUIPrivateChatReminderMsg>(&listener, [&](TUIPrivateChatReminderMsg&) {
    m_manager->PopReminder(m_carol, Chat(), true);  // ignored: a pop runs
    m_manager->RemoveAllOf(m_bob);                  // the window looks at it
    if (fail) throw std::runtime_error("listener fault");
  });
  m_manager->PopReminder(m_bob, Chat(), true);
  EXPECT_FALSE(m_manager->HasReminder(m_bob));
  EXPECT_TRUE(m_manager->HasReminder(m_carol));

  fail = true;
  Text(kBob, 0, 0, kText);
  m_manager->PopReminder(m_bob, Chat(), true);  // the bus logs the fault
  EXPECT_FALSE(m_manager->HasReminder(m_bob));
  fail = false;
  m_manager->PopReminder(m_carol, Chat(), false);
  EXPECT_FALSE(m_manager->HasReminder(m_carol));
  EXPECT_EQ(Entries(), 0);
}

// The application object first, the manager next, then the per-user
// database, then the windows: a dropped message is neither stored nor
// shown, a queued one is both; a deleted account takes its reminders.
TEST_F(ReminderQueueTest, ListenerOrder) {
  TUserDB* db = m_app->MyUserDB();
  ASSERT_NE(db, nullptr);
  const int stored = db->HistoriesTable().GetCount(gtNone, kBob, 0);
  EXPECT_TRUE(Text(kBob, 0, 0, kText));
  EXPECT_EQ(Entries(), 1);
  db->Flush();
  EXPECT_EQ(db->HistoriesTable().GetCount(gtNone, kBob, 0), stored + 1);

  Config().IMChatFormInfo().AcceptDither = false;
  EXPECT_FALSE(Text(kBob, 0, 0, kShake));
  db->Flush();
  EXPECT_EQ(db->HistoriesTable().GetCount(gtNone, kBob, 0), stored + 1);

  // A deleted account takes its reminders.
  TImUserDestroyedMsg destroyed;
  destroyed.UserID = kBob;
  EXPECT_TRUE(Deliver(destroyed));
  EXPECT_EQ(Entries(), 0);

  // The manager subscribed once, however often it is asked.
  const int handlers = m_app->Bus().HandlerCount(TChatRecvTextMessageMsg::StaticClassInfo());
  m_manager->EnsureSubscribed();
  EXPECT_EQ(m_app->Bus().HandlerCount(TChatRecvTextMessageMsg::StaticClassInfo()), handlers);
}

}  // namespace reminderqueuetest
}  // namespace quarv::appcoretest
