// The group channels against the stand-in's media role: when they open and
// close over a login session, what a received record does (and that a
// record about another group does nothing), and the heartbeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ClanvoTestSupport.h"
#include "CrowdGroupOper.h"
#include "MediaRoleIds.h"
#include "StandinClient.h"

namespace {

using namespace clanvotest;

constexpr int kChatRelayPort = 9999;

// The database's list of my groups of a type; each with its creator when given.
MDBMediaMessage GroupList(int groupType, const std::vector<std::int64_t>& ids, std::int64_t creator = 0) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* operation = answer.mutable_mgroupopermsg();
  operation->set_egroupopertype(EGROUPOPERTYPE_GET);
  operation->set_egrouptype(static_cast<EGROUPTYPE>(groupType));
  operation->mutable_mgetgroupmsg()->set_egetgrouptype(EGETGROUPTYPE_LIST);
  MGetGroupListMessage* list = operation->mutable_mgetgroupmsg()->mutable_mgetgrouplistmsg();
  for (std::int64_t id : ids) {
    MGroupBaseMessage* base = groupType == EGROUPTYPE_CROWDGROUP
                                  ? list->add_mcrowdgroupmsglist()->mutable_mgroupbasemsg()
                                  : list->add_mdiscussiongroupmsglist()->mutable_mgroupbasemsg();
    base->set_ngroupid(id);
    if (creator != 0) base->mutable_mcreateuserbasemsg()->set_nuserid(creator);
  }
  return answer;
}

class ClanvoChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "media"}, {"mode", "silent"}})["ok"].Bool());
    alice.LogIn();
    alice.Configure({{9, server.Port("media")}, {10, server.Port("media")}, {6, kChatRelayPort}});
  }
  bool WaitOpen(const std::vector<std::vector<std::string>>& expected) {
    return clanvotest::WaitOpenMediaIds(server, expected);
  }
  // The group channel records the stand-in received on a connection.
  std::vector<MGroupTransMessage> Records(int connection) {
    std::vector<MGroupTransMessage> records;
    for (const standin::ReceivedFrame& f : server.Received(connection)) {
      MGroupTransMessage record;
      EXPECT_TRUE(record.ParsePartialFromString(f.data));
      records.push_back(record);
    }
    return records;
  }
  bool Inject(const std::string& mediaId, const MGroupTransMessage& record) {
    return server
               .Command({{"cmd", "inject"},
                         {"role", "media"},
                         {"media_id", mediaId},
                         {"hex", standin::json::ToHex(record.SerializePartialAsString())}})["sent"]
               .Int() > 0;
  }

  standin::StandinProcess server{{"media"}};
  Client alice{kAlice};
};

// A signalling drop closes every group channel; nothing (a late list, a
// group joined, a reconnect, the next login itself) opens one before the
// next login's group list.
TEST_F(ClanvoChannels, ADropClosesChannelsUntilTheNextLoginsGroupList) {
  CBaseGroupOper& crowds = alice.Oper(3);
  alice.Answer(GroupList(3, {600, 601}));
  alice.Answer(GroupList(5, {700}));
  // Two crowds on one relay share one connection; the discussion has its own object's.
  ASSERT_TRUE(WaitOpen({{"600", "601"}, {"700"}}));

  alice.Disconnect();
  ASSERT_TRUE(WaitOpen({}));
  EXPECT_FALSE(crowds.SessionOpen());
  alice.Answer(GroupList(3, {600, 601}));
  alice.Answer(FromText<MDBMediaMessage>(
      "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_MANAGER "
      "eGroupType: "
      "EGROUPTYPE_DISCUSSION mGroupManagerMsg { eGroupManagerType: EGROUPMANAGERTYPE_CREATE mCreateGroupMsg "
      "{ "
      "mDiscussionGroupMsg { mGroupBaseMsg { nGroupID: 702 } } nSrcUserID: 0 bResult: 1 } } }"));
  crowds.reCreateMediaChannel("600", "127.0.0.1", server.Port("media"));
  EXPECT_FALSE(crowds.HasChannel("600"));
  EXPECT_FALSE(alice.Oper(5).HasChannel("702"));
  EXPECT_TRUE(alice.Of(msg::kCreateChatChannel).empty()) << "no chat channel either";

  alice.LogIn();
  EXPECT_FALSE(crowds.HasChannel("600"));
  const std::size_t connections = server.Connections("media").size();
  EXPECT_EQ(connections, 2u);
  alice.Answer(GroupList(3, {601}));
  ASSERT_TRUE(WaitOpen({{"601"}}));
  EXPECT_EQ(server.Connections("media").size(), 3u);
}

// The group lists can come before the media configuration (they arrive on
// another connection): the session's channels open once it has come; those
// of a session that ended meanwhile do not.
TEST_F(ClanvoChannels, ChannelsListedBeforeTheConfigurationOpenWhenItComes) {
  Client bob{kBob};
  CBaseGroupOper& crowds = bob.Oper(3);
  bob.LogIn();
  bob.Answer(GroupList(3, {600}));
  bob.Disconnect();
  bob.LogIn();
  bob.Answer(GroupList(3, {601}));
  EXPECT_FALSE(crowds.HasChannel("601"));
  bob.Configure({{9, server.Port("media")}});
  ASSERT_TRUE(WaitOpen({{"601"}}));
  EXPECT_FALSE(crowds.HasChannel("600"));
}

// A crowd object that runs a step at the signalling drop, after the login
// data is cleared and before the object closes its session: where a
// reconnect on an I/O thread (a server close) can land.
class CrowdsAtTheDrop : public CCrowdGroupOper {
 public:
  using CCrowdGroupOper::CCrowdGroupOper;
  ~CrowdsAtTheDrop() override { Shutdown(); }
  void onSignalDisConnect() override {
    if (atDrop) atDrop();
    CCrowdGroupOper::onSignalDisConnect();
  }
  std::function<void()> atDrop;
};

// A server close handled while the drop is under way reopens nothing, and
// an apply built then names the session's user, never user 0.
TEST_F(ClanvoChannels, AReopenDuringTheDropOpensNothing) {
  CrowdsAtTheDrop crowds(&alice.bus);
  // Its own login and configuration: it subscribed after the fixture's.
  alice.LogIn();
  alice.Configure({{9, server.Port("media")}});
  crowds.CreateGroupChannel(600);
  ASSERT_TRUE(WaitOpen({{"600"}}));

  MGroupTransMessage apply;
  bool reopened = true;
  crowds.atDrop = [&] {
    std::string bytes;
    crowds.vGetConnectData("601", bytes);
    EXPECT_TRUE(apply.ParsePartialFromString(bytes));
    crowds.reCreateMediaChannel("601", "127.0.0.1", server.Port("media"));
    reopened = crowds.HasChannel("601");
  };
  alice.Disconnect();
  EXPECT_FALSE(reopened);
  EXPECT_EQ(apply.mroutertablemsg().nuserid(), kAlice);
  ASSERT_TRUE(WaitOpen({}));
  EXPECT_EQ(server.Connections("media").size(), 1u);
}

TEST_F(ClanvoChannels, ReceivedRecordsActOnlyForOurGroups) {
  // Both crowds are user 9's.
  alice.Answer(GroupList(3, {600, 601}, 9));
  ASSERT_TRUE(WaitOpen({{"600", "601"}}));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kHeartBeatStart));
  alice.tap->Clear();

  // A record about a group whose channel this is not: dropped.
  MGroupTransMessage foreign = FromText<MGroupTransMessage>(
      "sMediaID: '999' eGroupType: EGROUPTYPE_CROWDGROUP eGroupTransType: EGROUPTRANSOPERTYPE_MEMBER "
      "mMemberMsg { "
      "eMemberOperType: EMEMBEROPERTYPE_DEL mMemberDelMsg { nSrcUserID: 1 nDstUserID: " +
      std::to_string(kAlice) + " } }");
  ASSERT_TRUE(Inject("600", foreign));
  MGroupTransMessage beat;
  beat.set_bheartbeat(true);
  ASSERT_TRUE(Inject("600", beat));
  // Three users enter: three 21001 and three 114, in list order.
  ASSERT_TRUE(
      Inject("600", FromText<MGroupTransMessage>(
                        "sMediaID: '600' eGroupType: EGROUPTYPE_CROWDGROUP eGroupTransType: "
                        "EGROUPTRANSOPERTYPE_MEMBER mMemberMsg { eMemberOperType: EMEMBEROPERTYPE_ENTER "
                        "mMemberEnterMsg { mUserBaseMsgList { nUserID: 1 } mUserBaseMsgList { nUserID: 2 } "
                        "mUserBaseMsgList { nUserID: 3 } } }")));
  ASSERT_TRUE(alice.tap->WaitCount(msg::kCreateIMChannel, 3));
  // A member adds a file; another deletes it, and a file this client never
  // heard of. The known one is believed once the database's list, asked
  // for then, no longer holds it: 21019, and a download of it is cancelled.
  ASSERT_TRUE(
      Inject("600", FromText<MGroupTransMessage>(
                        "sMediaID: '600' eGroupTransType: EGROUPTRANSOPERTYPE_FILE mGroupFileMsg { "
                        "eMgrOperType: EMGROPERTYPE_ADD nGroupID: 600 mGroupAddFileMsg { mFileDescMsg { "
                        "sFileID: 'f-1' nUpLoadUserID: 2 } } }")));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kOnGroupFileAdded));
  for (const char* id : {"f-0", "f-1"})
    ASSERT_TRUE(Inject("600", FromText<MGroupTransMessage>(
                                  std::string("sMediaID: '600' eGroupTransType: EGROUPTRANSOPERTYPE_FILE "
                                              "mGroupFileMsg { eMgrOperType: EMGROPERTYPE_DEL nGroupID: 600 "
                                              "mGroupDelFileMsg { sFileID: '") +
                                  id + "' } }")));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kSendDBMediaMsg));
  const auto asked = alice.Of(msg::kSendDBMediaMsg);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(SameMessage(
      FromText<MDBMediaMessage>("eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: "
                                "EGROUPOPERTYPE_FILE eGroupType: EGROUPTYPE_CROWDGROUP mGroupFileMsg { "
                                "eMgrOperType: EMGROPERTYPE_GET nGroupID: 600 mGroupGetFileMsg {} } }"),
      Recorded<MDBMediaMessage>(asked[0])));
  alice.Answer(FromText<MDBMediaMessage>(
      "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_FILE eGroupType: "
      "EGROUPTYPE_CROWDGROUP mGroupFileMsg { eMgrOperType: EMGROPERTYPE_GET nGroupID: 600 mGroupGetFileMsg "
      "{} } }"));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kFileTransCloseRecvFile));
  // Removed by carol, who is a member but not the creator: nothing. Removed
  // by user 9, the creator: 21003, the channel and the chat channel close;
  // 601 stays.
  MGroupTransMessage byMember = foreign;
  byMember.set_smediaid("600");
  byMember.mutable_mmembermsg()->mutable_mmemberdelmsg()->set_nsrcuserid(kCarol);
  ASSERT_TRUE(Inject("600", byMember));
  MGroupTransMessage kicked = foreign;
  kicked.set_smediaid("600");
  kicked.mutable_mmembermsg()->mutable_mmemberdelmsg()->set_nsrcuserid(9);
  ASSERT_TRUE(Inject("600", kicked));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kCloseChatChannel));
  ASSERT_TRUE(WaitOpen({{"601"}}));
  std::vector<std::string> seen;
  for (const testrec::Line& line : alice.tap->Lines())
    if (line.id != msg::kGetProperty && line.id != msg::kSendDBMediaMsg) seen.push_back(line.text);
  const std::vector<std::string> expected = {"188\ts:EMEDIATYPE_CROWD",
                                             "188\ts:EMEDIATYPE_CROWD",
                                             "188\ts:EMEDIATYPE_CROWD",
                                             "21001\ti:3\tl:600\ts:<user id='1'/>",
                                             "114\tl:1",
                                             "21001\ti:3\tl:600\ts:<user id='2'/>",
                                             "114\tl:2",
                                             "21001\ti:3\tl:600\ts:<user id='3'/>",
                                             "114\tl:3",
                                             "188\ts:EMEDIATYPE_CROWD",
                                             "21018\ti:3\tl:600\ts:<file id='f-1' uploader='2'/>",
                                             "188\ts:EMEDIATYPE_CROWD",
                                             "188\ts:EMEDIATYPE_CROWD",
                                             "21020\ti:3\tl:600\ts:<filelist/>",
                                             "21019\ti:3\tl:600\ts:f-1",
                                             "11105\ts:f-1",
                                             "188\ts:EMEDIATYPE_CROWD",
                                             "188\ts:EMEDIATYPE_CROWD",
                                             "21003\ti:3\tl:600\tl:9",
                                             "158\ts:600"};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(alice.Oper(3).HasChannel("600"));
  // Its release went out on the shared connection.
  const std::vector<MGroupTransMessage> records = Records(server.Connections("media")[0].id);
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(SameMessage(
      FromText<MGroupTransMessage>("mRouterTableMsg { eRouterType: EROUTERTYPE_RELEASE nUserID: " +
                                   std::to_string(kAlice) + " sMediaIDList: '600' bServer: false }"),
      records.back()));
}

// In a crowd of my own, a removal that names me as the remover is the
// removal of the user it names, not mine: 21002 for that user, and the
// channel stays; one that names me as removed by another member does nothing.
TEST_F(ClanvoChannels, ARemovalByMeIsTheOtherUsersAndOnlyTheCreatorRemovesMe) {
  alice.Answer(GroupList(3, {602}, kAlice));
  ASSERT_TRUE(WaitOpen({{"602"}}));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kHeartBeatStart));
  auto removal = [](std::int64_t by, std::int64_t whom) {
    return FromText<MGroupTransMessage>(
        "sMediaID: '602' eGroupType: EGROUPTYPE_CROWDGROUP eGroupTransType: EGROUPTRANSOPERTYPE_MEMBER "
        "mMemberMsg { eMemberOperType: EMEMBEROPERTYPE_DEL mMemberDelMsg { nSrcUserID: " +
        std::to_string(by) + " nDstUserID: " + std::to_string(whom) + " } }");
  };
  alice.tap->Clear();
  ASSERT_TRUE(Inject("602", removal(kCarol, kAlice)));
  ASSERT_TRUE(Inject("602", removal(kAlice, kBob)));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kOnGroupUserDeleted));
  EXPECT_EQ(alice.Of(msg::kOnGroupUserDeleted)[0].text, "21002\ti:3\tl:602\tl:" + std::to_string(kBob));
  EXPECT_TRUE(alice.Of(msg::kOnGroupMeKicked).empty());
  EXPECT_TRUE(alice.Oper(3).HasChannel("602"));
}

TEST_F(ClanvoChannels, HeartbeatsAndATimeOutReopen) {
  alice.Answer(GroupList(5, {700}));
  ASSERT_TRUE(WaitOpen({{"700"}}));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kHeartBeatStart));
  EXPECT_EQ(alice.Of(msg::kHeartBeatStart)[0].text, "184\ti:10\ti:10\ti:5\tp:null");
  alice.Fire(msg::kHeartBeatSend, 10);
  alice.Fire(msg::kHeartBeatSend, 9);  // the crowds' tick is not the discussions'
  const int first = server.Connections("media")[0].id;
  ASSERT_TRUE(server.WaitConnections("media", [&](const auto& list) { return list[0].frames >= 2; }));
  const std::vector<MGroupTransMessage> records = Records(first);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[1].bheartbeat());
  // A time-out drops the link so that it is reopened.
  alice.Fire(msg::kHeartBeatOverTime, 10);
  // The heartbeat stops (and again when the dropped link reports its close).
  EXPECT_GE(alice.Of(msg::kHeartBeatStop).size(), 1u);
  ASSERT_TRUE(server.WaitConnections(
      "media", [&](const auto& list) { return list.size() == 2 && !list[0].open && list[1].open; }));
  ASSERT_TRUE(WaitOpen({{"700"}}));
  ASSERT_TRUE(alice.tap->WaitCount(msg::kHeartBeatStart, 2));
}

TEST_F(ClanvoChannels, TheDestroyerLeavesItsChannelOnceItsNoticeIsOut) {
  alice.Answer(GroupList(3, {600}));
  ASSERT_TRUE(WaitOpen({{"600"}}));
  // A change of the crowd is told on its channel at once.
  alice.Request(msg::kGroupModify, ParamXml().AddInt(3).AddLongLong(600).AddString("<crowd name='N'/>"));
  alice.Answer(
      FromText<MDBMediaMessage>("eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: "
                                "EGROUPOPERTYPE_MANAGER eGroupType: "
                                "EGROUPTYPE_CROWDGROUP mGroupManagerMsg { eGroupManagerType: "
                                "EGROUPMANAGERTYPE_DESTROY mDestroyGroupMsg { "
                                "nGroupID: 600 bResult: 1 } } }"));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kCloseChatChannel));
  ASSERT_TRUE(WaitOpen({}));
  const std::vector<MGroupTransMessage> records = Records(server.Connections("media")[0].id);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(SameMessage(
      FromText<MGroupTransMessage>(
          "sMediaID: '600' eGroupType: EGROUPTYPE_CROWDGROUP eGroupTransType: "
          "EGROUPTRANSOPERTYPE_GROUPMANAGER mGroupManagerMsg { eGroupManagerType: "
          "EGROUPMANAGERTYPE_MODIFY mModifyGroupMsg { mCrowdGroupMsg { mGroupBaseMsg { nGroupID: 600 "
          "sName: 'N' } } } }"),
      records[1]));
  EXPECT_TRUE(SameMessage(
      FromText<MGroupTransMessage>("sMediaID: '600' eGroupType: EGROUPTYPE_CROWDGROUP eGroupTransType: "
                                   "EGROUPTRANSOPERTYPE_GROUPMANAGER mGroupManagerMsg { eGroupManagerType: "
                                   "EGROUPMANAGERTYPE_DESTROY mDestroyGroupMsg { nGroupID: 600 } }"),
      records[2]));
  EXPECT_EQ(alice.Of(msg::kOnGroupDestroyed).size(), 1u);
}

TEST_F(ClanvoChannels, TheLeaverLeavesItsChannelOnceItsNoticeIsOut) {
  alice.Answer(GroupList(3, {600}));
  ASSERT_TRUE(WaitOpen({{"600"}}));
  alice.Request(msg::kGroupLeave, ParamXml().AddInt(3).AddLongLong(600));
  ASSERT_TRUE(alice.tap->WaitFor(msg::kCloseChatChannel));
  ASSERT_TRUE(WaitOpen({}));
  const std::vector<MGroupTransMessage> records = Records(server.Connections("media")[0].id);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(
      SameMessage(FromText<MGroupTransMessage>(
                      "sMediaID: '600' eGroupType: EGROUPTYPE_CROWDGROUP eGroupTransType: "
                      "EGROUPTRANSOPERTYPE_MEMBER mMemberMsg { eMemberOperType: EMEMBEROPERTYPE_LEAVE "
                      "mMemberLeaveMsg { nUserID: " +
                      std::to_string(kAlice) + " } }"),
                  records[1]));
}

}  // namespace
