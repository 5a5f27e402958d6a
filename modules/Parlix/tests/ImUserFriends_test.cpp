// Friend groups, friends, friend invitations, phone friends and other
// servers' groups of ImUser on the real in-process bus: GUI requests and
// server messages go in, the GUI events, the DB requests (189) and the
// envelopes (101) come out, in order.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FriendEvents.h"
#include "ProtoUtil.h"
#include "TestImUser.h"
#include "hubrix/MessageIds.h"

namespace {

using imtest::kOwnId;
using imtest::User;
using imtest::UserDoc;
// The ids lie above 4294967295, the largest unsigned 32-bit value, so an id cut to 32 bits
// anywhere on the way would change and break the comparison. Some requests below spell these ids
// out inside XML text and must be kept in step with the constants.
constexpr std::int64_t kBob = 5000000002;
constexpr std::int64_t kCarol = 5000000003;

// One event as the receiver saw it: its id and its parameters as text.
struct Seen {
  int id;
  std::vector<std::string> params;
  // Compares the id and the whole parameter list, so an expected event has to name its parameters
  // in the order the receiver takes them.
  bool operator==(const Seen&) const = default;
};

// Google Test prints a failed comparison through this operator. It is found by argument-dependent
// lookup, so it has to stay in the namespace of Seen.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  out << "{" << s.id;
  for (const std::string& p : s.params) out << ", \"" << p << "\"";
  return out << "}";
}

// There is one overload for each parameter type the receivers use. The bool one keeps a flag
// readable: without it a true would be promoted to an integer and be recorded as "1" instead of
// "true".
std::string Cell(std::int32_t v) { return std::to_string(v); }
std::string Cell(std::int64_t v) { return std::to_string(v); }
std::string Cell(bool v) { return v ? "true" : "false"; }
// Building a std::string from a null pointer is undefined, so null is recorded as empty text.
std::string Cell(const char* v) { return v ? v : ""; }

// Parses the request back and prints it on one line, so that a failed comparison shows named
// fields instead of raw bytes.
std::string DescribeDB(const std::string& bytes) {
  MDBMediaMessage message;
  if (!palvo::proto::Parse(bytes.data(), bytes.size(), message)) return "damaged db request";
  return message.ShortDebugString();
}

// Only the friends-management record is described. The other fields of the envelope play no part
// in the comparisons of this file.
std::string DescribeEnvelope(const std::string& bytes) {
  QuarvMessage message;
  if (!palvo::proto::Parse(bytes.data(), bytes.size(), message)) return "damaged envelope";
  return message.mmanagerfriendsmsg().ShortDebugString();
}

// DB and Envelope serve both sides of a comparison: the tests build expected events with them and
// the sinks record real ones with them, so both pass through the same description.
Seen DB(const std::string& bytes) { return {hubrix::msg::kSendDBMediaMsg, {DescribeDB(bytes)}}; }
Seen Envelope(const std::string& bytes) {
  return {hubrix::msg::kSendQuarvMessage, {DescribeEnvelope(bytes)}};
}

// One log takes the GUI events, the DB requests and the envelopes alike, which is what lets a test
// compare the order between the three kinds.
struct Sinks : imtest::EventLog<Seen> {
  // The handler gets only the parameters of a message, not its id, so the id is a template
  // argument and each registration in RegisterReceivers gets its own instance.
  template <int Id, typename... A>
  int Rec(A... args) {
    Add({Id, {Cell(args)...}});
    return 0;
  }
  // Binary payloads have no Cell overload and need describing, so DB requests and envelopes get
  // handlers of their own instead of Rec.
  int OnDB(hubrix::Bytes bytes) {
    Add(DB(imtest::Text(bytes)));
    return 0;
  }
  int OnEnvelope(hubrix::Bytes bytes) {
    Add(Envelope(imtest::Text(bytes)));
    return 0;
  }
};

// A friends-management record: ADD from src to dst.
MManagerFriendsMessage Add(const MUserBaseMessage& src, const MUserBaseMessage& dst, std::int64_t srcGroup,
                           const std::string& reason, const std::string& comment) {
  MManagerFriendsMessage record;
  record.set_emgropertype(EMGROPERTYPE_ADD);
  *record.mutable_msrcuserbasemsg() = src;
  *record.mutable_mdstuserbasemsg() = dst;
  // This is the group on the inviting side. When the invitee accepts, the new friend lands in it:
  // with 7 here the join is reported for group 7, whatever group the invitee chose.
  record.set_nsrcgroupid(srcGroup);
  record.set_saddinfo(reason);
  // The comment is the inviter's own name for the invitee. It shows up in the join events on the
  // inviting side, while the invited side reports the join with an empty comment.
  record.set_ssrccomment(comment);
  return record;
}

QuarvMessage FriendsEnvelope(const MManagerFriendsMessage& record) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_MANAGERFRIENDS, BT_IM);
  *envelope.mutable_mmanagerfriendsmsg() = record;
  return envelope;
}

// Used both to feed an envelope in through Receive and to build the envelope expected back out in
// AnsweringInvitations.
std::string EnvelopeBytes(const MManagerFriendsMessage& record) {
  return palvo::proto::SerializePartial(FriendsEnvelope(record));
}

std::string CopyRequest(const MManagerFriendsMessage& record) {
  std::string bytes;
  // An ASSERT macro returns without a value and does not compile in a function that returns a
  // string, so EXPECT_TRUE is used here.
  EXPECT_TRUE(CUserCmdSerializer::BuildManagerFriendsCopy(record, bytes));
  return bytes;
}

// The optional parameters keep an absent field apart from a field set to 0. The answers need both:
// a refused rename carries no group id at all, while a refused creation or deletion carries id 0.
MDBMediaMessage GroupAnswer(EMGROPERTYPE op, std::optional<std::int64_t> groupId,
                            const std::string& name = {}, std::optional<std::int64_t> moved = std::nullopt) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_MANAGERGROUPS);
  MManagerGroupMessage* group = answer.mutable_mmanagergroupmsg();
  group->set_emgropertype(op);
  if (groupId) group->set_ngroupid(*groupId);
  if (!name.empty()) group->set_sgroupname(name);
  if (moved) group->set_nmoveuserid(*moved);
  return answer;
}

MDBMediaMessage FriendsAnswer(const MManagerFriendsMessage& record) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_MANAGERFRIENDS);
  *answer.mutable_mmanagerfriendsmsg() = record;
  return answer;
}

// 21001 and 179 of a friend joining group g.
std::vector<Seen> Joined(std::int64_t g, const MUserBaseMessage& user, const std::string& comment) {
  // The same document goes into both events. For group 7 the first is {"2", "7", doc} and the
  // second wraps doc in a friendgroup element without giving the id.
  const std::string doc = UserDoc(user, comment);
  return {{hubrix::msg::kOnGroupUserAdded, {"2", std::to_string(g), doc}},
          {hubrix::msg::kGetFriendAvatar, {"<friendgroup>" + doc + "</friendgroup>"}}};
}

// The braced list at the call sites gives the compiler nothing to deduce T from, so callers write
// Concat<Seen>. Two join events followed by one envelope come out as three events in that order.
template <typename T>
std::vector<T> Concat(std::vector<std::vector<T>> parts) {
  std::vector<T> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class ImUserFriends : public imtest::ImUserTest {
 protected:
  // The types after each id are the parameter types of that message in order. They pick the
  // handler's signature and, through it, the Cell overload that writes each parameter.
  void RegisterReceivers() override {
    using hubrix::MakeHandler;
    using I = std::int32_t;
    using L = std::int64_t;
    using S = const char*;
    Sink<hubrix::msg::kOnGroupUserAdded, I, L, S>();
    Sink<hubrix::msg::kOnGroupUserDeleted, I, L, L>();
    Sink<hubrix::msg::kOnGroupCreateResult, I, L, S, I>();
    Sink<hubrix::msg::kOnGroupAdded, I, L, L, S>();
    Sink<hubrix::msg::kOnGroupDestroyed, I, L, bool>();
    Sink<hubrix::msg::kOnGroupBaseInfoReport, I, L, S>();
    Sink<hubrix::msg::kOnGroupUserMovedTo, I, L, L, L>();
    Sink<hubrix::msg::kOnGroupUserInvite, I, S, S, S>();
    Sink<hubrix::msg::kOnGroupInviteAccepted, I, L, L>();
    Sink<hubrix::msg::kOnGroupInviteRefused, I, L, L, S>();
    Sink<hubrix::msg::kOnGroupJoinFailure, I, L, I>();
    Sink<hubrix::msg::kGetFriendAvatar, S>();
    Sink<hubrix::msg::kOnImPhoneFriendCreateResult, S, I>();
    Sink<hubrix::msg::kOnServerListReport, I, S, I, S>();
    Sink<hubrix::msg::kOnImLogin, L, I, L, S, I>();
    // A message without parameters is recorded with an empty list, as {kEndSession, {}}.
    Sink<hubrix::msg::kEndSession>();
    // These two are registered directly because Rec cannot take a byte payload. They share the
    // pool and the sink object of the other receivers.
    m_bus.Register(hubrix::msg::kSendDBMediaMsg, MakeHandler<&Sinks::OnDB>(), &m_sinks, "sink",
                   hubrix::pool::kGui);
    m_bus.Register(hubrix::msg::kSendQuarvMessage, MakeHandler<&Sinks::OnEnvelope>(), &m_sinks, "sink",
                   hubrix::pool::kGui);
  }

  template <int Id, typename... A>
  void Sink() {
    m_bus.Register(Id, hubrix::MakeHandler<&Sinks::Rec<Id, A...>>(), &m_sinks, "sink", hubrix::pool::kGui);
  }

  // As the GUI asks: posted onto pool 0.
  void Request(int id, const ParamXml& list) { m_bus.Post(id, list.ToString(), false, 0); }
  // As the signalling module delivers an envelope (102 on pool 0).
  void Receive(const MManagerFriendsMessage& record) {
    // The length is passed along with the pointer because serialized bytes may contain zero bytes,
    // at which a plain C string would end.
    const std::string bytes = EnvelopeBytes(record);
    ParamXml list;
    list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
  }
  void SetDefaultGroup(std::int64_t id) {
    // The user learns its default friend group from the DB's group list, so this helper goes
    // through DeliverDB rather than a setter. The list report for the GUI has no receiver in this
    // fixture, which leaves the member request as the one event to wait for.
    MDBMediaMessage list = imtest::GroupList(EGROUPTYPE_FRIGROUP);
    *imtest::ListOf(list)->add_mfrigroupmsglist() = imtest::Group(id, "Default");
    DeliverDB(list);
    m_sinks.Wait(1);  // the member request
    // Reading the id only after Wait has returned makes sure that the list was processed first.
    ASSERT_EQ(m_user.GetDefaultFriendGroupID(), id);
  }
  MUserBaseMessage Own() const {
    // Only the id is set: name and authentication type stay absent, which differs from being empty
    // when records are compared.
    MUserBaseMessage own;
    own.set_nuserid(kOwnId);
    return own;
  }

  Sinks m_sinks;
};

// Type 2 stands for friend groups in these requests. Four other types times eight requests make 32
// messages, and not one may lead to an event, a DB request or an envelope, although their texts
// and ids are well formed.
TEST_F(ImUserFriends, OtherGroupTypesAreLeftAlone) {
  for (const int type : {1, 3, 4, 5}) {
    Request(hubrix::msg::kGroupCreate, ParamXml().AddInt(type).AddString("<g name='x'/>").AddString(""));
    Request(hubrix::msg::kGroupModify, ParamXml().AddInt(type).AddLongLong(7).AddString("<g name='x'/>"));
    Request(hubrix::msg::kGroupDestroy, ParamXml().AddInt(type).AddLongLong(7));
    Request(
        hubrix::msg::kGroupInviteUsers,
        ParamXml().AddInt(type).AddString("<g id='7'/>").AddString("<u><user id='9'/></u>").AddString(""));
    Request(hubrix::msg::kGroupMoveUserTo,
            ParamXml().AddInt(type).AddLongLong(1).AddLongLong(2).AddLongLong(3));
    Request(hubrix::msg::kGroupAcceptInvite, ParamXml().AddInt(type).AddLongLong(1).AddLongLong(2));
    Request(hubrix::msg::kGroupRefuseInvite,
            ParamXml().AddInt(type).AddLongLong(1).AddLongLong(2).AddString(""));
    Request(hubrix::msg::kGroupKickUser, ParamXml().AddInt(type).AddLongLong(1).AddLongLong(2));
  }
  // Wait(0) is how these tests ask for silence: whatever it returns has to be empty.
  EXPECT_TRUE(m_sinks.Wait(0).empty());
}

// A new group has no id until the DB answers, so creation sends only the request. Rename, deletion
// and move are reported to the GUI straight after their request, without waiting for an answer.
TEST_F(ImUserFriends, GroupRequestsTellTheGuiAtOnceOrOnTheAnswer) {
  // The group text has no name attribute. The request still goes out, with an empty name.
  Request(hubrix::msg::kGroupCreate, ParamXml().AddInt(2).AddString("<friendgroup/>").AddString("<xml/>"));
  Request(hubrix::msg::kGroupModify,
          ParamXml().AddInt(2).AddLongLong(8).AddString("<friendgroup id='8' name='Mates'/>"));
  Request(hubrix::msg::kGroupDestroy, ParamXml().AddInt(2).AddLongLong(9));
  // Source and target are both group 8. The move is sent and reported all the same; the DB request
  // names only the target group, while the GUI event repeats both.
  Request(hubrix::msg::kGroupMoveUserTo,
          ParamXml().AddInt(2).AddLongLong(8).AddLongLong(8).AddLongLong(kBob));
  std::string create, modify, destroy, move;
  // The expected requests come from the same serializer that the user code is given, so the test
  // fixes which requests are sent and in which order, not their byte layout.
  CUserCmdSerializer::BuildCreateFriendGroupRequest("", create);
  CUserCmdSerializer::BuildModifyFriendGroupRequest(8, "Mates", modify);
  CUserCmdSerializer::BuildDestroyFriendGroupRequest(9, destroy);
  CUserCmdSerializer::BuildMoveFriendRequest(kBob, 8, move);
  const std::vector<Seen> expected = {
      DB(create),
      DB(modify),
      {hubrix::msg::kOnGroupBaseInfoReport, {"2", "8", "<friendgroup id='8' name='Mates'/>"}},
      DB(destroy),
      {hubrix::msg::kOnGroupDestroyed, {"2", "9", "true"}},
      DB(move),
      {hubrix::msg::kOnGroupUserMovedTo, {"2", "8", "8", std::to_string(kBob)}}};
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);
}

// A refusal may not say which group it is about. The reported id then comes from the requests
// still waiting for an answer, taken in the order in which they were sent, so the cases below
// depend on the requests above them.
TEST_F(ImUserFriends, GroupAnswersReportCreationsAndFailures) {
  // The requests whose answers follow, in this order.
  Request(hubrix::msg::kGroupCreate,
          ParamXml().AddInt(2).AddString("<friendgroup name='Work'/>").AddString(""));
  Request(hubrix::msg::kGroupCreate,
          ParamXml().AddInt(2).AddString("<friendgroup name='Gym'/>").AddString(""));
  Request(hubrix::msg::kGroupModify,
          ParamXml().AddInt(2).AddLongLong(8).AddString("<friendgroup name='M'/>"));
  Request(hubrix::msg::kGroupDestroy, ParamXml().AddInt(2).AddLongLong(9));
  Request(hubrix::msg::kGroupDestroy, ParamXml().AddInt(2).AddLongLong(10));
  Request(hubrix::msg::kGroupMoveUserTo,
          ParamXml().AddInt(2).AddLongLong(8).AddLongLong(11).AddLongLong(kBob));
  // Two creations give one event each, and the rename, the two deletions and the move give two
  // each: 2 + 8 = 10. They are taken off the log here so that each case sees only its own events.
  m_sinks.Wait(10);

  struct Case {
    const char* what;
    MDBMediaMessage answer;
    std::vector<Seen> expected;
  };
  // The order of the cases matters. The finished deletion of 9 uses up the first waiting deletion,
  // so the refusal after it, which carries id 0, is reported for group 10. The next refusal finds
  // nothing waiting and is reported for group 0. A refused move is recognised by the moved user
  // being 0, since its group id 11 is present. A refused creation goes to kOnGroupCreateResult
  // with the name; the other refusals go to kOnGroupJoinFailure.
  const Case cases[] = {
      {"created",
       GroupAnswer(EMGROPERTYPE_CREATE, 40, "Work"),
       {{hubrix::msg::kOnGroupAdded, {"2", "0", "40", "<friendgroup id='40' name='Work'/>"}}}},
      {"creation refused",
       GroupAnswer(EMGROPERTYPE_CREATE, 0, "Gym"),
       {{hubrix::msg::kOnGroupCreateResult, {"2", "0", "<friendgroup id='0' name='Gym'/>", "501"}}}},
      {"rename refused",
       GroupAnswer(EMGROPERTYPE_MODIFY, std::nullopt),
       {{hubrix::msg::kOnGroupJoinFailure, {"2", "8", "506"}}}},
      {"deletion done", GroupAnswer(EMGROPERTYPE_DESTROY, 9), {}},
      {"deletion refused",
       GroupAnswer(EMGROPERTYPE_DESTROY, 0),
       {{hubrix::msg::kOnGroupJoinFailure, {"2", "10", "502"}}}},
      {"move refused",
       GroupAnswer(EMGROPERTYPE_MOVE, 11, {}, 0),
       {{hubrix::msg::kOnGroupJoinFailure, {"2", "11", "507"}}}},
      {"refusal nobody asked for",
       GroupAnswer(EMGROPERTYPE_DESTROY, 0),
       {{hubrix::msg::kOnGroupJoinFailure, {"2", "0", "502"}}}},
      {"other operation", GroupAnswer(EMGROPERTYPE_ADD, 0), {}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, as all cases share the same two checks.
    SCOPED_TRACE(c.what);
    DeliverDB(c.answer);
    EXPECT_EQ(m_sinks.Wait(c.expected.size()), c.expected);
  }
}

TEST_F(ImUserFriends, DeletingAFriendTellsThemOnlyWhenOnline) {
  // The status channel is applied for before a status is fed in. Only Bob gets one; Carol stays
  // without and so counts as not online.
  m_user.GetContacters().OnStatusChannelApplied(kBob);
  // The test stops here if the status is not taken, because the envelope to Bob expected below
  // depends on it.
  ASSERT_TRUE(m_user.GetContacters().UpdateContacterStatus(kBob, 1, "3", 1, ""));
  Request(hubrix::msg::kGroupKickUser, ParamXml().AddInt(2).AddLongLong(7).AddLongLong(kBob));
  Request(hubrix::msg::kGroupKickUser, ParamXml().AddInt(2).AddLongLong(7).AddLongLong(kCarol));
  std::string envelope, bob, carol;
  CUserCmdSerializer::BuildDeleteFriendEnvelope(kOwnId, kBob, 3, envelope);
  CUserCmdSerializer::BuildDeleteFriendRequest(kOwnId, kBob, bob);
  CUserCmdSerializer::BuildDeleteFriendRequest(kOwnId, kCarol, carol);
  // For a deletion the GUI hears before the DB request goes out, the reverse of the group
  // requests. The event names group 0 although the requests name group 7. Only Bob's deletion
  // starts with an envelope.
  const std::vector<Seen> expected = {Envelope(envelope),
                                      {hubrix::msg::kOnGroupUserDeleted, {"2", "0", std::to_string(kBob)}},
                                      DB(bob),
                                      {hubrix::msg::kOnGroupUserDeleted, {"2", "0", std::to_string(kCarol)}},
                                      DB(carol)};
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);

  // Another user deletes us; the DB's answer to a deletion means nothing.
  MManagerFriendsMessage del;
  // The source is the user who deletes and the destination is us, so the friend to take off the
  // GUI's list is the source, Carol.
  del.set_emgropertype(EMGROPERTYPE_DEL);
  *del.mutable_msrcuserbasemsg() = User(kCarol, "Carol");
  *del.mutable_mdstuserbasemsg() = Own();
  Receive(del);
  // The same record now comes from the DB. The single event expected below belongs to the
  // envelope; a second one would make the comparison fail.
  DeliverDB(FriendsAnswer(del));
  const std::vector<Seen> deleted = {{hubrix::msg::kOnGroupUserDeleted, {"2", "0", std::to_string(kCarol)}}};
  EXPECT_EQ(m_sinks.Wait(1), deleted);
}

// The inviting side, per auth type of the invitee, through the invitee's
// answer.
TEST_F(ImUserFriends, InvitationsByAuthType) {
  // Asking for an invitation sends only a DB request. Neither the invitee nor the GUI hears
  // anything until the DB answers with the invitee's authentication type. The blanks around the
  // user element must not count as users.
  Request(hubrix::msg::kGroupInviteUsers,
          ParamXml()
              .AddInt(2)
              .AddString("<friendgroup id='7'/>")
              .AddString("<xml> <user id='5000000002' commentname='B'/> </xml>")
              .AddString("hi"));
  std::string ask;
  CUserCmdSerializer::BuildFriendInviteRequest(kOwnId, 7, kBob, "hi", "B", ask);
  EXPECT_EQ(m_sinks.Wait(1), std::vector<Seen>{DB(ask)});

  // The own profile has not arrived: the inviter is named by id only, with
  // no empty name or authentication type the invitee would take as ours.
  MUserBaseMessage summary;
  summary.set_nuserid(kOwnId);
  // One request is answered three times, once per type. A refusing invitee gets no envelope and
  // the GUI sees a refusal with an empty reason. Without authentication there are two join events
  // and then the envelope. With authentication only the envelope goes out and the friend has to
  // wait.
  for (const EAUTHTYPE auth : {EAUTHTYPE_REFUSE, EAUTHTYPE_NOAUTH, EAUTHTYPE_NEEDAUTH}) {
    SCOPED_TRACE(auth);
    const MUserBaseMessage bob = User(kBob, "Bob", auth);
    // The DB's answer to the request: the invitee as the server knows them.
    DeliverDB(FriendsAnswer(Add(Own(), bob, 7, "hi", "B")));
    std::string invitation;
    // Built in each round, but expected only for the two types that let an invitation through.
    CUserCmdSerializer::BuildFriendInviteEnvelope(summary, 7, kBob, auth, "hi", "B", invitation);
    std::vector<Seen> expected;
    if (auth == EAUTHTYPE_REFUSE)
      expected = {{hubrix::msg::kOnGroupInviteRefused, {"2", "0", std::to_string(kBob), ""}}};
    // Without authentication the friend joins at once, as read back from
    // the invitee's document.
    MUserBaseMessage read;
    ASSERT_TRUE(CUserCmdSerializer::ReadUserXml(UserDoc(bob), read));
    if (auth == EAUTHTYPE_NOAUTH) expected = Concat<Seen>({Joined(7, read, "B"), {Envelope(invitation)}});
    if (auth == EAUTHTYPE_NEEDAUTH) expected = {Envelope(invitation)};
    EXPECT_EQ(m_sinks.Wait(expected.size()), expected);
  }

  // Bob accepts after authentication: relayed back to us as an envelope.
  MManagerFriendsMessage accepted = Add(Own(), User(kBob, "Bob", EAUTHTYPE_NEEDAUTH), 7, "", "B");
  // This is the group Bob put us in. It must not be mixed up with ours: the events below name
  // group 7 from the source side, not 30.
  accepted.set_ndstgroupid(30);
  accepted.set_binviteresult(true);
  Receive(accepted);
  // Four events: the acceptance, the two of the join, and last the request that hands the answer
  // to the DB.
  std::vector<Seen> expected =
      Concat<Seen>({{{hubrix::msg::kOnGroupInviteAccepted, {"2", "7", std::to_string(kBob)}}},
                    Joined(7, User(kBob, "Bob", EAUTHTYPE_NEEDAUTH), "B"),
                    {DB(CopyRequest(accepted))}});
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);

  // Carol refuses.
  MManagerFriendsMessage refused = Add(Own(), User(kCarol, "Carol", EAUTHTYPE_NEEDAUTH), 7, "busy", "");
  // On a refusal the text field of the record carries the reason, so "busy" becomes the last
  // parameter of the GUI event. The event names group 0, not 7.
  refused.set_binviteresult(false);
  Receive(refused);
  expected = {{hubrix::msg::kOnGroupInviteRefused, {"2", "0", std::to_string(kCarol), "busy"}},
              DB(CopyRequest(refused))};
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);

  // An accepted answer about an invitee without authentication: the friend
  // was added when the invitation went out.
  MManagerFriendsMessage quiet = Add(Own(), User(kCarol, "Carol", EAUTHTYPE_NOAUTH), 7, "", "");
  // Only the authentication type sets this record apart in kind from Bob's acceptance above.
  // Handling it like that one would report the friend a second time; as it is, not even a DB
  // request follows.
  quiet.set_binviteresult(true);
  Receive(quiet);
  EXPECT_TRUE(m_sinks.Wait(0).empty());
}

// Once the own profile arrived, an invitation carries the own summary: the
// invitee sees who asks by name.
TEST_F(ImUserFriends, InvitationNamesTheInviterOnceTheOwnProfileArrived) {
  MDBMediaMessage profile;
  profile.set_edbmessagetype(EDBMSGTYPE_FRIENDDESC);
  MFriendDescMessage* desc = profile.mutable_mfrienddescmsg();
  desc->set_edescmsgtype(EDESCMESSAGETYPE_TYPE_GET);
  desc->set_edescmessagefindtype(EDESCMESSAGEFINDTYPE_BASE);
  *desc->mutable_muserbasemsg() = User(kOwnId, "Own Name", EAUTHTYPE_NEEDAUTH);
  desc->mutable_muserbasemsg()->set_saccount("own");
  DeliverDB(profile);
  // Takes the avatar request off the log, so that the next Wait returns the envelope and not this
  // event.
  ASSERT_EQ(m_sinks.Wait(1).size(), 1u);  // the own avatar request

  const MUserBaseMessage bob = User(kBob, "Bob", EAUTHTYPE_NEEDAUTH);
  DeliverDB(FriendsAnswer(Add(Own(), bob, 7, "hi", "B")));
  const std::vector<Seen> seen = m_sinks.Wait(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, hubrix::msg::kSendQuarvMessage);
  const std::string& text = seen[0].params.at(0);
  // The text form prints a field as its name, a colon and the quoted value. Searching for the two
  // fields leaves the rest of the summary open, and the whole text is printed when one is not
  // found.
  EXPECT_NE(text.find("sNickName: \"Own Name\""), std::string::npos) << text;
  EXPECT_NE(text.find("sAccount: \"own\""), std::string::npos) << text;
}

// A GUI text that is no document, or a users list without users, ends the
// request: nothing to the server, nothing to the GUI.
TEST_F(ImUserFriends, RequestsWithoutAReadableTextSendNothing) {
  // The parameter list around each text is well formed; only the text inside is cut off, empty or
  // without a user element. For an invitation either text is enough to end it: the fifth and the
  // sixth entry break the users list and the group in turn.
  const std::vector<std::pair<int, std::string>> requests = {
      {hubrix::msg::kGroupCreate,
       ParamXml().AddInt(2).AddString("<friendgroup name='x'").AddString("").ToString()},
      {hubrix::msg::kGroupCreate, ParamXml().AddInt(2).AddString("").AddString("").ToString()},
      {hubrix::msg::kGroupModify, ParamXml().AddInt(2).AddLongLong(8).AddString("<friendgroup").ToString()},
      {hubrix::msg::kGroupInviteUsers, ParamXml()
                                           .AddInt(2)
                                           .AddString("<friendgroup id='7'/>")
                                           .AddString("<xml>text only</xml>")
                                           .AddString("")
                                           .ToString()},
      {hubrix::msg::kGroupInviteUsers,
       ParamXml().AddInt(2).AddString("<friendgroup id='7'/>").AddString("<xml").AddString("").ToString()},
      {hubrix::msg::kGroupInviteUsers, ParamXml()
                                           .AddInt(2)
                                           .AddString("<friendgroup id='7'")
                                           .AddString("<xml><user id='9'/></xml>")
                                           .AddString("")
                                           .ToString()},
      {hubrix::msg::kImCreatePhoneFriend, ParamXml().AddString("<phone").ToString()},
      {hubrix::msg::kImUpdatePhoneFriend, ParamXml().AddLongLong(55).AddString("<phone").ToString()},
  };
  // The lists are already text, so they are posted directly, with the same arguments that Request
  // uses.
  for (const auto& [id, params] : requests) m_bus.Post(id, params, false, 0);
  EXPECT_TRUE(m_sinks.Wait(0).empty());
}

// The invited side: the GUI hears of the invitation and answers it.
TEST_F(ImUserFriends, AnsweringInvitations) {
  // Bob is the source in these records, so the user code has to take us for the invited side.
  const MUserBaseMessage bob = User(kBob, "Bob");
  const MUserBaseMessage own = User(kOwnId, "", EAUTHTYPE_NEEDAUTH);
  // Two invitations from Bob before an answer: both reach the GUI, the
  // later one is answered.
  Receive(Add(bob, own, 7, "first", "B1"));
  Receive(Add(bob, own, 8, "second", "B2"));
  // The events carry Bob's document and his reason. His group ids 7 and 8 and his comments B1 and
  // B2 are left out.
  std::vector<Seen> expected = {{hubrix::msg::kOnGroupUserInvite, {"2", "", UserDoc(bob), "first"}},
                                {hubrix::msg::kOnGroupUserInvite, {"2", "", UserDoc(bob), "second"}}};
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);

  // Group 30 is our own choice for Bob. The waiting invitation is found by his id alone, as the
  // request names nothing else of it.
  Request(hubrix::msg::kGroupAcceptInvite, ParamXml().AddInt(2).AddLongLong(30).AddLongLong(kBob));
  std::string answer;
  // The answer is built on the second record, with Bob's group 8 and the text "second", which
  // shows that the later invitation replaced the earlier one.
  CUserCmdSerializer::BuildFriendInviteAnswer(Add(bob, own, 8, "second", "B2"), 30, true, "", std::nullopt,
                                              answer);
  // The GUI is told of the new friend first and then the DB request goes out. The join has an
  // empty comment because B2 is Bob's comment on us, not ours on him.
  expected = Concat<Seen>({Joined(30, bob, ""), {DB(answer)}});
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);

  // The DB's answer to ours goes back to Bob through the server.
  MDBMediaMessage doneAnswer;
  // Our own request doubles as the DB's answer, since both are the same message type with the same
  // record inside.
  ASSERT_TRUE(palvo::proto::Parse(answer.data(), answer.size(), doneAnswer));
  DeliverDB(doneAnswer);
  EXPECT_EQ(m_sinks.Wait(1), std::vector<Seen>{Envelope(EnvelopeBytes(doneAnswer.mmanagerfriendsmsg()))});

  // Nothing is pending any more: a second answer is only logged.
  Request(hubrix::msg::kGroupAcceptInvite, ParamXml().AddInt(2).AddLongLong(30).AddLongLong(kBob));
  EXPECT_TRUE(m_sinks.Wait(0).empty());

  // A refusal sends group 0 and the reason, and tells the GUI nothing.
  const MUserBaseMessage carol = User(kCarol, "Carol");
  Receive(Add(carol, own, 9, "join me", ""));
  // Takes Carol's invitation off the log, so that only the outcome of the refusal is compared
  // below.
  m_sinks.Wait(1);
  Request(hubrix::msg::kGroupRefuseInvite,
          ParamXml().AddInt(2).AddLongLong(44).AddLongLong(kCarol).AddString("no"));
  std::string refusal;
  // The request named group 44, but the answer is built with group 0, false and the reason "no".
  CUserCmdSerializer::BuildFriendInviteAnswer(Add(carol, own, 9, "join me", ""), 0, false, "", "no", refusal);
  EXPECT_EQ(m_sinks.Wait(1), std::vector<Seen>{DB(refusal)});
}

// An "accepted" record from a user nobody here invited is an invitation for
// the GUI, never a friendship made without asking.
TEST_F(ImUserFriends, UnsolicitedAcceptanceIsOnlyAnInvitation) {
  // Gives the user a default group before the records arrive. Without it Carol's acceptance at the
  // end would have no "Default" to land in.
  SetDefaultGroup(7);
  const MUserBaseMessage bob = User(kBob, "Bob");
  // The record looks as finished as it can: the result is true and we are listed as needing no
  // authentication. Neither may stand in for the missing invitation from our side.
  MManagerFriendsMessage accepted = Add(bob, User(kOwnId, "", EAUTHTYPE_NOAUTH), 3, "hello", "B");
  accepted.set_binviteresult(true);
  // Both ways into the user are tried, since an envelope and a DB answer can carry the same
  // record. Each has to give exactly one invitation event.
  for (const bool asEnvelope : {true, false}) {
    SCOPED_TRACE(asEnvelope ? "envelope" : "DB answer");
    if (asEnvelope)
      Receive(accepted);
    else
      DeliverDB(FriendsAnswer(accepted));
    const std::vector<Seen> expected = {{hubrix::msg::kOnGroupUserInvite, {"2", "", UserDoc(bob), "hello"}}};
    EXPECT_EQ(m_sinks.Wait(1), expected);
  }

  // The GUI accepts it; the DB's echo of that answer is not a new invitation.
  Request(hubrix::msg::kGroupAcceptInvite, ParamXml().AddInt(2).AddLongLong(7).AddLongLong(kBob));
  std::string answer;
  CUserCmdSerializer::BuildFriendInviteAnswer(accepted, 7, true, "", std::nullopt, answer);
  std::vector<Seen> expected = Concat<Seen>({Joined(7, bob, ""), {DB(answer)}});
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);
  MDBMediaMessage echo;
  ASSERT_TRUE(palvo::proto::Parse(answer.data(), answer.size(), echo));
  // The echo still has Bob as the source and a true result, much like the record that raised the
  // invitation above, so it must be told apart from it. In AnsweringInvitations, where our record
  // asks for authentication, the DB's answer is relayed to Bob; here nothing is sent.
  DeliverDB(echo);
  EXPECT_TRUE(m_sinks.Wait(0).empty());

  // Carol and we invited each other: her acceptance lands in "Default".
  Request(hubrix::msg::kGroupInviteUsers, ParamXml()
                                              .AddInt(2)
                                              .AddString("<friendgroup id='7'/>")
                                              .AddString("<xml><user id='5000000003'/></xml>")
                                              .AddString(""));
  // Takes off the DB request of our own invitation to Carol, which is what makes her record below
  // count as an acceptance.
  m_sinks.Wait(1);
  const MUserBaseMessage carol = User(kCarol, "Carol");
  // Group 5 is Carol's group for us. The join is expected in our group 7 instead.
  MManagerFriendsMessage mutual = Add(carol, User(kOwnId, "", EAUTHTYPE_NOAUTH), 5, "", "");
  mutual.set_binviteresult(true);
  Receive(mutual);
  std::string mutualAnswer;
  CUserCmdSerializer::BuildFriendInviteAnswer(mutual, 7, true, "", std::nullopt, mutualAnswer);
  // The GUI is not asked this time: the join events come at once, followed by the answer that the
  // user code gives in our name.
  expected = Concat<Seen>({Joined(7, carol, ""), {DB(mutualAnswer)}});
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);
}

// A phone friend has no id until the DB assigns one, so creation is reported only on the answer,
// while deletion is reported at once.
TEST_F(ImUserFriends, PhoneFriends) {
  Request(hubrix::msg::kImCreatePhoneFriend,
          ParamXml().AddString("<phone telephone='010' mobilephone='139' username='Pat' groupid='7'/>"));
  std::string create;
  // The builder reads the XML text and can fail, so the result is checked. The bytes are needed
  // twice: as the expected request and as the base of the DB's answers.
  ASSERT_TRUE(CUserCmdSerializer::BuildCreatePhoneFriendRequest(
      kOwnId, "<phone telephone='010' mobilephone='139' username='Pat' groupid='7'/>", create));
  EXPECT_EQ(m_sinks.Wait(1), std::vector<Seen>{DB(create)});

  struct Case {
    std::int64_t id;
    std::vector<Seen> expected;
  };
  // The answer is the request with a user id filled in. Id 55 gives the result "1" and id 0 gives
  // "0"; the document carries the id in both cases. The attributes come out in alphabetical order,
  // not in the order of the request.
  for (const Case& c :
       {Case{55,
             {{hubrix::msg::kOnImPhoneFriendCreateResult,
               {"<phone groupid='7' mobilephone='139' telephone='010' userid='55' username='Pat'/>", "1"}}}},
        Case{
            0,
            {{hubrix::msg::kOnImPhoneFriendCreateResult,
              {"<phone groupid='7' mobilephone='139' telephone='010' userid='0' username='Pat'/>", "0"}}}}}) {
    MDBMediaMessage answer;
    ASSERT_TRUE(palvo::proto::Parse(create.data(), create.size(), answer));
    answer.mutable_mphoneopermsg()->mutable_mphonefriendmsg()->mutable_mphonemsg()->set_nuserid(c.id);
    DeliverDB(answer);
    EXPECT_EQ(m_sinks.Wait(1), c.expected);
  }

  // Update: the request only; its answer is ignored. Deletion: at once.
  Request(hubrix::msg::kImUpdatePhoneFriend, ParamXml().AddLongLong(55).AddString("<phone username='Pam'/>"));
  Request(hubrix::msg::kImDeletePhoneFriend, ParamXml().AddLongLong(55));
  std::string update, destroy;
  ASSERT_TRUE(
      CUserCmdSerializer::BuildUpdatePhoneFriendRequest(55, kOwnId, "<phone username='Pam'/>", update));
  CUserCmdSerializer::BuildDestroyPhoneFriendRequest(55, kOwnId, destroy);
  // The update leads to its request alone. The deletion leads to its request and then to the GUI
  // event, under type 2 and group 0, just like an ordinary friend.
  const std::vector<Seen> expected = {
      DB(update), DB(destroy), {hubrix::msg::kOnGroupUserDeleted, {"2", "0", "55"}}};
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);
  MDBMediaMessage updated;
  ASSERT_TRUE(palvo::proto::Parse(update.data(), update.size(), updated));
  DeliverDB(updated);
  EXPECT_TRUE(m_sinks.Wait(0).empty());
}

// The server part of the answer is what marks these groups as another server's. They are reported
// with that server through kOnServerListReport.
TEST_F(ImUserFriends, AnotherServersPublicGroups) {
  MDBMediaMessage answer = imtest::OneGroup(EGROUPTYPE_PUBGROUP);
  *imtest::OneOf(answer)->mutable_mpubgroupmsg() =
      imtest::Group(900, "Branch", {imtest::Group(901, "Sales", {imtest::Group(902, "North")})});
  MServerToServerMessage* s2s = answer.mutable_mservertoservermsg();
  s2s->set_nuserid(kOwnId);
  s2s->set_ssignalseq("1");
  s2s->set_bresponse(true);
  s2s->mutable_mservermsg()->set_ndomainid(12);
  s2s->mutable_mservermsg()->set_sname("Far");
  DeliverDB(answer);
  // Members are asked for once per group, parents before children. The first id is the
  // organisation, 900, even for 902, whose direct parent is 901; a second id of 0 asks for the
  // organisation itself.
  std::string r900, r901, r902;
  CUserCmdSerializer::BuildPubGroupMembersRequest(900, 0, r900);
  CUserCmdSerializer::BuildPubGroupMembersRequest(900, 901, r901);
  CUserCmdSerializer::BuildPubGroupMembersRequest(900, 902, r902);
  // The three member requests come before the report, which holds the whole tree in one document.
  const std::vector<Seen> expected = {
      DB(r900),
      DB(r901),
      DB(r902),
      {hubrix::msg::kOnServerListReport,
       {"12", "<server id='12' name='Far'/>", "1",
        "<xml><pubgroup id='900' name='Branch'><pubgroup id='901' name='Sales'><pubgroup id='902' "
        "name='North'/></pubgroup></pubgroup></xml>"}}};
  EXPECT_EQ(m_sinks.Wait(expected.size()), expected);

  // Only public groups come from other servers.
  answer.mutable_mgroupopermsg()->set_egrouptype(EGROUPTYPE_CROWDGROUP);
  // Only the group type has changed. The server part and the public group tree are still in the
  // message, so the type alone has to stop it.
  DeliverDB(answer);
  EXPECT_TRUE(m_sinks.Wait(0).empty());
}

// The ids tried are a relative path, an empty text, 65 characters and a text with a blank.
TEST_F(ImUserFriends, LoginWithAnUnusableDbidEndsTheSession) {
  for (const std::string& dbid :
       {std::string("../etc"), std::string(), std::string(65, 'a'), std::string("a b")}) {
    SCOPED_TRACE(dbid);
    QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
    // The server reports success, so the id is the only thing left that can end the session.
    login.set_eresult(QUARV_SUCCESS);
    login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
    login.mutable_mloginmsg()->set_sdbid(dbid);
    login.mutable_mloginmsg()->set_nservertime(99);
    // Called directly instead of through the bus, unlike the envelopes that Receive posts.
    m_user.OnRecvMessage(&login);
    // The GUI gets the login result first and then the end of the session. All four rounds use the
    // same user object, so a rejected login must leave it able to handle the next one in the same
    // way.
    const std::vector<Seen> expected = {
        {hubrix::msg::kOnImLogin, {std::to_string(kOwnId), "0", "99", "", "1"}},
        {hubrix::msg::kEndSession, {}}};
    EXPECT_EQ(m_sinks.Wait(2), expected);
  }
}

TEST_F(ImUserFriends, NothingReachesTheUserAfterShutDown) {
  // Both messages below would have an effect on a live user: the answer would report group 40 and
  // the search would send a DB request. They test the two ways in, the DB channel and the bus.
  m_user.Uninitialize();
  // A late DB answer (the DB channel's thread) and a late search request
  // must not run on an object that may be gone.
  DeliverDB(GroupAnswer(EMGROPERTYPE_CREATE, 40, "Work"));
  Request(hubrix::msg::kImSearchUsers, ParamXml().AddString("bo").AddInt(0).AddInt(10));
  EXPECT_TRUE(m_sinks.Wait(0).empty());
}

}  // namespace
