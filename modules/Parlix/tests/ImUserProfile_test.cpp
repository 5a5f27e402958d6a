// The own presence and profile handlers of ImUser on the real in-process bus:
// what reaches the GUI, what goes to the DB service (189) and what the own
// base record (113) holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "TestImUser.h"
#include "hubrix/MessageIds.h"

namespace {

using imtest::kOwnId;

// One bus message as a sink saw it, flattened so that unlike messages share one ordered log. What
// a and b hold depends on id: for a status report they are ue and status, for a login status and
// result, for a timer filter and period. A check on b alone means nothing without knowing id.
struct Seen {
  int id;
  std::int64_t userId;
  int a;
  int b;
  std::string text;
};

// Every handler turns its arguments into a Seen and adds it to the one log, so a test can check
// the order across different message ids and not just the content. Null strings are stored as
// empty ones. The tests count on Wait handing over what arrived since the previous Wait, which is
// why their indexes start again at 0 after each call.
struct Sinks : imtest::EventLog<Seen> {
  int OnBaseInfo(std::int64_t userId, const char* text) {
    Add({hubrix::msg::kOnImUserBaseInfoReport, userId, 0, 0, text ? text : ""});
    return 0;
  }
  int OnStatus(std::int64_t userId, std::int32_t ue, std::int32_t status, const char* text) {
    Add({hubrix::msg::kOnImUserStatusReport, userId, ue, status, text ? text : ""});
    return 0;
  }
  int OnMemo(std::int64_t userId, const char* name) {
    Add({hubrix::msg::kOnImChangeFriendMemoNameResult, userId, 0, 0, name ? name : ""});
    return 0;
  }
  // The handler gets just a number, so the id is fixed here; registering it for a second message
  // would log that one under the wrong id.
  int OnInt(std::int32_t value) {
    Add({hubrix::msg::kVideoEnumDevices, 0, value, 0, {}});
    return 0;
  }
  int OnVideo(std::int64_t userId, const char* text) {
    Add({hubrix::msg::kOnVideoUserDevices, userId, 0, 0, text ? text : ""});
    return 0;
  }
  // The timer's name goes into text, which lets a test tell two timers apart; the trailing pointer
  // is not recorded.
  int OnTimer(std::int32_t filter, const char* key, std::int32_t period, void*) {
    Add({hubrix::msg::kTimerStart, 0, filter, period, key ? key : ""});
    return 0;
  }
  // The status lands in a and the result in b, so b == 0 is what a successful login looks like.
  // The unnamed third item is dropped.
  int OnLogin(std::int64_t userId, std::int32_t status, std::int64_t, const char* dbid, std::int32_t result) {
    Add({hubrix::msg::kOnImLogin, userId, status, result, dbid ? dbid : ""});
    return 0;
  }
  int OnConnect() {
    Add({hubrix::msg::kConnectC2S, 0, 0, 0, {}});
    return 0;
  }
  // The request is kept as raw text, so that a test can compare it whole with what
  // CUserCmdSerializer builds for the same input.
  int OnDB(hubrix::Bytes bytes) {
    Add({hubrix::msg::kSendDBMediaMsg, 0, 0, 0, imtest::Text(bytes)});
    return 0;
  }
  int OnAvatars(const char* text) {
    Add({hubrix::msg::kGetFriendAvatar, 0, 0, 0, text ? text : ""});
    return 0;
  }
  int OnSipAccount(const char* number, const char* password, const char* server, std::int32_t port) {
    // The first part is made a std::string so that the + signs join text instead of working on
    // char pointers. The port goes into a.
    Add({hubrix::msg::kSipAccount, 0, port, 0,
         std::string(number ? number : "") + "|" + (password ? password : "") + "|" +
             (server ? server : "")});
    return 0;
  }
};

class ImUserProfile : public imtest::ImUserTest {
 protected:
  // Registers the sinks that the tests share, all in the GUI pool. The connect, avatar and SIP
  // sinks are left out and registered by the tests that look for them, because their entries would
  // otherwise shift the exact counts and positions the other tests check.
  void RegisterReceivers() override {
    using hubrix::MakeHandler;
    const int gui = hubrix::pool::kGui;
    m_bus.Register(hubrix::msg::kOnImUserBaseInfoReport, MakeHandler<&Sinks::OnBaseInfo>(), &m_sinks, "sink",
                   gui);
    m_bus.Register(hubrix::msg::kOnImUserStatusReport, MakeHandler<&Sinks::OnStatus>(), &m_sinks, "sink",
                   gui);
    m_bus.Register(hubrix::msg::kOnImChangeFriendMemoNameResult, MakeHandler<&Sinks::OnMemo>(), &m_sinks,
                   "sink", gui);
    m_bus.Register(hubrix::msg::kOnImLogin, MakeHandler<&Sinks::OnLogin>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kTimerStart, MakeHandler<&Sinks::OnTimer>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kVideoEnumDevices, MakeHandler<&Sinks::OnInt>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kOnVideoUserDevices, MakeHandler<&Sinks::OnVideo>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kSendDBMediaMsg, MakeHandler<&Sinks::OnDB>(), &m_sinks, "sink", gui);
  }

  MUserBaseMessage OwnRecord() {
    std::string bytes;
    ParamXml list;
    // The list carries the address of the local string, which the handler fills. This needs
    // Invoke, which has run the handler by the time it returns; with a Post the string could be
    // read too early or be gone when the handler writes to it.
    list.AddPointer(&bytes);
    m_bus.Invoke(hubrix::msg::kGetIMUserBaseMessage, list.ToString());
    MUserBaseMessage user;
    EXPECT_TRUE(palvo::proto::Parse(bytes, user));
    return user;
  }

  // A status channel message, as the network thread hands it over.
  void Receive(const MIMTransMessage& message) {
    const std::string bytes = message.SerializeAsString();
    m_user.vOnRecvNetData(nullptr, bytes.data(), static_cast<int>(bytes.size()));
  }
  // The counterpart of Receive: reports a message as already written to the channel, for behaviour
  // that starts once something of our own has gone out.
  void Written(const MIMTransMessage& message) {
    const std::string bytes = message.SerializeAsString();
    // The buffer lives until this function returns, so the callee must not keep the pointer.
    m_user.vOnWriteDataOK(nullptr, bytes.data(), static_cast<int>(bytes.size()));
  }

  Sinks m_sinks;
};

TEST_F(ImUserProfile, ModifyBaseInfoEchoesThenStoresAndSendsTheCarriedFields) {
  // Each attribute covers a case: nickname, sex and email are plain values, privacy is not a
  // number, id names another user, and mobile is left out.
  const std::string text = "<user nickname='Neo' privacy='x' sex='2' email='n@m' id='99'/>";
  ParamXml list;
  list.AddString(text);
  m_bus.Post(hubrix::msg::kImChangeMyBaseInfo, list.ToString(), false, 0);
  const auto seen = m_sinks.Wait(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, hubrix::msg::kOnImUserBaseInfoReport);
  EXPECT_EQ(seen[0].userId, kOwnId);
  EXPECT_EQ(seen[0].text, text);  // unchanged, before anything is parsed
  ASSERT_EQ(seen[1].id, hubrix::msg::kSendDBMediaMsg);
  MUserBaseMessage expected;
  expected.set_nuserid(kOwnId);  // never the id of the text
  expected.set_semail("n@m");
  expected.set_nprivacy(0);  // not a number
  expected.set_snickname("Neo");
  expected.set_nsex(2);
  std::string request;
  // The expected bytes come from the same serializer, so this pins which fields are sent and with
  // what values, not the layout of the request.
  CUserCmdSerializer::BuildSetBaseInfoRequest(expected, request);
  EXPECT_EQ(seen[1].text, request);
  const MUserBaseMessage own = OwnRecord();
  EXPECT_EQ(own.snickname(), "Neo");
  EXPECT_EQ(own.nsex(), 2);
  // A field the text does not carry stays unset in the record instead of being stored as empty.
  EXPECT_FALSE(own.has_smobile());
}

// The element is never closed. The nickname can still be read by eye, but nothing of a text that
// fails to parse may reach the own record.
TEST_F(ImUserProfile, DamagedProfileTextIsEchoedAndOtherwiseIgnored) {
  ParamXml list;
  list.AddString("<user nickname='Neo'");
  m_bus.Post(hubrix::msg::kImChangeMyBaseInfo, list.ToString(), false, 0);
  const auto seen = m_sinks.Wait(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, hubrix::msg::kOnImUserBaseInfoReport);
  EXPECT_FALSE(OwnRecord().has_snickname());
}

TEST_F(ImUserProfile, StatusMemoAndBaseInfoQuery) {
  ParamXml status;
  status.AddInt(3).AddString("away");
  m_bus.Post(hubrix::msg::kImChangeMyStatus, status.ToString(), false, 0);
  auto seen = m_sinks.Wait(1);
  ASSERT_EQ(seen.size(), 1u);  // no status channel: nothing sent, the GUI still told
  EXPECT_EQ(seen[0].id, hubrix::msg::kOnImUserStatusReport);
  EXPECT_EQ(seen[0].userId, kOwnId);
  EXPECT_EQ(seen[0].a, 1);
  EXPECT_EQ(seen[0].b, 3);
  EXPECT_EQ(seen[0].text, "away");
  // The status is kept even though it could not be sent, so later announcements can use it.
  EXPECT_EQ(m_user.GetOnlineStatus(), 3);

  ParamXml memo;
  memo.AddLongLong(42).AddString("Bob");
  m_bus.Post(hubrix::msg::kImChangeFriendMemoName, memo.ToString(), false, 0);
  seen = m_sinks.Wait(2);
  ASSERT_EQ(seen.size(), 2u);
  std::string request;
  CUserCmdSerializer::BuildSetCommentRequest(kOwnId, 42, "Bob", request);
  // The request goes out first and the GUI gets its result right behind it; no database answer is
  // delivered in this test, so the result does not wait for one.
  EXPECT_EQ(seen[0].id, hubrix::msg::kSendDBMediaMsg);
  EXPECT_EQ(seen[0].text, request);
  EXPECT_EQ(seen[1].id, hubrix::msg::kOnImChangeFriendMemoNameResult);
  // The id in the result is the friend's, not the own one as in the reports above.
  EXPECT_EQ(seen[1].userId, 42);
  EXPECT_EQ(seen[1].text, "Bob");

  ParamXml query;
  query.AddLongLong(42);
  m_bus.Post(hubrix::msg::kImGetUserBaseInfo, query.ToString(), false, 0);
  seen = m_sinks.Wait(1);
  ASSERT_EQ(seen.size(), 1u);
  // The same string is used again, so the comparison holds only if the serializer replaces its
  // content and does not append.
  CUserCmdSerializer::BuildGetBaseInfoRequest(42, request);
  EXPECT_EQ(seen[0].text, request);
}

// Three sources change the own record one after the other, and each change has to leave the fields
// set by the earlier ones in place.
TEST_F(ImUserProfile, WebManagerSmsAndAvatarUpdateTheOwnRecord) {
  MUserBaseMessage changed;
  changed.set_nuserid(kOwnId);
  changed.set_snickname("Trinity");
  changed.set_smobile("555");
  const std::string bytes = changed.SerializeAsString();
  ParamXml web;
  web.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  // Posted to pool 0, where the handlers run, as the web-management
  // controller and the GUI do.
  m_bus.Post(hubrix::msg::kWebManagerOperUser, web.ToString(), false, hubrix::pool::kCore);
  ParamXml sms;
  sms.AddLongLong(77).AddInt(5);
  m_bus.Post(hubrix::msg::kUpdateSMS, sms.ToString(), false, hubrix::pool::kCore);
  ParamXml avatar;
  avatar.AddString("a.png").AddString("/x").AddInt(0);
  m_bus.Post(hubrix::msg::kUpdateAvatar, avatar.ToString(), false, hubrix::pool::kCore);
  // The avatar update leaves no entry in the log to wait for. Draining the core pool makes sure
  // all three handlers have run before the record is read.
  testbus::Drain(m_bus, hubrix::pool::kCore);

  const auto seen = m_sinks.Wait(2);
  ASSERT_EQ(seen.size(), 2u);  // two 20008, nothing to the DB service
  EXPECT_EQ(seen[0].id, hubrix::msg::kOnImUserBaseInfoReport);
  EXPECT_NE(seen[0].text.find("nickname='Trinity'"), std::string::npos) << seen[0].text;
  // The second report holds the id and the two SMS values alone; the nickname set a moment before
  // is not repeated.
  EXPECT_EQ(seen[1].text, "<user id='5000000001' smsid='77' smsno='5'/>");
  const MUserBaseMessage own = OwnRecord();
  EXPECT_EQ(own.snickname(), "Trinity");
  EXPECT_EQ(own.smobile(), "555");
  EXPECT_EQ(own.nsmsid(), 77);
  EXPECT_EQ(own.nsmsno(), 5);
  EXPECT_EQ(own.mavatardescmsg().savatarname(), "a.png");
  // The 0 posted as the third avatar item ends up as false here.
  EXPECT_FALSE(own.mavatardescmsg().bsystemavatar());
}

// The smallest status channel message: a type and the user it speaks for. Callers add the part
// that belongs to the type.
MIMTransMessage Notice(EIMDATATYPE type, std::int64_t userId) {
  MIMTransMessage message;
  message.set_eimtype(type);
  message.set_nuserid(userId);
  return message;
}

// The own record with a SIP account is reported and its users' avatars
// asked for (179), but the account is never posted (196): nothing handles
// it, and its parameters would carry the SIP password.
TEST_F(ImUserProfile, OwnSipAccountIsNeverPosted) {
  m_bus.Register(hubrix::msg::kGetFriendAvatar, hubrix::MakeHandler<&Sinks::OnAvatars>(), &m_sinks, "sink",
                 hubrix::pool::kGui);
  // No entry is expected from this sink. It is registered so that a posted account would show up
  // in the log; without it the test would pass even if the account were sent.
  m_bus.Register(hubrix::msg::kSipAccount, hubrix::MakeHandler<&Sinks::OnSipAccount>(), &m_sinks, "sink",
                 hubrix::pool::kGui);
  // The database's answer to a profile query.
  auto report = [&](std::int64_t userId) {
    MDBMediaMessage answer;
    answer.set_edbmessagetype(EDBMSGTYPE_FRIENDDESC);
    MFriendDescMessage* desc = answer.mutable_mfrienddescmsg();
    desc->set_edescmsgtype(EDESCMESSAGETYPE_TYPE_GET);
    desc->set_edescmessagefindtype(EDESCMESSAGEFINDTYPE_BASE);
    MUserBaseMessage* user = desc->mutable_muserbasemsg();
    user->set_nuserid(userId);
    MUserSipMessage* sip = user->mutable_musersipmsg();
    // The account is filled in completely, so a missing number, password, server or port cannot be
    // the reason that nothing is posted.
    sip->set_nnum(8001);
    sip->set_spwd("sip-s3cret");
    sip->set_sip("10.0.0.5");
    sip->set_nport(5060);
    DeliverDB(answer);
  };
  report(kOwnId);
  report(42);  // another user's report comes after anything the first posted
  const auto seen = m_sinks.Wait(3);
  std::vector<int> ids;
  for (const Seen& s : seen) ids.push_back(s.id);
  // Comparing the whole list also fixes the order and the absence of anything else: the own report
  // gives a profile and an avatar request, the report for 42 a profile alone.
  EXPECT_EQ(ids, (std::vector<int>{hubrix::msg::kOnImUserBaseInfoReport, hubrix::msg::kGetFriendAvatar,
                                   hubrix::msg::kOnImUserBaseInfoReport}));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].userId, 42);
  // The account is still stored in the own record, although it is not posted.
  EXPECT_EQ(OwnRecord().musersipmsg().nnum(), 8001);
}

TEST_F(ImUserProfile, OwnStatusNoticesAnnounceTheCurrentStatusAgain) {
  ParamXml status;
  status.AddInt(3).AddString("away");
  m_bus.Post(hubrix::msg::kImChangeMyStatus, status.ToString(), false, 0);
  // Takes the report of the change itself out of the log, so that the count below covers the
  // notices alone.
  ASSERT_EQ(m_sinks.Wait(1).size(), 1u);

  MIMTransMessage gone = Notice(IMDATATYPE_STATUS, kOwnId);
  gone.mutable_mimstatusdesc()->set_nstatus(0);
  MIMTransMessage busy = Notice(IMDATATYPE_STATUS, kOwnId);
  busy.mutable_mimstatusdesc()->set_nstatus(5);
  Receive(gone);
  Receive(busy);  // ignored
  Receive(Notice(IMDATATYPE_LEAVE, kOwnId));
  // Three notices give two reports: status 0 and the leave notice are answered, status 5 is not.
  const auto seen = m_sinks.Wait(2);
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.id, hubrix::msg::kOnImUserStatusReport);
    // Still 3, the status the user chose; the 0 carried by the notice is not taken over.
    EXPECT_EQ(s.b, 3);
    EXPECT_EQ(s.text, "away");  // the user's text stays with the status
  }

  // A new login starts without the last session's text.
  m_user.Login("erin", "pw", 1, 0, "ui", false);
  Receive(Notice(IMDATATYPE_LEAVE, kOwnId));
  const auto fresh = m_sinks.Wait(1);
  ASSERT_EQ(fresh.size(), 1u);
  // The 1 is the status passed to Login, which replaces the 3 of the session before.
  EXPECT_EQ(fresh[0].b, 1);
  EXPECT_EQ(fresh[0].text, "");
}

TEST_F(ImUserProfile, ProfileAndVideoNoticesOfOtherUsers) {
  constexpr std::int64_t kOther = 42;
  MIMTransMessage profile = Notice(IMDATATYPE_BASEINFO, kOther);
  profile.mutable_muserbasemsg()->set_nuserid(kOther);
  profile.mutable_muserbasemsg()->set_snickname("Bob");
  Receive(profile);  // no applied channel for 42: a spoof
  EXPECT_TRUE(m_sinks.Wait(0).empty());

  // The one thing that changes before the same message is delivered again, so the applied channel
  // alone decides whether it is accepted.
  m_user.GetContacters().OnStatusChannelApplied(kOther);
  Receive(profile);
  MIMTransMessage video = Notice(IMDATATYPE_USERVIDEO, kOther);
  video.set_svideodesc("<videos/>");
  Receive(video);
  // A video notice under the own id gives no entry, which is why two are expected after three
  // accepted-looking messages.
  MIMTransMessage ownVideo = Notice(IMDATATYPE_USERVIDEO, kOwnId);
  Receive(ownVideo);
  const auto seen = m_sinks.Wait(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, hubrix::msg::kOnImUserBaseInfoReport);
  // Just the fields the notice carries appear in the text; unset ones are not written as empty
  // attributes.
  EXPECT_EQ(seen[0].text, "<user id='42' nickname='Bob'/>");
  EXPECT_EQ(seen[1].id, hubrix::msg::kOnVideoUserDevices);
  EXPECT_EQ(seen[1].text, "<videos/>");
}

TEST_F(ImUserProfile, OwnApplyOnTheWireAnnouncesPresenceAndAsksForVideoDevices) {
  MIMTransMessage other;
  other.mutable_mroutertablemsg()->set_eroutertype(EROUTERTYPE_APPLY);
  other.mutable_mroutertablemsg()->set_nuserid(kOwnId);
  other.mutable_mroutertablemsg()->set_bserver(false);
  // This apply names another user's media id, so writing it must trigger nothing.
  other.mutable_mroutertablemsg()->add_smediaidlist("42");
  Written(other);
  EXPECT_TRUE(m_sinks.Wait(0).empty());

  MIMTransMessage own = other;
  // The copy differs in the media id alone, which shows that this entry, and not the sender's id,
  // marks the message as the own apply.
  own.mutable_mroutertablemsg()->set_smediaidlist(0, std::to_string(kOwnId));
  Written(own);
  const auto seen = m_sinks.Wait(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, hubrix::msg::kOnImUserStatusReport);
  EXPECT_EQ(seen[1].id, hubrix::msg::kVideoEnumDevices);
  // The request carries the module's token; the device report that comes back with it is accepted
  // in the next test.
  EXPECT_EQ(seen[1].a, parlix::kVideoRequesterToken);
}

// The own device report waits one second on a named timer, never on the
// worker; a report that answers another requester is not sent.
TEST_F(ImUserProfile, OwnVideoDevicesWaitOnANamedTimer) {
  // None, the IM module's own token and another requester's custom data.
  for (const int requester : {0, parlix::kVideoRequesterToken, 77}) {
    ParamXml report;
    report.AddString("<videos/>").AddInt(requester);
    m_bus.Post(hubrix::msg::kOnVideoEnumDevices, report.ToString(), false, 0);
  }
  // Of the requesters 0, the token and 77, the first two start a timer and 77 is dropped, so three
  // reports give two entries.
  const auto seen = m_sinks.Wait(2);
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.id, hubrix::msg::kTimerStart);
    EXPECT_EQ(s.a, parlix::kTimerFilter);
    EXPECT_EQ(s.b, 1);
  }
  // Each accepted report gets a timer name of its own, so the second does not share a timer with
  // the first.
  EXPECT_NE(seen[0].text, seen[1].text);
}

// A guest's login answer: 20003, then the own profile built locally with the
// account as nickname (20008).
TEST_F(ImUserProfile, AnonymousLoginReportsALocalProfile) {
  // The last item, true, makes this a guest login. It is posted ahead of the answer because the
  // account kept from it supplies the nickname later.
  ParamXml login;
  login.AddString("guest").AddString("").AddInt(1).AddInt(1).AddString("ui").AddBool(true);
  m_bus.Post(hubrix::msg::kImLogin, login.ToString(), false, 0);
  QuarvMessage answer = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  answer.set_eresult(QUARV_SUCCESS);
  answer.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  answer.mutable_mloginmsg()->set_sdbid("guests");
  MUserBaseMessage* user = answer.mutable_mloginmsg()->mutable_muserbasemsg();
  // A different id from the fixture's, 5000000002 instead of 5000000001, shows that the session
  // takes the id the server gives.
  user->set_nuserid(kOwnId + 1);
  user->set_eaccounttype(EACCOUNTTYPE_ANONYMOUS);
  // The partial form serializes even if required fields are unset, which the plain one checks for.
  const std::string bytes = answer.SerializePartialAsString();
  ParamXml envelope;
  envelope.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
  m_bus.Post(hubrix::msg::kRecvQuarvMessage, envelope.ToString(), false, 0);
  const auto seen = m_sinks.Wait(2);
  // More messages may follow; the order of the first two is what matters.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, hubrix::msg::kOnImLogin);
  EXPECT_EQ(seen[0].userId, kOwnId + 1);
  EXPECT_EQ(seen[0].b, 0);
  EXPECT_EQ(seen[0].text, "guests");
  EXPECT_EQ(seen[1].id, hubrix::msg::kOnImUserBaseInfoReport);
  // The answer has no nickname, so guest can only come from the account of the login request.
  EXPECT_EQ(seen[1].text, "<user accounttype='2' id='5000000002' nickname='guest'/>");
  EXPECT_EQ(OwnRecord().snickname(), "guest");
  // The DBID of the answer becomes the folder below the base: guests gives the base folder plus
  // guests/.
  EXPECT_EQ(m_bus.GetWorkDir(), m_bus.GetBaseDir() + "guests/");
}

// Each quick entry asks for a guest login; while the guest session is up a
// further one starts no second login (it would come back under a new guest
// id and lose what the first session sent); after a disconnection it does.
TEST_F(ImUserProfile, AQuickLoginWhileTheGuestSessionIsUpStartsNoSecondLogin) {
  m_bus.Register(hubrix::msg::kConnectC2S, hubrix::MakeHandler<&Sinks::OnConnect>(), &m_sinks, "sink",
                 hubrix::pool::kGui);
  // Counts the connect requests since the last call, since Wait also empties the log. The expected
  // 2, 0 and 1 below are therefore separate stretches, not running totals.
  auto connects = [this] {
    int n = 0;
    for (const Seen& seen : m_sinks.Wait(0)) n += seen.id == hubrix::msg::kConnectC2S;
    return n;
  };
  m_user.QuickLogin("guest", 0, 1);
  m_user.QuickLogin("guest", 0, 1);
  EXPECT_EQ(connects(), 2);  // before the login answer, each asks
  // Called directly in place of a server answer, to put the session into the logged-in state.
  m_user.onLoginSuccess();
  m_user.QuickLogin("guest", 0, 1);
  EXPECT_EQ(connects(), 0);
  m_user.onSignalDisConnect();
  m_user.QuickLogin("guest", 0, 1);
  EXPECT_EQ(connects(), 1);
}

// A quick login sends the given user id, an empty password and a guest
// account; a GUI login with an empty account sends no account field.
TEST_F(ImUserProfile, LoginEnvelopes) {
  m_user.QuickLogin("conf-guest", 77, 1);
  QuarvMessage quick = m_user.BuildLoginMessage();
  // A reference into quick, which has to stay alive while the fields are checked.
  const MUserBaseMessage& q = quick.mloginmsg().muserbasemsg();
  EXPECT_EQ(q.nuserid(), 77);
  // The empty password is sent as a present field, unlike an empty account, which is left out
  // further down.
  EXPECT_TRUE(q.has_spassword());
  EXPECT_EQ(q.spassword(), "");
  EXPECT_EQ(q.eaccounttype(), EACCOUNTTYPE_ANONYMOUS);
  EXPECT_EQ(q.saccount(), "conf-guest");
  EXPECT_EQ(m_user.GetOnlineStatus(), 1);

  m_user.Login("", "pw", 2, 1, "ui", false);
  QuarvMessage plain = m_user.BuildLoginMessage();
  const MUserBaseMessage& p = plain.mloginmsg().muserbasemsg();
  EXPECT_FALSE(p.has_saccount());
  EXPECT_EQ(p.spassword(), "pw");
  // The guest type of the quick login before does not carry over to a GUI login, although the user
  // id does.
  EXPECT_EQ(p.eaccounttype(), EACCOUNTTYPE_REGISTER);
  EXPECT_EQ(p.nuserid(), 77);  // still held from the earlier login data
}

}  // namespace
