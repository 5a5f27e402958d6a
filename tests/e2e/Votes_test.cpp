// A vote between two clients' vote modules through the stand-in's vote
// role. The conference module's vote strategy, which opens the vote
// channels, stands in as a recording module that does what the strategy
// does with the GUI's 11401: alice's opens the channel, hands the module
// the content and tells the GUI (193, 195, 21401); bob's, as for a vote
// another member announced, only opens the channel (193).
#include <gtest/gtest.h>

#include <string>

#include "DriverProcess.h"
#include "FakeBin.h"
#include "ImClientsFixture.h"
#include "hubrix/MessageIds.h"

namespace votestest {
namespace {

using e2e::FakeBin;
using e2e::kAlice;
using e2e::kBob;

const std::string kAliceId = std::to_string(kAlice);
const std::string kBobId = std::to_string(kBob);
constexpr char kStrategy[] = "VoteStrategyFake";
constexpr char kCreate[] = "VoteCreate=ssiib";

class Votes : public e2e::ImClients {
 protected:
  Votes() : ImClients(e2e::ImRolesWith({"vote"})) {}

  std::string OpenChannel() const {
    return "VoteCreate=CreateVoteChannel:s:$0|s:127.0.0.1|i:" + std::to_string(server.Port("vote"));
  }
  std::unique_ptr<e2e::DriverProcess> ReadyIn(const FakeBin& bin, const std::string& account,
                                              std::int64_t id) {
    return Ready(account, id, bin.Dir());
  }
};

TEST_F(Votes, AVoteAndItsAnswerReachTheOtherMember) {
  const FakeBin aliceBin{"alice",
                         {{kStrategy, kCreate, "",
                           OpenChannel() + ";VoteCreate=InitVote:s:$0|i:$2|s:$1|i:$3|b:$4;" +
                               "VoteCreate=OnVoteCreated:s:$0|s:$1|i:$2|i:$3|b:$4"}}};
  const FakeBin bobBin{"bob", {{kStrategy, kCreate, "", OpenChannel()}}};
  auto alice = ReadyIn(aliceBin, "alice", kAlice);
  auto bob = ReadyIn(bobBin, "bob", kBob);

  const std::string question =
      "<questions><q id='1' type='single'><o>noodles</o><o>pizza</o></q></questions>";
  alice->Command("VoteCreate demo-vote Lunch 2 2 \"" + question + "\"");
  ASSERT_TRUE(alice->WaitPrefix("cb Vote.OnVoteCreated 21401 \"demo-vote\" \"Lunch\" 2 2 "))
      << alice->Transcript();
  // Bob's strategy heard of the vote from the conference; its content
  // comes from the vote server.
  ASSERT_TRUE(aliceBin.Log(kStrategy).WaitFor(hubrix::msg::kVoteCreate).has_value());
  bob->Command("VoteCreate demo-vote \"\" 0 0 \"\"");
  const auto created = bob->WaitPrefix("cb Vote.OnVoteCreated 21401 \"demo-vote\" \"Lunch\" 2 2 ");
  ASSERT_TRUE(created) << bob->Transcript();
  const std::vector<std::string> fields = e2e::Fields(*created);
  ASSERT_EQ(fields.size(), 8u) << *created;
  EXPECT_EQ(fields[7], question);

  alice->Command("VoteSendAnswer demo-vote \"<answers><a q='1'>noodles</a></answers>\"");
  EXPECT_TRUE(alice->WaitPrefix("cb Vote.OnVoteRecvAnswer 21406 \"demo-vote\" " + kAliceId +
                                " \"<answers><a q='1'>noodles</a></answers>\""))
      << alice->Transcript();
  EXPECT_TRUE(bob->WaitPrefix("cb Vote.OnVoteRecvAnswer 21406 \"demo-vote\" " + kAliceId +
                              " \"<answers><a q='1'>noodles</a></answers>\""))
      << bob->Transcript();
  // The status goes to bob; alice's GUI was told at once.
  alice->Command("VoteChangeStatus demo-vote 4");
  EXPECT_TRUE(bob->WaitPrefix("cb Vote.OnVoteStatusChanged 21404 \"demo-vote\" 4")) << bob->Transcript();
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

}  // namespace
}  // namespace votestest
