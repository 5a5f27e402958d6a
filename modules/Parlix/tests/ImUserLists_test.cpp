// The initial report of groups and members on the real in-process bus: the DB
// answers (190) go in, the GUI events and the member requests (189) come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestImUser.h"
#include "hubrix/MessageIds.h"

namespace {

using imtest::Group;
using imtest::GroupList;
using imtest::kOwnId;
using imtest::ListOf;
using imtest::Members;
using imtest::OneOf;
using imtest::User;

// A flat record is enough here, since the events have at most a type, a group id and one text.
// Fields that an event does not have keep their defaults and still take part in the comparison.
struct Seen {
  int id;
  int type = 0;
  std::int64_t groupId = 0;
  std::string text;
  bool operator==(const Seen&) const = default;
};

// Used by Google Test to print events when a comparison fails. DB requests show up as their raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.id << ", " << s.type << ", " << s.groupId << ", \"" << s.text << "\"}";
}

// Each handler writes its own message id into the log, so one handler must not be registered for
// two different messages.
struct Sinks : imtest::EventLog<Seen> {
  int OnList(std::int32_t type, const char* text) {
    Add({hubrix::msg::kOnGroupListReport, type, 0, text});
    return 0;
  }
  int OnMembers(std::int32_t type, std::int64_t groupId, const char* text) {
    Add({hubrix::msg::kOnGroupUserListReport, type, groupId, text});
    return 0;
  }
  int OnCamera(const char* text) {
    Add({hubrix::msg::kIPCameraUserList, 0, 0, text});
    return 0;
  }
  // Records the type it was given instead of assuming a crowd, so a base info report for another
  // group type would show up as a difference.
  int OnCrowd(std::int32_t type, std::int64_t groupId, const char* text) {
    Add({hubrix::msg::kOnGroupBaseInfoReport, type, groupId, text});
    return 0;
  }
  int OnAvatars(const char* text) {
    Add({hubrix::msg::kGetFriendAvatar, 0, 0, text});
    return 0;
  }
  int OnSearch(const char* text) {
    Add({hubrix::msg::kOnImSearchUsersResult, 0, 0, text});
    return 0;
  }
  int OnEnd() {
    Add({hubrix::msg::kOnGroupReportAllEnd, 0, 0, {}});
    return 0;
  }
  int OnOfflineStart() {
    Add({hubrix::msg::kOnImOfflineStart, 0, 0, {}});
    return 0;
  }
  int OnOfflineEnd() {
    Add({hubrix::msg::kOnImOfflineEnd, 0, 0, {}});
    return 0;
  }
  // The bytes are stored as they are, so requests are compared byte for byte with what the
  // serializer builds.
  int OnDB(hubrix::Bytes bytes) {
    Add({hubrix::msg::kSendDBMediaMsg, 0, 0, imtest::Text(bytes)});
    return 0;
  }
};

// Takes the builder as a function pointer, for the requests that have no parameters: the end of
// the member lists and the offline messages.
Seen Request(void (*build)(std::string&)) {
  std::string bytes;
  build(bytes);
  return {hubrix::msg::kSendDBMediaMsg, 0, 0, bytes};
}

// Group 0 asks for the members of the organisation itself, and another id for those of one group
// inside it.
Seen PubRequest(std::int64_t org, std::int64_t group) {
  std::string bytes;
  CUserCmdSerializer::BuildPubGroupMembersRequest(org, group, bytes);
  return {hubrix::msg::kSendDBMediaMsg, 0, 0, bytes};
}

Seen FriendRequest(std::int64_t group) {
  std::string bytes;
  CUserCmdSerializer::BuildFriendGroupMembersRequest(group, bytes);
  return {hubrix::msg::kSendDBMediaMsg, 0, 0, bytes};
}

Seen DiscussionRequest(std::int64_t group) {
  std::string bytes;
  CUserCmdSerializer::BuildDiscussionMembersRequest(group, bytes);
  return {hubrix::msg::kSendDBMediaMsg, 0, 0, bytes};
}

class ImUserLists : public imtest::ImUserTest {
 protected:
  // All receivers sit on the GUI pool and write into one log, so the order between member requests
  // and GUI events can be compared.
  void RegisterReceivers() override {
    using hubrix::MakeHandler;
    const int gui = hubrix::pool::kGui;
    m_bus.Register(hubrix::msg::kOnGroupListReport, MakeHandler<&Sinks::OnList>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kOnGroupUserListReport, MakeHandler<&Sinks::OnMembers>(), &m_sinks, "sink",
                   gui);
    m_bus.Register(hubrix::msg::kIPCameraUserList, MakeHandler<&Sinks::OnCamera>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kOnGroupBaseInfoReport, MakeHandler<&Sinks::OnCrowd>(), &m_sinks, "sink",
                   gui);
    m_bus.Register(hubrix::msg::kGetFriendAvatar, MakeHandler<&Sinks::OnAvatars>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kOnImSearchUsersResult, MakeHandler<&Sinks::OnSearch>(), &m_sinks, "sink",
                   gui);
    m_bus.Register(hubrix::msg::kOnGroupReportAllEnd, MakeHandler<&Sinks::OnEnd>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kOnImOfflineStart, MakeHandler<&Sinks::OnOfflineStart>(), &m_sinks, "sink",
                   gui);
    m_bus.Register(hubrix::msg::kOnImOfflineEnd, MakeHandler<&Sinks::OnOfflineEnd>(), &m_sinks, "sink", gui);
    m_bus.Register(hubrix::msg::kSendDBMediaMsg, MakeHandler<&Sinks::OnDB>(), &m_sinks, "sink", gui);
  }

  Sinks m_sinks;
};

// The steps run on one user and build on each other, in the order of a login: public groups,
// friend groups, discussions, members, end. Each Wait takes off the events of its step before the
// next answer is delivered.
TEST_F(ImUserLists, InitialReportSequence) {
  // Public groups: organisation 100 with 101 (holding 102) and 103.
  MDBMediaMessage pub = GroupList(EGROUPTYPE_PUBGROUP);
  *ListOf(pub)->add_mpubgroupmsglist() =
      Group(100, "Org", {Group(101, "Dev", {Group(102, "Core")}), Group(103, "Ops")});
  DeliverDB(pub);
  // Four member requests, one for each of 100, 101, 102 and 103, and one list report make 5.
  auto seen = m_sinks.Wait(5);
  // The tree is walked parent first and depth first, so 102 comes before its parent's sibling 103.
  // The organisation id stays 100 at each depth, and the list is reported only after the requests.
  const std::vector<Seen> pubExpected = {
      PubRequest(100, 0),
      PubRequest(100, 101),
      PubRequest(100, 102),
      PubRequest(100, 103),
      {hubrix::msg::kOnGroupListReport, 1, 0,
       "<xml><pubgroup id='100' name='Org'><pubgroup id='101' name='Dev'><pubgroup id='102' "
       "name='Core'/></pubgroup><pubgroup id='103' name='Ops'/></pubgroup></xml>"}};
  EXPECT_EQ(seen, pubExpected);

  // Friend groups: "Default" first, then a group with a sub-group.
  MDBMediaMessage friends = GroupList(EGROUPTYPE_FRIGROUP);
  auto* friendList = ListOf(friends);
  *friendList->add_mfrigroupmsglist() = Group(7, "Default");
  *friendList->add_mfrigroupmsglist() = Group(8, "Work", {Group(9, "")});
  DeliverDB(friends);
  seen = m_sinks.Wait(4);
  // Sub-group 9 gets a member request of its own although it has no name; in the document its name
  // attribute is left out instead of being empty.
  const std::vector<Seen> friendExpected = {FriendRequest(7),
                                            FriendRequest(8),
                                            FriendRequest(9),
                                            {hubrix::msg::kOnGroupListReport, 2, 0,
                                             "<xml><friendgroup id='7' name='Default'/><friendgroup id='8' "
                                             "name='Work'><friendgroup id='9'/></friendgroup></xml>"}};
  EXPECT_EQ(seen, friendExpected);
  // The group named "Default" is remembered for later, for example for friends who join without
  // the GUI choosing a group.
  EXPECT_EQ(m_user.GetDefaultFriendGroupID(), 7);

  // Discussions come last: END and the offline messages are asked for.
  MDBMediaMessage discussions = GroupList(EGROUPTYPE_DISCUSSION);
  auto* discussion = ListOf(discussions)->add_mdiscussiongroupmsglist();
  discussion->mutable_mgroupbasemsg()->set_ngroupid(300);
  discussion->mutable_mgroupbasemsg()->set_sname("Talk");
  DeliverDB(discussions);
  seen = m_sinks.Wait(5);
  // The first two events follow the same pattern as the other lists. The end request, the offline
  // start event and the offline request then follow in exactly this order.
  const std::vector<Seen> discussionExpected = {
      DiscussionRequest(300),
      {hubrix::msg::kOnGroupListReport, 5, 0, "<xml><discussion id='300' name='Talk'/></xml>"},
      Request(&CUserCmdSerializer::BuildGroupMemberEndRequest),
      {hubrix::msg::kOnImOfflineStart, 0, 0, {}},
      Request(&CUserCmdSerializer::BuildOfflineNotifyRequest)};
  EXPECT_EQ(seen, discussionExpected);

  // The organisation's members (nGroupID 0): reported under the org id; the
  // entry with id 0 is left out.
  MDBMediaMessage orgMembers = Members(EGETGROUPMEMBEROPERTYPE_PUBGROUP);
  auto* pubMembers = orgMembers.mutable_mgroupmembermsg()->mutable_mgetpubgroupmembermsg();
  // The organisation id is what the report uses here: with group 0 and organisation 100 the event
  // names group 100.
  pubMembers->set_norgid(100);
  pubMembers->set_ngroupid(0);
  *pubMembers->add_muserbasemsglist() = User(11, "Ann");
  *pubMembers->add_muserbasemsglist() = User(0, "nobody");
  *pubMembers->add_muserbasemsglist() = User(kOwnId, "Me");
  DeliverDB(orgMembers);
  seen = m_sinks.Wait(2);
  // We are a member like the others and stay in the list, so of three entries two remain. The
  // avatar request repeats the text of the report.
  const std::vector<Seen> orgExpected = {
      {hubrix::msg::kOnGroupUserListReport, 1, 100,
       "<xml><user id='11' nickname='Ann'/><user id='5000000001' nickname='Me'/></xml>"},
      {hubrix::msg::kGetFriendAvatar, 0, 0,
       "<xml><user id='11' nickname='Ann'/><user id='5000000001' nickname='Me'/></xml>"}};
  EXPECT_EQ(seen, orgExpected);

  // A friend group with a commented friend and a phone friend.
  MDBMediaMessage defaultMembers = Members(EGETGROUPMEMBEROPERTYPE_FRIENDS);
  auto* friendMembers = defaultMembers.mutable_mgroupmembermsg()->mutable_mgetfriendsgroupmembermsg();
  friendMembers->set_ngroupid(7);
  auto* bob = friendMembers->add_mfrienduserbaseinfolist();
  *bob->mutable_muserbasemsg() = User(12, "Bob");
  // The comment is written as the commentname attribute, next to the nickname and not in its
  // place.
  bob->set_scomment("Bobby");
  // Phone friends come in a list of their own within the same answer. They are appended after the
  // ordinary friends as user elements with accounttype 3, so the GUI gets a single document for
  // the group.
  auto* phone = friendMembers->add_mphonemsglist();
  phone->set_nuserid(77);
  phone->set_snickname("Pat");
  phone->set_smobile("555");
  DeliverDB(defaultMembers);
  seen = m_sinks.Wait(2);
  const std::vector<Seen> defaultExpected = {{hubrix::msg::kOnGroupUserListReport, 2, 7,
                                              "<xml><user commentname='Bobby' id='12' nickname='Bob'/><user "
                                              "accounttype='3' id='77' mobile='555' nickname='Pat'/></xml>"},
                                             {hubrix::msg::kGetFriendAvatar, 0, 0,
                                              "<xml><user commentname='Bobby' id='12' nickname='Bob'/><user "
                                              "accounttype='3' id='77' mobile='555' nickname='Pat'/></xml>"}};
  EXPECT_EQ(seen, defaultExpected);

  // An empty member answer (sub-group 9) and an empty discussion: no event.
  MDBMediaMessage empty = Members(EGETGROUPMEMBEROPERTYPE_FRIENDS);
  // Only the group id is set, so the answer is complete but has no members.
  empty.mutable_mgroupmembermsg()->mutable_mgetfriendsgroupmembermsg()->set_ngroupid(9);
  DeliverDB(empty);
  MDBMediaMessage emptyDiscussion = Members(EGETGROUPMEMBEROPERTYPE_DISCUSSION);
  emptyDiscussion.mutable_mgroupmembermsg()->mutable_mgetdiscussiongroupmembermsg()->set_ngroupid(300);
  DeliverDB(emptyDiscussion);

  // END, then OFFLINEEND.
  DeliverDB(Members(EGETGROUPMEMBEROPERTYPE_END));
  MDBMediaMessage offlineEnd;
  offlineEnd.set_edbmessagetype(EDBMSGTYPE_OFFLINEEND);
  DeliverDB(offlineEnd);
  // The two empty answers were delivered before these, so an event from either of them would come
  // first and break the comparison below.
  seen = m_sinks.Wait(2);
  const std::vector<Seen> endExpected = {{hubrix::msg::kOnGroupReportAllEnd, 0, 0, {}},
                                         {hubrix::msg::kOnImOfflineEnd, 0, 0, {}}};
  EXPECT_EQ(seen, endExpected);
}

// Each damaged answer must vanish without an event, and none may keep the channel from taking the
// next one.
TEST_F(ImUserLists, DamagedAnswersAreDropped) {
  MDBMediaMessage pub = GroupList(EGROUPTYPE_PUBGROUP);
  *ListOf(pub)->add_mpubgroupmsglist() = Group(100, "Org", {Group(101, "Dev")});
  const std::string whole = pub.SerializeAsString();
  // A member answer without its required group id.
  MDBMediaMessage noGroupId = Members(EGETGROUPMEMBEROPERTYPE_DISCUSSION);
  *noGroupId.mutable_mgroupmembermsg()->mutable_mgetdiscussiongroupmembermsg()->add_muserbasemsglist() =
      User(11, "Ann");
  // The third entry lacks a required field, and a plain serialize call insists on required fields,
  // so the partial form is needed to write it at all.
  const std::vector<std::string> damaged = {whole.substr(0, whole.size() - 3), "\xff\xff\xff",
                                            noGroupId.SerializePartialAsString()};
  for (const std::string& bytes : damaged) DeliverDB(bytes);
  EXPECT_TRUE(m_sinks.Wait(0).empty());

  // The same channel still works afterwards.
  DeliverDB(whole);
  // Organisation 100 and group 101 give two member requests, and the list report makes 3.
  EXPECT_EQ(m_sinks.Wait(3).size(), 3u);
}

TEST_F(ImUserLists, SearchAskedAndAnswered) {
  ParamXml search;
  // The numbers are the start and the count: the answer below carries 20 as its start number and
  // 10 as its search number.
  search.AddString("an").AddInt(20).AddInt(10);
  m_bus.Post(hubrix::msg::kImSearchUsers, search.ToString(), false, 0);
  auto seen = m_sinks.Wait(1);
  std::string request;
  CUserCmdSerializer::BuildSearchMemberRequest("an", 20, 10, request);
  // Stops the test before seen[0] is read from an empty vector.
  ASSERT_EQ(seen.size(), 1u);
  // The extra parentheses keep the commas inside the braces from being read as further macro
  // arguments.
  EXPECT_EQ(seen[0], (Seen{hubrix::msg::kSendDBMediaMsg, 0, 0, request}));

  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_SEARCHMEMBER);
  auto* result = answer.mutable_msearchmembermsg();
  result->set_sunsharpname("an");
  result->set_nstartnum(20);
  result->set_nsearchnum(10);
  *result->add_muserbasemsglist() = User(11, "Ann");
  *result->add_muserbasemsglist() = User(0, "Dan");
  DeliverDB(answer);
  seen = m_sinks.Wait(2);
  // The result and the avatar request carry the same text, with userlist as the root element where
  // the member lists use xml.
  const std::vector<Seen> expected = {
      {hubrix::msg::kOnImSearchUsersResult, 0, 0,
       "<userlist><user id='11' nickname='Ann'/><user id='0' nickname='Dan'/></userlist>"},
      {hubrix::msg::kGetFriendAvatar, 0, 0,
       "<userlist><user id='11' nickname='Ann'/><user id='0' nickname='Dan'/></userlist>"}};
  EXPECT_EQ(seen, expected);
}

TEST_F(ImUserLists, CameraListAndOneCrowd) {
  // Cameras: no id test, 21801 then 179 with the same text, never 21009.
  MDBMediaMessage cameras = Members(EGETGROUPMEMBEROPERTYPE_IPCAMERA);
  auto* list = cameras.mutable_mgroupmembermsg()->mutable_mgetipcameramembermsg();
  *list->add_muserbasemsglist() = User(0, "Gate");
  *list->add_muserbasemsglist() = User(31, "Hall");
  DeliverDB(cameras);
  auto seen = m_sinks.Wait(2);
  // Kept in one variable because both events must carry exactly this text. The entry with id 0 is
  // part of it.
  const std::string cameraText = "<xml><user id='0' nickname='Gate'/><user id='31' nickname='Hall'/></xml>";
  const std::vector<Seen> cameraExpected = {{hubrix::msg::kIPCameraUserList, 0, 0, cameraText},
                                            {hubrix::msg::kGetFriendAvatar, 0, 0, cameraText}};
  EXPECT_EQ(seen, cameraExpected);

  // One crowd is reported; one friend group alone, or a conference list, is not.
  MDBMediaMessage crowd = imtest::OneGroup(EGROUPTYPE_CROWDGROUP);
  auto* one = OneOf(crowd)->mutable_mcrowdgroupmsg();
  one->mutable_mgroupbasemsg()->set_ngroupid(400);
  one->mutable_mgroupbasemsg()->set_sname("Club");
  DeliverDB(crowd);
  // A copy with only the type changed: the crowd's data is still inside, so it is the type that
  // decides whether a single group is reported.
  MDBMediaMessage friendOne = crowd;
  friendOne.mutable_mgroupopermsg()->set_egrouptype(EGROUPTYPE_FRIGROUP);
  DeliverDB(friendOne);
  DeliverDB(GroupList(EGROUPTYPE_CONFGROUP));
  // All three answers are delivered before this Wait, and only the crowd may have left an event.
  seen = m_sinks.Wait(1);
  // The event has type 3 and group id 400, the id taken from the base part of the crowd message.
  const std::vector<Seen> crowdExpected = {
      {hubrix::msg::kOnGroupBaseInfoReport, 3, 400, "<crowd id='400' name='Club'/>"}};
  EXPECT_EQ(seen, crowdExpected);
}

}  // namespace
