// The group module on a recording core (no network): the requests it turns
// into database records, what the database's answers make it post and
// forward, the records of peers and of the server that it must not act on,
// and the crowd files.
#include <gtest/gtest.h>

#include "ClanvoTestSupport.h"
#include "GroupFile.h"

namespace {

using namespace clanvotest;

// The ids as text, because they are pasted into protobuf text, into XML attributes and into
// recorded lines alike. A change to one of the constants therefore moves the inputs and the
// expected results together.
const std::string A = std::to_string(kAlice);
const std::string B = std::to_string(kBob);
const std::string C = std::to_string(kCarol);
// Five billion and more does not fit in 32 bits, so a path that cuts a user id to an int would
// show up as a wrong forward receiver or a wrong member id.
constexpr std::int64_t kDave = 5000000104;
const std::string D = std::to_string(kDave);
// Configured for media type 6 in SetUp, and expected back in each 157 post that follows a group
// becoming available.
constexpr int kChatPort = 9999;

// My record as a group record carries it.
const std::string kMineBody = "{ eUEType: EUETYPE_PC eAccountType: EACCOUNTTYPE_REGISTER nUserID: " + A +
                              " sAccount: 'user" + A + "' sNickName: 'N" + A + "' nServerID: 7 }";
// The same body is used under two field names: here as mUserBaseMsg for an application, and
// directly through kMineBody as mSrcUserBaseMsg when alice answers someone else's application.
const std::string kMine = "mUserBaseMsg " + kMineBody;
// The same user as XML, expected in the 21001 posts when alice herself joins. Recorded lines are
// compared as plain text, so the attribute order and the single quotes count.
const std::string kMyXml =
    "<user account='user" + A + "' accounttype='1' id='" + A + "' nickname='N" + A + "' uetype='1'/>";

// Wraps an operation in the two outer messages that the group records share. The group type goes
// in as a number, which protobuf text accepts for an enum: 3 is a crowd, 5 a discussion. The body
// must close its own braces, since only the two opened here are closed at the end.
std::string Manager(int groupType, const std::string& body) {
  return "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_MANAGER "
         "eGroupType: " +
         std::to_string(groupType) + " mGroupManagerMsg { " + body + " } }";
}

// Compares what the tap saw posted (but the configuration queries) with the
// expected list: "189 <MDBMediaMessage text>", "101 <QuarvMessage text>" or
// the recorded line itself.
void ExpectPosts(Client& client, const std::vector<std::string>& expected, const std::string& what) {
  // The kGetProperty lines are left out so that expected lists hold only what the module does in
  // response. Everything else stays in recorded order, and that order is part of the check.
  std::vector<testrec::Line> lines;
  for (testrec::Line& line : client.tap->Lines())
    if (line.id != msg::kGetProperty) lines.push_back(std::move(line));
  // The sizes must agree before the loop indexes both lists. A fatal assertion in a helper returns
  // from the helper only, so the calling loop goes on with its next case. The lambda that lists
  // the recorded lines runs only when the assertion fails.
  ASSERT_EQ(lines.size(), expected.size()) << what << ": " << [&] {
    std::string all;
    for (const auto& l : lines) all += "\n  " + l.text;
    return all;
  }();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& e = expected[i];
    // A prefix picks the kind of comparison, and substr(4) drops the three digits and the space.
    // Both sides are then compared as parsed messages, so spacing and field order in the expected
    // text do not matter. The id is asserted first because the line is about to be decoded as that
    // message type.
    if (e.rfind("189 ", 0) == 0) {
      ASSERT_EQ(lines[i].id, msg::kSendDBMediaMsg) << what << " #" << i;
      EXPECT_TRUE(SameMessage(FromText<MDBMediaMessage>(e.substr(4)), Recorded<MDBMediaMessage>(lines[i])))
          << what << " #" << i;
    } else if (e.rfind("101 ", 0) == 0) {
      // Same scheme for the signalling envelope: only the message type and the posting id differ
      // from the database branch.
      ASSERT_EQ(lines[i].id, msg::kSendQuarvMessage) << what << " #" << i;
      EXPECT_TRUE(SameMessage(FromText<QuarvMessage>(e.substr(4)), Recorded<QuarvMessage>(lines[i])))
          << what << " #" << i;
    } else {
      // Any other entry must match the recorded line to the character: the id, then tab-separated
      // parameters, each with a letter for its type, as in "21014", "i:3", "l:600", "i:500".
      EXPECT_EQ(lines[i].text, e) << what << " #" << i;
    }
  }
}

// Each test gets a fresh instance, so groups and uploads learned in one test are unknown in the
// next. Within a test the same client runs through all cases, and what it learns there stays.
class ClanvoRecords : public ::testing::Test {
 protected:
  // Login and configuration come before the final Clear, so that whatever they post does not count
  // towards the first comparison of a test.
  void SetUp() override {
    alice.LogIn();
    alice.Configure({{6, kChatPort}});
    // Carol is missing on purpose of the expectations below: a create that names bob, carol and
    // dave must be forwarded to bob and dave only.
    alice.peers.present = {kBob, kDave};
    alice.tap->Clear();
  }
  // The user everything is seen from; "my" and "me" in the case names mean this client's id.
  Client alice{kAlice};
};

// Runs one request at a time against a client that already knows two groups, and demands either
// exactly one 189 record or no post at all. The kick cases depend on the two database answers
// given before the loop, since they are what tells the module who created which group.
TEST_F(ClanvoRecords, RequestsBecomeOneDatabaseRecordEach) {
  // The params are the serialized request, built when the table is built; the expected text lacks
  // the "189 " prefix, which the loop adds.
  struct Case {
    const char* what;
    int id;
    std::string params;
    std::string expected;  // the 189 record; empty: nothing at all
  };
  // Details the table pins down: a creator id of 1 in the text gives way to alice's id, and a user
  // element without an id becomes 0 in the list, giving bob's id and 0 for two elements. An empty
  // announcement is still sent as a present, empty field. Group 650 is never listed by the
  // database, so its creator is unknown and the kick is dropped. The creator's kick in 600 comes
  // after a destroy request for 600, so asking for a destroy must not by itself forget the
  // creator.
  const Case cases[] = {
      {"create a crowd, the text's creator replaced by me", msg::kGroupCreate,
       ParamXml()
           .AddInt(3)
           .AddString("<crowd name='T' creatoruserid='1' authtype='1' size='20'/>")
           .AddString("<xml><user id='" + B + "'/><user/></xml>")
           .ToString(),
       Manager(
           3,
           "eGroupManagerType: EGROUPMANAGERTYPE_CREATE mCreateGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { "
           "sName: 'T' mCreateUserBaseMsg { nUserID: " +
               A + " } } eAuthType: EAUTHTYPE_NEEDAUTH nMaxUserSize: 20 } nSrcUserID: " + A +
               " nDstUserIDList: [" + B + ", 0] }")},
      {"create a discussion with an empty user list", msg::kGroupCreate,
       ParamXml().AddInt(5).AddString("<discussion name='D'/>").AddString("<xml/>").ToString(),
       Manager(5,
               "eGroupManagerType: EGROUPMANAGERTYPE_CREATE mCreateGroupMsg { mDiscussionGroupMsg { "
               "mGroupBaseMsg { sName: 'D' mCreateUserBaseMsg { nUserID: " +
                   A + " } } } nSrcUserID: " + A + " }")},
      {"destroy", msg::kGroupDestroy, ParamXml().AddInt(3).AddLongLong(600).ToString(),
       Manager(3, "eGroupManagerType: EGROUPMANAGERTYPE_DESTROY mDestroyGroupMsg { nGroupID: 600 }")},
      {"invite ignores its reason", msg::kGroupInviteUsers,
       ParamXml()
           .AddInt(3)
           .AddString("<crowd id='600'/>")
           .AddString("<xml><user id='" + C + "'/></xml>")
           .AddString("please")
           .ToString(),
       Manager(
           3,
           "eGroupManagerType: EGROUPMANAGERTYPE_INVITE mInviteGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { "
           "nGroupID: 600 } } nSrcUserID: " +
               A + " mDstUserBaseMsgList { nUserID: " + C + " } }")},
      {"the creator removes a member", msg::kGroupKickUser,
       ParamXml().AddInt(3).AddLongLong(600).AddLongLong(kBob).ToString(),
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_DELUSER mDelGroupUserMsg { nGroupID: 600 nSrcUserID: " +
                   A + " nDstUserID: " + B + " }")},
      {"a member who is not the creator removes nobody", msg::kGroupKickUser,
       ParamXml().AddInt(5).AddLongLong(700).AddLongLong(kBob).ToString(), ""},
      {"a member removes himself", msg::kGroupKickUser,
       ParamXml().AddInt(5).AddLongLong(700).AddLongLong(kAlice).ToString(),
       Manager(5,
               "eGroupManagerType: EGROUPMANAGERTYPE_DELUSER mDelGroupUserMsg { nGroupID: 700 nSrcUserID: " +
                   A + " nDstUserID: " + A + " }")},
      {"nobody is removed from a group whose creator is not known", msg::kGroupKickUser,
       ParamXml().AddInt(3).AddLongLong(650).AddLongLong(kBob).ToString(), ""},
      {"leave", msg::kGroupLeave, ParamXml().AddInt(3).AddLongLong(600).ToString(),
       Manager(3, "eGroupManagerType: EGROUPMANAGERTYPE_LEAVE mLeaveGroupMsg { nGroupID: 600 nUserID: " + A +
                      " }")},
      {"modify with the text's own id", msg::kGroupModify,
       ParamXml().AddInt(3).AddLongLong(600).AddString("<crowd id='601' announcement=''/>").ToString(),
       Manager(
           3,
           "eGroupManagerType: EGROUPMANAGERTYPE_MODIFY mModifyGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { "
           "nGroupID: 601 } sAnnouncement: '' } }")},
      {"modify without an id takes the request's", msg::kGroupModify,
       ParamXml().AddInt(5).AddLongLong(700).AddString("<discussion name='N'/>").ToString(),
       Manager(5,
               "eGroupManagerType: EGROUPMANAGERTYPE_MODIFY mModifyGroupMsg { mDiscussionGroupMsg { "
               "mGroupBaseMsg { nGroupID: 700 sName: 'N' } } }")},
      {"accept an invitation to a discussion: the crowd-shaped record", msg::kGroupAcceptInvite,
       ParamXml().AddInt(5).AddLongLong(700).AddLongLong(kBob).ToString(),
       Manager(5,
               "eGroupManagerType: EGROUPMANAGERTYPE_ACCEPTINVITE mAcceptInviteGroupMsg { mCrowdGroupMsg { "
               "mGroupBaseMsg { nGroupID: 700 } } nSrcUserID: " +
                   A + " nDstUserID: " + B + " }")},
      {"refuse an invitation", msg::kGroupRefuseInvite,
       ParamXml().AddInt(3).AddLongLong(600).AddLongLong(kBob).AddString("busy").ToString(),
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_REFUSEINVITE mRefuseInviteGroupMsg { nGroupID: 600 "
               "nSrcUserID: " +
                   A + " nDstUserID: " + B + " sReason: 'busy' }")},
      {"apply with my record", msg::kGroupApplyJoin,
       ParamXml().AddInt(3).AddLongLong(600).AddString("me too").ToString(),
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_APPLY mApplyGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { "
               "nGroupID: 600 } } " +
                   kMine + " sAddInfo: 'me too' }")},
      {"accept an application", msg::kGroupAcceptApplyJoin,
       ParamXml().AddInt(3).AddLongLong(600).AddLongLong(kCarol).ToString(),
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_ACCEPTAPPLY mAcceptApplyGroupMsg { mCrowdGroupMsg { "
               "mGroupBaseMsg { nGroupID: 600 } } mSrcUserBaseMsg " +
                   kMineBody + " mDstUserBaseMsg { nUserID: " + C + " } }")},
      {"search", msg::kGroupSearch, ParamXml().AddInt(3).AddString("tea").AddInt(10).AddInt(20).ToString(),
       Manager(
           3,
           "eGroupManagerType: EGROUPMANAGERTYPE_SEARCH mSearchGroupMsg { sUnsharpName: 'tea' nStartNum: 10 "
           "nSearchNum: 20 }")},
      {"refuse an application", msg::kGroupRefuseApplyJoin,
       ParamXml().AddInt(3).AddLongLong(600).AddLongLong(kCarol).AddString("full").ToString(),
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_REFUSEAPPLY mRefuseApplyGroupMsg { mCrowdGroupMsg { "
               "mGroupBaseMsg { nGroupID: 600 } } mSrcUserBaseMsg " +
                   kMineBody + " nDstUserID: " + C + " sReason: 'full' }")},
      {"a group text that does not parse sends nothing", msg::kGroupCreate,
       ParamXml().AddInt(3).AddString("<crowd name='T'").AddString("<xml/>").ToString(), ""},
      {"a user list that does not parse sends nothing", msg::kGroupInviteUsers,
       ParamXml()
           .AddInt(5)
           .AddString("<discussion id='7'/>")
           .AddString("<xml><user")
           .AddString("")
           .ToString(),
       ""},
      {"a public group is not ours", msg::kGroupDestroy, ParamXml().AddInt(1).AddLongLong(600).ToString(),
       ""},
      {"a friend group is not ours", msg::kGroupLeave, ParamXml().AddInt(2).AddLongLong(600).ToString(), ""},
      {"a conference group is not ours", msg::kGroupApplyJoin,
       ParamXml().AddInt(4).AddLongLong(600).AddString("").ToString(), ""},
  };
  // alice's groups as the database lists them: crowd 600 is hers,
  // discussion 700 bob's.
  alice.Answer(FromText<MDBMediaMessage>(
      "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_GET eGroupType: "
      "EGROUPTYPE_CROWDGROUP mGetGroupMsg { eGetGroupType: EGETGROUPTYPE_LIST mGetGroupListMsg { "
      "mCrowdGroupMsgList { mGroupBaseMsg { nGroupID: 600 mCreateUserBaseMsg { nUserID: " +
      A + " } } } } } }"));
  // With bob as creator of 700, alice's request to remove bob must send nothing, while her request
  // to remove herself still goes out. In 600, where she is the creator, she may remove bob.
  alice.Answer(FromText<MDBMediaMessage>(
      "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_GET eGroupType: "
      "EGROUPTYPE_DISCUSSION mGetGroupMsg { eGetGroupType: EGETGROUPTYPE_LIST mGetGroupListMsg { "
      "mDiscussionGroupMsgList { mGroupBaseMsg { nGroupID: 700 mCreateUserBaseMsg { nUserID: " +
      B + " } } } } } }"));
  for (const Case& c : cases) {
    // Drops the posts of the previous case, and on the first pass those caused by the two list
    // answers.
    alice.tap->Clear();
    alice.Request(c.id, c.params);
    // An empty expectation leaves this list empty, and ExpectPosts then requires that nothing was
    // posted, which is stronger than skipping the case.
    std::vector<std::string> expected;
    if (!c.expected.empty()) expected.push_back("189 " + c.expected);
    ExpectPosts(alice, expected, c.what);
  }
}

// Feeds database answers one after another into a single client and checks two outputs for each:
// the posts on the bus and the records forwarded to peers. What happens depends on whether alice
// is the source or the destination of the operation, on its result and, for applications, on the
// crowd's authorisation type.
TEST_F(ClanvoRecords, AnswersBecomeEventsForwardsAndRelays) {
  // The attributes stand in alphabetical order (authtype, creatoruserid, id, name), and the
  // comparison is literal, so a different order in the produced XML fails.
  const std::string crowd601 = "<crowd authtype='1' creatoruserid='" + A + "' id='601' name='C'/>";
  const std::string disc701 = "<discussion creatoruserid='" + A + "' id='701' name='D'/>";
  // The 157 post carries the group id as a string, unlike the 210xx events, where it is a long
  // integer; the port is the one configured for type 6.
  const std::string chat601 = "157\ts:601\ts:127.0.0.1\ti:" + std::to_string(kChatPort);
  const std::string chat701 = "157\ts:701\ts:127.0.0.1\ti:" + std::to_string(kChatPort);
  const std::string chat600 = "157\ts:600\ts:127.0.0.1\ti:" + std::to_string(kChatPort);
  // A template with two placeholders: %s for the invitee list and %d for the result. Kept open
  // because the answer carries the list, while the copy forwarded to each invitee is expected
  // without it.
  const std::string crowdCreate =
      Manager(3,
              "eGroupManagerType: EGROUPMANAGERTYPE_CREATE mCreateGroupMsg { mCrowdGroupMsg { mGroupBaseMsg "
              "{ nGroupID: "
              "601 sName: 'C' mCreateUserBaseMsg { nUserID: " +
                  A + " } } eAuthType: EAUTHTYPE_NEEDAUTH } nSrcUserID: " + A + " %s bResult: %d }");
  // Works on its own copy of the text and replaces the first %s, then the first %d. Both must be
  // present: replacing at a position that was not found throws. With an empty list and result 1,
  // the tail of the record becomes just "bResult: 1".
  auto fill = [](std::string text, const std::string& list, int result) {
    text.replace(text.find("%s"), 2, list);
    text.replace(text.find("%d"), 2, std::to_string(result));
    return text;
  };
  // The discussion form of the same template. It also serves the refused case: with result 0 there
  // must be neither posts nor forwards, even though three invitees are named.
  const std::string discCreate = Manager(
      5,
      "eGroupManagerType: EGROUPMANAGERTYPE_CREATE mCreateGroupMsg { mDiscussionGroupMsg { mGroupBaseMsg { "
      "nGroupID: 701 sName: 'D' mCreateUserBaseMsg { nUserID: " +
          A + " } } } nSrcUserID: " + A + " %s bResult: %d }");
  // All three invitees stay in the member list that a created discussion announces in 21009, next
  // to alice herself, although carol is absent and gets no forward.
  const std::string three = "nDstUserIDList: [" + B + ", " + C + ", " + D + "]";
  // Builds the database's answer to an application for carol's crowd 600. When alice applies and
  // the result is true, auth decides: 0 joins her at once (21016, 21006, 157, 21001, 114), 1 sends
  // the application to carol through the server, and 2 yields 21017. When the applicant is bob,
  // 21015 appears even with a false result.
  auto apply = [&](const std::string& who, int auth, bool result) {
    return Manager(
        3,
        "eGroupManagerType: EGROUPMANAGERTYPE_APPLY mApplyGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { "
        "nGroupID: 600 mCreateUserBaseMsg { nUserID: " +
            C + " } } eAuthType: " + std::to_string(auth) + " } mUserBaseMsg { nUserID: " + who +
            " sNickName: 'x' } sAddInfo: 'hi' bResult: " + (result ? "true" : "false") + " }");
  };
  // The XML counterpart of the crowd in apply; pass both the same auth value, or the expected line
  // will not match.
  auto crowd600 = [&](int auth) {
    return "<crowd authtype='" + std::to_string(auth) + "' creatoruserid='" + C + "' id='600'/>";
  };
  // src is the one who accepts and bob the one who invited. With alice as src and a true result
  // she enters the group and the record is forwarded to bob; with a false result only 21014 with
  // 500 follows. With carol as src alice is just told through 21012.
  auto acceptInvite = [&](const std::string& src, bool result) {
    return Manager(
        3,
        "eGroupManagerType: EGROUPMANAGERTYPE_ACCEPTINVITE mAcceptInviteGroupMsg { mCrowdGroupMsg { "
        "mGroupBaseMsg { nGroupID: 600 sName: 'T' } } nSrcUserID: " +
            src + " nDstUserID: " + B + " bResult: " + (result ? "true" : "false") + " }");
  };
  // Here bob is the source and alice the destination, so she is the inviter who learns of the
  // refusal, with the reason passed on in 21013.
  const std::string refuseInvite = Manager(
      3,
      "eGroupManagerType: EGROUPMANAGERTYPE_REFUSEINVITE mRefuseInviteGroupMsg { nGroupID: 600 nSrcUserID: " +
          B + " nDstUserID: " + A + " sReason: 'no' bResult: true }");
  // Alice is the source, so she decided on carol's application: the new member is announced
  // locally, and the record goes through the server to carol as the applicant.
  const std::string acceptApply =
      Manager(3,
              "eGroupManagerType: EGROUPMANAGERTYPE_ACCEPTAPPLY mAcceptApplyGroupMsg { mCrowdGroupMsg { "
              "mGroupBaseMsg { "
              "nGroupID: 600 } } mSrcUserBaseMsg { nUserID: " +
                  A + " } mDstUserBaseMsg { nUserID: " + C + " sNickName: 'Cy' } }");
  // A refusal adds no member, so the only effect is the 101 message that takes the record to
  // carol.
  const std::string refuseApply = Manager(3,
                                          "eGroupManagerType: EGROUPMANAGERTYPE_REFUSEAPPLY "
                                          "mRefuseApplyGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { "
                                          "nGroupID: 600 } } mSrcUserBaseMsg { nUserID: " +
                                              A + " } nDstUserID: " + C + " sReason: 'full' }");
  // The same operation with the roles swapped: alice is now the applicant, and the answer makes
  // the group appear for her (21016, 21006, 157) instead of announcing a member. No 189 is
  // expected, because the record came from the database itself.
  const std::string acceptApplyByOther = Manager(3,
                                                 "eGroupManagerType: EGROUPMANAGERTYPE_ACCEPTAPPLY "
                                                 "mAcceptApplyGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { "
                                                 "nGroupID: 600 } } mSrcUserBaseMsg { nUserID: " +
                                                     C + " } mDstUserBaseMsg { nUserID: " + A + " } }");
  // An invitation to a discussion needs no consent: both named users are announced as members at
  // once, the group opens, and its member list is requested from the database.
  const std::string inviteDisc = Manager(
      5,
      "eGroupManagerType: EGROUPMANAGERTYPE_INVITE mInviteGroupMsg { mDiscussionGroupMsg { mGroupBaseMsg { "
      "nGroupID: 702 } } nSrcUserID: " +
          C + " mDstUserBaseMsgList { nUserID: " + A + " } mDstUserBaseMsgList { nUserID: " + B + " } }");
  // Cuts the text before the first invitee and closes the three messages left open: the invitation
  // and the two that Manager opened. This is the form bob must receive, as he is the invitee other
  // than alice. A change to the nesting in Manager needs a change to the number of braces here.
  auto withoutInvitees = [](std::string text) {
    return text.substr(0, text.find(" mDstUserBaseMsgList")) + " } } }";
  };
  // A crowd invitation, in contrast, only raises 21011 and waits for the user's decision: no
  // member, no 157 post and no forward.
  const std::string inviteCrowd = Manager(3,
                                          "eGroupManagerType: EGROUPMANAGERTYPE_INVITE mInviteGroupMsg { "
                                          "mCrowdGroupMsg { mGroupBaseMsg { nGroupID: "
                                          "600 } } nSrcUserID: " +
                                              C + " mDstUserBaseMsgList { nUserID: " + A + " } }");

  // Posts and forwards are checked separately because they leave by different ways: posts over the
  // bus, forwards through the peer object. The order within each list matters, but nothing here
  // fixes the order between the two.
  struct Case {
    std::string what;
    std::string answer;
    std::vector<std::string> posts;
    std::vector<std::pair<std::int64_t, std::string>> forwards;  // receiver, MDBMediaMessage text
  };
  // Every answer is handled by the same client in table order, so a new case placed in the middle
  // runs with the groups that earlier cases have opened. The last two entries show that another
  // message type, or a group type other than crowd and discussion, is ignored completely.
  const std::vector<Case> cases = {
      {"crowd created with three invitees",
       fill(crowdCreate, three, 1),
       {"21005\ti:3\tl:601\ts:" + crowd601 + "\ti:0", "21006\ti:3\tl:0\tl:601\ts:" + crowd601, chat601},
       {{kBob, fill(crowdCreate, "", 1)}, {kDave, fill(crowdCreate, "", 1)}}},
      {"discussion created with three invitees",
       fill(discCreate, three, 1),
       {"21005\ti:5\tl:701\ts:" + disc701 + "\ti:0", "21006\ti:5\tl:0\tl:701\ts:" + disc701, chat701,
        "21009\ti:5\tl:701\ts:<xml><user id='" + A + "'/><user id='" + B + "'/><user id='" + C +
            "'/><user id='" + D + "'/></xml>"},
       {{kBob, fill(discCreate, "", 1)}, {kDave, fill(discCreate, "", 1)}}},
      {"a refused create", fill(discCreate, three, 0), {}, {}},
      {"my application to a crowd without authorisation",
       apply(A, 0, true),
       {"21016\ti:3\ts:" + crowd600(0), "21006\ti:3\tl:0\tl:600\ts:" + crowd600(0), chat600,
        "21001\ti:3\tl:600\ts:" + kMyXml, "114\tl:" + A},
       {}},
      {"my application to a crowd needing authorisation goes to its creator",
       apply(A, 1, true),
       {"101 eType: EMESSAGETYPE_GROUP eBusinessType: BT_IM nSendUserIDList: " + C + " mGroupOperMsg { " +
        FromText<MDBMediaMessage>(apply(A, 1, true)).mgroupopermsg().ShortDebugString() + " }"},
       {}},
      {"my application to a crowd refusing applications",
       apply(A, 2, true),
       {"21017\ti:3\ts:" + crowd600(2) + "\ts:"},
       {}},
      {"my application refused by the database", apply(A, 1, false), {"21014\ti:3\tl:600\ti:500"}, {}},
      {"someone's application, whatever its result",
       apply(B, 1, false),
       {"21015\ti:3\tl:600\ts:<user id='" + B + "' nickname='x'/>\ts:hi"},
       {}},
      {"my acceptance of an invitation",
       acceptInvite(A, true),
       {"21006\ti:3\tl:0\tl:600\ts:<crowd id='600' name='T'/>", chat600, "21001\ti:3\tl:600\ts:" + kMyXml,
        "114\tl:" + A},
       {{kBob, acceptInvite(A, true)}}},
      {"my acceptance refused by the database", acceptInvite(A, false), {"21014\ti:3\tl:600\ti:500"}, {}},
      {"someone else accepted", acceptInvite(C, true), {"21012\ti:3\tl:600\tl:" + C}, {}},
      {"someone refused my invitation", refuseInvite, {"21013\ti:3\tl:600\tl:" + B + "\ts:no"}, {}},
      {"I accepted an application",
       acceptApply,
       {"21001\ti:3\tl:600\ts:<user id='" + C + "' nickname='Cy'/>", "114\tl:" + C,
        "101 eType: EMESSAGETYPE_GROUP eBusinessType: BT_IM nSendUserIDList: " + C + " mGroupOperMsg { " +
            FromText<MDBMediaMessage>(acceptApply).mgroupopermsg().ShortDebugString() + " }"},
       {}},
      {"I refused an application",
       refuseApply,
       {"101 eType: EMESSAGETYPE_GROUP eBusinessType: BT_IM nSendUserIDList: " + C + " mGroupOperMsg { " +
        FromText<MDBMediaMessage>(refuseApply).mgroupopermsg().ShortDebugString() + " }"},
       {}},
      {"my application accepted, delivered by the database",
       acceptApplyByOther,
       {"21016\ti:3\ts:<crowd id='600'/>", "21006\ti:3\tl:0\tl:600\ts:<crowd id='600'/>", chat600},
       {}},
      {"search with results",
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_SEARCH mSearchGroupMsg { sUnsharpName: 't' nStartNum: 0 "
               "nSearchNum: 9 mCrowdGroupMsgList { mGroupBaseMsg { nGroupID: 600 sName: 'T' } } "
               "mCrowdGroupMsgList { mGroupBaseMsg { nGroupID: 601 } } }"),
       {"21025\ti:3\ts:<crowdlist><crowd id='600' name='T'/><crowd id='601'/></crowdlist>"},
       {}},
      {"search without results",
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_SEARCH mSearchGroupMsg { sUnsharpName: 't' nStartNum: 0 "
               "nSearchNum: 9 }"),
       {"21025\ti:3\ts:<crowdlist/>"},
       {}},
      {"destroyed, no channel",
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_DESTROY mDestroyGroupMsg { nGroupID: 600 bResult: 1 }"),
       {"21007\ti:3\tl:600\ti:0"},
       {}},
      {"destroy refused",
       Manager(3,
               "eGroupManagerType: EGROUPMANAGERTYPE_DESTROY mDestroyGroupMsg { nGroupID: 600 bResult: 0 }"),
       {},
       {}},
      {"a discussion invitation naming me and bob",
       inviteDisc,
       {"21001\ti:5\tl:702\ts:<user id='" + A + "'/>", "114\tl:" + A,
        "21001\ti:5\tl:702\ts:<user id='" + B + "'/>", "114\tl:" + B,
        "21006\ti:5\tl:0\tl:702\ts:<discussion id='702'/>", "157\ts:702\ts:127.0.0.1\ti:9999",
        "189 eDBMessageType: EDBMSGTYPE_GETGROUPMEMBER mGroupMemberMsg { eGetGroupMemberOperType: "
        "EGETGROUPMEMBEROPERTYPE_DISCUSSION mGetDiscussionGroupMemberMsg { nGroupID: 702 } }"},
       {{kBob, withoutInvitees(inviteDisc)}}},
      {"a crowd invitation naming me",
       inviteCrowd,
       {"21011\ti:3\ts:<crowd id='600'/>\ts:<user id='" + C + "'/>\ts:"},
       {}},
      {"a record of another type", "eDBMessageType: EDBMSGTYPE_GETGROUPMEMBER", {}, {}},
      {"a record for a conference group",
       Manager(4,
               "eGroupManagerType: EGROUPMANAGERTYPE_DESTROY "
               "mDestroyGroupMsg { nGroupID: 600 bResult: 1 }"),
       {},
       {}},
  };
  // Both recorders are emptied before each answer; forwards left from an earlier case would
  // otherwise be counted again.
  for (const Case& c : cases) {
    alice.tap->Clear();
    alice.peers.Clear();
    alice.Answer(FromText<MDBMediaMessage>(c.answer));
    ExpectPosts(alice, c.posts, c.what);
    const std::vector<MIMTransMessage> forwards = alice.peers.Forwards();
    // Guards the indexing of c.forwards in the loop below, and fails a case in which a forward is
    // missing or one too many is sent.
    ASSERT_EQ(forwards.size(), c.forwards.size()) << c.what;
    for (std::size_t i = 0; i < forwards.size(); ++i) {
      // The outer message names alice as the sender and one receiver, so a record for two invitees
      // arrives here as two separate messages.
      EXPECT_EQ(forwards[i].eimtype(), IMDATATYPE_GROUP) << c.what;
      EXPECT_EQ(forwards[i].nuserid(), kAlice) << c.what;
      EXPECT_EQ(forwards[i].ndstuserid(), c.forwards[i].first) << c.what;
      MDBMediaMessage carried;
      // The group record travels serialized inside the extension field. The partial form of
      // parsing is used because these records need not have all required fields set.
      EXPECT_TRUE(carried.ParsePartialFromString(forwards[i].sextendmsg())) << c.what;
      EXPECT_TRUE(SameMessage(FromText<MDBMediaMessage>(c.forwards[i].second), carried)) << c.what;
    }
  }
  // A record that does not parse is dropped whole.
  alice.tap->Clear();
  // Handed over as raw bytes with an explicit length, since a message object could not produce a
  // record that fails to parse. That is also why the receive message is invoked directly and not
  // through Answer.
  ParamXml damaged;
  damaged.AddBytes("\x22\x05\x08", 3);
  alice.bus.Invoke(msg::kRecvDBMediaMsg, damaged.ToString());
  alice.Settle();
  // An empty expectation holds only if not a single event was raised from the part that came
  // before the damage.
  ExpectPosts(alice, {}, "damaged");
}

// A forwarded or relayed record acts only for its addressee and only when
// its sender is the user it names as acting; the legitimate form passes.
TEST_F(ClanvoRecords, PeerAndServerRecordsActOnlyWhereTheyBelong) {
  // The accepter is the source and alice the destination, the inviter who is to be told. Changing
  // the accepter against the sender is what separates the valid case from the forged one.
  auto acceptBy = [&](std::int64_t accepter) {
    return FromText<MDBMediaMessage>(
        Manager(3,
                "eGroupManagerType: EGROUPMANAGERTYPE_ACCEPTINVITE mAcceptInviteGroupMsg { mCrowdGroupMsg { "
                "mGroupBaseMsg { nGroupID: 600 } } nSrcUserID: " +
                    std::to_string(accepter) + " nDstUserID: " + A + " bResult: true }"));
  };
  // Sets the sender and the receiver of the outer message independently of the record inside, so
  // that a case can make them disagree. The type defaults to group data; one case passes the
  // status type to show that the same record is then ignored.
  auto peer = [](std::int64_t from, std::int64_t to, const MDBMediaMessage& record,
                 int type = IMDATATYPE_GROUP) {
    MIMTransMessage m;
    m.set_eimtype(static_cast<EIMDATATYPE>(type));
    m.set_nuserid(from);
    m.set_ndstuserid(to);
    m.set_sextendmsg(record.SerializePartialAsString());
    return m;
  };
  const std::string accepted = "21012\ti:3\tl:600\tl:" + B;
  // A valid acceptance from a peer is also passed on to the database. The expected text is made
  // from the input record itself, so the group operation must arrive there unchanged.
  const std::string relay = "189 eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { " +
                            acceptBy(kBob).mgroupopermsg().ShortDebugString() + " }";
  struct PeerCase {
    const char* what;
    MIMTransMessage record;
    std::vector<std::string> posts;
  };
  // Sender, receiver and type are those of the valid case; only the contents are replaced, so the
  // dropped record can be due to nothing else.
  MIMTransMessage damaged = peer(kBob, kAlice, acceptBy(kBob));
  damaged.set_sextendmsg("\x22\x03\x08");
  // Three identities have to agree: the receiver must be alice, and the sender must be the
  // accepter named in the record. With carol sending a record in which bob accepts, nothing
  // happens. The leave record is dropped although bob sends it and it names bob, because that
  // operation is not taken from peers.
  const PeerCase peers[] = {
      {"the accepter's own record to me", peer(kBob, kAlice, acceptBy(kBob)), {accepted, relay}},
      {"addressed to someone else", peer(kBob, kCarol, acceptBy(kBob)), {}},
      {"sent by someone who is not the accepter", peer(kCarol, kAlice, acceptBy(kBob)), {}},
      {"an operation that names nobody acting",
       peer(kBob, kAlice,
            FromText<MDBMediaMessage>(Manager(3,
                                              "eGroupManagerType: EGROUPMANAGERTYPE_LEAVE mLeaveGroupMsg { "
                                              "nGroupID: 600 nUserID: " +
                                                  B + " }"))),
       {}},
      {"another IM data type", peer(kBob, kAlice, acceptBy(kBob), IMDATATYPE_STATUS), {}},
      {"a group record that does not parse", damaged, {}},
  };
  for (const PeerCase& c : peers) {
    alice.tap->Clear();
    alice.Peer(c.record);
    ExpectPosts(alice, c.posts, c.what);
  }

  // Builds what the signalling server would deliver: a group message whose operation is copied out
  // of a complete crowd record. The outer database type that Manager writes is lost here, so the
  // relayed 189 records have to get it again.
  auto envelope = [](const std::string& manager) {
    QuarvMessage e = palvo::proto::MakeEnvelope(EMESSAGETYPE_GROUP, BT_IM);
    *e.mutable_mgroupopermsg() = FromText<MDBMediaMessage>(Manager(3, manager)).mgroupopermsg();
    return e;
  };
  // Takes the creator field as text, so that an empty string leaves it out altogether. Carol is
  // the applicant in each case.
  auto applyNaming = [&](const std::string& creator) {
    return envelope(
        "eGroupManagerType: EGROUPMANAGERTYPE_APPLY mApplyGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { "
        "nGroupID: 600 " +
        creator + " } } mUserBaseMsg { nUserID: " + C + " } sAddInfo: 'hi' }");
  };
  // Carol is the one who decides; the parameter is the applicant, the only user for whom the
  // record should have an effect.
  auto acceptFor = [&](const std::string& applicant) {
    return envelope(
        "eGroupManagerType: EGROUPMANAGERTYPE_ACCEPTAPPLY mAcceptApplyGroupMsg { mCrowdGroupMsg { "
        "mGroupBaseMsg { nGroupID: 600 } } mSrcUserBaseMsg { nUserID: " +
        C + " } mDstUserBaseMsg { nUserID: " + applicant + " } }");
  };
  // In a refusal the applicant is a plain id, not a user record as in an acceptance, so the check
  // for the addressee has to read a different field.
  auto refuseFor = [&](const std::string& applicant) {
    return envelope(
        "eGroupManagerType: EGROUPMANAGERTYPE_REFUSEAPPLY mRefuseApplyGroupMsg { mCrowdGroupMsg { "
        "mGroupBaseMsg { nGroupID: 600 } } mSrcUserBaseMsg { nUserID: " +
        C + " } nDstUserID: " + applicant + " sReason: 'no' }");
  };
  // Expected for an application naming alice as creator and also for one naming nobody; only a
  // creator known to be someone else stops it.
  const std::string application = "21015\ti:3\tl:600\ts:<user id='" + C + "'/>\ts:hi";
  struct EnvelopeCase {
    const char* what;
    QuarvMessage envelope;
    std::vector<std::string> posts;
  };
  // Decisions on alice's own application arrive from the server and are then written to the
  // database as a 189 record, after her events. Decisions for bob leave no trace at all, neither
  // event nor record.
  const EnvelopeCase envelopes[] = {
      {"an application to my crowd", applyNaming("mCreateUserBaseMsg { nUserID: " + A + " }"), {application}},
      {"an application naming no creator", applyNaming(""), {application}},
      {"an application to someone else's crowd",
       applyNaming("mCreateUserBaseMsg { nUserID: " + B + " }"),
       {}},
      {"my application accepted",
       acceptFor(A),
       {"21016\ti:3\ts:<crowd id='600'/>", "21006\ti:3\tl:0\tl:600\ts:<crowd id='600'/>",
        "157\ts:600\ts:127.0.0.1\ti:9999",
        "189 eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { " +
            acceptFor(A).mgroupopermsg().ShortDebugString() + " }"}},
      {"someone else's application accepted", acceptFor(B), {}},
      {"someone else's application refused", refuseFor(B), {}},
      {"my application refused",
       refuseFor(A),
       {"21017\ti:3\ts:<crowd id='600'/>\ts:no", "189 eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { " +
                                                     refuseFor(A).mgroupopermsg().ShortDebugString() + " }"}},
  };
  for (const EnvelopeCase& c : envelopes) {
    alice.tap->Clear();
    alice.PostEnvelope(c.envelope);
    ExpectPosts(alice, c.posts, c.what);
  }
}

// Follows crowd files through upload, listing and deletion on one client. The steps build on each
// other: f-1 is uploaded twice, once failing and once finishing, and the delete part relies on the
// uploaders learned from the answers just before it.
TEST_F(ClanvoRecords, CrowdFiles) {
  // A reference into the crowd's own object (type 3), so the count read later is that of the live
  // table of running uploads.
  CGroupFile& files = *alice.Oper(3).GetGroupFile();
  // Without a file server the transfer ends at once with an error.
  alice.Request(msg::kFileTransUploadFile,
                ParamXml().AddInt(3).AddLongLong(600).AddString("<file id='f-1' name='/home/a/x.txt'/>"));
  // SetUp configures only type 6, so there is no file server yet. The failure comes back through
  // the same 21108 event as a broken transfer, with 301 as its code, and no upload may remain
  // counted.
  ExpectPosts(alice, {"21108\ts:f-1\ti:301\ti:1"}, "no file server");
  EXPECT_EQ(files.UploadCount(), 0u);

  // Adds the file server as type 3; the chat port is given again along with it. From here on an
  // upload really starts.
  alice.Configure({{3, 8080}, {6, kChatPort}});
  alice.tap->Clear();
  alice.Request(msg::kFileTransUploadFile,
                ParamXml().AddInt(3).AddLongLong(600).AddString("<file id='f-1' name='/home/a/x.txt'/>"));
  // Asserts the count before element 0 is read, so a missing post ends the test instead of reading
  // past the end.
  ASSERT_EQ(alice.Of(msg::kSendFile).size(), 1u);
  // The file id appears twice, followed by the full local path. Pointers are recorded as "null" or
  // "ptr" and not by value, which keeps the line the same from run to run.
  EXPECT_EQ(alice.Of(msg::kSendFile)[0].text, "147\ts:f-1\ts:f-1\ts:/home/a/x.txt\ti:4\tl:0\tp:null\tp:ptr");
  EXPECT_EQ(files.UploadCount(), 1u);
  // A failure of that transfer forgets it and closes its channel; a late end records nothing.
  alice.tap->Clear();
  // f-1, 415 and 1 are the values expected again in the 21108 line further down, next to the 146
  // that closes the transfer's channel.
  alice.Request(msg::kOnFileTransFailure, ParamXml().AddString("f-1").AddInt(415).AddInt(1));
  EXPECT_EQ(files.UploadCount(), 0u);
  // The end of a successful transfer: id, path, size 3 and download address. It is sent twice in
  // this test, first after the failure, where it must do nothing, and then for a running upload,
  // where it must produce the record.
  const std::string end = ParamXml()
                              .AddString("f-1")
                              .AddString("/home/a/x.txt")
                              .AddLongLong(3)
                              .AddInt(1)
                              .AddString("http://h/f-1")
                              .AddInt(4)
                              .AddPointer(nullptr)
                              .ToString();
  alice.Request(msg::kEndTransFile, end);
  // No 189 here: since the failure removed f-1 from the running uploads, the end that follows
  // finds nothing to record.
  ExpectPosts(alice, {"21108\ts:f-1\ti:415\ti:1", "146\ts:f-1"}, "failed upload");

  // A finished upload is recorded under its file's own name, then its channel closes.
  alice.Request(msg::kFileTransUploadFile,
                ParamXml().AddInt(3).AddLongLong(600).AddString("<file id='f-1' name='/home/a/x.txt'/>"));
  // Cleared only after the upload has started, so that its kSendFile post does not appear among
  // the results of the finish.
  alice.tap->Clear();
  // The end of a transfer the module never started, f-9: it must be ignored, and it must not
  // disturb f-1, which is still running.
  alice.Request(msg::kEndTransFile, ParamXml()
                                        .AddString("f-9")
                                        .AddString("/home/a/x.txt")
                                        .AddLongLong(3)
                                        .AddInt(1)
                                        .AddString("")
                                        .AddInt(1)
                                        .AddPointer(nullptr));
  alice.Request(msg::kEndTransFile, end);
  // The record takes x.txt from the path /home/a/x.txt, and the size and address from the end
  // message. The 189 comes before the 146, so the file is recorded before its channel closes.
  ExpectPosts(
      alice,
      {"189 eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_FILE "
       "eGroupType: EGROUPTYPE_CROWDGROUP mGroupFileMsg { eMgrOperType: EMGROPERTYPE_ADD nGroupID: 600 "
       "mGroupAddFileMsg { mFileDescMsg { sFileName: 'x.txt' sFileID: 'f-1' nFileSize: 3 sDownURL: "
       "'http://h/f-1' nUpLoadUserID: " +
           A + " eEncrypttype: EENCRYPTTYPE_NULL } } } }",
       "146\ts:f-1"},
      "finished upload");
  // A finished upload must leave the table just as a failed one does.
  EXPECT_EQ(files.UploadCount(), 0u);

  // List: the record; the lists and additions of the database teach who
  // uploaded what.
  alice.tap->Clear();
  // Of these three requests only the first may have an effect: files belong to crowds, so listing
  // for a discussion (5) and uploading to a conference group (4) are ignored.
  alice.Request(msg::kFileTransEnumGroupFiles, ParamXml().AddInt(3).AddLongLong(600));
  alice.Request(msg::kFileTransEnumGroupFiles, ParamXml().AddInt(5).AddLongLong(700));
  alice.Request(msg::kFileTransUploadFile,
                ParamXml().AddInt(4).AddLongLong(1).AddString("<file id='f' name='n'/>"));
  ExpectPosts(
      alice,
      {"189 eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_FILE "
       "eGroupType: EGROUPTYPE_CROWDGROUP mGroupFileMsg { eMgrOperType: EMGROPERTYPE_GET nGroupID: 600 "
       "mGroupGetFileMsg {} } }"},
      "list");
  // The two answers teach by different ways: bob as uploader of f-2 comes from a list, alice as
  // uploader of f-1 from an addition.
  alice.tap->Clear();
  alice.Answer(FromText<MDBMediaMessage>(
      "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_FILE eGroupType: "
      "EGROUPTYPE_CROWDGROUP mGroupFileMsg { eMgrOperType: EMGROPERTYPE_GET nGroupID: 600 mGroupGetFileMsg "
      "{ mFileDescMsgList { sFileID: 'f-2' nUpLoadUserID: " +
      B + " } } } }"));
  alice.Answer(FromText<MDBMediaMessage>(
      "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_FILE eGroupType: "
      "EGROUPTYPE_CROWDGROUP mGroupFileMsg { eMgrOperType: EMGROPERTYPE_ADD nGroupID: 600 mGroupAddFileMsg { "
      "mFileDescMsg { sFileID: 'f-1' sFileName: 'x.txt' nFileSize: 3 nUpLoadUserID: " +
      A + " } } } }"));
  // A list becomes one 21020 event with all its files, an addition one 21018 with a single file.
  // Fields that the answer did not set, such as the name of f-2, are absent from the XML and not
  // written empty.
  ExpectPosts(alice,
              {"21020\ti:3\tl:600\ts:<filelist><file id='f-2' uploader='" + B + "'/></filelist>",
               "21018\ti:3\tl:600\ts:<file id='f-1' name='x.txt' size='3' uploader='" + A + "'/>"},
              "file answers");

  // Delete: alice uploaded f-1, bob f-2, and the crowd is not alice's: only
  // f-1's record goes, and 21019 waits for the database's answer.
  alice.tap->Clear();
  alice.Request(msg::kFileTransDeleteGroupFile, ParamXml().AddInt(3).AddLongLong(600).AddString("f-2"));
  alice.Request(msg::kFileTransDeleteGroupFile, ParamXml().AddInt(3).AddLongLong(600).AddString("f-1"));
  // f-9 was in no answer, so its uploader is unknown, and an unknown uploader counts as a refusal.
  alice.Request(msg::kFileTransDeleteGroupFile, ParamXml().AddInt(3).AddLongLong(600).AddString("f-9"));
  // Used both as the expected request and as the database's answer, since the answer repeats the
  // record that was sent.
  const std::string deleteRecord =
      "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_FILE "
      "eGroupType: EGROUPTYPE_CROWDGROUP mGroupFileMsg { eMgrOperType: EMGROPERTYPE_DEL nGroupID: 600 "
      "mGroupDelFileMsg { sFileID: 'f-1' } } }";
  ExpectPosts(alice, {"189 " + deleteRecord}, "delete");
  alice.tap->Clear();
  // Only now may 21019 appear. The first answer uses up the pending delete, so the second finds
  // none and stays silent; the expectation below therefore holds exactly one event.
  alice.Answer(FromText<MDBMediaMessage>(deleteRecord));
  // A second answer, or one for a delete never asked for, changes nothing.
  alice.Answer(FromText<MDBMediaMessage>(deleteRecord));
  ExpectPosts(alice, {"21019\ti:3\tl:600\ts:f-1"}, "delete answered");
}

}  // namespace

namespace {

// A core that notes every registration before the real bus takes it.
class RegistrationLog : public CoreInterface {
 public:
  // Keeps a reference and owns nothing, so the real bus must be declared before this object and
  // outlive it.
  explicit RegistrationLog(CoreInterface& bus) : m_bus(bus) {}
  bool Init() override { return m_bus.Init(); }
  void Uninit() override { m_bus.Uninit(); }
  int Invoke(int id, const std::string& params) override { return m_bus.Invoke(id, params); }
  int Invoke(int id, const char* params) override { return m_bus.Invoke(id, params); }
  bool CreateThreadPool(int index, int workers) override { return m_bus.CreateThreadPool(index, workers); }
  bool DeleteThreadPool(int index) override { return m_bus.DeleteThreadPool(index); }
  // Passed on unchanged like the other calls that are not registrations; only the three Register
  // functions leave a note.
  void Post(int id, const std::string& params, bool force, int pool) override {
    m_bus.Post(id, params, force, pool);
  }
  void Post(int id, const char* params, bool force, int pool) override {
    m_bus.Post(id, params, force, pool);
  }
  void Dispatch(int id, int filter, const char* params, bool force, int pool) override {
    m_bus.Dispatch(id, filter, params, force, pool);
  }
  // A plain registration is noted with filter 0, the same form that a filtered one with filter 0
  // would give. The result of the real bus is returned, so the module sees its usual behaviour.
  int Register(int id, hubrix::Handler handler, void* context, const char* name, int pool) override {
    Note(id, 0, name, pool);
    return m_bus.Register(id, handler, context, name, pool);
  }
  void Unregister(int id, hubrix::Handler handler, void* context) override {
    m_bus.Unregister(id, handler, context);
  }
  int RegisterFiltered(int id, int filter, hubrix::Handler handler, void* context, const char* name,
                       int pool) override {
    Note(id, filter, name, pool);
    return m_bus.RegisterFiltered(id, filter, handler, context, name, pool);
  }
  // Packs filter and envelope into one number: filter 2 with envelope 14 is noted as 214. This
  // stays unambiguous only for envelopes below 100. The oper argument is passed on but not noted,
  // so a change to it would go unnoticed here.
  int RegisterEx(int id, int filter, int envelope, int oper, hubrix::Handler handler, void* context,
                 const char* name, int pool) override {
    Note(id, filter * 100 + envelope, name, pool);
    return m_bus.RegisterEx(id, filter, envelope, oper, handler, context, name, pool);
  }
  // "<id>/<filter>:<name>@<pool>", in registration order.
  std::vector<std::string> notes;

 private:
  // The name is appended as a C string and so must not be null; it is copied into the note, which
  // therefore does not depend on the caller's pointer staying valid.
  void Note(int id, int filter, const char* name, int pool) {
    notes.push_back(std::to_string(id) + "/" + std::to_string(filter) + ":" + name + "@" +
                    std::to_string(pool));
  }
  CoreInterface& m_bus;
};

// Compares the complete list of registrations, with ids, filters, names and pools, in the order in
// which Initialize makes them. Adding, dropping or moving a single handler in the module requires
// the same change here.
TEST(ClanvoModule, RegistersItsTableInOrderWithItsNames) {
  hubrix::HubrixImpl bus;
  // The pool must exist before the module is initialized on this bus; an assertion makes sure the
  // rest does not run without it.
  ASSERT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
  RegistrationLog log(bus);
  {
    // The inner scope ends the module's life before the log and the bus, through which it is
    // registered, are gone.
    CClanvo clanvo;
    ASSERT_TRUE(clanvo.Initialize(&log));
    // Each group object: login, media configuration, disconnect, proxy
    // settings, then (after the crowd's files) its two heartbeat handlers.
    const std::vector<std::string> object = {"102/202:CGlobalController::OnRecvMessageLogin@0",
                                             "102/214:CGlobalController::OnRecvMessageGetMediaConfig@0",
                                             "20001/0:CGlobalController::SignalDisConnect@0",
                                             "107/0:CMediaController::OnUseProxy@0"};
    // The order expected is the object with heartbeat filter 10, then the one with filter 9, then
    // the module's own table: 4 + 2, then 4 + 8 + 2, then 15, which makes 35 entries.
    std::vector<std::string> expected = object;
    expected.push_back("185/10:CDissGroupOper::SendHeartBeat@0");
    expected.push_back("186/10:CDissGroupOper::OnHeartBeatOverTime@0");
    expected.insert(expected.end(), object.begin(), object.end());
    // The crowd's file object registers for login, media configuration and disconnect under the
    // same names as the group objects, but not for the proxy settings; its five file handlers
    // follow. The whole block comes between the crowd object's base handlers and its heartbeats.
    const std::vector<std::string> files = {"102/202:CGlobalController::OnRecvMessageLogin@0",
                                            "102/214:CGlobalController::OnRecvMessageGetMediaConfig@0",
                                            "20001/0:CGlobalController::SignalDisConnect@0",
                                            "11014/0:CGroupFile::GroupUploadFile@0",
                                            "11016/0:CGroupFile::DelGroupFile@0",
                                            "11017/0:CGroupFile::GetGroupFileInfo@0",
                                            "153/0:CGroupFile::UploadFinished@0",
                                            "21108/0:CGroupFile::UploadFailed@0"};
    expected.insert(expected.end(), files.begin(), files.end());
    expected.push_back("185/9:CDissGroupOper::SendHeartBeat@0");
    expected.push_back("186/9:CDissGroupOper::OnHeartBeatOverTime@0");
    // The module's own handlers come last, after both group objects. The final 102 entry has
    // filter 0, whereas the objects above registered 102 with a filter and an envelope.
    for (const char* row :
         {"11001/0:CClanvo::CreateGroup@0", "11004/0:CClanvo::DelGroup@0",
          "11006/0:CClanvo::InviteJoinGroup@0", "11013/0:CClanvo::DelGroupUser@0",
          "11005/0:CClanvo::LeaveGroup@0", "11003/0:CClanvo::ModifyGroupInfo@0",
          "11008/0:CClanvo::AcceptInviteJoinGroup@0", "11009/0:CClanvo::RefuseInviteJoinGroup@0",
          "11010/0:CClanvo::ApplyJoinGroup@0", "11011/0:CClanvo::AcceptApplyJoinGroup@0",
          "11025/0:CCrowdController::SearchGroup@0", "11012/0:CClanvo::RefuseApplyJoinGroup@0",
          "190/0:CClanvo::OnRecvDBMediaMsg@0", "109/0:CClanvo:OnRecvIMStatusMessage@0",
          "102/0:CClanvo::OnRecvMessage@0"})
      expected.push_back(row);
    // Comparing whole vectors catches a wrong order and an extra registration as well as a missing
    // one.
    EXPECT_EQ(log.notes, expected);
    // Called while the log and the bus are still alive, so that the module can still reach them
    // when it shuts down.
    clanvo.Uninitialize();
  }
  bus.Uninit();
}

}  // namespace
