/*
 * Checks the request, envelope and notice builders of CUserCmdSerializer and its choice of
 * connection addresses, with no bus or server involved. In the table test a row's lambda fills a
 * string, ProtocDecode turns those bytes into text for the row's message type, Flat puts that text
 * on one line, and the result is compared with the row's expected text. A second table feeds input
 * that has to be refused and looks at both the return value and the output string. The last two
 * tests stay in memory: SetUserMediaAddresses writes each party's addresses into a record, and
 * BuildConnectInfo derives a CONNECTIONINFO from it. The tests share helpers but no state, so they
 * can run in any order.
 */
#include "UserCmdSerializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ProtocDecode.h"

namespace {

using S = CUserCmdSerializer;

// Joins protoc's lines, dropping the indentation, so cases read on one line.
std::string Flat(const std::string& text) {
  // Traced on a small message: "a {", "  b: 1" and "}", each ended by a newline, first become "a {
  // b: 1 } " and then lose the last space, giving "a { b: 1 }". An empty submessage comes out as
  // "{ }", which is how the group list row spells it.
  std::string flat;
  // True at the start so that an indented first line is treated like the ones after it.
  bool lineStart = true;
  for (char c : text) {
    if (c == '\n') {
      // The newline becomes the single space that parts two fields; without it the end of one line
      // would run into the name on the next.
      flat += ' ';
      lineStart = true;
    } else if (!(lineStart && c == ' ')) {
      // Only spaces ahead of a line's first other character are dropped. Spaces further in are
      // kept, so the blanks inside a quoted value such as "from Ann" still count in the
      // comparison.
      flat += c;
      lineStart = false;
    }
  }
  while (!flat.empty() && flat.back() == ' ') flat.pop_back();
  return flat;
}

// One row of the builder table. The texts are plain pointers, which is enough because the rows are
// filled from string literals.
struct BuilderCase {
  const char* what;
  // Calls one builder with fixed arguments and lets it write to the given string. It returns
  // nothing, so rows whose builder reports success wrap the call in EXPECT_TRUE themselves.
  std::function<void(std::string&)> build;
  // The name of the outermost message in the bytes. It has to fit the builder, because the
  // serialized form does not carry its own type: a database request is read as MDBMediaMessage, a
  // user notice as MIMTransMessage.
  const char* type;
  const char* expected;  // protoc's text, lines joined
};

// The invitation from user 7 to user 5 that the two answer rows and the copy row start from. Some
// values are there to show what is dropped: an answer keeps only the id of the source user, so the
// nickname disappears, while the copy keeps it. "old reason" never shows up in an answer either:
// with no reason given sAddInfo is absent, and with an empty one it is present as "".
MManagerFriendsMessage Invitation() {
  MManagerFriendsMessage invitation;
  invitation.set_emgropertype(EMGROPERTYPE_ADD);
  invitation.mutable_msrcuserbasemsg()->set_nuserid(7);
  invitation.mutable_msrcuserbasemsg()->set_snickname("not copied");
  invitation.set_nsrcgroupid(70);
  invitation.set_ssrccomment("from Ann");
  invitation.mutable_mdstuserbasemsg()->set_nuserid(5);
  invitation.mutable_mdstuserbasemsg()->set_eauthtype(EAUTHTYPE_NEEDAUTH);
  invitation.set_saddinfo("old reason");
  return invitation;
}

// A record holding secrets that must not leave towards other users.
MUserBaseMessage Secretive() {
  MUserBaseMessage user;
  user.set_nuserid(7);
  user.set_snickname("Ann");
  user.set_spassword("hunter2");
  // The SIP record mixes a harmless number with a password. The expected texts still contain nNum:
  // 801, so a builder has to remove the password alone and may not drop the whole submessage.
  user.mutable_musersipmsg()->set_nnum(801);
  user.mutable_musersipmsg()->set_spwd("sipsecret");
  return user;
}

// Compares what each builder serializes with protoc's reading of it. The text shows presence as
// well as value: sDstComment: "" means the field was set to an empty string, whereas a field that
// was never set does not appear at all. A builder that starts setting one more field, even to its
// default, therefore fails its row.
TEST(UserCmdSerializer, BuildersDecodeToTheExpectedMessages) {
  const BuilderCase cases[] = {
      {"offline notify", [](std::string& o) { S::BuildOfflineNotifyRequest(o); }, "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_OFFLINENOTIFY"},
      {"refresh other server", [](std::string& o) { S::BuildRefreshOtherServerRequest(3, o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_REFRESHOTHERSERVER mRefrehOtherServer { nDomainID: 3 }"},
      {"member list end", [](std::string& o) { S::BuildGroupMemberEndRequest(o); }, "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_GETGROUPMEMBER mGroupMemberMsg { eGetGroupMemberOperType: "
       "EGETGROUPMEMBEROPERTYPE_END }"},
      {"public group members", [](std::string& o) { S::BuildPubGroupMembersRequest(1, 9000000001LL, o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_GETGROUPMEMBER mGroupMemberMsg { eGetGroupMemberOperType: "
       "EGETGROUPMEMBEROPERTYPE_PUBGROUP mGetPubGroupMemberMsg { nOrgID: 1 nGroupID: 9000000001 } }"},
      {"friend group members", [](std::string& o) { S::BuildFriendGroupMembersRequest(2, o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_GETGROUPMEMBER mGroupMemberMsg { eGetGroupMemberOperType: "
       "EGETGROUPMEMBEROPERTYPE_FRIENDS mGetFriendsGroupMemberMsg { nGroupID: 2 } }"},
      {"crowd members", [](std::string& o) { S::BuildCrowdMembersRequest(3, o); }, "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_GETGROUPMEMBER mGroupMemberMsg { eGetGroupMemberOperType: "
       "EGETGROUPMEMBEROPERTYPE_CROWD mGetCrowdGroupMemberMsg { nGroupID: 3 } }"},
      {"discussion members", [](std::string& o) { S::BuildDiscussionMembersRequest(4, o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_GETGROUPMEMBER mGroupMemberMsg { eGetGroupMemberOperType: "
       "EGETGROUPMEMBEROPERTYPE_DISCUSSION mGetDiscussionGroupMemberMsg { nGroupID: 4 } }"},
      {"public group list", [](std::string& o) { EXPECT_TRUE(S::BuildGroupListRequest(1, o)); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_GROUPOPER mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_GET eGroupType: "
       "EGROUPTYPE_PUBGROUP mGetGroupMsg { eGetGroupType: EGETGROUPTYPE_LIST mGetGroupListMsg { } } }"},
      {"search", [](std::string& o) { S::BuildSearchMemberRequest("an\xC3\xA9", 20, 10, o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_SEARCHMEMBER mSearchMemberMsg { sUnsharpName: \"an\\303\\251\" nStartNum: "
       "20 nSearchNum: 10 }"},
      {"create friend group", [](std::string& o) { S::BuildCreateFriendGroupRequest("Work", o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERGROUPS mManagerGroupMsg { eMgrOperType: EMGROPERTYPE_CREATE "
       "sGroupName: \"Work\" }"},
      {"destroy friend group", [](std::string& o) { S::BuildDestroyFriendGroupRequest(8, o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERGROUPS mManagerGroupMsg { eMgrOperType: EMGROPERTYPE_DESTROY "
       "nGroupID: 8 }"},
      {"modify friend group", [](std::string& o) { S::BuildModifyFriendGroupRequest(8, "Home", o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERGROUPS mManagerGroupMsg { eMgrOperType: EMGROPERTYPE_MODIFY "
       "nGroupID: 8 sGroupName: \"Home\" }"},
      {"move friend", [](std::string& o) { S::BuildMoveFriendRequest(5, 8, o); }, "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERGROUPS mManagerGroupMsg { eMgrOperType: EMGROPERTYPE_MOVE "
       "nMoveUserID: 5 nGroupID: 8 }"},
      {"get base info", [](std::string& o) { S::BuildGetBaseInfoRequest(5, o); }, "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_FRIENDDESC mFriendDescMsg { eDescMsgType: EDESCMESSAGETYPE_TYPE_GET "
       "eDescMessageFindType: EDESCMESSAGEFINDTYPE_BASE mUserBaseMsg { nUserID: 5 } }"},
      {"set base info",
       [](std::string& o) {
         // Only the id and the signature are set, and only these two appear in the expected text.
         // The builder must not fill in the others as empty values.
         MUserBaseMessage u;
         u.set_nuserid(7);
         u.set_ssign("s");
         S::BuildSetBaseInfoRequest(u, o);
       },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_FRIENDDESC mFriendDescMsg { eDescMsgType: EDESCMESSAGETYPE_TYPE_SET "
       "eDescMessageFindType: EDESCMESSAGEFINDTYPE_BASE mUserBaseMsg { nUserID: 7 sSign: \"s\" } }"},
      {"set comment", [](std::string& o) { S::BuildSetCommentRequest(7, 5, "Bob", o); }, "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_FRIENDDESC mFriendDescMsg { eDescMsgType: EDESCMESSAGETYPE_TYPE_SET "
       "eDescMessageFindType: EDESCMESSAGEFINDTYPE_COMMENT mModifyCommentMsg { nSrcUserID: 7 nDstUserID: 5 "
       "sComment: \"Bob\" } }"},
      {"friend invitation", [](std::string& o) { S::BuildFriendInviteRequest(7, 70, 5, "hi", "Bob", o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERFRIENDS mManagerFriendsMsg { eMgrOperType: EMGROPERTYPE_ADD "
       "mSrcUserBaseMsg { nUserID: 7 } mDstUserBaseMsg { nUserID: 5 } nSrcGroupID: 70 sSrcComment: \"Bob\" "
       "sAddInfo: \"hi\" }"},
      {"invitation answer without reason",
       [](std::string& o) { S::BuildFriendInviteAnswer(Invitation(), 50, true, "Ann", std::nullopt, o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERFRIENDS mManagerFriendsMsg { eMgrOperType: EMGROPERTYPE_ADD "
       "mSrcUserBaseMsg { nUserID: 7 } mDstUserBaseMsg { nUserID: 5 eAuthType: EAUTHTYPE_NEEDAUTH } "
       "nSrcGroupID: 70 nDstGroupID: 50 sSrcComment: \"from Ann\" sDstComment: \"Ann\" bInviteResult: true "
       "}"},
      {"invitation answer with an empty reason",
       [](std::string& o) { S::BuildFriendInviteAnswer(Invitation(), 50, false, "", std::string(), o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERFRIENDS mManagerFriendsMsg { eMgrOperType: EMGROPERTYPE_ADD "
       "mSrcUserBaseMsg { nUserID: 7 } mDstUserBaseMsg { nUserID: 5 eAuthType: EAUTHTYPE_NEEDAUTH } "
       "nSrcGroupID: 70 nDstGroupID: 50 sSrcComment: \"from Ann\" sDstComment: \"\" sAddInfo: \"\" "
       "bInviteResult: false }"},
      {"delete friend", [](std::string& o) { S::BuildDeleteFriendRequest(7, 5, o); }, "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERFRIENDS mManagerFriendsMsg { eMgrOperType: EMGROPERTYPE_DEL "
       "mSrcUserBaseMsg { nUserID: 7 } mDstUserBaseMsg { nUserID: 5 } }"},
      {"manager friends copy",
       [](std::string& o) { EXPECT_TRUE(S::BuildManagerFriendsCopy(Invitation(), o)); }, "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_MANAGERFRIENDS mManagerFriendsMsg { eMgrOperType: EMGROPERTYPE_ADD "
       "mSrcUserBaseMsg { nUserID: 7 sNickName: \"not copied\" } mDstUserBaseMsg { nUserID: 5 eAuthType: "
       "EAUTHTYPE_NEEDAUTH } nSrcGroupID: 70 sSrcComment: \"from Ann\" sAddInfo: \"old reason\" }"},
      {"offline file",
       [](std::string& o) { S::BuildOfflineFileRequest(5, "F1", "a.txt", 4096, "http://h/d", o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_OFFLINEFILE mOffLineFileMsg { nDstUserID: 5 mFileDescMsg { sFileName: "
       "\"a.txt\" sFileID: \"F1\" nFileSize: 4096 sDownURL: \"http://h/d\" } }"},
      {"destroy phone friend", [](std::string& o) { S::BuildDestroyPhoneFriendRequest(55, 7, o); },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_PHONE mPhoneOperMsg { ePhoneOperType: EPHONEOPERTYPE_FRIEND "
       "mPhoneFriendMsg { eMgrOperType: EMGROPERTYPE_DESTROY nUserID: 7 mPhoneMsg { nUserID: 55 } } }"},
      {"update phone friend",
       [](std::string& o) {
         // The attributes change names on the way: username becomes sNickName, telephone sTel and
         // mobilephone sMobile. The entity &amp; arrives as a plain "&", and groupid '9x' gives 9
         // because the leading digits count and the rest is ignored. 55 is the id of the phone
         // record and 7 that of the user it belongs to.
         EXPECT_TRUE(S::BuildUpdatePhoneFriendRequest(
             55, 7, "<phone telephone='010' mobilephone='139' username='Cy &amp; Co' groupid='9x'/>", o));
       },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_PHONE mPhoneOperMsg { ePhoneOperType: EPHONEOPERTYPE_FRIEND "
       "mPhoneFriendMsg { eMgrOperType: EMGROPERTYPE_UPDATE nUserID: 7 mPhoneMsg { nUserID: 55 sNickName: "
       "\"Cy & Co\" sTel: \"010\" sMobile: \"139\" nGroupID: 9 } } }"},
      {"create phone friend lacking attributes",
       [](std::string& o) {
         // Missing attributes are no error: the names and numbers are set to "" and the group id
         // to 0, all of them present in the message. A create request is given no record id, so
         // mPhoneMsg has no nUserID here, unlike in the update row.
         EXPECT_TRUE(S::BuildCreatePhoneFriendRequest(7, "<phone telephone='010'/>", o));
       },
       "MDBMediaMessage",
       "eDBMessageType: EDBMSGTYPE_PHONE mPhoneOperMsg { ePhoneOperType: EPHONEOPERTYPE_FRIEND "
       "mPhoneFriendMsg { eMgrOperType: EMGROPERTYPE_CREATE nUserID: 7 mPhoneMsg { sNickName: \"\" sTel: "
       "\"010\" sMobile: \"\" nGroupID: 0 } } }"},
      {"delete friend envelope", [](std::string& o) { S::BuildDeleteFriendEnvelope(7, 5, 2, o); },
       "QuarvMessage",
       "eType: EMESSAGETYPE_MANAGERFRIENDS mManagerFriendsMsg { eMgrOperType: EMGROPERTYPE_DEL "
       "mSrcUserBaseMsg { nUserID: 7 } mDstUserBaseMsg { nUserID: 5 nServerID: 2 } } eBusinessType: BT_IM"},
      {"invitation envelope: no password travels",
       [](std::string& o) {
         // The source record goes out with its nickname and SIP number but with neither of its two
         // passwords. The destination is reduced to the id and authentication type passed as
         // arguments.
         S::BuildFriendInviteEnvelope(Secretive(), 70, 5, EAUTHTYPE_NEEDAUTH, "hi", "Bob", o);
       },
       "QuarvMessage",
       "eType: EMESSAGETYPE_MANAGERFRIENDS mManagerFriendsMsg { eMgrOperType: EMGROPERTYPE_ADD "
       "mSrcUserBaseMsg { nUserID: 7 sNickName: \"Ann\" mUserSipMsg { nNum: 801 } } mDstUserBaseMsg { "
       "nUserID: 5 eAuthType: EAUTHTYPE_NEEDAUTH } nSrcGroupID: 70 sSrcComment: \"Bob\" sAddInfo: \"hi\" } "
       "eBusinessType: BT_IM"},
      {"IM heartbeat", [](std::string& o) { S::BuildIMHeartBeat(o); }, "MIMTransMessage", "bHeartBeat: true"},
      {"status", [](std::string& o) { EXPECT_TRUE(S::BuildStatusNotice(7, 2, 1, "away", 1, o)); },
       "MIMTransMessage",
       "eIMType: IMDATATYPE_STATUS nUserID: 7 eUEType: EUETYPE_PC mIMStatusDesc { nStatus: 1 sStatusDesc: "
       "\"away\" } nServerID: 2"},
      {"base info: no password travels", [](std::string& o) { S::BuildBaseInfoNotice(7, Secretive(), o); },
       "MIMTransMessage",
       "eIMType: IMDATATYPE_BASEINFO nUserID: 7 mUserBaseMsg { nUserID: 7 sNickName: \"Ann\" mUserSipMsg { "
       "nNum: 801 } }"},
      {"video devices", [](std::string& o) { S::BuildVideoDevicesNotice(7, "7:0", o); }, "MIMTransMessage",
       "eIMType: IMDATATYPE_USERVIDEO nUserID: 7 sVideoDesc: \"7:0\""},
      {"avatar", [](std::string& o) { S::BuildAvatarNotice(7, "a.png", "/av", false, o); }, "MIMTransMessage",
       "eIMType: IMDATATYPE_CHANGEAVATAR nUserID: 7 mAvatarDescMsg { sAvatarname: \"a.png\" sAvatarlocation: "
       "\"/av\" bSystemavatar: false }"},
      {"offline file notice",
       [](std::string& o) {
         // The builder gives back two results: the serialized notice in o and the filled record in
         // f. The row's text covers the first, and the check after the call makes sure that the
         // uploader id, here the sender 7, is in the second as well.
         MOffLineFileMessage f;
         S::BuildOfflineFileNotice(7, 5, "F1", "a.txt", 10, "u", f, o);
         EXPECT_EQ(f.mfiledescmsg().nuploaduserid(), 7);
       },
       "MIMTransMessage",
       "eIMType: IMDATATYPE_NOTIFYFILE nUserID: 7 mOffLineFileMsg { nSrcUserID: 7 nDstUserID: 5 mFileDescMsg "
       "{ sFileName: \"a.txt\" sFileID: \"F1\" nFileSize: 10 sDownURL: \"u\" nUpLoadUserID: 7 } "
       "eOffLineFileOper: EOFFLINEFILEOPER_REQUEST }"},
      {"offline file answer",
       [](std::string& o) {
         // The answer turns the request round. A request from 7 to 5 comes back as one from 5 to
         // 7, the notice's own nUserID becomes 5, and the operation changes from REQUEST to
         // RESPONSE. The file description is carried over as it was.
         MOffLineFileMessage f;
         f.set_nsrcuserid(7);
         f.set_ndstuserid(5);
         f.set_eofflinefileoper(EOFFLINEFILEOPER_REQUEST);
         f.mutable_mfiledescmsg()->set_sfileid("F1");
         S::BuildOfflineFileAnswer(f, o);
       },
       "MIMTransMessage",
       "eIMType: IMDATATYPE_NOTIFYFILE nUserID: 5 mOffLineFileMsg { nSrcUserID: 5 nDstUserID: 7 mFileDescMsg "
       "{ sFileID: \"F1\" } eOffLineFileOper: EOFFLINEFILEOPER_RESPONSE }"},
      {"screen capture", [](std::string& o) { S::BuildScreenCapNotice("7_5", "cap1", 7, 5, o); },
       "MIMTransMessage",
       "eIMType: IMDATATYPE_APPSHARE nUserID: 7 mIMAppShareMessage { eIMAppShareType: "
       "EIMAPPSHARETYPE_NOTIFYSCREENCAP sMediaID: \"7_5\" sScreenCapID: \"cap1\" } nDstUserID: 5"},
      {"sharing permission",
       [](std::string& o) { EXPECT_TRUE(S::BuildAppSharePermission("7_5", 7, 5, 3, 1, 3, o)); },
       "MIMTransMessage",
       "eIMType: IMDATATYPE_APPSHARE nUserID: 7 mIMAppShareMessage { eIMAppShareType: "
       "EIMAPPSHARETYPE_PERMISSION sMediaID: \"7_5\" mDataPermissionOperMsg { eDataOperType: DATA_GRANT "
       "eDataPermissionType: PERMISSIONTYPE_CONTROL eDataPermissionStatus: PERMISSIONSTATUS_GRANTED } } "
       "nDstUserID: 5"},
      {"web-manager heartbeat", [](std::string& o) { S::BuildWebManagerHeartBeat(o); },
       "MWebManagerTransMessage", "bHeartBeat: true"},
  };
  for (const BuilderCase& c : cases) {
    // The string starts out non-empty to show that a builder replaces the content instead of
    // appending to it. Had "stale" stayed in front, those bytes would be decoded as part of the
    // message and the row would fail.
    std::string out = "stale";
    c.build(out);
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every row that differs,
    // each with its label.
    EXPECT_EQ(Flat(palvo::test::ProtocDecode(c.type, {"message.proto", "mediamessage.proto"}, out)),
              c.expected)
        << c.what;
  }
}

// Gives the builders that return bool something they cannot use. Group types 6 and -1 and a last
// status argument of 0 are refused. The sharing rows put 4, 0 and 9 in turn in one of the last
// three numbers, so that each of them is checked on its own. The phone rows hold unclosed, empty
// and mismatched XML, and the last row an invitation record with nothing set.
TEST(UserCmdSerializer, DamagedInputIsRefusedAndOutLeftAlone) {
  const std::function<bool(std::string&)> refusals[] = {
      [](std::string& o) { return S::BuildGroupListRequest(6, o); },
      [](std::string& o) { return S::BuildGroupListRequest(-1, o); },
      [](std::string& o) { return S::BuildStatusNotice(7, 2, 1, "", 0, o); },
      [](std::string& o) { return S::BuildAppSharePermission("m", 7, 5, 4, 1, 1, o); },
      [](std::string& o) { return S::BuildAppSharePermission("m", 7, 5, 1, 0, 1, o); },
      [](std::string& o) { return S::BuildAppSharePermission("m", 7, 5, 1, 1, 9, o); },
      [](std::string& o) { return S::BuildCreatePhoneFriendRequest(7, "<phone telephone='010'", o); },
      [](std::string& o) { return S::BuildCreatePhoneFriendRequest(7, "", o); },
      [](std::string& o) { return S::BuildUpdatePhoneFriendRequest(55, 7, "<a></b>", o); },
      [](std::string& o) { return S::BuildManagerFriendsCopy(MManagerFriendsMessage(), o); },
  };
  // These rows have no label, so their position, counted from 0, identifies them in a failure
  // message. A row inserted in the middle shifts the numbers after it.
  int row = 0;
  for (const auto& refuse : refusals) {
    std::string out = "stale";
    EXPECT_FALSE(refuse(out)) << "row " << row;
    // A caller may still hold an earlier value in the string, so a refusal must not clear it or
    // leave half a message there. A builder has to finish its checks before it writes to the
    // output.
    EXPECT_EQ(out, "stale") << "row " << row;
    ++row;
  }
}

// The addresses one side of a call reports: router is the one seen from outside, local the one on
// its own machine. Empty strings with port 0 stand for a side that has reported nothing.
struct Party {
  const char* router;
  int routerPort;
  const char* local;
  int localPort;
};

// One call with both parties and the record expected for one of them. The peer is the party that
// isSource does not select, so the candidates come from destination when isSource is true and from
// source otherwise.
struct ConnectCase {
  const char* what;
  Party source;
  Party destination;
  bool isSource;
  // Expected record: candidate A (local), candidate B (router), own port.
  const char* localIp;
  // Compared only when hasLocal is true. Where it is false, the address and port merely fill the
  // columns, and the same goes for the router pair and hasRouter.
  int localPort;
  bool hasLocal;
  const char* routerIp;
  int routerPort;
  bool hasRouter;
  // The local port of the user the record is made for, not of the peer: 1000 when the source asks
  // in the first row, 2000 when the destination asks in the fourth.
  int ownPort;
};

TEST(UserCmdSerializer, ConnectInfoChoosesTheCandidates) {
  // clang-format off
  const ConnectCase cases[] = {
      {"same outside address, peer behind it: both candidates",
       {"9.9.9.9", 100, "10.0.0.1", 1000}, {"9.9.9.9", 200, "10.0.0.2", 2000}, true,
       "10.0.0.2", 2000, true, "9.9.9.9", 200, true, 1000},
      {"same outside address, peer not behind a router: local only",
       {"9.9.9.9", 100, "10.0.0.1", 1000}, {"9.9.9.9", 200, "9.9.9.9", 200}, true,
       "9.9.9.9", 200, true, "", 0, false, 1000},
      {"different outside addresses: router only",
       {"8.8.8.8", 100, "10.0.0.1", 1000}, {"9.9.9.9", 200, "10.0.0.2", 2000}, true,
       "", 0, false, "9.9.9.9", 200, true, 1000},
      {"the destination's view of the same call",
       {"8.8.8.8", 100, "10.0.0.1", 1000}, {"9.9.9.9", 200, "10.0.0.2", 2000}, false,
       "", 0, false, "8.8.8.8", 100, true, 2000},
      {"peer without addresses, local user the source: relay only, no own port",
       {"8.8.8.8", 100, "10.0.0.1", 1000}, {"", 0, "", 0}, true,
       "", 0, false, "", 0, false, 0},
      {"peer without addresses, local user the destination: own port kept",
       {"", 0, "", 0}, {"8.8.8.8", 100, "10.0.0.1", 1000}, false,
       "", 0, false, "", 0, false, 1000},
  };
  // clang-format on
  for (const ConnectCase& c : cases) {
    MDataOperMessage oper;
    S::SetUserMediaAddresses(*oper.mutable_msrcusermediamsg(), c.source.router, c.source.routerPort,
                             c.source.local, c.source.localPort);
    // The list entry is added even if the destination has no addresses; SetUserMediaAddresses then
    // leaves it empty. That difference matters: with an empty entry BuildConnectInfo still returns
    // a record that holds the relay, while with no entry at all it returns null, as the end of
    // this test shows.
    S::SetUserMediaAddresses(*oper.add_mdstusermediamsglist(), c.destination.router, c.destination.routerPort,
                             c.destination.local, c.destination.localPort);
    std::unique_ptr<CONNECTIONINFO> info = S::BuildConnectInfo(oper, "1.2.3.4", 9000, c.isSource, 5);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer. A null result
    // therefore ends the whole test, and the remaining rows are not run.
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->bPeerLocal, c.hasLocal) << c.what;
    if (c.hasLocal) {
      EXPECT_EQ(info->sPeerLocalIP, c.localIp) << c.what;
      EXPECT_EQ(info->nPeerLocalPort, c.localPort) << c.what;
    }
    EXPECT_EQ(info->bPeerRouter, c.hasRouter) << c.what;
    if (c.hasRouter) {
      EXPECT_EQ(info->sPeerRouterIP, c.routerIp) << c.what;
      EXPECT_EQ(info->nPeerRouterPort, c.routerPort) << c.what;
    }
    // Checked in every row, since 0 is a real expectation here: a source facing a peer without
    // addresses gets no own port, while a destination in the same position keeps its 1000.
    EXPECT_EQ(info->nLocalPort, c.ownPort) << c.what;
    EXPECT_EQ(info->sRelayIP, "1.2.3.4") << c.what;
    EXPECT_EQ(info->nRelayport, 9000) << c.what;
    // The role is 1 for the source and 0 for the destination, so the two ends of one call get
    // different values.
    EXPECT_EQ(info->nRole, c.isSource ? 1 : 0) << c.what;
    EXPECT_EQ(info->nIOServiceType, 5) << c.what;
  }

  // An operation with a source but no destination entry has no pair to connect. The result is null
  // for either role, even though the source's addresses are complete.
  MDataOperMessage alone;
  S::SetUserMediaAddresses(*alone.mutable_msrcusermediamsg(), "8.8.8.8", 1, "10.0.0.1", 2);
  EXPECT_FALSE(S::BuildConnectInfo(alone, "1.2.3.4", 9000, true, 1));
  EXPECT_FALSE(S::BuildConnectInfo(alone, "1.2.3.4", 9000, false, 1));
}

// The outside address decides whether anything is written. Given only a local address the message
// stays empty, and given only the outside one it holds just the router part.
TEST(UserCmdSerializer, UserMediaAddressesNeedTheOutsideAddress) {
  MUserMediaMessage none;
  S::SetUserMediaAddresses(none, "", 1, "10.0.0.1", 2);
  // A size of 0 means that no field is present at all, not even a port or an empty submessage,
  // although the port 1 and a full local address were passed in.
  EXPECT_EQ(none.ByteSizeLong(), 0u);

  MUserMediaMessage routerOnly;
  S::SetUserMediaAddresses(routerOnly, "8.8.8.8", 1, "", 2);
  // The local port 2 is dropped together with the empty local address instead of being stored
  // alone. The router entry is marked as EIPTYPE_UDX by the function itself, as the caller passes
  // no type.
  EXPECT_EQ(routerOnly.ShortDebugString(),
            "mRouterIpAddrMsg { sIp: \"8.8.8.8\" nPort: 1 eIpType: EIPTYPE_UDX }");
}

}  // namespace
