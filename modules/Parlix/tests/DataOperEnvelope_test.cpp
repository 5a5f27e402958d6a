/*
 * Builds media data-operation envelopes with the static functions of CUserCmdSerializer and checks
 * the exact message that comes out. The table test hands an empty QuarvMessage to each case's
 * builder and compares its short text form, so field presence, repeated entries and values are
 * checked together. The other tests cover what a golden text shows poorly: a refused MakeCloseFrom
 * has to leave the envelope as it was, and GetExtend has to compare whole keys. The serializer
 * calls work on the envelope passed in, so the order of calls within a case decides the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UserCmdSerializer.h"

namespace {

using S = CUserCmdSerializer;

struct EnvelopeCase {
  const char* what;
  std::function<void(QuarvMessage&)> build;
  // A field with presence is printed only once it has been set, so "nGroupID: 0" shows that 0 was
  // written, and a missing party shows that its record was never created.
  const char* expected;  // the envelope's short text form
};

TEST(DataOperEnvelope, EnvelopesMatchTheGoldenTexts) {
  const EnvelopeCase cases[] = {
      {"invitation without a source: no source record, group id 0 written",
       [](QuarvMessage& e) { S::BuildInviteDataOper("7_5", e, EMEDIATYPE_AUDIO, 0, 0, 5, 2, 0, BT_IM); },
       "eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_INVITE "
       "eMediaType: EMEDIATYPE_AUDIO sMediaIDList: \"7_5\" mDstUserMediaMsgList { nUserID: 5 nServerID: 2 } "
       "nGroupID: 0 } eBusinessType: BT_IM"},
      {"invitation without a destination",
       [](QuarvMessage& e) {
         // The ids run source user, source server, destination user, destination server, group: 7
         // and 1 give the source record, 0 and 0 give no destination, 3 is the group.
         S::BuildInviteDataOper(std::vector<std::string>{"a", "b"}, e, EMEDIATYPE_FILE, 7, 1, 0, 0, 3, BT_IM);
       },
       "eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_INVITE "
       "eMediaType: EMEDIATYPE_FILE sMediaIDList: \"a\" sMediaIDList: \"b\" "
       "mSrcUserMediaMsg { nUserID: 7 nServerID: 1 } nGroupID: 3 } eBusinessType: BT_IM"},
      {"built twice: ids and destinations appended again",
       [](QuarvMessage& e) {
         // The second call overwrites the single fields but appends to the repeated ones: "m"
         // stands twice and users 5 and 6 are both destinations, with one source 7.
         S::BuildInviteDataOper("m", e, EMEDIATYPE_VIDEO, 7, 1, 5, 1, 0, BT_IM);
         S::BuildInviteDataOper("m", e, EMEDIATYPE_VIDEO, 7, 1, 6, 1, 0, BT_IM);
       },
       "eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_INVITE "
       "eMediaType: EMEDIATYPE_VIDEO sMediaIDList: \"m\" sMediaIDList: \"m\" "
       "mSrcUserMediaMsg { nUserID: 7 nServerID: 1 } mDstUserMediaMsgList { nUserID: 5 nServerID: 1 } "
       "mDstUserMediaMsgList { nUserID: 6 nServerID: 1 } nGroupID: 0 } eBusinessType: BT_IM"},
      {"close names both parties, also with ids 0",
       [](QuarvMessage& e) { S::BuildCloseDataOper("m", e, EMEDIATYPE_CHAT, 0, 0, 0, 0, 0, BT_CONF); },
       "eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_CLOSE "
       "eMediaType: EMEDIATYPE_CHAT sMediaIDList: \"m\" mSrcUserMediaMsg { nUserID: 0 nServerID: 0 } "
       "mDstUserMediaMsgList { nUserID: 0 nServerID: 0 } nGroupID: 0 } eBusinessType: BT_CONF"},
      {"answer",
       [](QuarvMessage& e) {
         // An answer stays an INVITE even after SetCloseOper; what sets it apart from an offer is
         // that bInviteResult is present.
         S::BuildInviteDataOper("m", e, EMEDIATYPE_AUDIO, 7, 1, 5, 1, 0, BT_IM);
         S::SetCloseOper(e);
         S::SetInviteResult(e, false);
       },
       "eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_INVITE "
       "eMediaType: EMEDIATYPE_AUDIO sMediaIDList: \"m\" mSrcUserMediaMsg { nUserID: 7 nServerID: 1 } "
       "mDstUserMediaMsgList { nUserID: 5 nServerID: 1 } bInviteResult: false nGroupID: 0 } "
       "eBusinessType: BT_IM"},
      {"close from the source: only the operation changes",
       [](QuarvMessage& e) {
         S::BuildInviteDataOper("m", e, EMEDIATYPE_AUDIO, 7, 1, 5, 2, 0, BT_IM);
         EXPECT_TRUE(S::MakeCloseFrom(e, 7));
       },
       "eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_CLOSE "
       "eMediaType: EMEDIATYPE_AUDIO sMediaIDList: \"m\" mSrcUserMediaMsg { nUserID: 7 nServerID: 1 } "
       "mDstUserMediaMsgList { nUserID: 5 nServerID: 2 } nGroupID: 0 } eBusinessType: BT_IM"},
      {"close from the destination: the whole records change places",
       [](QuarvMessage& e) {
         S::BuildInviteDataOper("m", e, EMEDIATYPE_AUDIO, 7, 1, 5, 2, 0, BT_IM);
         // Only the destination gets an address, so a swap of the bare user ids would fail: server
         // 2 and the router record must move along with user 5.
         S::SetUserMediaAddresses(*e.mutable_mdataopermsg()->mutable_mdstusermediamsglist(0), "1.2.3.4", 40,
                                  "", 0);
         EXPECT_TRUE(S::MakeCloseFrom(e, 5));
       },
       "eType: EMESSAGETYPE_DATAOPER mDataOperMsg { eMediaOperType: EMEDIAOPER_CLOSE "
       "eMediaType: EMEDIATYPE_AUDIO sMediaIDList: \"m\" mSrcUserMediaMsg { nUserID: 5 nServerID: 2 "
       "mRouterIpAddrMsg { sIp: \"1.2.3.4\" nPort: 40 eIpType: EIPTYPE_UDX } } "
       "mDstUserMediaMsgList { nUserID: 7 nServerID: 1 } nGroupID: 0 } eBusinessType: BT_IM"},
  };
  for (const EnvelopeCase& c : cases) {
    // A fresh envelope for each case, because builders append to what is already there.
    QuarvMessage envelope;
    c.build(envelope);
    EXPECT_EQ(envelope.ShortDebugString(), c.expected) << c.what;
  }
}

TEST(DataOperEnvelope, MakeCloseFromRefusesAMissingParty) {
  QuarvMessage none;
  // User 0 equals the default of an unset id, so the refusal has to come from the missing records.
  // The check below shows that asking did not create the data operation.
  EXPECT_FALSE(S::MakeCloseFrom(none, 0));
  EXPECT_FALSE(none.has_mdataopermsg());

  QuarvMessage noDestination;
  S::BuildInviteDataOper("m", noDestination, EMEDIATYPE_AUDIO, 7, 1, 0, 0, 0, BT_IM);
  // Comparing the bytes shows that nothing was changed before the refusal.
  const std::string before = noDestination.SerializeAsString();
  EXPECT_FALSE(S::MakeCloseFrom(noDestination, 5));
  EXPECT_EQ(noDestination.SerializeAsString(), before);
}

TEST(DataOperEnvelope, GetExtendTakesTheFirstExactKey) {
  QuarvMessage envelope;
  EXPECT_EQ(S::GetExtend(envelope, "session"), "");
  S::BuildInviteDataOper("m", envelope, EMEDIATYPE_VIDEO, 7, 1, 5, 1, 0, BT_IM);
  S::SetExtend(*envelope.mutable_mdataopermsg()->add_mextendlist(), "session", "first");
  S::SetExtend(*envelope.mutable_mdataopermsg()->add_mextendlist(), "session", "second");
  // The explicit length keeps the bytes after the NUL; built from a plain C string, this key would
  // be just "k", which must not match below.
  S::SetExtend(*envelope.mutable_mdataopermsg()->add_mextendlist(), std::string("k\0x", 3), "binary");
  EXPECT_EQ(S::GetExtend(envelope, "session"), "first");
  EXPECT_EQ(S::GetExtend(envelope, "Session"), "");
  EXPECT_EQ(S::GetExtend(envelope, std::string("k\0x", 3)), "binary");
  EXPECT_EQ(S::GetExtend(envelope, "k"), "");
}

}  // namespace
