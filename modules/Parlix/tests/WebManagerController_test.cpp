// The web-management notices on the real in-process bus: each notice and the
// events and requests it gives, damaged and empty messages dropped, the
// announcement timers (Tickora's 181/182/183 faked on the bus), and the
// channels against the stand-in's media role on loopback (apply, release,
// heartbeat, reopening after a server close and after a new login).
#include "WebManagerController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "StandinMediaRole.h"
#include "TestImUser.h"
#include "hubrix/MessageIds.h"

namespace {

namespace wm = parlix::webmgr;

using imtest::Group;
using imtest::kOwnId;
using imtest::User;
using imtest::WaitUntil;
// The fixture logs in with this server id. Notices about the deletion of a server are compared
// with it: 7 means the own server is gone, while 9 is some other one.
constexpr std::int32_t kOwnServer = 7;

// A null text becomes "(null)" in the record, because streaming a null character pointer is not
// allowed.
void Put(std::ostringstream& out, const char* text) { out << (text ? text : "(null)"); }
// A bool is written as 1 or 0. Integers do not land here, since the template below matches their
// type exactly.
void Put(std::ostringstream& out, bool value) { out << (value ? 1 : 0); }
// The bytes are copied by their stated size, so zero bytes inside a serialized message stay in the
// record and two messages that differ after one are told apart.
void Put(std::ostringstream& out, hubrix::Bytes bytes) {
  out << std::string(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size));
}
// Numbers of any width give the same text for the same value. An expected value may therefore be a
// plain int literal where the handler gets a 64-bit id.
template <typename T>
void Put(std::ostringstream& out, const T& value) {
  out << value;
}

// "id(a,b,...)": one message as the tests compare it.
template <typename... A>
std::string Fmt(int id, const A&... args) {
  // The fold writes a comma before each argument but the first, as n is 0 just once. Fmt(181, 20,
  // "42", 30) gives "181(20,42,30)", and a call without arguments gives the id with empty
  // brackets. Expected and recorded messages both go through here, so they can be compared as
  // text.
  std::ostringstream out;
  out << id << "(";
  int n = 0;
  ((out << (n++ ? "," : ""), Put(out, args)), ...);
  out << ")";
  return out.str();
}

// The partial form does not check required fields. That lets the tests build messages with a field
// missing and see how the controller takes them.
std::string Bytes(const google::protobuf::Message& message) { return message.SerializePartialAsString(); }

// What the controller posts (recorded on GUI pool 1, one worker, so in
// posting order) and what it sends or calls synchronously.
struct Recorder {
  // Messages recorded in this list arrive on the GUI pool's thread, so a test has to wait for
  // them. Those in the invoked list are already there when the controller's call returns.
  imtest::EventLog<std::string> posted;
  // It guards the invoked list, the timer contexts and the heartbeat count, which bus threads
  // write while the test thread reads. The posted list is not under it.
  std::mutex mutex;
  std::vector<std::string> invoked;
  // The context pointer of each started timer is kept in order of arrival, so that a test can hand
  // it back when it plays the expiry.
  std::vector<void*> timerContexts;
  int beatAnswers = 0;

  void AddPosted(std::string s) { posted.Add(std::move(s)); }
  void AddInvoked(std::string s) {
    std::lock_guard<std::mutex> lock(mutex);
    invoked.push_back(std::move(s));
  }
  // One function is made per message id and argument list, because a bus handler gets the
  // arguments but not the id. The id is fixed at registration and put in front of the recorded
  // text.
  template <int Id, typename... A>
  int Posted(A... args) {
    AddPosted(Fmt(Id, args...));
    return 0;
  }
  template <int Id, typename... A>
  int Invoked(A... args) {
    AddInvoked(Fmt(Id, args...));
    return 0;
  }
  // The pointer is stored before the post is recorded. A test that has seen the start in the
  // posted list can therefore rely on LastContext giving the matching pointer. The pointer stays
  // out of the text because its value differs from run to run.
  int OnTimerStart(std::int32_t filter, const char* key, std::int32_t seconds, void* context) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      timerContexts.push_back(context);
    }
    AddPosted(Fmt(hubrix::msg::kTimerStart, filter, key, seconds));
    return 0;
  }
  int OnBeatAnswer(const char* key) {
    std::lock_guard<std::mutex> lock(mutex);
    // Only the controller's own heartbeat key counts. An answer under another key, or under none,
    // leaves the count as it is and makes the test's comparison fail.
    if (key != nullptr && std::strcmp(key, wm::kHeartBeatKey) == 0) ++beatAnswers;
    return 0;
  }

  // Waits until n posts arrived (n 0: a short while), then a little for any
  // that should not; takes both lists.
  std::pair<std::vector<std::string>, std::vector<std::string>> Take(std::size_t n) {
    // The wait comes first and is made without the mutex. Holding it here would block the handlers
    // that need it to record their calls.
    std::vector<std::string> taken = posted.Wait(n);
    std::lock_guard<std::mutex> lock(mutex);
    // Both lists are emptied by the call, so each Take covers what happened since the last one.
    // The heartbeat count is not reset and keeps adding up over a test.
    return {std::move(taken), std::exchange(invoked, {})};
  }
  int BeatAnswers() {
    std::lock_guard<std::mutex> lock(mutex);
    return beatAnswers;
  }
  void* LastContext() {
    std::lock_guard<std::mutex> lock(mutex);
    // Null means that no timer has been started yet.
    return timerContexts.empty() ? nullptr : timerContexts.back();
  }
};

// The subclass gives the tests two openings: it sets the login data without a login message, and
// it lets a test run code in the middle of a connection loss.
class TestWebManager : public CWebManagerController {
 public:
  using CWebManagerController::CWebManagerController;
  // The three fields are set together under the controller's data lock, so that no other thread
  // can see a user id without its server id.
  void LogInAs(std::int64_t userId) {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_nUserID = userId;
    m_nServerID = kOwnServer;
    m_bLoggedIn = true;
  }
  // A step at the signalling drop, after the login data is cleared and
  // before the controller closes its channels: where a network thread can land.
  void onSignalDisConnect() override {
    // The hook runs before the base class closes the channels, and most tests leave it empty.
    // Calling the base class first would lose the moment that the drop test needs.
    if (atDrop) atDrop();
    CWebManagerController::onSignalDisConnect();
  }
  std::function<void()> atDrop;
};

// The server's answer to a successful login.
QuarvMessage LoginAnswer(std::int64_t userId, std::optional<std::int32_t> serverId = std::nullopt) {
  // The fields for type, business, result and operation together mark this as the answer to a
  // successful login, as opposed to some other message of the IM business.
  QuarvMessage login;
  login.set_etype(EMESSAGETYPE_LOGIN);
  login.set_ebusinesstype(BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(userId);
  // Without a server id the field stays unset, which differs from a field set to 0.
  if (serverId) login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nserverid(*serverId);
  return login;
}

// This is the common envelope of the organisation notices. The type is set, while the part that
// belongs to the type is left for the caller to fill, so the bare result also serves as a notice
// that has no content.
MWebManagerTransMessage Org(EORGOPERTYPE type) {
  MWebManagerTransMessage message;
  message.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ORG);
  message.mutable_morgmsg()->set_eorgopertype(type);
  return message;
}

// An organisation's user or group notice of operation op.
MWebManagerTransMessage OrgUsers(EMGROPERTYPE op) {
  // The notice has its operation but no list of users yet. As it stands it names nobody, which the
  // test of empty messages makes use of.
  MWebManagerTransMessage message = Org(EORGOPERTYPE_USER);
  message.mutable_morgmsg()->mutable_morgusermsg()->set_emgropertype(op);
  return message;
}
MWebManagerTransMessage OrgGroup(EMGROPERTYPE op) {
  MWebManagerTransMessage message = Org(EORGOPERTYPE_GROUP);
  message.mutable_morgmsg()->mutable_morggroupmsg()->set_emgropertype(op);
  return message;
}

MWebManagerTransMessage UserNotice(EUSEROPERTYPE type, const MUserBaseMessage& user) {
  MWebManagerTransMessage message;
  message.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_USER);
  message.mutable_museropermsg()->set_euseropertype(type);
  *message.mutable_museropermsg()->mutable_muserbasemsg() = user;
  return message;
}

// A group of 0 stands for the organisation itself. The events then name the organisation's id as
// the group.
MWebManagerTransMessage UsersAdded(std::int64_t org, std::int64_t group,
                                   const std::vector<MUserBaseMessage>& users) {
  MWebManagerTransMessage message = OrgUsers(EMGROPERTYPE_ADD);
  auto* add = message.mutable_morgmsg()->mutable_morgusermsg()->mutable_morgaddusermsg();
  add->set_norgid(org);
  add->set_ngroupid(group);
  for (const auto& user : users) *add->add_muserbasemsglist() = user;
  return message;
}

// As with users, a parent of 0 means that the group hangs directly under the organisation.
MWebManagerTransMessage GroupAdded(std::int64_t org, std::int64_t parent, const MGroupMessage& group) {
  MWebManagerTransMessage message = OrgGroup(EMGROPERTYPE_ADD);
  auto* add = message.mutable_morgmsg()->mutable_morggroupmsg()->mutable_morgaddgroupmsg();
  add->set_norgid(org);
  add->set_nparentgroupid(parent);
  *add->mutable_mgroupmsg() = group;
  return message;
}

MWebManagerTransMessage GroupDeleted(std::int64_t group, bool moveToRoot) {
  MWebManagerTransMessage message = OrgGroup(EMGROPERTYPE_DEL);
  auto* del = message.mutable_morgmsg()->mutable_morggroupmsg()->mutable_morgdelgroupmsg();
  del->set_ngroupid(group);
  // The flag passes through to the GUI as the last argument of the destroyed event.
  del->set_bmovetorootgroup(moveToRoot);
  return message;
}

// Only adding and deleting carry the domain of the server. For another operation the domain
// argument is ignored and the notice holds just the operation.
MWebManagerTransMessage ServerNotice(EMGROPERTYPE type, std::int32_t domain) {
  MWebManagerTransMessage message;
  message.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_SERVER);
  message.mutable_mserveropermsg()->set_emgropertype(type);
  if (type == EMGROPERTYPE_ADD)
    message.mutable_mserveropermsg()->mutable_maddservermsg()->set_ndomainid(domain);
  if (type == EMGROPERTYPE_DEL)
    message.mutable_mserveropermsg()->mutable_mdelservermsg()->set_ndomainid(domain);
  return message;
}

MAnnouncementMessage Announcement(std::int64_t id, const std::string& name, std::int64_t delay) {
  MAnnouncementMessage a;
  a.set_nannouncementid(id);
  a.set_nannouncementtype(2);
  a.set_sannouncementname(name);
  a.set_sannouncementurl("http://127.0.0.1/a/" + std::to_string(id));
  a.set_nissuetime(1700000000);
  // The delay counts in seconds from now. With 0 or a negative value the announcement is shown at
  // once, and with a positive one it waits for a timer.
  a.set_ndelaytime(delay);
  return a;
}

// Adding is the default operation. The announcement itself is included for the others too, so a
// withdrawal names the same announcement as the notice it takes back.
MWebManagerTransMessage AnnouncementNotice(const MAnnouncementMessage& a,
                                           EMGROPERTYPE type = EMGROPERTYPE_ADD) {
  MWebManagerTransMessage message;
  message.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ANNOUNCEMENT);
  message.mutable_mannouncementmanagermsg()->set_emgropertype(type);
  *message.mutable_mannouncementmanagermsg()->mutable_mannouncementmsg() = a;
  return message;
}

// This is the event expected when an announcement is shown. The delay is not part of it, so an
// announcement that waited looks the same as one shown at once.
std::string Shown(const MAnnouncementMessage& a) {
  return Fmt(hubrix::msg::kOnImSysNoticeReport, a.nannouncementid(), a.nannouncementtype(),
             a.sannouncementname(), a.sannouncementurl(), a.nissuetime());
}

// The expected request comes from the serializer and not from bytes written out here. The check is
// thus that the request for the public groups is sent, not how it is encoded.
std::string GroupListRequest() {
  std::string bytes;
  EXPECT_TRUE(CUserCmdSerializer::BuildGroupListRequest(EGROUPTYPE_PUBGROUP, bytes));
  return Fmt(hubrix::msg::kSendDBMediaMsg, bytes);
}

// The fixture registers a recorder for what the controller sends to the GUI, the timers, the
// database and the IM module, then registers the controller itself and logs it in. Notices are
// handed in through Deliver just as the network layer would do it.
class WebManagerController : public imtest::BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    // A failed ASSERT in the base class only leaves that function. Without this check the setup
    // would go on with a bus that may not be ready.
    if (HasFatalFailure()) return;
    using hubrix::MakeHandler;
    namespace msg = hubrix::msg;
    // The recorders all sit on this one pool, even those for timers and the database. Their posts
    // therefore keep one common order, and a test can compare messages to different receivers in a
    // single list.
    const int gui = hubrix::pool::kGui;
    Recorder* r = &m_rec;
    m_bus.Register(hubrix::msg::kGetProperty, MakeHandler<&imtest::LoopbackConfig::GetProperty>(), &m_config,
                   "config", gui);
    m_bus.Register(hubrix::msg::kOnImLogout,
                   MakeHandler<&Recorder::Posted<hubrix::msg::kOnImLogout, std::int32_t>>(), r, "gui", gui);
    m_bus.Register(
        hubrix::msg::kOnGroupUserAdded,
        MakeHandler<
            &Recorder::Posted<hubrix::msg::kOnGroupUserAdded, std::int32_t, std::int64_t, const char*>>(),
        r, "gui", gui);
    m_bus.Register(
        hubrix::msg::kOnGroupUserDeleted,
        MakeHandler<
            &Recorder::Posted<hubrix::msg::kOnGroupUserDeleted, std::int32_t, std::int64_t, std::int64_t>>(),
        r, "gui", gui);
    m_bus.Register(hubrix::msg::kOnGroupAdded,
                   MakeHandler<&Recorder::Posted<hubrix::msg::kOnGroupAdded, std::int32_t, std::int64_t,
                                                 std::int64_t, const char*>>(),
                   r, "gui", gui);
    m_bus.Register(
        hubrix::msg::kOnGroupDestroyed,
        MakeHandler<&Recorder::Posted<hubrix::msg::kOnGroupDestroyed, std::int32_t, std::int64_t, bool>>(), r,
        "gui", gui);
    m_bus.Register(hubrix::msg::kOnGroupBaseInfoReport,
                   MakeHandler<&Recorder::Posted<hubrix::msg::kOnGroupBaseInfoReport, std::int32_t,
                                                 std::int64_t, const char*>>(),
                   r, "gui", gui);
    m_bus.Register(hubrix::msg::kOnImSysNoticeReport,
                   MakeHandler<&Recorder::Posted<hubrix::msg::kOnImSysNoticeReport, std::int64_t,
                                                 std::int32_t, const char*, const char*, std::int64_t>>(),
                   r, "gui", gui);
    m_bus.Register(hubrix::msg::kOnImUserDestroyed,
                   MakeHandler<&Recorder::Posted<hubrix::msg::kOnImUserDestroyed, std::int64_t>>(), r, "gui",
                   gui);
    m_bus.Register(hubrix::msg::kOnServerDeleted,
                   MakeHandler<&Recorder::Posted<hubrix::msg::kOnServerDeleted, std::int32_t>>(), r, "gui",
                   gui);
    m_bus.Register(hubrix::msg::kOnServerAllDeleted,
                   MakeHandler<&Recorder::Posted<hubrix::msg::kOnServerAllDeleted>>(), r, "gui", gui);
    // A start needs its own handler because of the context pointer, whereas the stop below is
    // recorded like any other post.
    m_bus.Register(msg::kTimerStart, MakeHandler<&Recorder::OnTimerStart>(), r, "timer", gui);
    m_bus.Register(msg::kTimerStop, MakeHandler<&Recorder::Posted<msg::kTimerStop, const char*>>(), r,
                   "timer", gui);
    m_bus.Register(
        msg::kHeartBeatStart,
        MakeHandler<
            &Recorder::Posted<msg::kHeartBeatStart, std::int32_t, std::int32_t, std::int32_t, void*>>(),
        r, "timer", gui);
    m_bus.Register(msg::kSendDBMediaMsg,
                   MakeHandler<&Recorder::Posted<msg::kSendDBMediaMsg, hubrix::Bytes>>(), r, "db", gui);
    m_bus.Register(msg::kCloseChatChannel,
                   MakeHandler<&Recorder::Posted<msg::kCloseChatChannel, const char*>>(), r, "chat", gui);
    // The stop of the heartbeat is recorded as a synchronous call, unlike its start above. Tests
    // look for it in the second list that Take returns.
    m_bus.Register(msg::kHeartBeatStop, MakeHandler<&Recorder::Invoked<msg::kHeartBeatStop, const char*>>(),
                   r, "timer", gui);
    m_bus.Register(msg::kHeartBeatRecv, MakeHandler<&Recorder::OnBeatAnswer>(), r, "timer", gui);
    m_bus.Register(msg::kWebManagerOperUser,
                   MakeHandler<&Recorder::Invoked<msg::kWebManagerOperUser, hubrix::Bytes>>(), r, "im", gui);
    m_bus.Register(msg::kUpdateSMS,
                   MakeHandler<&Recorder::Invoked<msg::kUpdateSMS, std::int64_t, std::int32_t>>(), r, "im",
                   gui);
    // The controller comes last, when its receivers are in place, so nothing it sends is lost to
    // the record.
    m_ctrl.RegisterMessages(&m_bus);
    m_ctrl.LogInAs(kOwnId);
  }
  void TearDown() override {
    // The controller leaves the bus before the base class takes the bus down.
    m_ctrl.UnregisterMessages();
    BusTest::TearDown();
  }

  void Deliver(const std::string& bytes) {
    // The connection is null, as the notices do not depend on the channel they came through.
    m_ctrl.vOnRecvNetData(nullptr, bytes.data(), static_cast<int>(bytes.size()));
  }
  void Deliver(const google::protobuf::Message& message) { Deliver(Bytes(message)); }

  // Tickora's expiry of the last timer the controller started.
  void FireTimer(const std::string& key, void* context) {
    // The expiry carries the key and the context. The controller accepts it if both belong to the
    // timer now waiting, so a test can also play a late expiry of a timer that was replaced.
    ParamXml list;
    list.AddString(key).AddPointer(context);
    m_bus.Dispatch(hubrix::msg::kTimerOverTime, wm::kMediaType, list.ToString().c_str(), false, 0);
  }

  // The list is handed over by a direct call, as the IM module does after it received one. It
  // replaces the groups known before.
  void PublicGroups(const std::vector<MGroupMessage>& groups) {
    MGetGroupListMessage list;
    for (const auto& g : groups) *list.add_mpubgroupmsglist() = g;
    m_ctrl.OnPublicGroupList(list);
  }

  imtest::LoopbackConfig m_config;
  Recorder m_rec;
  // The constructor argument is the callback through which the controller asks for channels. Its
  // calls are recorded under id 0 with a type and an id: the tests see type 6 for groups and 8 for
  // users. As the lambda uses the recorder, the recorder is declared first and is destroyed after
  // the controller.
  TestWebManager m_ctrl{[this](int type, std::int64_t id) { m_rec.AddInvoked(Fmt(0, type, id)); }};
};

// A case holds the bytes to deliver and the complete output in order. An empty list is a claim
// too: it says that nothing of that kind may be sent.
struct NoticeCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> posted;
  std::vector<std::string> invoked;
};

TEST_F(WebManagerController, EachNoticeGivesItsEvents) {
  const MUserBaseMessage ann = User(11, "Ann");
  const MUserBaseMessage me = User(kOwnId, "Me");
  std::vector<NoticeCase> cases;

  // Deleting the organisation works through its whole tree. The announcement channel closes first,
  // then the GUI is told of group 100, then the chat channels of 100, 101 and 102 close from the
  // top down, and the logout with code 4 ends it.
  MWebManagerTransMessage orgDel = Org(EORGOPERTYPE_MANAGER);
  orgDel.mutable_morgmsg()->mutable_morgmanagermsg()->set_eorgmanageropertype(EORGMANAGEROPERTYPE_DEL);
  *orgDel.mutable_morgmsg()->mutable_morgmanagermsg()->mutable_mgroupmsg() =
      Group(100, "Org", {Group(101, "Dev", {Group(102, "Core")})});
  cases.push_back({"organisation deleted",
                   Bytes(orgDel),
                   {Fmt(hubrix::msg::kCloseChatChannel, "100_ANNOUNCEMENT"),
                    Fmt(hubrix::msg::kOnGroupDestroyed, 1, 100, false),
                    Fmt(hubrix::msg::kCloseChatChannel, "100"), Fmt(hubrix::msg::kCloseChatChannel, "101"),
                    Fmt(hubrix::msg::kCloseChatChannel, "102"), Fmt(hubrix::msg::kOnImLogout, 4)},
                   {}});

  // The message starts as a copy of the deletion. The operation and the group are then
  // overwritten, and the new group has no subgroups.
  MWebManagerTransMessage orgModify = orgDel;
  orgModify.mutable_morgmsg()->mutable_morgmanagermsg()->set_eorgmanageropertype(EORGMANAGEROPERTYPE_MODIFY);
  *orgModify.mutable_morgmsg()->mutable_morgmanagermsg()->mutable_mgroupmsg() = Group(100, "Org 2");
  cases.push_back({"organisation renamed",
                   Bytes(orgModify),
                   {Fmt(hubrix::msg::kOnGroupBaseInfoReport, 1, 100, "<pubgroup id='100' name='Org 2'/>")},
                   {}});

  MUserBaseMessage nobody;
  nobody.set_snickname("nobody");  // names no user
  // Three users are listed and two are reported, as the one without an id is skipped. Each
  // reported user also gives a callback of type 8, the own user included.
  const MWebManagerTransMessage usersAdded = UsersAdded(100, 0, {ann, nobody, me});
  cases.push_back({"users added to the organisation (group 0)",
                   Bytes(usersAdded),
                   {Fmt(hubrix::msg::kOnGroupUserAdded, 1, 100, imtest::UserDoc(ann)),
                    Fmt(hubrix::msg::kOnGroupUserAdded, 1, 100, imtest::UserDoc(me))},
                   {Fmt(0, 8, 11), Fmt(0, 8, kOwnId)}});

  // The own user stands in the middle on purpose. Right after that event the announcement channel
  // of group 101 closes and the group list is requested anew, and then the removal of user 12 is
  // still reported.
  MWebManagerTransMessage usersDeleted = OrgUsers(EMGROPERTYPE_DEL);
  auto* del = usersDeleted.mutable_morgmsg()->mutable_morgusermsg()->mutable_morgdelusermsg();
  del->set_norgid(100);
  del->set_ngroupid(101);
  del->add_nuseridlist(11);
  del->add_nuseridlist(kOwnId);
  del->add_nuseridlist(12);
  cases.push_back({"users removed, the own user among them",
                   Bytes(usersDeleted),
                   {Fmt(hubrix::msg::kOnGroupUserDeleted, 1, 101, 11),
                    Fmt(hubrix::msg::kOnGroupUserDeleted, 1, 101, kOwnId),
                    Fmt(hubrix::msg::kCloseChatChannel, "101_ANNOUNCEMENT"), GroupListRequest(),
                    Fmt(hubrix::msg::kOnGroupUserDeleted, 1, 101, 12)},
                   {}});

  // The parent is 0, so the event names organisation 100 as the parent. Group 105 has no name and
  // its document gets no name attribute. The subgroup 106 gives no event of its own.
  cases.push_back({"group added under the organisation",
                   Bytes(GroupAdded(100, 0, Group(105, "", {Group(106, "Sub")}))),
                   {Fmt(hubrix::msg::kOnGroupAdded, 1, 100, 105, "<pubgroup id='105'/>")},
                   {}});

  // The order is announcement channel, event, chat channel. The true flag for moving to the root
  // appears in the event unchanged.
  cases.push_back(
      {"group deleted",
       Bytes(GroupDeleted(101, true)),
       {Fmt(hubrix::msg::kCloseChatChannel, "101_ANNOUNCEMENT"),
        Fmt(hubrix::msg::kOnGroupDestroyed, 1, 101, true), Fmt(hubrix::msg::kCloseChatChannel, "101")},
       {}});

  // The name holds characters with a meaning in XML. They must arrive escaped, or the GUI could
  // not parse the document.
  MWebManagerTransMessage groupModified = OrgGroup(EMGROPERTYPE_MODIFY);
  *groupModified.mutable_morgmsg()
       ->mutable_morggroupmsg()
       ->mutable_morgmodifygroupmsg()
       ->mutable_mgroupmsg() = Group(102, "Kernel & <co>");
  cases.push_back({"group renamed",
                   Bytes(groupModified),
                   {Fmt(hubrix::msg::kOnGroupBaseInfoReport, 1, 102,
                        "<pubgroup id='102' name='Kernel &amp; &lt;co&gt;'/>")},
                   {}});

  // The account id is greater than 4294967295, the largest 32-bit value. A cut to 32 bits anywhere
  // on the way would change it and fail the comparison.
  MWebManagerTransMessage sms = Org(EORGOPERTYPE_SMS);
  sms.mutable_morgmsg()->mutable_morgsmsmsg()->set_nsmsid(9000000001);
  sms.mutable_morgmsg()->mutable_morgsmsmsg()->set_nsmsno(40);
  cases.push_back({"SMS account", Bytes(sms), {}, {Fmt(hubrix::msg::kUpdateSMS, 9000000001LL, 40)}});

  cases.push_back({"refresh", Bytes(Org(EORGOPERTYPE_REFRESH)), {GroupListRequest()}, {}});

  // The notice carries rights but no user. The controller wraps them into a user message with the
  // own id and passes that on, so the IM module can treat it as an update of the own user.
  MWebManagerTransMessage rights = Org(EORGOPERTYPE_PERMISSION);
  MPermissionMessage* permission =
      rights.mutable_morgmsg()->mutable_morgpermissionmsg()->mutable_mpermissionmsg();
  permission->set_bconf(true);
  permission->set_bsms(false);
  MUserBaseMessage ownRights;
  ownRights.set_nuserid(kOwnId);
  *ownRights.mutable_mpermissionmsg() = *permission;
  cases.push_back(
      {"own rights", Bytes(rights), {}, {Fmt(hubrix::msg::kWebManagerOperUser, Bytes(ownRights))}});

  // The logout event carries a code for its reason: in these cases 2 for the own password, 3 for a
  // new login, 4 for a deleted organisation and 5 for a disabled one.
  cases.push_back({"log in again", Bytes(Org(EORGOPERTYPE_RELOGIN)), {Fmt(hubrix::msg::kOnImLogout, 3)}, {}});
  cases.push_back({"organisation disabled",
                   Bytes(Org(EORGOPERTYPE_ORGDISABLED)),
                   {Fmt(hubrix::msg::kOnImLogout, 5)},
                   {}});

  // An update goes to the IM module as the serialized user, whereas the deletion below goes
  // straight to the GUI with just the id.
  cases.push_back({"user updated",
                   Bytes(UserNotice(EUSEROPERTYPE_UPDATE, ann)),
                   {},
                   {Fmt(hubrix::msg::kWebManagerOperUser, Bytes(ann))}});
  cases.push_back({"user deleted",
                   Bytes(UserNotice(EUSEROPERTYPE_DEL, ann)),
                   {Fmt(hubrix::msg::kOnImUserDestroyed, 11)},
                   {}});
  // A changed password ends the session only if it is the own one, so the notice about user 11 has
  // no effect.
  cases.push_back({"another user's password", Bytes(UserNotice(EUSEROPERTYPE_MODIFYPASSWORD, ann)), {}, {}});
  cases.push_back({"own password",
                   Bytes(UserNotice(EUSEROPERTYPE_MODIFYPASSWORD, me)),
                   {Fmt(hubrix::msg::kOnImLogout, 2)},
                   {}});

  cases.push_back({"other server deleted",
                   Bytes(ServerNotice(EMGROPERTYPE_DEL, 9)),
                   {Fmt(hubrix::msg::kOnServerDeleted, 9)},
                   {}});
  cases.push_back({"own server deleted",
                   Bytes(ServerNotice(EMGROPERTYPE_DEL, kOwnServer)),
                   {Fmt(hubrix::msg::kOnServerAllDeleted)},
                   {}});
  // Domain 0 is treated like the own server 7: the GUI gets the event for all servers, and not one
  // that names server 0.
  cases.push_back({"server 0 deleted",
                   Bytes(ServerNotice(EMGROPERTYPE_DEL, 0)),
                   {Fmt(hubrix::msg::kOnServerAllDeleted)},
                   {}});
  // An added server leads to a request to the database service for that domain. As before, the
  // expected bytes are built with the serializer.
  std::string refresh;
  CUserCmdSerializer::BuildRefreshOtherServerRequest(9, refresh);
  cases.push_back({"server added",
                   Bytes(ServerNotice(EMGROPERTYPE_ADD, 9)),
                   {Fmt(hubrix::msg::kSendDBMediaMsg, refresh)},
                   {}});
  cases.push_back({"server renamed", Bytes(ServerNotice(EMGROPERTYPE_MODIFY, 9)), {}, {}});

  const MAnnouncementMessage now = Announcement(41, "Now", 0);
  cases.push_back({"announcement without delay", Bytes(AnnouncementNotice(now)), {Shown(now)}, {}});
  // No timer is waiting for announcement 41, so its withdrawal has nothing to stop and nothing to
  // show.
  cases.push_back({"announcement withdrawn", Bytes(AnnouncementNotice(now, EMGROPERTYPE_DEL)), {}, {}});

  int beats = 0;
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Deliver(c.bytes);
    // The wait is for as many posts as the case expects. Messages beyond that number still show
    // up, because Take lingers a little, and the list comparison then fails.
    const auto [posted, invoked] = m_rec.Take(c.posted.size());
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(invoked, c.invoked);
    // The count runs on through the loop. It has to rise by exactly one per message, also for
    // those that cause no event.
    EXPECT_EQ(m_rec.BeatAnswers(), ++beats) << "every message answers the heartbeat";
  }
}

TEST_F(WebManagerController, DamagedOrEmptyMessagesAreDropped) {
  MWebManagerTransMessage orgDel = Org(EORGOPERTYPE_MANAGER);
  orgDel.mutable_morgmsg()->mutable_morgmanagermsg()->set_eorgmanageropertype(EORGMANAGEROPERTYPE_DEL);
  *orgDel.mutable_morgmsg()->mutable_morgmanagermsg()->mutable_mgroupmsg() = Group(100, "Org");
  const std::string whole = Bytes(orgDel);
  MAnnouncementMessage noDelay = Announcement(5, "x", 0);
  // The delay is a field the message cannot do without, so an announcement that lacks it fails to
  // parse as a whole.
  noDelay.clear_ndelaytime();
  const MWebManagerTransMessage noUserDel = OrgUsers(EMGROPERTYPE_DEL);

  // Damaged: not parsed, so not even a heartbeat answer.
  for (const std::string& bytes :
       {whole.substr(0, whole.size() - 2), std::string("\xff\xff\xff"), Bytes(AnnouncementNotice(noDelay))})
    Deliver(bytes);
  // Nothing is expected, so Take waits just a short while. Any post that arrives in that time
  // fails the checks below.
  auto [posted, invoked] = m_rec.Take(0);
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(invoked.empty());
  EXPECT_EQ(m_rec.BeatAnswers(), 0);

  // Well formed but naming nothing: answered as a heartbeat, nothing else.
  MWebManagerTransMessage onlyType;
  onlyType.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ORG);
  MWebManagerTransMessage noOrgType;
  noOrgType.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ORG);
  noOrgType.mutable_morgmsg();
  MWebManagerTransMessage noGroupId = orgDel;
  // Without its base part the group has no id. A deletion must then not be carried out, least of
  // all the logout that normally follows it.
  noGroupId.mutable_morgmsg()->mutable_morgmanagermsg()->mutable_mgroupmsg()->clear_mgroupbasemsg();
  MWebManagerTransMessage noUser;
  noUser.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_USER);
  noUser.mutable_museropermsg()->set_euseropertype(EUSEROPERTYPE_DEL);
  MWebManagerTransMessage noServer = ServerNotice(EMGROPERTYPE_DEL, 9);
  // The notice says that a server was deleted but not which one. It must not be read as domain 0,
  // which would report all servers as deleted.
  noServer.mutable_mserveropermsg()->clear_mdelservermsg();
  MWebManagerTransMessage noAnnouncementOper = AnnouncementNotice(Announcement(6, "y", 0));
  noAnnouncementOper.mutable_mannouncementmanagermsg()->clear_emgropertype();
  MWebManagerTransMessage heartbeat;
  heartbeat.set_bheartbeat(true);
  // The heartbeat flag wins over the content. This message also holds an order to log in again,
  // which would give a logout event with code 3 if it were followed.
  heartbeat.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ORG);
  *heartbeat.mutable_morgmsg() = Org(EORGOPERTYPE_RELOGIN).morgmsg();
  const std::vector<std::string> empty = {std::string(),    Bytes(onlyType),           Bytes(noOrgType),
                                          Bytes(noGroupId), Bytes(noUserDel),          Bytes(noUser),
                                          Bytes(noServer),  Bytes(noAnnouncementOper), Bytes(heartbeat)};
  for (const std::string& bytes : empty) Deliver(bytes);
  std::tie(posted, invoked) = m_rec.Take(0);
  // The text after the check is evaluated only if the check fails. The call to front is therefore
  // not made on an empty list.
  EXPECT_TRUE(posted.empty()) << posted.front();
  EXPECT_TRUE(invoked.empty());
  EXPECT_EQ(m_rec.BeatAnswers(), static_cast<int>(empty.size()));

  // The controller still works afterwards.
  Deliver(whole);
  // This organisation has no subgroups, so four posts come: the announcement channel, the event,
  // the channel of 100 and the logout as the last one.
  EXPECT_EQ(m_rec.Take(4).first.back(), Fmt(hubrix::msg::kOnImLogout, 4));
}

TEST_F(WebManagerController, DelayedAnnouncementsWaitForTheirTimer) {
  const MAnnouncementMessage first = Announcement(42, "First", 30);
  Deliver(AnnouncementNotice(first));
  auto posted = m_rec.Take(1).first;
  // The timer key is the announcement's id as text, and 30 is its delay in seconds. The 20 is the
  // filter by which the expiry finds its way back to this controller.
  EXPECT_EQ(posted, std::vector<std::string>{Fmt(hubrix::msg::kTimerStart, 20, "42", 30)});
  void* firstContext = m_rec.LastContext();

  // Shown at once; the waiting copy with the same id stays.
  const MAnnouncementMessage now = Announcement(42, "Now", 0);
  Deliver(AnnouncementNotice(now));
  EXPECT_EQ(m_rec.Take(1).first, std::vector<std::string>{Shown(now)});
  // The copy without delay does not touch the one that waits. "First" is still pending under the
  // same id, and its timer keeps running.
  EXPECT_EQ(m_ctrl.CountPendingAnnouncements(), 1u);

  // A newer copy replaces it: its timer is stopped and a new one started.
  const MAnnouncementMessage second = Announcement(42, "Second", 60);
  Deliver(AnnouncementNotice(second));
  posted = m_rec.Take(2).first;
  // The old timer must stop before the new one starts, since both use the key "42". In the reverse
  // order the stop would end the new timer.
  EXPECT_EQ(posted, (std::vector<std::string>{Fmt(hubrix::msg::kTimerStop, "42"),
                                              Fmt(hubrix::msg::kTimerStart, 20, "42", 60)}));
  void* secondContext = m_rec.LastContext();
  // Key and id are equal for both timers, so the context is the one thing that tells an expiry of
  // the old timer from one of the new.
  EXPECT_NE(firstContext, secondContext);

  FireTimer("42", firstContext);  // the old timer, had it not been stopped
  EXPECT_TRUE(m_rec.Take(0).first.empty());
  FireTimer("42", secondContext);
  EXPECT_EQ(m_rec.Take(1).first, std::vector<std::string>{Shown(second)});
  // The first expiry removed the announcement, so a repeated one finds nothing to show.
  FireTimer("42", secondContext);  // once only
  EXPECT_TRUE(m_rec.Take(0).first.empty());
  EXPECT_EQ(m_ctrl.CountPendingAnnouncements(), 0u);

  // A delay already past is shown at once; a stray key does nothing.
  const MAnnouncementMessage past = Announcement(43, "Past", -5);
  Deliver(AnnouncementNotice(past));
  EXPECT_EQ(m_rec.Take(1).first, std::vector<std::string>{Shown(past)});
  // The key is no number and names no announcement. It has to be dropped without an error, even
  // with a context that was once valid.
  FireTimer("not-a-number", secondContext);
  EXPECT_TRUE(m_rec.Take(0).first.empty());
}

TEST_F(WebManagerController, LongDelayIsScheduledInSteps) {
  // Four days and a bit: more than one timer step, and past what 32 bits of
  // milliseconds or the old 48-hour cut-off would hold.
  const std::int64_t delay = 4LL * 86400 + 17;
  // The delay is 4 times 86400 plus 17, which is 345617 seconds. The id does not fit into 32 bits
  // either, so the timer key has to be made from the full 64-bit number.
  const MAnnouncementMessage later = Announcement(7000000000LL, "Later", delay);
  // As the DB service delivers it.
  MDBMediaMessage db;
  db.set_edbmessagetype(EDBMSGTYPE_ANNOUNCEMENT);
  *db.mutable_mannouncementmsg() = later;
  const std::string bytes = Bytes(db);
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  // The database message takes another way into the controller than the notices before, yet an
  // announcement in it has to be scheduled the same way.
  m_bus.Invoke(hubrix::msg::kRecvDBMediaMsg, list.ToString());

  std::int64_t scheduled = 0;
  std::vector<std::string> posted = m_rec.Take(1).first;
  // Each round plays the expiry of one step, and the controller answers with either the next step
  // or the announcement. The limit of ten keeps the test from running forever; if it is reached,
  // the check after the loop fails.
  for (int step = 0; step < 10; ++step) {
    ASSERT_EQ(posted.size(), 1u);
    if (posted[0] == Shown(later)) break;
    const std::string head = "181(20,7000000000,";
    // The start of the text fixes message, filter and key. What follows is the number of seconds,
    // which the conversion reads up to the closing bracket.
    ASSERT_EQ(posted[0].rfind(head, 0), 0u) << posted[0];
    const std::int64_t seconds = std::stoll(posted[0].substr(head.size()));
    EXPECT_GT(seconds, 0);
    EXPECT_LE(seconds, wm::kLongestTimerStep);
    scheduled += seconds;
    // Between the steps the announcement stays pending. It would be lost if a step's expiry took
    // it off the list.
    EXPECT_EQ(m_ctrl.CountPendingAnnouncements(), 1u);
    FireTimer("7000000000", m_rec.LastContext());
    posted = m_rec.Take(1).first;
  }
  EXPECT_EQ(posted, std::vector<std::string>{Shown(later)});
  // The steps have to add up to the delay exactly. A remainder that is rounded or dropped between
  // two timers would show here.
  EXPECT_EQ(scheduled, delay);

  // A new public-group list drops what waits, and frees the timer key.
  Deliver(AnnouncementNotice(Announcement(44, "Dropped", 300)));
  m_rec.Take(1);
  void* context = m_rec.LastContext();
  PublicGroups({});
  EXPECT_EQ(m_rec.Take(1).first, std::vector<std::string>{Fmt(hubrix::msg::kTimerStop, "44")});
  // This is an expiry that was already under way when the timer was stopped. The announcement has
  // been dropped, so nothing may be shown.
  FireTimer("44", context);
  EXPECT_TRUE(m_rec.Take(0).first.empty());
}

TEST_F(WebManagerController, PublicGroupPathsAndOwnDepartments) {
  // The tree has 102 under 101, and 101 and 103 side by side under 100. It gives one path of three
  // groups and one of two, which later shows that a deletion spares the neighbour.
  PublicGroups({Group(100, "Org", {Group(101, "Dev", {Group(102, "Core")}), Group(103, "Ops")})});
  // A path runs from the organisation down and ends with the group itself.
  EXPECT_EQ(m_ctrl.GetGroupPath(102), (std::vector<std::int64_t>{100, 101, 102}));
  EXPECT_EQ(m_ctrl.GetGroupPath(103), (std::vector<std::int64_t>{100, 103}));

  // The own user joins 102: the chat channels of 102 and every group above.
  Deliver(UsersAdded(100, 102, {User(kOwnId, "Me")}));
  auto [posted, invoked] = m_rec.Take(1);
  // The groups on the path are asked for from the top down with type 6, and the user follows with
  // type 8. The own user thus hears the notices of each group above the department.
  EXPECT_EQ(invoked,
            (std::vector<std::string>{Fmt(0, 6, 100), Fmt(0, 6, 101), Fmt(0, 6, 102), Fmt(0, 8, kOwnId)}));
  EXPECT_TRUE(m_ctrl.IsOpenedID(kOwnId));

  // A group added under 101 extends its path; deleting 101 trims both.
  Deliver(GroupAdded(100, 101, Group(104, "QA")));
  // Here the notice names a parent, so the event has 101 as the parent and not the organisation
  // 100.
  EXPECT_EQ(m_rec.Take(1).first, std::vector<std::string>{Fmt(hubrix::msg::kOnGroupAdded, 1, 101, 104,
                                                              "<pubgroup id='104' name='QA'/>")});
  EXPECT_EQ(m_ctrl.GetGroupPath(104), (std::vector<std::int64_t>{100, 101, 104}));

  Deliver(GroupDeleted(101, false));
  // The three posts are the same as for the deleted group in the table of notices. They are taken
  // away so that just the paths are checked.
  m_rec.Take(3);
  // Deleting 101 also removes the paths that lead through it, to 102 and to the newly added 104.
  // The path to 103 does not contain it and stays.
  EXPECT_TRUE(m_ctrl.GetGroupPath(101).empty());
  EXPECT_TRUE(m_ctrl.GetGroupPath(102).empty());
  EXPECT_TRUE(m_ctrl.GetGroupPath(104).empty());
  EXPECT_EQ(m_ctrl.GetGroupPath(103), (std::vector<std::int64_t>{100, 103}));
}

// The channels against the stand-in's media role, which records each frame
// and the media ids that the route tables apply and release.
class WebManagerChannels : public WebManagerController, protected imtest::MediaRole {
 protected:
  void SetUp() override {
    // The server has to run before the base fixture sets up the controller, as the configuration
    // handed over at the end points to it.
    StartMediaRole();
    if (HasFatalFailure()) return;
    WebManagerController::SetUp();
    if (HasFatalFailure()) return;
    QuarvMessage config = MediaConfig(wm::kMediaType);
    // The configuration alone opens no channel. The tests do that themselves, so they can watch
    // the connection from its first frame.
    m_ctrl.OnRecvMessageGetMediaConfig(&config);
  }
  std::vector<MWebManagerTransMessage> Frames(int id) {
    std::vector<MWebManagerTransMessage> out;
    // The frames come in the order the server received them, so a test may take the last one as
    // the latest. One that does not parse fails the test but does not stop the loop.
    for (const auto& f : m_server.Received(id)) {
      MWebManagerTransMessage m;
      EXPECT_TRUE(m.ParseFromString(f.data));
      out.push_back(m);
    }
    return out;
  }
  void Send(int id, const google::protobuf::Message& message) {
    // The message travels to the server inside a JSON command. It is written as hex because
    // serialized bytes are not valid JSON text.
    ASSERT_TRUE(m_server
                    .Command({{"cmd", "send"},
                              {"id", id},
                              {"kind", 1},
                              {"hex", standin::json::ToHex(Bytes(message))}})["ok"]
                    .Bool());
  }
};

TEST_F(WebManagerChannels, ApplyNoticeHeartbeatAndRelease) {
  const std::string own = std::to_string(kOwnId);
  // The id 0 is opened along with the own user. It has its own media id "0" on the connection.
  m_ctrl.OpenChannelsForIDs({kOwnId, 0});
  m_ctrl.OpenChannelsForIDs({kOwnId});  // opened already: nothing more
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({own, "0"}); }));
  const int conn = Open()[0].id;
  // Two ids were opened but a single heartbeat starts, because they share one connection.
  EXPECT_EQ(m_rec.Take(1).first, std::vector<std::string>{Fmt(hubrix::msg::kHeartBeatStart, 20, 10, 5,
                                                              static_cast<void*>(nullptr))});
  auto frames = Frames(conn);
  // Each media id is applied for with a frame of its own: two ids, two frames, one entry in each.
  // The repeated call for the own user added none.
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.mroutertablemsg().eroutertype(), EROUTERTYPE_APPLY);
    EXPECT_EQ(f.mroutertablemsg().nuserid(), kOwnId);
    EXPECT_FALSE(f.mroutertablemsg().bserver());
    EXPECT_EQ(f.mroutertablemsg().smediaidlist_size(), 1);
  }

  // A notice from the server reaches the GUI.
  Send(conn, Org(EORGOPERTYPE_RELOGIN));
  // The notice came over a real connection here and has the same effect as one given to Deliver,
  // including the heartbeat answer checked next.
  EXPECT_EQ(m_rec.Take(1).first, std::vector<std::string>{Fmt(hubrix::msg::kOnImLogout, 3)});
  EXPECT_EQ(m_rec.BeatAnswers(), 1);

  // 185 with filter 20: one heartbeat on the connection.
  m_bus.Dispatch(hubrix::msg::kHeartBeatSend, wm::kMediaType,
                 ParamXml().AddCString(wm::kHeartBeatKey).ToString().c_str(), false, 0);
  // The two route frames came before, so the heartbeat is the third frame. A second heartbeat for
  // the same tick would make it four, and the wait would most likely miss it or the later checks
  // would.
  ASSERT_TRUE(WaitUntil([&] { return Frames(conn).size() == 3; }));
  EXPECT_TRUE(Frames(conn).back().bheartbeat());

  // A group on the shared connection, then deleted: released, the rest stays.
  PublicGroups({Group(300, "Org")});
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({own, "0", "300"}); }));
  Send(conn, GroupDeleted(300, false));
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({own, "0"}); }));
  frames = Frames(conn);
  // The deletion releases just the media id "300". The connection itself stays open for the other
  // two.
  EXPECT_EQ(frames.back().mroutertablemsg().eroutertype(), EROUTERTYPE_RELEASE);
  EXPECT_EQ(frames.back().mroutertablemsg().smediaidlist(0), "300");
}

TEST_F(WebManagerChannels, ReopenedAfterServerCloseAndAfterNewLogin) {
  const std::string own = std::to_string(kOwnId);
  m_ctrl.OpenChannelsForIDs({kOwnId, 0});
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({own, "0"}); }));
  const int first = Open()[0].id;
  m_rec.Take(1);

  // The server closes: the heartbeat stops and the names reopen at once.
  ASSERT_TRUE(m_server.Command({{"cmd", "close_all"}, {"role", "media"}})["ok"].Bool());
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({own, "0"}, first); }));
  const int second = Open()[0].id;
  // The stop is a synchronous call and therefore in the second list. The old heartbeat has to end
  // with its connection, before the one for the new connection runs on.
  EXPECT_EQ(m_rec.Take(1).second,
            std::vector<std::string>{Fmt(hubrix::msg::kHeartBeatStop, wm::kHeartBeatKey)});

  // The signalling connection drops: everything closes and is forgotten.
  m_bus.Post(hubrix::msg::kOnImDisconnected, static_cast<const char*>(nullptr), false, 0);
  ASSERT_TRUE(WaitUntil([&] { return Open().empty(); }));
  // The handler forgets the names just after the closes the server saw.
  EXPECT_TRUE(WaitUntil([&] { return !m_ctrl.IsOpenedID(kOwnId) && !m_ctrl.IsOpenedID(0); }));

  // The next login and status channel open them again.
  QuarvMessage login = LoginAnswer(kOwnId, kOwnServer);
  // The login answer restores the user and server ids. Opening channels works again after it, not
  // before.
  m_ctrl.OnRecvMessageLogin(&login);
  m_ctrl.OpenChannelsForIDs({kOwnId, 0});
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({own, "0"}, second); }));
  EXPECT_TRUE(m_ctrl.IsReconnectOn());
}

// A reconnect and a server's group deletion that land at the signalling drop
// (the login data already cleared) open and release nothing: every routing
// record the server got names the user.
TEST_F(WebManagerChannels, ChannelsAtTheDropAnnounceNoClearedUser) {
  const std::string own = std::to_string(kOwnId);
  m_ctrl.OpenChannelsForIDs({kOwnId, 0});
  PublicGroups({Group(300, "Org")});
  // The three ids are applied for before the drop. They account for the three frames counted at
  // the end.
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({own, "0", "300"}); }));
  const int conn = Open()[0].id;

  // The hook does the two things a network thread could do at this moment: reopen a channel, here
  // under the new name "400", and handle the deletion of a group. Both would write the user id
  // into a routing record, and that id is already cleared.
  m_ctrl.atDrop = [&] {
    m_ctrl.reCreateMediaChannel("400", "127.0.0.1", m_server.Port("media"));
    const std::string deleted = Bytes(GroupDeleted(300, false));
    m_ctrl.vOnRecvNetData(nullptr, deleted.data(), static_cast<int>(deleted.size()));
  };
  m_bus.Post(hubrix::msg::kOnImDisconnected, static_cast<const char*>(nullptr), false, 0);
  ASSERT_TRUE(WaitUntil([&] { return Open().empty(); }));
  // The server has seen one connection in all, so the attempt to open "400" did not get as far as
  // connecting.
  EXPECT_EQ(m_server.Connections("media").size(), 1u);
  const auto frames = Frames(conn);
  // The frames are the three applications from the start. A release for group 300 would be a
  // fourth one.
  EXPECT_EQ(frames.size(), 3u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.mroutertablemsg().eroutertype(), EROUTERTYPE_APPLY);
    EXPECT_EQ(f.mroutertablemsg().nuserid(), kOwnId);
  }

  // Names handed over before the next login are not kept as opened: that
  // login opens them.
  m_ctrl.OpenChannelsForIDs({kOwnId, 0});
  // If these names were remembered as opened, the call after the next login would skip them and
  // the user would be left without channels.
  EXPECT_FALSE(m_ctrl.IsOpenedID(kOwnId));
  QuarvMessage login = LoginAnswer(kOwnId, kOwnServer);
  m_ctrl.OnRecvMessageLogin(&login);
  m_ctrl.OpenChannelsForIDs({kOwnId, 0});
  ASSERT_TRUE(WaitUntil([&] { return OneConnectionWith({own, "0"}, conn); }));
}

// The IM module's hand-offs: the public group list, the member lists and the
// opened status channel reach the controller.
class WebManagerHandOffs : public imtest::ImUserTest {};

TEST_F(WebManagerHandOffs, ImUserHandsListsAndOwnIdsOver) {
  CWebManagerController& web = m_user.GetWebManager();
  // The IM module owns the controller. The login is given to it directly, without a server id,
  // because the ids would not be opened without a login.
  QuarvMessage login = LoginAnswer(kOwnId);
  web.OnRecvMessageLogin(&login);

  MDBMediaMessage groups = imtest::GroupList(EGROUPTYPE_PUBGROUP);
  *imtest::ListOf(groups)->add_mpubgroupmsglist() =
      Group(100, "Org", {Group(101, "Dev", {Group(102, "Core")})});
  DeliverDB(groups);
  // The list was sent to the IM module as a database message. That the controller knows the path
  // shows that the module passed it on.
  EXPECT_EQ(web.GetGroupPath(102), (std::vector<std::int64_t>{100, 101, 102}));

  // The member list of a public group has the ids of its users opened, so the controller
  // afterwards knows both user 11 and the own user.
  MDBMediaMessage pub = imtest::Members(EGETGROUPMEMBEROPERTYPE_PUBGROUP);
  auto* members = pub.mutable_mgroupmembermsg()->mutable_mgetpubgroupmembermsg();
  members->set_norgid(100);
  members->set_ngroupid(102);
  *members->add_muserbasemsglist() = User(11, "Ann");
  *members->add_muserbasemsglist() = User(kOwnId, "Me");
  DeliverDB(pub);
  EXPECT_TRUE(web.IsOpenedID(11));
  EXPECT_TRUE(web.IsOpenedID(kOwnId));

  MDBMediaMessage friends = imtest::Members(EGETGROUPMEMBEROPERTYPE_FRIENDS);
  auto* friendList = friends.mutable_mgroupmembermsg()->mutable_mgetfriendsgroupmembermsg();
  friendList->set_ngroupid(7);
  // In a friends list the user sits one level deeper than in a public group, next to the comment
  // for that friend. The id has to be found there as well.
  auto* bob = friendList->add_mfrienduserbaseinfolist();
  *bob->mutable_muserbasemsg() = User(12, "Bob");
  bob->set_scomment("Bobby");
  DeliverDB(friends);
  EXPECT_TRUE(web.IsOpenedID(12));

  EXPECT_FALSE(web.IsOpenedID(0));
  // The name of the opened channel is the own user id, which marks it as the status channel. Its
  // opening is the signal to open id 0, and the lists before did not do that.
  m_user.vOnOpenOK(std::to_string(kOwnId), nullptr);
  EXPECT_TRUE(web.IsOpenedID(0));
}

}  // namespace
