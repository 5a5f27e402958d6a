// The vote module on a recording core: what it registers, in order, and
// that uninitialising removes all of it; the builders' bytes as the
// schema's own compiler reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ballox.h"
#include "FakeCore.h"
#include "ProtocDecode.h"
#include "RegistrationRows.h"
#include "VoteCmdSerializer.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"

namespace {

namespace msg = hubrix::msg;

// Compares what the core recorded with the expected rows, in their order: four rows of the base
// classes first, then the module's own nine. A handler added to the module, or moved in its table,
// needs the same change here.
TEST(BalloxOnFakeCore, RegistersTheBasesThenItsTableAndUninitialiseRemovesAll) {
  fundara_test::FakeCore core;
  // Declared after the core, so it is destroyed first, while the core it registered with still
  // exists.
  CBallox ballox;
  ASSERT_TRUE(ballox.Initialize(&core));
  // A row is the message id, the handler's name and two filter numbers. The heartbeat rows carry
  // the media type as filter, because the send and time-out messages are shared with other media
  // types.
  const fundara_test::RegistrationRow expected[] = {
      {msg::kRecvQuarvMessage, nullptr, BT_IM, EMESSAGETYPE_LOGIN},
      {msg::kRecvQuarvMessage, nullptr, BT_IM, EMESSAGETYPE_GETMEDIACONFIG},
      {msg::kOnImDisconnected, nullptr, 0, 0},
      {msg::kUseProxy, "CMediaController::OnUseProxy", 0, 0},
      {msg::kCreateVoteChannel, "CBallox::CreateVoteChannel", 0, 0},
      {msg::kCloseVoteChannel, "CBallox::CloseVoteChannel", 0, 0},
      {msg::kInitVote, "CBallox::InitVote", 0, 0},
      {msg::kVoteChangeContent, "CBallox::ModifyVoteContent", 0, 0},
      {msg::kVoteChangeStatus, "CBallox::ModifyVoteStatus", 0, 0},
      {msg::kVoteSendAnswer, "CBallox::Vote", 0, 0},
      {msg::kVoteChangeTotalUserCount, "CBallox::ModifyVoteTotalUserCount", 0, 0},
      {msg::kHeartBeatSend, "CBallox::SendHeartBeat", ballox::kMediaType, 0},
      {msg::kHeartBeatOverTime, "CBallox::OnHeartBeatOverTime", ballox::kMediaType, 0},
  };
  fundara_test::ExpectRegistrations(core, expected);
  // The header spells the heartbeat key as a literal; this ties it to the schema's name for the
  // media type, so that a renamed enum value shows up here.
  EXPECT_STREQ(ballox::kHeartBeatKey, EMEDIATYPE_Name(EMEDIATYPE_VOTE).c_str());
  // The rows of the bases must go as well: a row left behind would let the core call an object
  // that no longer exists.
  ballox.Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
}

// Each message is compared as a whole decoded text, so a missing field fails the test just as an
// extra one does.
TEST(VoteCmdSerializer, EachBuilderSetsTheFieldsOfItsOperationOnly) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* text;
  };
  const std::string question = "<questions><q id='1'>Lunch?</q></questions>";
  // The user ids lie above 4294967296, so a builder that narrowed them to 32 bits would print
  // another number.
  const Case cases[] = {
      {"heartbeat", VoteCmdSerializer::BuildHeartBeat(), "bHeartBeat: true\n"},
      {"apply", VoteCmdSerializer::BuildRouterTable(true, 5000000101, "v1"),
       "mRouterTableMsg {\n  eRouterType: EROUTERTYPE_APPLY\n  nUserID: 5000000101\n  sMediaIDList: \"v1\"\n"
       "  bServer: false\n}\n"},
      {"release", VoteCmdSerializer::BuildRouterTable(false, 5000000101, "v1"),
       "mRouterTableMsg {\n  eRouterType: EROUTERTYPE_RELEASE\n  nUserID: 5000000101\n  sMediaIDList: "
       "\"v1\"\n"
       "  bServer: false\n}\n"},
      {"init", VoteCmdSerializer::BuildInitVote("v1", 2, "Lunch", 12, question),
       "sMediaID: \"v1\"\neVoteOperType: EVOTEOPERTYPE_INIT\neVoteStatus: VOTESTATUS_INPROGRESS\n"
       "sVoteSubject: \"Lunch\"\nnTotalUserCount: 12\n"
       "sQuestionXml: \"<questions><q id=\\'1\\'>Lunch?</q></questions>\"\n"},
      {"status", VoteCmdSerializer::BuildModifyVoteStatus("v1", 4),
       "sMediaID: \"v1\"\neVoteOperType: EVOTEOPERTYPE_MODIFYVOTESTATUS\neVoteStatus: "
       "VOTESTATUS_PUBLISHING\n"},
      // A status the schema does not list goes out as its number.
      {"status 9", VoteCmdSerializer::BuildModifyVoteStatus("v1", 9),
       "sMediaID: \"v1\"\neVoteOperType: EVOTEOPERTYPE_MODIFYVOTESTATUS\n5: 9\n"},
      {"content", VoteCmdSerializer::BuildModifyVoteContent("v1", "Dinner", ""),
       "sMediaID: \"v1\"\neVoteOperType: EVOTEOPERTYPE_MODIFYVOTECONTENT\nsVoteSubject: \"Dinner\"\n"
       "sQuestionXml: \"\"\n"},
      {"count", VoteCmdSerializer::BuildModifyVoteTotalUserCount("v1", 7),
       "sMediaID: \"v1\"\neVoteOperType: EVOTEOPERTYPE_MODIFYVOTETOTALUSERCOUNT\nnTotalUserCount: 7\n"},
      {"vote", VoteCmdSerializer::BuildVote("v1", 9000000000123, "<answers><a q='1'>yes</a></answers>"),
       "sMediaID: \"v1\"\neVoteOperType: EVOTEOPERTYPE_VOTE\nmVoteAnswerMsgList {\n  nUserID: 9000000000123\n"
       "  sAnswer: \"<answers><a q=\\'1\\'>yes</a></answers>\"\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text form prints a value the schema does not list by its field number: status 9 becomes
    // "5: 9", while status 4 shows its name.
    EXPECT_EQ(palvo::test::ProtocDecode("MVoteTransMessage", {"def.proto", "mediamessage.proto"}, c.bytes),
              c.text);
  }
  // Read back, the number stays what it was.
  MVoteTransMessage odd;
  ASSERT_TRUE(odd.ParseFromString(VoteCmdSerializer::BuildModifyVoteStatus("v1", 9)));
  // Parsing leaves the enum field unset for 9 and keeps the number among the unknown fields, which
  // is where ReadStatus has to find it.
  EXPECT_FALSE(odd.has_evotestatus());
  EXPECT_EQ(VoteCmdSerializer::ReadStatus(odd), 9);
  MVoteTransMessage plain;
  // A listed status takes the other way through ReadStatus, straight from the field.
  ASSERT_TRUE(plain.ParseFromString(VoteCmdSerializer::BuildModifyVoteStatus("v1", 3)));
  EXPECT_EQ(VoteCmdSerializer::ReadStatus(plain), 3);
}

}  // namespace
