// Every builder of ConfCmdSerializer against protoc's reading of its bytes,
// all in one protoc run, and the builders' refusals of damaged input.
#include "ConfCmdSerializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfUserDomainCache.h"
#include "FakeCore.h"
#include "GoldenBatch.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"
#include "xml/Element.h"

namespace {

using S = ConfCmdSerializer;
using Status = ConfBuildStatus;

// Small ids that differ from each other, so that a builder which swaps user, server and conference
// shows it in the text.
constexpr std::int64_t kOwn = 9;
constexpr std::int32_t kServer = 7;
constexpr std::int64_t kConf = 42;
constexpr std::int64_t kBigConf = 9000000001LL;  // above 2147483647
// Also above 2147483647 but still within 32 unsigned bits, while kBigConf needs 34 bits. A signed
// 32-bit step on the way spoils both ids, an unsigned one spoils only the conference's.
constexpr std::int64_t kBigUser = 3000000021LL;

// The contact list as message 103 reaches it: knows kBigUser (server "5");
// answers for user 22 without knowing him (the text it leaves is not to be
// read); says nothing about anybody else.
class ContactsCore : public fundara_test::FakeCore {
 public:
  // The base class records the message before anything is decided, so ContactQueries counts a
  // query even if it is answered with -1.
  int Invoke(int msgId, const char* params) override {
    FakeCore::Invoke(msgId, params);
    if (msgId != hubrix::msg::kGetContacterStatus) return -1;
    palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
    // The query has exactly three items: the user id, the address of a string and the address of a
    // bool. Any other shape is refused before an address is used.
    if (!list.ok() || list.args.size() != 3) return -1;
    const std::int64_t user = list.args[0].number;
    // Both addresses point to variables of the sender, which has to keep them alive until the call
    // returns.
    auto* text = static_cast<std::string*>(list.args[1].address);
    auto* known = static_cast<bool*>(list.args[2].address);
    // Three outcomes a builder has to tell apart. For kBigUser the text is "5" and the flag true,
    // giving nServerID 5. For 22 the text is "99" but the flag is left alone, so 99 must not
    // appear in the bytes. For others neither is touched.
    if (user == kBigUser) {
      *text = "5";
      *known = true;
    } else if (user == 22) {
      *text = "99";
    }
    // 0 is returned for unknown users too, so the return value alone doesn't say that the text may
    // be used; the flag does.
    return 0;
  }
  std::size_t ContactQueries() {
    std::size_t n = 0;
    // The comparison gives a bool that is added as 0 or 1, so other messages in the record don't
    // count.
    for (const Message& m : Messages()) n += m.msgId == hubrix::msg::kGetContacterStatus;
    return n;
  }
};

// One builder call and what protoc must print for it. The type is the name of the message that
// protoc decodes the bytes as; a wrong one gives other text or a failed run, because the bytes
// themselves don't name their type.
struct GoldenCase {
  const char* what;
  const char* type;
  std::function<void(std::string&)> build;
  const char* expected;  // protoc's text, lines joined
};

// Reports a refusal but lets the case go on, so its bytes still enter the batch and the later
// cases keep their index. The text of the status is shown with the failure.
void Ok(Status status) { EXPECT_EQ(status, Status::kOk) << ConfBuildStatusText(status); }

// Leaves the UE type, the account type and the nickname unset, so a builder that copies this user
// must not make them up: the SIP cases show the id and the server alone.
MUserBaseMessage User(std::int64_t id, std::int32_t server) {
  MUserBaseMessage user;
  user.set_nuserid(id);
  user.set_nserverid(server);
  return user;
}

// Carries more than some builders may take. Those that copy only the destination list must show 21
// and 22 but neither the source user, the CREATE operation nor the subject; the ones that copy the
// whole message must show all of it.
MConfMemberMessage InvitedMembers() {
  MConfMemberMessage member;
  member.set_econfopertype(ECONFOPERTYPE_CREATE);
  member.mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(kOwn);
  member.add_mdstmeetusermsglist()->mutable_muserbasemsg()->set_nuserid(21);
  member.add_mdstmeetusermsglist()->mutable_muserbasemsg()->set_nuserid(22);
  member.mutable_mconfdescmsg()->set_ssubject("not copied");
  return member;
}

// A nickname that was never set differs from an empty one. The two invitation cases check that the
// first stays absent in the source user instead of turning into an empty text.
MConfDescMessage StoredDesc(bool creatorNick) {
  MConfDescMessage desc;
  desc.set_ngroupid(kConf);
  desc.set_ssubject("Plan");
  desc.mutable_ncreateuserbasemsg()->set_nuserid(12);
  if (creatorNick) desc.mutable_ncreateuserbasemsg()->set_snickname("Cy");
  return desc;
}

// The entity in the subject must be resolved, so the bytes carry "Plan & go". There is no end
// time, which must be written as 0, and the id doesn't fit in 32 bits.
const char kCreateXml[] =
    "<conf id='9000000001' subject='Plan &amp; go' starttime='1700000000' layout='4' "
    "syncdesktop='1'/>";
// The line breaks between the users are text nodes and must not become invited users. 22 has no
// nickname, which is written as an empty one, and the contact list doesn't know him, so his server
// id stays absent.
const char kInvitedXml[] = "<users>\n <user id='3000000021' nickname='Ann'/>\n <user id='22'/>\n</users>";

// Every case is built first, then the whole batch is decoded, and only then are the texts
// compared. A builder added to the class needs a row here, as nothing else in this test would
// notice it.
TEST(ConfCmdSerializer, EveryBuilderDecodesToItsGoldenText) {
  ContactsCore contacts;
  // Answers no contact query with a server id. The same user 3000000021 that gets nServerID 5 from
  // the other core must then come out without that field, and the creation still succeeds.
  fundara_test::FakeCore silent;
  ConfUserDomainCache domains;
  // The server id is stored as text and comes out as the number 5, together with the SIP type.
  // User 23 is deliberately not entered: kicking him shows what happens without a cached domain.
  domains.SetConfUserDomain(21, EUETYPE_SIP, "5");

  // A field that was set to its default differs from an absent one, and protoc prints only those
  // present. "bVerify: false" in the quick entry and no bVerify in the plain one are therefore two
  // different results, and "nLayout: 0" means that the builder wrote the zero. The fields come out
  // by field number, not in the order the builder set them.
  const GoldenCase cases[] = {
      // ---- Signalling envelopes ----
      {"create, invited users known, unknown and not answered", "QuarvMessage",
       [&](std::string& o) { Ok(S::BuildCreateConfMessage(kInvitedXml, &contacts, kOwn, kServer, 1, kCreateXml, o)); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_CREATE mSrcMeetUserMsg { mUserBaseMsg { eUEType: EUETYPE_PC nUserID: 9 nServerID: 7 } "
       "eUserRole: UR_CHAIRMAN } mDstMeetUserMsgList { mUserBaseMsg { nUserID: 3000000021 sNickName: \"Ann\" "
       "nServerID: 5 } } mDstMeetUserMsgList { mUserBaseMsg { nUserID: 22 sNickName: \"\" } } mConfDescMsg { "
       "nLayout: 4 bSyncDesktop: true sSubject: \"Plan & go\" nStartTime: 1700000000 nEndTime: 0 "
       "mChairUserBaseMsg { nUserID: 9 nServerID: 7 } nCreateUserBaseMsg { nUserID: 9 } nGroupID: 9000000001 "
       "nServerID: 7 } } } eBusinessType: BT_CONF"},
      {"create, nobody answers the contact query", "QuarvMessage",
       [&](std::string& o) {
         // The fifth argument is the UE type as a number: 2 gives EUETYPE_ANDROID here, as 1 gives
         // EUETYPE_PC above. This conference has only a subject and an id, so layout, desktop flag
         // and both times are written as 0 or false.
         Ok(S::BuildCreateConfMessage("<users><user id='3000000021' nickname='Ann'/></users>", &silent, kOwn,
                                      kServer, 2, "<conf subject='S' id='43'/>", o));
       },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_CREATE mSrcMeetUserMsg { mUserBaseMsg { eUEType: EUETYPE_ANDROID nUserID: 9 nServerID: 7 } "
       "eUserRole: UR_CHAIRMAN } mDstMeetUserMsgList { mUserBaseMsg { nUserID: 3000000021 sNickName: \"Ann\" } "
       "} mConfDescMsg { nLayout: 0 bSyncDesktop: false sSubject: \"S\" nStartTime: 0 nEndTime: 0 "
       "mChairUserBaseMsg { nUserID: 9 nServerID: 7 } nCreateUserBaseMsg { nUserID: 9 } nGroupID: 43 nServerID: "
       "7 } } } eBusinessType: BT_CONF"},
      {"create without invited users, conference without attributes", "QuarvMessage",
       [&](std::string& o) { Ok(S::BuildCreateConfMessage("", &contacts, kOwn, kServer, 1, "<conf/>", o)); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_CREATE mSrcMeetUserMsg { mUserBaseMsg { eUEType: EUETYPE_PC nUserID: 9 nServerID: 7 } "
       "eUserRole: UR_CHAIRMAN } mConfDescMsg { nLayout: 0 bSyncDesktop: false sSubject: \"\" nStartTime: 0 "
       "nEndTime: 0 mChairUserBaseMsg { nUserID: 9 nServerID: 7 } nCreateUserBaseMsg { nUserID: 9 } nGroupID: 0 "
       "nServerID: 7 } } } eBusinessType: BT_CONF"},
      {"delete", "QuarvMessage",
       [](std::string& o) {
         // The message handed in is not empty. Its sequence must be gone afterwards: the expected
         // text has no sSignalSeq, so the builder has to clear the message and not just add to it.
         QuarvMessage kept;
         kept.set_ssignalseq("dropped");
         S::BuildDelConfMessage(kept, kBigConf, "7", 12, kOwn, o);
         // The caller's message and the bytes must agree, so the caller can go on using the
         // message as what was built. Without this a builder could fill the bytes from a separate
         // copy.
         EXPECT_EQ(kept.SerializeAsString(), o);
       },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_DEL mSrcMeetUserMsg { mUserBaseMsg { nUserID: 9 } } mConfDescMsg { nCreateUserBaseMsg { "
       "nUserID: 12 } nGroupID: 9000000001 nServerID: 7 } } } eBusinessType: BT_CONF"},
      {"enter: bVerify absent", "QuarvMessage",
       [](std::string& o) { Ok(S::BuildEnterConfMessage(kConf, 3, kOwn, kServer, 1, o)); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_ENTER mSrcMeetUserMsg { mUserBaseMsg { eUEType: EUETYPE_PC nUserID: 9 nServerID: 7 } } "
       "mConfDescMsg { nGroupID: 42 nServerID: 3 } } } eBusinessType: BT_CONF"},
      {"quick enter as chairman: bVerify false, the own user as chair", "QuarvMessage",
       [](std::string& o) { Ok(S::BuildQuickEnterConfMessage(kConf, 3, kOwn, kServer, 1, UR_CHAIRMAN, o)); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_ENTER mSrcMeetUserMsg { mUserBaseMsg { eUEType: EUETYPE_PC nUserID: 9 nServerID: 7 } "
       "eUserRole: UR_CHAIRMAN } mConfDescMsg { mChairUserBaseMsg { nUserID: 9 } nGroupID: 42 nServerID: 3 } "
       "bVerify: false } } eBusinessType: BT_CONF"},
      {"quick enter as participant", "QuarvMessage",
       [](std::string& o) { Ok(S::BuildQuickEnterConfMessage(kConf, 3, kOwn, kServer, 3, UR_PARTICIPANT, o)); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_ENTER mSrcMeetUserMsg { mUserBaseMsg { eUEType: EUETYPE_IOS nUserID: 9 nServerID: 7 } "
       "eUserRole: UR_PARTICIPANT } mConfDescMsg { nGroupID: 42 nServerID: 3 } bVerify: false } } "
       "eBusinessType: BT_CONF"},
      {"exit", "QuarvMessage", [](std::string& o) { S::BuildExitConfMessage(kConf, 3, kOwn, kServer, o); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_EXIT mSrcMeetUserMsg { mUserBaseMsg { nUserID: 9 nServerID: 7 } } mConfDescMsg { nGroupID: "
       "42 nServerID: 3 } } } eBusinessType: BT_CONF"},
      {"kick a cached member", "QuarvMessage",
       [&](std::string& o) { S::BuildKickConfMessage(kConf, 3, kOwn, domains.MakeConfUserBase(21), o); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_KICK mSrcMeetUserMsg { mUserBaseMsg { nUserID: 9 } } mDstMeetUserMsgList { mUserBaseMsg { "
       "eUEType: EUETYPE_SIP nUserID: 21 nServerID: 5 } } mConfDescMsg { nGroupID: 42 nServerID: 3 } "
       "eKickConfCode: EKICKCONFCODE_KICK } } eBusinessType: BT_CONF"},
      {"kick a member whose domain is unknown: the id still goes", "QuarvMessage",
       [&](std::string& o) { S::BuildKickConfMessage(kConf, 3, kOwn, domains.MakeConfUserBase(23), o); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_MEMBER mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_KICK mSrcMeetUserMsg { mUserBaseMsg { nUserID: 9 } } mDstMeetUserMsgList { mUserBaseMsg { "
       "nUserID: 23 } } mConfDescMsg { nGroupID: 42 nServerID: 3 } eKickConfCode: EKICKCONFCODE_KICK } } "
       "eBusinessType: BT_CONF"},
      {"change chair: no business type", "QuarvMessage",
       [&](std::string& o) { S::BuildChangeChairMessage(kConf, 3, domains.MakeConfUserBase(21), o); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_DESC mConfDescMsg { mChairUserBaseMsg { "
       "eUEType: EUETYPE_SIP nUserID: 21 nServerID: 5 } nGroupID: 42 nServerID: 3 } }"},
      {"modify subject: no business type, the server id text read as a number", "QuarvMessage",
       [](std::string& o) { S::BuildModifySubjectMessage(kConf, "12", "New", o); },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_DESC mConfDescMsg { sSubject: \"New\" "
       "nGroupID: 42 nServerID: 12 } }"},
      {"permission", "QuarvMessage",
       [](std::string& o) {
         // The numbers after the status are the user and the server that go into the operation,
         // while 3 is the conference's server and goes into the description. Both messages have an
         // nServerID, 5 and 3, so a mix-up is visible.
         Ok(S::BuildPermissionMessage(kConf, 3, DATA_APPLY, PERMISSIONTYPE_SPEAK, PERMISSIONSTATUS_APPLYING, 21, 5,
                                      o));
       },
       "eType: EMESSAGETYPE_CONF mConferenceMsg { eConfType: CONFMSGTYPE_PERMISSION mDataPermissionOperMsg { "
       "eDataOperType: DATA_APPLY mUserBaseMsg { nUserID: 21 nServerID: 5 } eDataPermissionType: "
       "PERMISSIONTYPE_SPEAK eDataPermissionStatus: PERMISSIONSTATUS_APPLYING } mConfDescMsg { nGroupID: 42 "
       "nServerID: 3 } } eBusinessType: BT_CONF"},
      {"SIP invitation: the conference's audio, then the callee's video", "QuarvMessage",
       [](std::string& o) {
         // The two media ids have different sources. Audio gets the media id "42" given by the
         // caller, video gets the callee's address, and that address appears a second time as the
         // callee's sUri. The nickname belongs to the callee, not to the inviting user 9.
         Ok(S::BuildSipH323InviteMessage(User(kOwn, kServer), "sip:100@pbx", kConf, "42", ESIPH323CALLTYPE_SIP,
                                         "Desk", o));
       },
       "eType: EMESSAGETYPE_SIPH323 mSipH323Msg { eSipH323CallType: ESIPH323CALLTYPE_SIP eSipH323OperType: "
       "ESIPH323OPERTYPE_CALL mCallMsg { eMediaOperType: EMEDIAOPER_INVITE mCallTypeMsgList { eMediaType: "
       "EMEDIATYPE_AUDIO sMediaID: \"42\" } mCallTypeMsgList { eMediaType: EMEDIATYPE_VIDEO sMediaID: "
       "\"sip:100@pbx\" } mUserBaseMsg { nUserID: 9 nServerID: 7 } mSipH323UserBaseMsg { sUri: \"sip:100@pbx\" "
       "sNickName: \"Desk\" } bInvite: true } nGroupID: 42 } eBusinessType: BT_CONF"},
      {"H.323 call ended", "QuarvMessage",
       [](std::string& o) {
         // The callee is named by id here and not by address as in the invitation, and 8000000001
         // is too large for 32 bits. No media types are listed and bInvite stays absent.
         Ok(S::BuildSipH323DestroyMessage(User(kOwn, kServer), kConf, ESIPH323CALLTYPE_H323, 8000000001LL, o));
       },
       "eType: EMESSAGETYPE_SIPH323 mSipH323Msg { eSipH323CallType: ESIPH323CALLTYPE_H323 eSipH323OperType: "
       "ESIPH323OPERTYPE_CALL mCallMsg { eMediaOperType: EMEDIAOPER_CLOSE mUserBaseMsg { nUserID: 9 nServerID: 7 "
       "} mSipH323UserBaseMsg { nUserID: 8000000001 } } nGroupID: 42 } eBusinessType: BT_CONF"},
      {"audio forwarding", "QuarvMessage", [](std::string& o) { S::BuildCtrlTransMessage("42", 21, false, o); },
       "eType: EMESSAGETYPE_CTRLTRANS mCtrlTransMsg { eMediaType: EMEDIATYPE_AUDIO nUserID: 21 sMediaID: \"42\" "
       "bTrans: false } eBusinessType: BT_CONF"},
      {"route added", "QuarvMessage",
       [](std::string& o) { S::BuildAddTransRouterMessage("mix1", 21, "10.0.0.5", 5060, o); },
       "eType: EMESSAGETYPE_UPDATETRANSROUTERTABLE mUpdateTransRouterTableMsg { eMgrOperType: EMGROPERTYPE_ADD "
       "nUserID: 21 sMediaID: \"mix1\" mIpAddrMsg { sIp: \"10.0.0.5\" nPort: 5060 eIpType: EIPTYPE_TCP } } "
       "eBusinessType: BT_CONF"},
      {"route removed", "QuarvMessage", [](std::string& o) { S::BuildDelTransRouterMessage("mix1", 21, o); },
       "eType: EMESSAGETYPE_UPDATETRANSROUTERTABLE mUpdateTransRouterTableMsg { eMgrOperType: EMGROPERTYPE_DEL "
       "nUserID: 21 sMediaID: \"mix1\" } eBusinessType: BT_CONF"},

      // ---- Conference-channel messages ----
      {"heartbeat: eConfType alone", "MConfTransMessage", [](std::string& o) { S::BuildHeartBeatTransMsg(o); },
       "eConfType: CONFMSGTYPE_HEARTBEAT"},
      {"own entry", "MConfTransMessage",
       [](std::string& o) {
         // 1700000000123 needs 64 bits and must arrive whole in nEnterTime. Server 3 is the
         // conference's and stands in the outer message, while server 7 belongs to the own user
         // inside.
         Ok(S::BuildEnterTransMsg("Bo", kBigConf, 3, 1700000000123LL, UR_PARTICIPANT, kOwn, kServer, EUETYPE_PC,
                                  EACCOUNTTYPE_REGISTER, o));
       },
       "eConfType: CONFMSGTYPE_MEMBER nGroupID: 9000000001 nServerID: 3 mConfMemberMsg { eConfOperType: "
       "ECONFOPERTYPE_ENTER mSrcMeetUserMsg { mUserBaseMsg { eUEType: EUETYPE_PC eAccountType: "
       "EACCOUNTTYPE_REGISTER nUserID: 9 sNickName: \"Bo\" nServerID: 7 } eUserRole: UR_PARTICIPANT nEnterTime: "
       "1700000000123 } }"},
      {"own exit", "MConfTransMessage", [](std::string& o) { S::BuildExitTransMsg(kConf, kOwn, o); },
       "eConfType: CONFMSGTYPE_MEMBER nGroupID: 42 mConfMemberMsg { eConfOperType: ECONFOPERTYPE_EXIT "
       "mSrcMeetUserMsg { mUserBaseMsg { nUserID: 9 } } mConfDescMsg { nGroupID: 42 } }"},
      {"leave, filled and added to by the caller", "MConfTransMessage",
       [](std::string& o) {
         MConfTransMessage leave;
         // The function returns a reference to the user inside the message, so the caller can add
         // a field to it, here the server id. The stored member operation further down uses the
         // same message without that addition.
         S::FillLeaveTransMsg(leave, kConf, kOwn).set_nserverid(kServer);
         o = leave.SerializeAsString();
       },
       "eConfType: CONFMSGTYPE_MEMBER nGroupID: 42 mConfMemberMsg { eConfOperType: ECONFOPERTYPE_LEAVE "
       "mSrcMeetUserMsg { mUserBaseMsg { nUserID: 9 nServerID: 7 } } mConfDescMsg { nGroupID: 42 } }"},
      {"member message filled, also from itself", "MConfTransMessage",
       [](std::string& o) {
         // Starts as a plain fill from a separate message, which is copied whole, subject
         // included.
         MConfTransMessage message;
         S::FillMemberTransMsg(message, InvitedMembers(), kConf);
         // The source is now a part of the target. Clearing the target before copying would lose
         // the members, and merging instead of copying would list 21 and 22 twice; the expected
         // text has each of them once.
         S::FillMemberTransMsg(message, message.mconfmembermsg(), kConf);
         o = message.SerializeAsString();
       },
       "eConfType: CONFMSGTYPE_MEMBER nGroupID: 42 mConfMemberMsg { eConfOperType: ECONFOPERTYPE_CREATE "
       "mSrcMeetUserMsg { mUserBaseMsg { nUserID: 9 } } mDstMeetUserMsgList { mUserBaseMsg { nUserID: 21 } } "
       "mDstMeetUserMsgList { mUserBaseMsg { nUserID: 22 } } mConfDescMsg { sSubject: \"not copied\" } }"},
      {"members joined: only the destination list copied", "MConfTransMessage",
       [](std::string& o) { S::BuildMemberJoinTransMsg(kConf, InvitedMembers(), o); },
       "eConfType: CONFMSGTYPE_MEMBER nGroupID: 42 mConfMemberMsg { eConfOperType: ECONFOPERTYPE_MEMBERJOIN "
       "mDstMeetUserMsgList { mUserBaseMsg { nUserID: 21 } } mDstMeetUserMsgList { mUserBaseMsg { nUserID: 22 } "
       "} mConfDescMsg { nGroupID: 42 } }"},
      {"user's video devices", "MConfTransMessage",
       [](std::string& o) { S::BuildUserVideoTransMsg("<videos/>", kConf, 21, o); },
       "eConfType: CONFMSGTYPE_USERVIDEO nGroupID: 42 mVideoDevMsg { nUserID: 21 sVideoDesc: \"<videos/>\" }"},
      {"permission notice, copied", "MConfTransMessage",
       [](std::string& o) {
         // Neither the user nor the status is set, and both must stay absent in the copy. The
         // operation type has to be set, since a copy without it is refused as incomplete.
         MDataPermissionOperMessage oper;
         oper.set_edataopertype(DATA_RELEASE);
         oper.set_edatapermissiontype(PERMISSIONTYPE_CONTROL);
         Ok(S::BuildPermissionTransMsg(oper, kConf, o));
       },
       "eConfType: CONFMSGTYPE_PERMISSION nGroupID: 42 mDataPermissionOperMsg { eDataOperType: DATA_RELEASE "
       "eDataPermissionType: PERMISSIONTYPE_CONTROL }"},
      {"speak granted", "MConfTransMessage",
       [](std::string& o) { Ok(S::BuildGrantSpeakTransMsg(PERMISSIONSTATUS_GRANTED, 21, 5, kConf, o)); },
       "eConfType: CONFMSGTYPE_PERMISSION nGroupID: 42 mDataPermissionOperMsg { eDataOperType: DATA_GRANT "
       "mUserBaseMsg { nUserID: 21 nServerID: 5 } eDataPermissionType: PERMISSIONTYPE_SPEAK "
       "eDataPermissionStatus: PERMISSIONSTATUS_GRANTED }"},
      {"desktop synchronised", "MConfTransMessage",
       [](std::string& o) { S::BuildSyncDesktopTransMsg(kConf, true, o); },
       "eConfType: CONFMSGTYPE_DESC nGroupID: 42 mConfDescMsg { bSyncDesktop: true }"},
      {"layout", "MConfTransMessage", [](std::string& o) { S::BuildLayoutTransMsg(kConf, 6, o); },
       "eConfType: CONFMSGTYPE_DESC nGroupID: 42 mConfDescMsg { nLayout: 6 }"},
      {"may operate", "MConfTransMessage", [](std::string& o) { S::BuildCanOperTransMsg(kConf, true, o); },
       "eConfType: CONFMSGTYPE_DESC nGroupID: 42 mConfDescMsg { bCanOper: true }"},
      {"may invite", "MConfTransMessage", [](std::string& o) { S::BuildInviteUserTransMsg(kConf, false, o); },
       "eConfType: CONFMSGTYPE_DESC nGroupID: 42 mConfDescMsg { bInviteUser: false }"},
      {"voice activation", "MConfTransMessage",
       [](std::string& o) { S::BuildVoiceActivationTransMsg(kConf, false, o); },
       "eConfType: CONFMSGTYPE_DESC nGroupID: 42 mConfDescMsg { bVoiceActivation: false }"},
      {"chair", "MConfTransMessage", [](std::string& o) { S::BuildChairTransMsg(kConf, kBigUser, o); },
       "eConfType: CONFMSGTYPE_DESC nGroupID: 42 mConfDescMsg { mChairUserBaseMsg { nUserID: 3000000021 } }"},
      {"group file, no group type", "MConfTransMessage",
       [](std::string& o) {
         // The file message needs its operation and its group, otherwise the copy is refused. The
         // group operation around it carries no eGroupType, unlike the whiteboard and document
         // ones, and the id 42 appears twice: once from the channel message and once from the
         // copied one.
         MGroupFileMessage file;
         file.set_emgropertype(EMGROPERTYPE_DEL);
         file.set_ngroupid(kConf);
         file.mutable_mgroupdelfilemsg()->set_sfileid("F1");
         Ok(S::BuildGroupFileTransMsg(file, kConf, o));
       },
       "eConfType: CONFMSGTYPE_GROUP nGroupID: 42 mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_FILE "
       "mGroupFileMsg { eMgrOperType: EMGROPERTYPE_DEL nGroupID: 42 mGroupDelFileMsg { sFileID: \"F1\" } } }"},
      {"whiteboard created", "MConfTransMessage",
       [](std::string& o) { Ok(S::BuildCreateWBoardTransMsg("wb1", EGROUPTYPE_CONFGROUP, kConf, 2, o)); },
       "eConfType: CONFMSGTYPE_GROUP nGroupID: 42 mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_WB eGroupType: "
       "EGROUPTYPE_CONFGROUP mGroupWBMsg { eMgrOperType: EMGROPERTYPE_CREATE sMediaID: \"wb1\" nWhiteIndex: 2 } }"},
      {"document shared", "MConfTransMessage",
       [](std::string& o) { Ok(S::BuildCreateDocTransMsg("doc1", "plan.pptx", EGROUPTYPE_CONFGROUP, kConf, o)); },
       "eConfType: CONFMSGTYPE_GROUP nGroupID: 42 mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_DOC eGroupType: "
       "EGROUPTYPE_CONFGROUP mGroupDocMsg { eMgrOperType: EMGROPERTYPE_CREATE sMediaID: \"doc1\" sFileName: "
       "\"plan.pptx\" } }"},
      {"whiteboard destroyed", "MConfTransMessage",
       [](std::string& o) { S::BuildDestroyWBoardTransMsg("wb1", kConf, o); },
       "eConfType: CONFMSGTYPE_GROUP nGroupID: 42 mGroupOperMsg { eGroupOperType: EGROUPOPERTYPE_WB eGroupType: "
       "EGROUPTYPE_CONFGROUP mGroupWBMsg { eMgrOperType: EMGROPERTYPE_DESTROY sMediaID: \"wb1\" } }"},
      {"vote created", "MConfTransMessage", [](std::string& o) { S::BuildCreateVoteTransMsg("v1", kConf, o); },
       "eConfType: CONFMSGTYPE_NOTIFYVOTE nGroupID: 42 mVoteNotifyMsg { eMgrOperType: EMGROPERTYPE_CREATE "
       "sMediaID: \"v1\" }"},
      {"vote destroyed", "MConfTransMessage", [](std::string& o) { S::BuildDestroyVoteTransMsg("v1", kConf, o); },
       "eConfType: CONFMSGTYPE_NOTIFYVOTE nGroupID: 42 mVoteNotifyMsg { eMgrOperType: EMGROPERTYPE_DESTROY "
       "sMediaID: \"v1\" }"},
      {"recording added", "MConfTransMessage",
       [](std::string& o) {
         // The time 5000000000 doesn't fit in 32 bits. The removal of a recording uses the same
         // list message but fills in only its id, so the user and the texts must be absent there
         // and not empty.
         S::BuildAddVodTransMsg(21, "vod1", "Talk", "rtmp://h/v", "http://h/s.jpg", 5000000000LL, kConf, o);
       },
       "eConfType: CONFMSGTYPE_RTMP nGroupID: 42 mRtmpNotifyMsg { eRtmpNotifyType: ERTMPNOTIFYTYPE_VOD "
       "mVodNotifyMsg { eMgrOperType: EMGROPERTYPE_ADD mVodMsgList { nUserID: 21 sVodID: \"vod1\" sVodName: "
       "\"Talk\" sVodUrl: \"rtmp://h/v\" sVodSnapShotUrl: \"http://h/s.jpg\" nVodTime: 5000000000 } } }"},
      {"recording removed", "MConfTransMessage", [](std::string& o) { S::BuildDelVodTransMsg("vod1", kConf, o); },
       "eConfType: CONFMSGTYPE_RTMP nGroupID: 42 mRtmpNotifyMsg { eRtmpNotifyType: ERTMPNOTIFYTYPE_VOD "
       "mVodNotifyMsg { eMgrOperType: EMGROPERTYPE_DEL mVodMsgList { sVodID: \"vod1\" } } }"},
      {"live broadcast started", "MConfTransMessage",
       [](std::string& o) { S::BuildLiveStartTransMsg(21, "live1", "Show", "rtmp://h/l", kConf, o); },
       "eConfType: CONFMSGTYPE_RTMP nGroupID: 42 mRtmpNotifyMsg { eRtmpNotifyType: ERTMPNOTIFYTYPE_LIVE "
       "mLiveNotifyMsg { eLiveNotifyType: ELIVENOTIFYTYPE_START mLiveMsg { nUserID: 21 sLiveID: \"live1\" "
       "sLiveName: \"Show\" sLiveUrl: \"rtmp://h/l\" } } }"},
      {"live broadcast stopped", "MConfTransMessage",
       [](std::string& o) { S::BuildLiveStopTransMsg(21, "live1", kConf, o); },
       "eConfType: CONFMSGTYPE_RTMP nGroupID: 42 mRtmpNotifyMsg { eRtmpNotifyType: ERTMPNOTIFYTYPE_LIVE "
       "mLiveNotifyMsg { eLiveNotifyType: ELIVENOTIFYTYPE_STOP mLiveMsg { nUserID: 21 sLiveID: \"live1\" } } }"},
      {"mute", "MConfTransMessage", [](std::string& o) { S::BuildMuteTransMsg(kConf, o); },
       "eConfType: CONFMSGTYPE_MUTE nGroupID: 42"},
      {"speaker active", "MConfTransMessage", [](std::string& o) { S::BuildAudioActivationTransMsg(kConf, 21, o); },
       "eConfType: CONFMSGTYPE_AUDIOACTIVATION nGroupID: 42 mAudioActivationMsg { nUserID: 21 }"},
      {"synchronised videos to all: text between the videos adds none, missing attributes still written",
       "MConfTransMessage",
       [](std::string& o) {
         // The first video shows the mapping: DstUserID becomes the number, DstDeviceID the media
         // id and Pos the position text, which is passed on unparsed. The second has no attributes
         // and still counts as a video, with 0 and two empty texts. The line breaks and spaces
         // around them add nothing.
         Ok(S::BuildSyncOpenVideoTransMsg(
             CONFMSGTYPE_NOTIFYSYNCVIDEO,
             "<videos>\n <video DstUserID='3000000021' DstDeviceID='3000000021:cam0' Pos='0 0 320 240'/>\n "
             "<video/>\n</videos>",
             kConf, o));
       },
       "eConfType: CONFMSGTYPE_NOTIFYSYNCVIDEO nGroupID: 42 mSyncVideoMsg { eSyncVideoOper: ESYNCVIDEOOPER_OPEN "
       "mOpenVideoMsgList { nDstUserID: 3000000021 sDstMediaID: \"3000000021:cam0\" sPosXml: \"0 0 320 240\" } "
       "mOpenVideoMsgList { nDstUserID: 0 sDstMediaID: \"\" sPosXml: \"\" } }"},
      {"synchronised videos to mobiles", "MConfTransMessage",
       [](std::string& o) {
         // The message type also picks the field that holds the list, mSyncVideoToMobileMsg here
         // and mSyncVideoMsg for the other type. The missing Pos is written as an empty sPosXml.
         Ok(S::BuildSyncOpenVideoTransMsg(CONFMSGTYPE_SYNCVIDEOTOMOBILE,
                                          "<videos><video DstUserID='21' DstDeviceID='21:cam0'/></videos>", kConf,
                                          o));
       },
       "eConfType: CONFMSGTYPE_SYNCVIDEOTOMOBILE nGroupID: 42 mSyncVideoToMobileMsg { eSyncVideoOper: "
       "ESYNCVIDEOOPER_OPEN mOpenVideoMsgList { nDstUserID: 21 sDstMediaID: \"21:cam0\" sPosXml: \"\" } }"},
      {"synchronised video cancelled on mobiles", "MConfTransMessage",
       [](std::string& o) {
         // A cancellation leaves sPosXml out altogether, whereas opening a video without a
         // position writes it empty. The type chooses the field in the same way as for opening.
         Ok(S::BuildSyncCancelVideoTransMsg(CONFMSGTYPE_SYNCVIDEOTOMOBILE, kConf, 21, "21:cam0", o));
       },
       "eConfType: CONFMSGTYPE_SYNCVIDEOTOMOBILE nGroupID: 42 mSyncVideoToMobileMsg { eSyncVideoOper: "
       "ESYNCVIDEOOPER_CANCEL mOpenVideoMsgList { nDstUserID: 21 sDstMediaID: \"21:cam0\" } }"},
      {"synchronised video cancelled for all", "MConfTransMessage",
       [](std::string& o) { Ok(S::BuildSyncCancelVideoTransMsg(CONFMSGTYPE_NOTIFYSYNCVIDEO, kConf, 21, "21:cam0", o)); },
       "eConfType: CONFMSGTYPE_NOTIFYSYNCVIDEO nGroupID: 42 mSyncVideoMsg { eSyncVideoOper: "
       "ESYNCVIDEOOPER_CANCEL mOpenVideoMsgList { nDstUserID: 21 sDstMediaID: \"21:cam0\" } }"},
      {"synchronised video moved", "MConfTransMessage",
       [](std::string& o) { S::BuildSyncVideoPosTransMsg(kConf, 21, "21:cam0", "1 1 2 2", o); },
       "eConfType: CONFMSGTYPE_NOTIFYSYNCVIDEO nGroupID: 42 mSyncVideoMsg { eSyncVideoOper: "
       "ESYNCVIDEOOPER_CHANGE mOpenVideoMsgList { nDstUserID: 21 sDstMediaID: \"21:cam0\" sPosXml: \"1 1 2 2\" } }"},
      {"mixer created", "MConfTransMessage",
       [](std::string& o) {
         // The IP type is given as its own enum value and checked. The media-data message for
         // adding a device takes an IO type instead and maps it: 1 gives TCP, 5 gives UDX, and for
         // 3 the field is left out while the address is still written.
         Ok(S::BuildCreateMixerTransMsg("mix1", kServer, EVIDEOMIXERLAYOUT_4, 640, 480, 25, "10.0.0.9", 9000,
                                        EIPTYPE_UDX, kConf, o));
       },
       "eConfType: CONFMSGTYPE_NOTIFYVIDEOMIXER nGroupID: 42 mVideoMixerMsg { eMgrOperType: EMGROPERTYPE_CREATE "
       "mCreateVideoMixerMsg { sMediaID: \"mix1\" nServerID: 7 eVideoMixerLayout: EVIDEOMIXERLAYOUT_4 nWidth: 640 "
       "nHeight: 480 nFrame: 25 mIpAddrMsg { sIp: \"10.0.0.9\" nPort: 9000 eIpType: EIPTYPE_UDX } } }"},
      {"mixer destroyed", "MConfTransMessage", [](std::string& o) { S::BuildDestroyMixerTransMsg("mix1", kConf, o); },
       "eConfType: CONFMSGTYPE_NOTIFYVIDEOMIXER nGroupID: 42 mVideoMixerMsg { eMgrOperType: EMGROPERTYPE_DESTROY "
       "mDestroyVideoMixerMsg { sMediaID: \"mix1\" } }"},
      {"device added to the mixer", "MConfTransMessage",
       [](std::string& o) { S::BuildAddMixerDevTransMsg("mix1", kConf, 21, "21:cam0", 3, o); },
       "eConfType: CONFMSGTYPE_NOTIFYVIDEOMIXER nGroupID: 42 mVideoMixerMsg { eMgrOperType: EMGROPERTYPE_ADD "
       "mAddVideoMixerDevMsg { sMediaID: \"mix1\" mOpenVideoMsg { nDstUserID: 21 sDstMediaID: \"21:cam0\" } nPos: 3 "
       "} }"},
      {"device removed from the mixer", "MConfTransMessage",
       [](std::string& o) { S::BuildDelMixerDevTransMsg("mix1", kConf, 21, "21:cam0", true, o); },
       "eConfType: CONFMSGTYPE_NOTIFYVIDEOMIXER nGroupID: 42 mVideoMixerMsg { eMgrOperType: EMGROPERTYPE_DEL "
       "mDelVideoMixerDevMsg { sMediaID: \"mix1\" mOpenVideoMsg { nDstUserID: 21 sDstMediaID: \"21:cam0\" } "
       "bNotify: true } }"},
      {"video setting of device 1234:0", "MConfTransMessage",
       [](std::string& o) { S::BuildVideoSettingTransMsg("1234:0", kConf, 640, 480, 15, 512, o); },
       "eConfType: CONFMSGTYPE_VIDEOSETTING nGroupID: 42 mVideoSettingMsg { nUserID: 1234 sDevID: \"1234:0\" "
       "sPtzXml: \"<xml bps=\\'512\\' fps=\\'15\\' h=\\'480\\' w=\\'640\\'/>\" }"},
      {"video setting of a device id without ':'", "MConfTransMessage",
       [](std::string& o) { S::BuildVideoSettingTransMsg("cam0", kConf, 320, 240, 10, 128, o); },
       "eConfType: CONFMSGTYPE_VIDEOSETTING nGroupID: 42 mVideoSettingMsg { nUserID: 0 sDevID: \"cam0\" sPtzXml: "
       "\"<xml bps=\\'128\\' fps=\\'10\\' h=\\'240\\' w=\\'320\\'/>\" }"},
      {"every notice asked for", "MConfTransMessage", [](std::string& o) { S::BuildNotifyAllTransMsg(kConf, o); },
       "eConfType: CONFMSGTYPE_NOTIFYALLMESSAGE nGroupID: 42"},
      {"screen capture", "MConfTransMessage",
       [](std::string& o) { Ok(S::BuildScreenCapTransMsg("cap1", kConf, 21, EMGROPERTYPE_CREATE, o)); },
       "eConfType: CONFMSGTYPE_SCREENCAP nGroupID: 42 mScreencapMsg { eMgrOperType: EMGROPERTYPE_CREATE nUserID: "
       "21 sMediaID: \"cap1\" }"},

      // ---- DB-media messages ----
      {"chair stored", "MDBMediaMessage", [](std::string& o) { S::BuildChangeChairDBMsg(kConf, 21, o); },
       "eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_CHANGECHAIR mConfDescMsg { "
       "mChairUserBaseMsg { nUserID: 21 } nGroupID: 42 } }"},
      {"subject stored", "MDBMediaMessage", [](std::string& o) { S::BuildModifySubjectDBMsg("New", kConf, o); },
       "eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_MODIFYSUBJECT mConfDescMsg { "
       "sSubject: \"New\" nGroupID: 42 } }"},
      {"layout stored", "MDBMediaMessage", [](std::string& o) { S::BuildModifyLayoutDBMsg(kConf, 6, o); },
       "eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_MODIFYLAYOUT mConfDescMsg { "
       "nLayout: 6 nGroupID: 42 } }"},
      {"recording stored", "MDBMediaMessage",
       [](std::string& o) { S::BuildAddRecordDBMsg(21, "vod1", "Talk", "rtmp://h/v", "", 90, kConf, o); },
       "eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_ADDRECORD mConfDescMsg { "
       "mVodMsgList { nUserID: 21 sVodID: \"vod1\" sVodName: \"Talk\" sVodUrl: \"rtmp://h/v\" sVodSnapShotUrl: \"\" "
       "nVodTime: 90 } nGroupID: 42 } }"},
      {"recording removed from the store", "MDBMediaMessage",
       [](std::string& o) { S::BuildDelRecordDBMsg("vod1", kConf, o); },
       "eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_DELRECORD mConfDescMsg { "
       "mVodMsgList { sVodID: \"vod1\" } nGroupID: 42 } }"},
      {"member operation stored, copied", "MDBMediaMessage",
       [](std::string& o) {
         // The source is built by another function of the class, so the two are checked together:
         // what the leave message says about the member must fit the stored operation without
         // changes, including its description with the group id.
         MConfTransMessage leave;
         S::FillLeaveTransMsg(leave, kConf, kOwn);
         Ok(S::BuildConfOperDBMsg(leave.mconfmembermsg(), o));
       },
       "eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_CONFOPER mConfMemberMsg { "
       "eConfOperType: ECONFOPERTYPE_LEAVE mSrcMeetUserMsg { mUserBaseMsg { nUserID: 9 } } mConfDescMsg { "
       "nGroupID: 42 } } }"},
      {"invitation stored: only the destination list copied", "MDBMediaMessage",
       [](std::string& o) { S::BuildInviteDBMsg(kConf, InvitedMembers(), o); },
       "eDBMessageType: EDBMSGTYPE_CONFDB mConfDBMsg { eConfDBType: ECONFDBTYPE_CONFOPER mConfMemberMsg { "
       "eConfOperType: ECONFOPERTYPE_INVITE mDstMeetUserMsgList { mUserBaseMsg { nUserID: 21 } } "
       "mDstMeetUserMsgList { mUserBaseMsg { nUserID: 22 } } mConfDescMsg { nGroupID: 42 } } }"},
      {"member list asked for", "MDBMediaMessage", [](std::string& o) { S::BuildGetConfMembersDBMsg(kBigConf, o); },
       "eDBMessageType: EDBMSGTYPE_GETGROUPMEMBER mGroupMemberMsg { eGetGroupMemberOperType: "
       "EGETGROUPMEMBEROPERTYPE_CONF mGetConfGroupMemberMsg { nGroupID: 9000000001 } }"},

      // ---- Media-data messages ----
      {"mixer made on the media server: no address", "MMediaDataMessage",
       [](std::string& o) { Ok(S::BuildCreateMixerMediaDataMsg("mix1", kServer, EVIDEOMIXERLAYOUT_4, 640, 480, 25, o)); },
       "mCreateVideoMixerMsg { sMediaID: \"mix1\" nServerID: 7 eVideoMixerLayout: EVIDEOMIXERLAYOUT_4 nWidth: 640 "
       "nHeight: 480 nFrame: 25 }"},
      {"mixer joined", "MMediaDataMessage", [](std::string& o) { S::BuildJoinMixerMediaDataMsg(kServer, "mix1", o); },
       "mJoinVideoMixerMsg { nServerID: 7 sMediaID: \"mix1\" }"},
      {"device to the mixer over TCP (IO type 1)", "MMediaDataMessage",
       [](std::string& o) { S::BuildAddMixerMediaDataMsg(kServer, "mix1", 21, "21:cam0", 2, "10.0.0.9", 9000, 1, o); },
       "mAddVideoMixerMsg { nServerID: 7 sMediaID: \"mix1\" nUserID: 21 sDevID: \"21:cam0\" mIpAddrMsg { sIp: "
       "\"10.0.0.9\" nPort: 9000 eIpType: EIPTYPE_TCP } nPos: 2 }"},
      {"device to the mixer over UDX (IO type 5)", "MMediaDataMessage",
       [](std::string& o) { S::BuildAddMixerMediaDataMsg(kServer, "mix1", 21, "21:cam0", 2, "10.0.0.9", 9000, 5, o); },
       "mAddVideoMixerMsg { nServerID: 7 sMediaID: \"mix1\" nUserID: 21 sDevID: \"21:cam0\" mIpAddrMsg { sIp: "
       "\"10.0.0.9\" nPort: 9000 eIpType: EIPTYPE_UDX } nPos: 2 }"},
      {"device to the mixer, IO type 3: no IP type", "MMediaDataMessage",
       [](std::string& o) { S::BuildAddMixerMediaDataMsg(kServer, "mix1", 21, "21:cam0", 2, "10.0.0.9", 9000, 3, o); },
       "mAddVideoMixerMsg { nServerID: 7 sMediaID: \"mix1\" nUserID: 21 sDevID: \"21:cam0\" mIpAddrMsg { sIp: "
       "\"10.0.0.9\" nPort: 9000 } nPos: 2 }"},
      {"device off the mixer", "MMediaDataMessage",
       [](std::string& o) { S::BuildDelMixerMediaDataMsg(kServer, "mix1", "21:cam0", o); },
       "mDelVideoMixerMsg { nServerID: 7 sMediaID: \"mix1\" sDevID: \"21:cam0\" }"},

      // ---- The invitation notice ----
      {"invitation from a creator with a nickname", "MConfNotifyMessage",
       [](std::string& o) { S::BuildInviteNotifyMsg(StoredDesc(true), o); },
       "eConfNotifyType: ECONFNOTIFYTYPE_INVITE mSrcUserBaseMsg { nUserID: 12 sNickName: \"Cy\" } mConfDescMsg { "
       "sSubject: \"Plan\" nCreateUserBaseMsg { nUserID: 12 sNickName: \"Cy\" } nGroupID: 42 }"},
      {"invitation from a creator without one", "MConfNotifyMessage",
       [](std::string& o) { S::BuildInviteNotifyMsg(StoredDesc(false), o); },
       "eConfNotifyType: ECONFNOTIFYTYPE_INVITE mSrcUserBaseMsg { nUserID: 12 } mConfDescMsg { sSubject: \"Plan\" "
       "nCreateUserBaseMsg { nUserID: 12 } nGroupID: 42 }"},
  };

  // Collects the type and the bytes of each case, so protoc starts once for the table and not once
  // per row.
  moterra::test::GoldenBatch batch;
  for (const GoldenCase& c : cases) {
    // The builder has to replace what the string held. Bytes appended to "stale" would not decode
    // to the expected text.
    std::string out = "stale";
    c.build(out);
    // Added for every case, even one whose builder failed its check, because the texts are later
    // looked up by position.
    batch.Add(c.type, out);
  }
  // Stops the test here if decoding failed; comparing the texts afterwards would only repeat that
  // one failure for every row.
  ASSERT_TRUE(batch.Decode());
  EXPECT_EQ(batch.Stray(), "");
  // Index i means the same case in the table and in the batch because the loop above added them in
  // table order without leaving one out.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(batch.Text(i), cases[i].expected) << cases[i].what;

  // The contact list was asked once per invited user, and not for a
  // conference without invited users.
  EXPECT_EQ(contacts.ContactQueries(), 2u);
  // Counts every message and not just 103: for its one invited user the creation asked once and
  // did nothing else on the core.
  EXPECT_EQ(silent.Messages().size(), 1u);
}

// Three kinds of refusal: XML that can't be read, a number that its enum doesn't have, and a
// message to be copied that lacks a required field. Apart from the damaged part the arguments are
// usable, so the expected status points to that part.
TEST(ConfCmdSerializer, DamagedInputGivesItsErrorAndNoBytes) {
  ContactsCore contacts;
  // Like a golden case, but the builder's status is returned to the loop instead of being checked
  // inside the lambda, since here it is the result.
  struct Refusal {
    const char* what;
    std::function<Status(std::string&)> build;
    Status expected;
  };
  // The numbers come from callers as plain integers, so each builder has to check them against its
  // enum before setting the field. Being between two known values isn't enough: mixer layout 3 is
  // refused although layouts 1 and 4 exist.
  const Refusal refusals[] = {
      {"conference XML cut short",
       [&](std::string& o) {
         // The invited users are well formed here, so the error comes from the conference. They
         // must not be looked up either: the count of contact queries at the end stays 0, which
         // means both texts are read before the first query is made.
         return S::BuildCreateConfMessage(kInvitedXml, &contacts, kOwn, kServer, 1, "<conf id='1'", o);
       },
       Status::kMalformedXml},
      {"invited users XML not closed",
       [&](std::string& o) {
         // The first user could be read before the missing end is noticed. He must still not be
         // asked about, so the text has to be complete before its users are used.
         return S::BuildCreateConfMessage("<users><user id='21'>", &contacts, kOwn, kServer, 1, kCreateXml,
                                          o);
       },
       Status::kMalformedXml},
      {"own UE type unknown (not logged in)",
       [&](std::string& o) {
         // There are no invited users and the conference is valid, which leaves the UE type 0 as
         // the only reason to refuse.
         return S::BuildCreateConfMessage("", &contacts, kOwn, kServer, 0, kCreateXml, o);
       },
       Status::kUnknownValue},
      {"videos XML that is no document",
       [](std::string& o) {
         // Plain text without any element, so there is no root to read videos from. That is an
         // error, whereas a root without videos would be a readable document.
         return S::BuildSyncOpenVideoTransMsg(CONFMSGTYPE_NOTIFYSYNCVIDEO, "videos", kConf, o);
       },
       Status::kMalformedXml},
      {"videos with a conference message type of no value",
       [](std::string& o) { return S::BuildSyncOpenVideoTransMsg(22, "<videos/>", kConf, o); },
       Status::kUnknownValue},
      {"enter with UE type 0",
       [](std::string& o) { return S::BuildEnterConfMessage(kConf, 3, kOwn, kServer, 0, o); },
       Status::kUnknownValue},
      {"quick enter with role 7",
       [](std::string& o) { return S::BuildQuickEnterConfMessage(kConf, 3, kOwn, kServer, 1, 7, o); },
       Status::kUnknownValue},
      {"own entry with account type 0",
       [](std::string& o) { return S::BuildEnterTransMsg("Bo", kConf, 3, 0, 1, kOwn, kServer, 1, 0, o); },
       Status::kUnknownValue},
      {"permission type 9",
       [](std::string& o) { return S::BuildPermissionMessage(kConf, 3, DATA_APPLY, 9, 1, 21, 5, o); },
       Status::kUnknownValue},
      {"speak status 0", [](std::string& o) { return S::BuildGrantSpeakTransMsg(0, 21, 5, kConf, o); },
       Status::kUnknownValue},
      {"SIP call type 0",
       [](std::string& o) {
         // The call type is the second last number that matters here: 0 is no call type, while
         // ESIPH323CALLTYPE_SIP with the same kind of arguments is accepted in the golden table.
         return S::BuildSipH323InviteMessage(User(kOwn, kServer), "sip:1", kConf, "42", 0, "", o);
       },
       Status::kUnknownValue},
      {"SIP destroy call type 4",
       [](std::string& o) { return S::BuildSipH323DestroyMessage(User(kOwn, kServer), kConf, 4, 1, o); },
       Status::kUnknownValue},
      {"whiteboard of group type 9",
       [](std::string& o) { return S::BuildCreateWBoardTransMsg("wb1", 9, kConf, 0, o); },
       Status::kUnknownValue},
      {"document of group type -1",
       [](std::string& o) { return S::BuildCreateDocTransMsg("d", "f", -1, kConf, o); },
       Status::kUnknownValue},
      {"mixer layout 3",
       [](std::string& o) {
         // The IP type is a valid one, so only the layout 3 can be refused.
         return S::BuildCreateMixerTransMsg("m", 7, 3, 1, 1, 1, "ip", 1, EIPTYPE_TCP, kConf, o);
       },
       Status::kUnknownValue},
      {"mixer IP type 0",
       [](std::string& o) {
         // The reverse of the case before: the layout is valid and the IP type 0 is not. Together
         // they show that each of the two numbers is checked, not just the first.
         return S::BuildCreateMixerTransMsg("m", 7, EVIDEOMIXERLAYOUT_1, 1, 1, 1, "ip", 1, 0, kConf, o);
       },
       Status::kUnknownValue},
      {"media-server mixer layout 5",
       [](std::string& o) { return S::BuildCreateMixerMediaDataMsg("m", 7, 5, 1, 1, 1, o); },
       Status::kUnknownValue},
      {"screen capture operation 99",
       [](std::string& o) { return S::BuildScreenCapTransMsg("cap1", kConf, 21, 99, o); },
       Status::kUnknownValue},
      {"permission copied without its operation",
       [](std::string& o) { return S::BuildPermissionTransMsg(MDataPermissionOperMessage(), kConf, o); },
       Status::kIncomplete},
      {"group file copied without its operation and group",
       [](std::string& o) { return S::BuildGroupFileTransMsg(MGroupFileMessage(), kConf, o); },
       Status::kIncomplete},
      {"member operation copied without its type",
       [](std::string& o) { return S::BuildConfOperDBMsg(MConfMemberMessage(), o); }, Status::kIncomplete},
  };
  for (const Refusal& r : refusals) {
    // Starts with old content, so the check below can tell an output that was cleared from one
    // that was never touched.
    std::string out = "stale";
    EXPECT_EQ(r.build(out), r.expected) << r.what;
    // A refusal must leave the string empty. A caller that overlooks the status then has no bytes
    // at all, neither those of an earlier message nor half of this one.
    EXPECT_EQ(out, "") << r.what;
  }
  // A refused creation asks nobody.
  EXPECT_EQ(contacts.ContactQueries(), 0u);
}

// These writers fill an element that the caller made and named. They are compared as text, where
// the attributes stand in alphabetical order (id, name, snapshoturl, time, url, userid) and not in
// the order of the message's fields.
TEST(ConfCmdSerializer, RecordingAndLiveElements) {
  struct Case {
    const char* what;
    const char* element;
    // Gets the element by reference, so a case can put attributes on it before the writer runs.
    std::function<void(judo::Element&)> write;
    const char* expected;
  };
  MVodMessage full;
  // A negative id must keep its sign in the attribute, and an unsigned conversion would show as a
  // huge number.
  full.set_nuserid(-3);
  // The ampersand has to be escaped when the element is written, giving "v&amp;1".
  full.set_svodid("v&1");
  full.set_svodname("Talk");
  full.set_svodurl("rtmp://h/v");
  full.set_svodsnapshoturl("http://h/s.jpg");
  full.set_nvodtime(5000000000LL);
  // Only the id is set. The attributes must be written all the same, with empty texts and 0 for
  // the numbers, so a reader finds each of them in any recording.
  MVodMessage bare;
  bare.set_svodid("v2");
  // Has neither a snapshot nor a time, and the expected text must not show those attributes, not
  // even empty as for a recording.
  MLiveMessage live;
  live.set_nuserid(3000000021LL);
  live.set_sliveid("l1");
  live.set_slivename("Show");
  live.set_sliveurl("rtmp://h/l");
  const Case cases[] = {
      {"a recording: every attribute, the time as the whole 64-bit number", "vod",
       [&](judo::Element& e) { S::WriteVodAttributes(full, e); },
       "<vod id='v&amp;1' name='Talk' snapshoturl='http://h/s.jpg' time='5000000000' url='rtmp://h/v' "
       "userid='-3'/>"},
      {"a recording without fields: every attribute still there", "vod",
       [&](judo::Element& e) { S::WriteVodAttributes(bare, e); },
       "<vod id='v2' name='' snapshoturl='' time='0' url='' userid='0'/>"},
      {"attributes already there are replaced", "vod",
       [&](judo::Element& e) {
         // Puts a time there first. The result must hold a single time='0': a writer that skipped
         // attributes already present would leave "old" behind.
         e.PutAttrib("time", "old");
         S::WriteVodAttributes(bare, e);
       },
       "<vod id='v2' name='' snapshoturl='' time='0' url='' userid='0'/>"},
      {"a live broadcast", "live", [&](judo::Element& e) { S::WriteLiveAttributes(live, e); },
       "<live id='l1' name='Show' url='rtmp://h/l' userid='3000000021'/>"},
  };
  for (const Case& c : cases) {
    // A new element for each case, so attributes written by one case can't help the next one to
    // pass.
    judo::Element element(c.element);
    c.write(element);
    EXPECT_EQ(element.ToString(), c.expected) << c.what;
  }
}

}  // namespace
