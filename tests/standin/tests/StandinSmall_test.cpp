// The stand-in's vote, whiteboard and SMS roles, and what the signalling and DB roles
// do for avatars and SMS: who may speak on a channel, what goes where, and
// what the database keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProtoUtil.h"
#include "StandinClient.h"
#include "StandinSocket.h"
#include "mediamessage.pb.h"

namespace {

// The lists of a user's group report: public groups, friend groups, crowds,
// conferences, discussions.
constexpr int kReportLists = 5;

using standin::FramedSocket;
using standin::Next;
using standin::ReadFrame;
using standin::StandinProcess;
using standin::json::Array;
using standin::json::Object;

// Ids that the built-in accounts have. A channel's table carries the id while a login carries the
// account name, so the two must agree: VoteMember(kAlice, ...) is closed until LoggedIn("alice")
// has run, and accepted after it.
constexpr std::int64_t kAlice = 5000000101;
constexpr std::int64_t kBob = 5000000102;
constexpr std::int64_t kCarol = 5000000103;

MVoteTransMessage VoteTable(ERouterType type, std::int64_t user, const std::string& voteId) {
  MVoteTransMessage message;
  message.mutable_mroutertablemsg()->set_eroutertype(type);
  message.mutable_mroutertablemsg()->set_nuserid(user);
  message.mutable_mroutertablemsg()->add_smediaidlist(voteId);
  message.mutable_mroutertablemsg()->set_bserver(false);
  return message;
}

MVoteTransMessage VoteOp(EVOTEOPERTYPE type, const std::string& voteId) {
  MVoteTransMessage message;
  message.set_evoteopertype(type);
  message.set_smediaid(voteId);
  return message;
}

MVoteTransMessage VoteAnswer(const std::string& voteId, std::int64_t user, const std::string& text) {
  MVoteTransMessage message = VoteOp(EVOTEOPERTYPE_VOTE, voteId);
  MVoteAnswerMessage* answer = message.add_mvoteanswermsglist();
  answer->set_nuserid(user);
  answer->set_sanswer(text);
  return message;
}

// Partial serialization skips protobuf's check for unset required fields, so half-filled messages
// can be sent too. Comparing ReadFrame with the Bytes of a sent message then shows that a role
// passed the record on byte for byte, without filling in or dropping a field.
std::string Bytes(const google::protobuf::Message& message) { return message.SerializePartialAsString(); }

MWhiteBoardMessage BoardApply(std::int64_t user, const std::string& mediaId) {
  MWhiteBoardMessage record;
  record.mutable_mroutertablemsg()->set_eroutertype(EROUTERTYPE_APPLY);
  record.mutable_mroutertablemsg()->set_nuserid(user);
  record.mutable_mroutertablemsg()->add_smediaidlist(mediaId);
  record.mutable_mroutertablemsg()->set_bserver(false);
  return record;
}

MWhiteBoardMessage BoardRecord(EWHITEBOARDTYPE type, const std::string& mediaId,
                               const std::string& dataId = "", const std::string& data = "") {
  MWhiteBoardMessage record;
  record.set_smediaid(mediaId);
  record.set_ewhiteboardtype(type);
  // An empty argument leaves its field unset instead of set to an empty text.
  // BoardRecord(WHITEBOARDTYPE_DATABEGIN, "wb1") thus holds the media id and the type alone, which
  // is what the replay's begin frame is compared with, byte for byte.
  if (!dataId.empty()) record.set_soperid(dataId);
  if (!data.empty()) record.set_sdata(data);
  return record;
}

// A shared document's record of one page's file.
MWhiteBoardMessage DocRecord(const std::string& fileId, const std::string& url) {
  MWhiteBoardMessage record = BoardRecord(WHITEBOARDTYPE_ADDDOC, "wb1");
  record.mutable_mdocfiledescmsg()->set_sfileid(fileId);
  record.mutable_mdocfiledescmsg()->set_sdownurl(url);
  return record;
}

// Nothing is on its way to the socket: the heartbeat sent now comes back first.
template <typename Message>
void ExpectQuiet(FramedSocket& socket) {
  // Answers on one connection come in order, so a record that was already sent to this socket is
  // read in place of the heartbeat and fails the comparison. The returned beat also shows that
  // whatever this socket sent earlier has been handled, which makes the call a barrier before
  // another connection acts. On a mismatch the beat's own answer stays unread, so later reads on
  // the socket are one frame behind.
  Message beat;
  beat.set_bheartbeat(true);
  socket.Send(Bytes(beat));
  EXPECT_EQ(ReadFrame(socket), Bytes(beat));
}

// Starts one server with the signalling role and the channel roles for each test, so votes,
// whiteboards, datasets and settings don't carry over from one test into the next. Channel roles
// check the user against the signalling sessions, which is why tests log a user in before they
// open that user's channels.
class StandinSmall : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Ready()); }

  // A signalling session of the user, kept for the test.
  FramedSocket& LoggedIn(const std::string& account) {
    // Sessions sit behind unique_ptrs so that the references handed out stay good when a later
    // login makes the vector grow; the avatar upload test holds two at once. The vector is
    // declared after m_server, so the sockets close before the server object goes.
    m_sessions.push_back(std::make_unique<FramedSocket>(m_server.Port("signalling")));
    EXPECT_EQ(standin::Login(*m_sessions.back(), account, account + "-pw").eresult(), QUARV_SUCCESS)
        << account;
    return *m_sessions.back();
  }
  std::unique_ptr<FramedSocket> Connect(const std::string& role) {
    return std::make_unique<FramedSocket>(m_server.Port(role));
  }
  std::unique_ptr<FramedSocket> VoteMember(std::int64_t user, const std::string& voteId) {
    auto socket = Connect("vote");
    // Sends the apply and returns without waiting, as a vote that nobody has started gives the
    // joiner nothing to read. A test that needs the apply to be in place follows with ExpectQuiet,
    // and one that expects a refusal with ClosedByPeer.
    socket->Send(Bytes(VoteTable(EROUTERTYPE_APPLY, user, voteId)));
    return socket;
  }

  StandinProcess m_server{{"signalling", "db", "vote", "sms", "whiteboard"}};
  std::vector<std::unique_ptr<FramedSocket>> m_sessions;
};

TEST_F(StandinSmall, VoteChannelsBelongToALoggedInUserWhoSpeaksOnlyForHimself) {
  // Not logged in, or not an apply first: closed.
  auto stranger = VoteMember(kAlice, "v1");
  EXPECT_TRUE(stranger->ClosedByPeer());
  LoggedIn("alice");
  LoggedIn("bob");
  auto early = Connect("vote");
  early->Send(Bytes(VoteOp(EVOTEOPERTYPE_INIT, "v1")));
  EXPECT_TRUE(early->ClosedByPeer());
  // A later table for another user: closed.
  auto other = VoteMember(kAlice, "v9");
  // The returned beat shows that the first table was taken, so the close that follows comes from
  // the second table's user. Both users are logged in here, which rules out a close for want of a
  // session.
  ExpectQuiet<MVoteTransMessage>(*other);
  other->Send(Bytes(VoteTable(EROUTERTYPE_APPLY, kBob, "v9")));
  EXPECT_TRUE(other->ClosedByPeer());

  auto alice = VoteMember(kAlice, "v1");
  auto bob = VoteMember(kBob, "v1");
  ExpectQuiet<MVoteTransMessage>(*alice);
  ExpectQuiet<MVoteTransMessage>(*bob);
  MVoteTransMessage init = VoteOp(EVOTEOPERTYPE_INIT, "v1");
  init.set_svotesubject("Lunch");
  alice->Send(Bytes(init));
  EXPECT_EQ(ReadFrame(*bob), Bytes(init));
  // Bob answers for alice: dropped whole. For himself: relayed to alice only.
  bob->Send(Bytes(VoteAnswer("v1", kAlice, "forged")));
  ExpectQuiet<MVoteTransMessage>(*alice);
  bob->Send(Bytes(VoteAnswer("v1", kBob, "yes")));
  EXPECT_EQ(ReadFrame(*alice), Bytes(VoteAnswer("v1", kBob, "yes")));
  ExpectQuiet<MVoteTransMessage>(*bob);
  // A content change comes back to its sender too; a status change does not.
  MVoteTransMessage content = VoteOp(EVOTEOPERTYPE_MODIFYVOTECONTENT, "v1");
  content.set_svotesubject("Dinner");
  alice->Send(Bytes(content));
  EXPECT_EQ(ReadFrame(*alice), Bytes(content));
  EXPECT_EQ(ReadFrame(*bob), Bytes(content));
  MVoteTransMessage status = VoteOp(EVOTEOPERTYPE_MODIFYVOTESTATUS, "v1");
  status.set_evotestatus(VOTESTATUS_PUBLISHING);
  alice->Send(Bytes(status));
  EXPECT_EQ(ReadFrame(*bob), Bytes(status));
  ExpectQuiet<MVoteTransMessage>(*alice);
  // A vote the connection did not apply: nothing goes anywhere.
  bob->Send(Bytes(VoteOp(EVOTEOPERTYPE_MODIFYVOTECONTENT, "v2")));
  ExpectQuiet<MVoteTransMessage>(*bob);
  ExpectQuiet<MVoteTransMessage>(*alice);

  // A member who comes later gets the vote as it stands, with its answers.
  LoggedIn("carol");
  auto carol = VoteMember(kCarol, "v1");
  // The state a latecomer should see, built from what counted: the INIT, the subject changed from
  // "Lunch" to "Dinner", the status, and bob's one answer. The forged answer in alice's name is
  // not in it, so the comparison also shows that the role did not keep what it refused to relay.
  MVoteTransMessage kept = init;
  kept.set_svotesubject("Dinner");
  kept.set_evotestatus(VOTESTATUS_PUBLISHING);
  *kept.add_mvoteanswermsglist() = VoteAnswer("v1", kBob, "yes").mvoteanswermsglist(0);
  MVoteTransMessage got = Next<MVoteTransMessage>(*carol);
  EXPECT_EQ(got.ShortDebugString(), kept.ShortDebugString());
  // A second INIT counts only from the vote's creator.
  MVoteTransMessage again = VoteOp(EVOTEOPERTYPE_INIT, "v1");
  again.set_svotesubject("taken over");
  bob->Send(Bytes(again));
  ExpectQuiet<MVoteTransMessage>(*carol);
  // A release withdraws the vote from the connection.
  bob->Send(Bytes(VoteTable(EROUTERTYPE_RELEASE, kBob, "v1")));
  ExpectQuiet<MVoteTransMessage>(*bob);
  alice->Send(Bytes(status));
  EXPECT_EQ(ReadFrame(*carol), Bytes(status));
  ExpectQuiet<MVoteTransMessage>(*bob);
}

TEST_F(StandinSmall, SmsChannelsStartWithTheUsersInitAndEverySendGetsItsResult) {
  LoggedIn("alice");
  auto early = Connect("sms");
  MSMSMessage send;
  send.set_esmsopertype(MSMSOPERTYPE_SEND);
  send.mutable_msendsmsmsg()->add_nsendtotellist("1");
  send.mutable_msendsmsmsg()->add_nsendtotellist("2");
  send.mutable_msendsmsmsg()->set_nsessionid(5);
  send.mutable_msendsmsmsg()->set_sdata("hi");
  early->Send(Bytes(send));
  EXPECT_TRUE(early->ClosedByPeer());
  MSMSMessage init;
  init.set_esmsopertype(MSMSOPERTYPE_INIT);
  init.mutable_msmsinitmsg()->set_nuserid(kBob);  // not logged in
  init.mutable_msmsinitmsg()->set_nsmsid(7002);
  init.mutable_msmsinitmsg()->set_nsmsno(2);
  auto forged = Connect("sms");
  forged->Send(Bytes(init));
  EXPECT_TRUE(forged->ClosedByPeer());

  init.mutable_msmsinitmsg()->set_nuserid(kAlice);
  auto alice = Connect("sms");
  alice->Send(Bytes(init));
  alice->Send(Bytes(send));
  // The INIT gets no answer, so the first frame read belongs to the SEND. It returns both numbers
  // and session id 5 with the result and leaves the text "hi" out, which is enough for a client to
  // find the send it answers.
  const MSMSMessage result = Next<MSMSMessage>(*alice);
  EXPECT_EQ(result.ShortDebugString(),
            "eSMSOperType: MSMSOPERTYPE_SEND mSendSMSMsg { nSendToTelList: \"1\" nSendToTelList: \"2\" "
            "nSessionID: 5 "
            "bResult: true }");
  ASSERT_TRUE(m_server.Command({{"cmd", "set"}, {"role", "sms"}, {"sms_result", false}})["ok"].Bool());
  alice->Send(Bytes(send));
  EXPECT_FALSE(Next<MSMSMessage>(*alice).msendsmsmsg().bresult());

  // Received SMS go to the user named.
  const auto refused = m_server.Command({{"cmd", "inject"}, {"role", "sms"}, {"user_id", kAlice}});
  EXPECT_FALSE(refused["ok"].Bool());
  const auto sent =
      m_server.Command({{"cmd", "inject"},
                        {"role", "sms"},
                        {"user_id", kAlice},
                        {"entries", Array{Object{{"tel", "10086"}, {"text", "one"}, {"time", 3}}}}});
  EXPECT_EQ(sent["sent"].Int(), 1);
  EXPECT_EQ(
      Next<MSMSMessage>(*alice).ShortDebugString(),
      "eSMSOperType: MSMSOPERTYPE_RECV mRecvSMSMsgList { sRecvTel: \"10086\" sData: \"one\" nTime: 3 }");
  // A later INIT for another user ends the connection.
  init.mutable_msmsinitmsg()->set_nuserid(kBob);
  // Bob logs in before the second INIT so that the close can be put down to the change of user.
  // With bob logged out, the refusal seen for the forged INIT above would close the connection as
  // well.
  LoggedIn("bob");
  alice->Send(Bytes(init));
  EXPECT_TRUE(alice->ClosedByPeer());
}

// The database keeps the sender's avatar and reports it with the SMS
// account and the permissions of the dataset; it relays SMS on command.
TEST_F(StandinSmall, TheDatabaseKeepsTheAvatarAndRelaysSms) {
  LoggedIn("alice");
  auto db = Connect("db");
  MDBMediaMessage apply;
  apply.mutable_mroutertablemsg()->set_eroutertype(EROUTERTYPE_APPLY);
  apply.mutable_mroutertablemsg()->set_nuserid(kAlice);
  apply.mutable_mroutertablemsg()->set_bserver(false);
  apply.mutable_mroutertablemsg()->add_smediaidlist("db");
  db->Send(Bytes(apply));
  // An apply brings five group reports unasked. They have to be read off here, because Next takes
  // whatever frame comes first and would hand a report to the checks below.
  for (int list = 0; list < kReportLists; ++list) Next<MDBMediaMessage>(*db);
  MDBMediaMessage avatar;
  avatar.set_edbmessagetype(EDBMSGTYPE_SETAVATAR);
  avatar.mutable_mavatardescmsg()->set_savatarname("u.png");
  avatar.mutable_mavatardescmsg()->set_savatarlocation("http://127.0.0.1/AVATAR_5000000101.png");
  avatar.mutable_mavatardescmsg()->set_bsystemavatar(false);
  db->Send(Bytes(avatar));
  MDBMediaMessage get;
  get.set_edbmessagetype(EDBMSGTYPE_FRIENDDESC);
  get.mutable_mfrienddescmsg()->set_edescmsgtype(EDESCMESSAGETYPE_TYPE_GET);
  get.mutable_mfrienddescmsg()->set_edescmessagefindtype(EDESCMESSAGEFINDTYPE_BASE);
  get.mutable_mfrienddescmsg()->mutable_muserbasemsg()->set_nuserid(kAlice);
  db->Send(Bytes(get));
  // SETAVATAR has no answer of its own: the first frame after both requests is the friend
  // description. Its avatar is compared as a whole with what was sent, while the SMS numbers 7001
  // and 1 come from the dataset.
  const MUserBaseMessage me = Next<MDBMediaMessage>(*db).mfrienddescmsg().muserbasemsg();
  EXPECT_EQ(me.mavatardescmsg().ShortDebugString(), avatar.mavatardescmsg().ShortDebugString());
  EXPECT_EQ(me.nsmsid(), 7001);
  EXPECT_EQ(me.nsmsno(), 1);
  // The next login reports it too.
  FramedSocket again(m_server.Port("signalling"));
  EXPECT_EQ(
      standin::Login(again, "alice", "alice-pw").mloginmsg().muserbasemsg().mavatardescmsg().savatarname(),
      "u.png");

  const auto sent =
      m_server.Command({{"cmd", "inject"},
                        {"role", "db"},
                        {"user_id", kAlice},
                        {"entries", Array{Object{{"tel", "10010"}, {"text", "two"}, {"time", 4}}}}});
  EXPECT_EQ(sent["sent"].Int(), 1);
  EXPECT_EQ(
      Next<MDBMediaMessage>(*db).ShortDebugString(),
      "eDBMessageType: EDBMSGTYPE_SMS mSMSMsg { eSMSOperType: MSMSOPERTYPE_RECV mRecvSMSMsgList { sRecvTel: "
      "\"10010\" sData: \"two\" nTime: 4 } }");
}

// Each user's personal space is its own: documents added are listed in
// order, the same file id replaces its entry, a delete forgets it, and a
// request naming another user is not heard.
TEST_F(StandinSmall, ThePersonalSpaceKeepsEachUsersOwnDocuments) {
  auto applied = [this](const std::string& account, std::int64_t id) {
    LoggedIn(account);
    auto db = Connect("db");
    MDBMediaMessage apply;
    apply.mutable_mroutertablemsg()->set_eroutertype(EROUTERTYPE_APPLY);
    apply.mutable_mroutertablemsg()->set_nuserid(id);
    apply.mutable_mroutertablemsg()->set_bserver(false);
    apply.mutable_mroutertablemsg()->add_smediaidlist("db");
    db->Send(Bytes(apply));
    for (int list = 0; list < kReportLists; ++list) Next<MDBMediaMessage>(*db);
    return db;
  };
  auto alice = applied("alice", kAlice);
  auto bob = applied("bob", kBob);
  // Builds ADD, DEL and GET alike; with an empty id list the message holds just the operation and
  // the user. The uploader isn't set here, so the value that the list helper compares with the
  // user has to come from the server.
  auto request = [](EMGROPERTYPE op, std::int64_t user, std::vector<std::string> ids) {
    MDBMediaMessage m;
    m.set_edbmessagetype(EDBMSGTYPE_PERSONALSPACEDOC);
    m.mutable_mpersonalspacedocmsg()->set_emgropertype(op);
    m.mutable_mpersonalspacedocmsg()->set_nuserid(user);
    for (const std::string& id : ids) {
      MFileDescMessage* doc = m.mutable_mpersonalspacedocmsg()->add_mfiledescmsglist();
      doc->set_sfileid(id);
      doc->set_sfilename(id + ".docx");
      doc->set_nfilepage(3);
      doc->set_sdownurl("http://127.0.0.1/WHITEBOARD_" + id + "/" + id);
      doc->set_nuploadtime(7);
    }
    return Bytes(m);
  };
  // The list as the user's own connection reads it: file ids and names.
  auto list = [&](FramedSocket& db, std::int64_t user) {
    // Reads exactly one frame, which works because ADD and DEL are not answered. As the GET
    // follows them on the same connection, its answer also shows their effect and no separate wait
    // is needed.
    db.Send(request(EMGROPERTYPE_GET, user, {}));
    const MDBMediaMessage answer = Next<MDBMediaMessage>(db);
    EXPECT_EQ(answer.edbmessagetype(), EDBMSGTYPE_PERSONALSPACEDOC);
    EXPECT_EQ(answer.mpersonalspacedocmsg().emgropertype(), EMGROPERTYPE_GET);
    EXPECT_EQ(answer.mpersonalspacedocmsg().nuserid(), user);
    std::vector<std::string> docs;
    for (const MFileDescMessage& doc : answer.mpersonalspacedocmsg().mfiledescmsglist()) {
      EXPECT_EQ(doc.nuploaduserid(), user);
      docs.push_back(doc.sfileid() + " " + doc.sfilename());
    }
    return docs;
  };
  using Docs = std::vector<std::string>;
  EXPECT_EQ(list(*alice, kAlice), Docs{});
  alice->Send(request(EMGROPERTYPE_ADD, kAlice, {"a1", "a2"}));
  alice->Send(request(EMGROPERTYPE_ADD, kAlice, {"a1"}));
  // Bob can neither add to, read nor delete from alice's space.
  bob->Send(request(EMGROPERTYPE_ADD, kAlice, {"b1"}));
  bob->Send(request(EMGROPERTYPE_DEL, kAlice, {"a1"}));
  EXPECT_EQ(list(*bob, kBob), Docs{});
  // Unheard requests get no answer either. Should this GET be answered, the next list call would
  // read that answer first and fail on its user id, kAlice where kBob is expected. The empty list
  // just before shows in the same way that bob's ADD for alice did not land in his own space.
  bob->Send(request(EMGROPERTYPE_GET, kAlice, {}));
  bob->Send(request(EMGROPERTYPE_ADD, kBob, {"b1"}));
  EXPECT_EQ(list(*bob, kBob), Docs{"b1 b1.docx"});
  EXPECT_EQ(list(*alice, kAlice), (Docs{"a1 a1.docx", "a2 a2.docx"}));
  alice->Send(request(EMGROPERTYPE_DEL, kAlice, {"a1", "none"}));
  EXPECT_EQ(list(*alice, kAlice), Docs{"a2 a2.docx"});
}

TEST_F(StandinSmall, TheDatasetNamesPermissionsByTheirFlags) {
  // Loads a dataset in place of the built-in one. A permission is written as the name of its bool
  // flag, and the expected text lists the flags in the order of the permission message, bFileBox,
  // bSip, bSMS, not in that of the array. The numbers 9 and 3 show that the SMS account comes from
  // the same entry.
  const auto loaded = m_server.Command(
      {{"cmd", "dataset"},
       {"data", Object{{"users", Array{Object{{"account", "erin"},
                                              {"id", 5000000105},
                                              {"password", "erin-pw"},
                                              {"sms_id", 9},
                                              {"sms_no", 3},
                                              {"permissions", Array{"bSMS", "bSip", "bFileBox"}}}}}}}});
  ASSERT_TRUE(loaded["ok"].Bool()) << standin::json::Write(loaded);
  FramedSocket erin(m_server.Port("signalling"));
  const MUserBaseMessage record = standin::Login(erin, "erin", "erin-pw").mloginmsg().muserbasemsg();
  EXPECT_EQ(record.mpermissionmsg().ShortDebugString(), "bFileBox: true bSip: true bSMS: true");
  EXPECT_EQ(record.nsmsid(), 9);
  EXPECT_EQ(record.nsmsno(), 3);
  for (const char* bad : {"bNothing", "nServerID"}) {
    const auto refused = m_server.Command(
        {{"cmd", "dataset"},
         {"data",
          Object{{"users", Array{Object{{"account", "x"}, {"id", 1}, {"permissions", Array{bad}}}}}}}});
    EXPECT_FALSE(refused["ok"].Bool()) << bad;
  }
}

// An upload of the sender's own avatar is granted to the sender alone.
TEST_F(StandinSmall, AnAvatarUploadIsGrantedForTheSendersOwnFileOnly) {
  FramedSocket& alice = LoggedIn("alice");
  FramedSocket& bob = LoggedIn("bob");
  auto upload = [](std::int64_t src, const std::string& fileId) {
    QuarvMessage request = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_IM);
    MDataOperMessage* op = request.mutable_mdataopermsg();
    op->set_emediaopertype(EMEDIAOPER_OPEN);
    op->set_emediatype(EMEDIATYPE_FILE);
    op->set_efiletype(FILETYPE_AVATAR);
    op->add_smediaidlist(fileId);
    op->mutable_msrcusermediamsg()->set_nuserid(src);
    op->mutable_mfilemsglist()->Add()->set_sfileid(fileId);
    op->mutable_mfilemsglist(0)->set_sfilename("/home/alice/a.png");
    op->add_mdstusermediamsglist()->set_nuserid(kBob);
    return request;
  };
  // Three uploads, one answer. The first asks for another user's file, the second speaks for bob
  // on alice's connection; since the single frame read next equals the third upload, neither was
  // granted. The grant returns the request unchanged to alice and not to bob, though each upload
  // names him as destination.
  alice.Send(Bytes(upload(kAlice, "AVATAR_5000000102")));
  alice.Send(Bytes(upload(kBob, "AVATAR_5000000102")));
  alice.Send(Bytes(upload(kAlice, "AVATAR_5000000101")));
  EXPECT_EQ(ReadFrame(alice), Bytes(upload(kAlice, "AVATAR_5000000101")));
  const std::string beat = palvo::proto::MakeHeartbeat().SerializePartialAsString();
  bob.Send(beat);
  EXPECT_EQ(ReadFrame(bob), beat);
}

// The whiteboard role: a logged-in user's connection, records relayed to
// the other members of the whiteboard (and back with bRelayMe), and a
// member who comes later gets the pages, then the data without what was
// removed, between a data begin and a data end.
TEST_F(StandinSmall, WhiteboardsRelayToTheirMembersAndReplayForLateJoiners) {
  auto member = [&](std::int64_t user, const std::string& mediaId) {
    auto socket = Connect("whiteboard");
    socket->Send(Bytes(BoardApply(user, mediaId)));
    return socket;
  };
  auto stranger = member(kAlice, "wb1");
  EXPECT_TRUE(stranger->ClosedByPeer());
  LoggedIn("alice");
  LoggedIn("bob");
  auto early = Connect("whiteboard");
  early->Send(Bytes(BoardRecord(WHITEBOARDTYPE_ADDDATA, "wb1", "d", "x")));
  EXPECT_TRUE(early->ClosedByPeer());
  auto otherKind = member(kAlice, "wb1");
  // The 2 is the frame kind. Whiteboard records travel in kind 1, the default of Send, and a frame
  // of kind 2 ends the connection even when its payload is a well-formed apply by the same user.
  otherKind->Send(Bytes(BoardApply(kAlice, "wb2")), 2);
  EXPECT_TRUE(otherKind->ClosedByPeer());

  const std::string begin = Bytes(BoardRecord(WHITEBOARDTYPE_DATABEGIN, "wb1"));
  const std::string end = Bytes(BoardRecord(WHITEBOARDTYPE_DATAEND, "wb1"));
  auto alice = member(kAlice, "wb1");
  auto bob = member(kBob, "wb1");
  // An untouched whiteboard is replayed too: a joiner gets begin and end with nothing in between
  // and no page list before them. These frames must be read here, or the relay checks below would
  // meet them.
  for (auto* socket : {alice.get(), bob.get()}) {
    EXPECT_EQ(ReadFrame(*socket), begin);
    EXPECT_EQ(ReadFrame(*socket), end);
  }
  MWhiteBoardMessage page = BoardRecord(WHITEBOARDTYPE_ADDPAGE, "wb1");
  page.set_naddpage(1);
  page.set_ncurrentpage(1);
  MWhiteBoardMessage second = page;
  second.set_naddpage(2);
  MWhiteBoardMessage active = BoardRecord(WHITEBOARDTYPE_ACTIVEPAGE, "wb1");
  active.set_ncurrentpage(2);
  active.set_nindex(3);
  MWhiteBoardMessage mine = BoardRecord(WHITEBOARDTYPE_APPENDDATA, "wb1", "d2", "<b/>");
  mine.set_brelayme(true);
  // The order matters for what the latecomer gets. d1 is added and then removed, so it must not
  // come back; d2 stays; p1 is recorded twice with p2 between, which tells replacement in place
  // (p1, p2) from appending (p2, p1). Bob reads each record before the next is sent, so a wrong
  // relay is reported with its own record.
  const MWhiteBoardMessage sent[] = {page,
                                     second,
                                     active,
                                     BoardRecord(WHITEBOARDTYPE_ADDDATA, "wb1", "d1", "<a/>"),
                                     mine,
                                     BoardRecord(WHITEBOARDTYPE_REMOVEDATA, "wb1", "d1"),
                                     DocRecord("p1", "one"),
                                     DocRecord("p2", "two"),
                                     DocRecord("p1", "one again")};
  for (const MWhiteBoardMessage& record : sent) {
    alice->Send(Bytes(record));
    EXPECT_EQ(ReadFrame(*bob), Bytes(record)) << record.ShortDebugString();
    if (record.brelayme()) EXPECT_EQ(ReadFrame(*alice), Bytes(record));
  }
  ExpectQuiet<MWhiteBoardMessage>(*alice);
  // Another whiteboard, and a kind the role does not relay: nowhere.
  alice->Send(Bytes(BoardRecord(WHITEBOARDTYPE_ADDDATA, "wb9", "d", "x")));
  alice->Send(Bytes(BoardRecord(WHITEBOARDTYPE_PAGELIST, "wb1")));
  ExpectQuiet<MWhiteBoardMessage>(*bob);

  auto late = member(kBob, "wb1");
  // Expected state after the records above: pages 1 and 2 from the two ADDPAGE records, then
  // current page 2, index 3 and the active flag from ACTIVEPAGE, which overrides the current page
  // 1 of the page records. The list comes ahead of the data begin, so the pages are known before
  // data arrives.
  MWhiteBoardMessage list = BoardRecord(WHITEBOARDTYPE_PAGELIST, "wb1");
  list.add_npagelist(1);
  list.add_npagelist(2);
  list.set_ncurrentpage(2);
  list.set_nindex(3);
  list.set_bactive(true);
  EXPECT_EQ(Next<MWhiteBoardMessage>(*late).ShortDebugString(), list.ShortDebugString());
  EXPECT_EQ(ReadFrame(*late), begin);
  EXPECT_EQ(ReadFrame(*late), Bytes(mine));
  // Each page's document record, the later of one file in its place.
  EXPECT_EQ(ReadFrame(*late), Bytes(DocRecord("p1", "one again")));
  EXPECT_EQ(ReadFrame(*late), Bytes(DocRecord("p2", "two")));
  EXPECT_EQ(ReadFrame(*late), end);
  ExpectQuiet<MWhiteBoardMessage>(*late);
}

}  // namespace
