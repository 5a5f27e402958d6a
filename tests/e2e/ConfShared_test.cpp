// A conference's shared content between two palvo-driver clients on the
// stand-in, through the conference module's whiteboard and vote strategies
// and the real whiteboard and vote modules: alice's blank whiteboard opens
// at bob, her stroke reaches him and her destruction closes it; alice's
// vote opens its channel at bob, whose vote module shows it once its
// content comes from the vote server, and the answers travel both ways;
// alice's SIP call through the stand-in's gateway rings and connects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DriverProcess.h"
#include "ImClientsFixture.h"

namespace confshared {
namespace {

using e2e::DriverProcess;

const std::string kAliceId = std::to_string(e2e::kAlice);
constexpr char kConference[] = "800";

class ConfShared : public e2e::ImClients {
 protected:
  ConfShared() : e2e::ImClients(e2e::ImRolesWith({"vote"})) {}

  void SetUp() override {
    e2e::ImClients::SetUp();
    alice = Ready("alice", e2e::kAlice);
    bob = Ready("bob", e2e::kBob);
    for (DriverProcess* d : {alice.get(), bob.get()}) {
      d->Command(std::string("ConfEnter ") + kConference);
      ASSERT_TRUE(d->WaitPrefix("cb Conf.OnConfEnter 20101 ")) << d->Transcript();
      ASSERT_TRUE(d->WaitPrefix("cb Conf.OnConfServerConnected 20118")) << d->Transcript();
    }
    // Bob's channel carries alice's notices once the stand-in has his entry.
    ASSERT_TRUE(alice->WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 " + std::to_string(e2e::kBob)))
        << alice->Transcript();
  }
  void TearDown() override {
    if (bob) EXPECT_TRUE(bob->Quit()) << bob->Transcript();
    if (alice) EXPECT_TRUE(alice->Quit()) << alice->Transcript();
  }

  std::unique_ptr<DriverProcess> alice;
  std::unique_ptr<DriverProcess> bob;
};

TEST_F(ConfShared, AWhiteboardOpensAtTheOtherMemberCarriesAStrokeAndCloses) {
  alice->Command("WBoardCreateBlank 4 800 1");
  const auto created = Got(*alice, "cb WBoard.OnWBoardBlankCreated 21022 4 800 ");
  ASSERT_EQ(created.size(), 7u);
  const std::string board = created[5];
  EXPECT_EQ(created[6], "1");
  EXPECT_EQ(Got(*bob, "cb WBoard.OnWBoardBlankCreated 21022 4 800 "),
            (std::vector<std::string>{"cb", "WBoard.OnWBoardBlankCreated", "21022", "4", "800", board, "1"}));
  // Bob's board is up once the stand-in's replay of it has ended.
  ASSERT_TRUE(bob->WaitPrefix("cb WBoard.fnOnWBoardDataEnd 20216 \"" + board + "\"")) << bob->Transcript();

  alice->Command("WBoardAppendData " + board + " 1 stroke-1 \"line 0 0 40 40\" false");
  EXPECT_EQ(Got(*bob, "cb WBoard.fnOnWBoardDataAppend 20202 "),
            (std::vector<std::string>{"cb", "WBoard.fnOnWBoardDataAppend", "20202", board, "1", "stroke-1",
                                      "line 0 0 40 40"}));

  alice->Command("WBoardDestroy 4 800 " + board);
  EXPECT_EQ(Got(*bob, "cb WBoard.OnWBoardDestroyed 21023 "),
            (std::vector<std::string>{"cb", "WBoard.OnWBoardDestroyed", "21023", "4", "800", board}));
  EXPECT_TRUE(alice->WaitPrefix("cb WBoard.OnWBoardDestroyed 21023 4 800 \"" + board + "\""))
      << alice->Transcript();
}

TEST_F(ConfShared, AVoteOpensAtTheOtherMemberAndItsAnswersTravel) {
  const std::string question =
      "<questions><q id='1' type='single'><o>noodles</o><o>pizza</o></q></questions>";
  alice->Command("VoteCreate demo-vote Lunch 2 2 \"" + question + "\"");
  ASSERT_TRUE(alice->WaitPrefix("cb Vote.OnVoteCreated 21401 \"demo-vote\" \"Lunch\" 2 2 "))
      << alice->Transcript();
  // Bob's strategy opened the channel from alice's notice; the vote's
  // content came from the vote server.
  const auto created = bob->WaitPrefix("cb Vote.OnVoteCreated 21401 \"demo-vote\" \"Lunch\" 2 2 ");
  ASSERT_TRUE(created) << bob->Transcript();
  const std::vector<std::string> fields = e2e::Fields(*created);
  ASSERT_EQ(fields.size(), 8u) << *created;
  EXPECT_EQ(fields[7], question);

  alice->Command("VoteSendAnswer demo-vote \"<answers><a q='1'>noodles</a></answers>\"");
  for (DriverProcess* d : {alice.get(), bob.get()})
    EXPECT_TRUE(d->WaitPrefix("cb Vote.OnVoteRecvAnswer 21406 \"demo-vote\" " + kAliceId +
                              " \"<answers><a q='1'>noodles</a></answers>\""))
        << d->Transcript();
  alice->Command("VoteDestroy demo-vote");
  for (DriverProcess* d : {alice.get(), bob.get()})
    EXPECT_TRUE(d->WaitPrefix("cb Vote.OnVoteDestroyed 21402 \"demo-vote\"")) << d->Transcript();
  EXPECT_EQ(Count(*bob, "cb Vote.OnVoteCreated 21401 "), 1);
}

// Alice calls a SIP endpoint into the conference: the stand-in's gateway
// reports it ringing, then connected; her hang-up names the endpoint.
TEST_F(ConfShared, ASipCallRingsConnectsAndIsHungUp) {
  alice->Command("SipH323GroupInvite 4 800 2 sip:room@example.org Room");
  const std::string report = "cb Sip.OnSipH323Invite 21026 4 800 2 \"sip:room@example.org\" ";
  const auto ringing = Got(*alice, report);
  ASSERT_EQ(ringing.size(), 9u);
  EXPECT_EQ(ringing[8], "1");
  const std::string endpoint = ringing[7];
  EXPECT_TRUE(alice->WaitPrefix(report + endpoint + " 3")) << alice->Transcript();
  EXPECT_EQ(Count(*bob, "cb Sip.OnSipH323Invite 21026 "), 0);

  alice->Command("SipH323GroupDestroy 4 800 2 sip:room@example.org " + endpoint);
  EXPECT_TRUE(server.WaitConnections("signalling", [&](const auto&) {
    const auto records = server.Command({{"cmd", "conf_records"}});
    for (const auto& record : records["records"].Items())
      if (record["kind"].Str() == "sip_hangup" && std::to_string(record["target"].Int()) == endpoint)
        return true;
    return false;
  }));
}

}  // namespace
}  // namespace confshared
