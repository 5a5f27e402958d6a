// A conference's whiteboard between palvo-driver clients through the
// conference module's whiteboard strategy, the real whiteboard module and
// the stand-in's whiteboard role: a page change with notify and a moved
// place reach the other member; a member who enters later and learns of the
// board gets its page list and the replay of its data, without what was
// removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DriverProcess.h"
#include "ImClientsFixture.h"
#include "mediamessage.pb.h"

namespace whiteboard {
namespace {

using e2e::DriverProcess;

constexpr char kConference[] = "800";

class Whiteboard : public e2e::ImClients {
 protected:
  void SetUp() override {
    e2e::ImClients::SetUp();
    alice = Ready("alice", e2e::kAlice);
    bob = Ready("bob", e2e::kBob);
    for (DriverProcess* d : {alice.get(), bob.get()}) Enter(*d);
    ASSERT_TRUE(alice->WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 " + std::to_string(e2e::kBob)))
        << alice->Transcript();
  }
  void TearDown() override {
    for (auto* d : {&carol, &bob, &alice})
      if (*d) EXPECT_TRUE((*d)->Quit()) << (*d)->Transcript();
  }
  static void Enter(DriverProcess& d) {
    d.Command(std::string("ConfEnter ") + kConference);
    ASSERT_TRUE(d.WaitPrefix("cb Conf.OnConfEnter 20101 ")) << d.Transcript();
    ASSERT_TRUE(d.WaitPrefix("cb Conf.OnConfServerConnected 20118")) << d.Transcript();
  }
  // Alice's new blank whiteboard, up at bob once its replay has ended.
  std::string NewBoard() {
    alice->Command("WBoardCreateBlank 4 800 1");
    const auto created = Got(*alice, "cb WBoard.OnWBoardBlankCreated 21022 4 800 ");
    if (created.size() != 7u) return {};
    const std::string board = created[5];
    EXPECT_TRUE(bob->WaitPrefix("cb WBoard.fnOnWBoardDataEnd 20216 \"" + board + "\"")) << bob->Transcript();
    return board;
  }
  // The conference channel's notice of the board, as the service brings it
  // to a member that was not there when it was announced.
  bool Announce(std::int64_t user, const std::string& board) {
    MConfTransMessage message;
    message.set_econftype(CONFMSGTYPE_GROUP);
    message.set_ngroupid(800);
    MGroupOperMessage* group = message.mutable_mgroupopermsg();
    group->set_egroupopertype(EGROUPOPERTYPE_WB);
    group->set_egrouptype(EGROUPTYPE_CONFGROUP);
    group->mutable_mgroupwbmsg()->set_emgropertype(EMGROPERTYPE_CREATE);
    group->mutable_mgroupwbmsg()->set_smediaid(board);
    group->mutable_mgroupwbmsg()->set_nwhiteindex(1);
    const auto answer = server.Command({{"cmd", "inject"},
                                        {"role", "confstatus"},
                                        {"user_id", static_cast<double>(user)},
                                        {"hex", standin::json::ToHex(message.SerializePartialAsString())}});
    return answer["ok"].Bool() && answer["sent"].Int() == 1;
  }

  std::unique_ptr<DriverProcess> alice;
  std::unique_ptr<DriverProcess> bob;
  std::unique_ptr<DriverProcess> carol;
};

TEST_F(Whiteboard, APageChangeWithNotifyAndAMovedPlaceReachTheOtherMember) {
  const std::string board = NewBoard();
  ASSERT_FALSE(board.empty());

  // Bob turns to page 1 and tells the others; the notice names no user.
  bob->Command("WBoardActivePage " + std::to_string(e2e::kBob) + " " + board + " 1 2 true");
  EXPECT_EQ(Got(*alice, "cb WBoard.fnOnWBoardPageActive 20206 0 "),
            (std::vector<std::string>{"cb", "WBoard.fnOnWBoardPageActive", "20206", "0", board, "1", "2"}));
  // Without notify the change stays bob's own.
  bob->Command("WBoardActivePage " + std::to_string(e2e::kBob) + " " + board + " 1 3 false");
  ASSERT_TRUE(bob->WaitPrefix("cb WBoard.fnOnWBoardPageActive 20206 " + std::to_string(e2e::kBob) + " \"" +
                              board + "\" 1 3"))
      << bob->Transcript();

  alice->Command("WBoardChangePlace " + board + " 1 \"<pos x='40' y='12'/>\"");
  EXPECT_EQ(Got(*bob, "cb WBoard.fnOnWBoardPlaceChanged 20217 "),
            (std::vector<std::string>{"cb", "WBoard.fnOnWBoardPlaceChanged", "20217", board, "1",
                                      "<pos x='40' y='12'/>"}));
  // The place came after bob's own page change: alice saw only the notified one.
  EXPECT_EQ(Count(*alice, "cb WBoard.fnOnWBoardPageActive 20206 0 "), 1) << alice->Transcript();
}

TEST_F(Whiteboard, AMemberEnteringLaterGetsThePagesAndTheDataWithoutTheRemoved) {
  const std::string board = NewBoard();
  ASSERT_FALSE(board.empty());
  alice->Command("WBoardAddData " + board + " 1 s1 \"line 0 0 9 9\" false");
  alice->Command("WBoardAddData " + board + " 1 s2 \"circle 5 5 3\" false");
  alice->Command("WBoardDeleteData " + board + " 1 s1");
  // The stand-in has all three once bob has the last.
  ASSERT_TRUE(bob->WaitPrefix("cb WBoard.fnOnWBoardDataDeleted 20204 \"" + board + "\" 1 \"s1\""))
      << bob->Transcript();

  carol = Ready("carol", e2e::kCarol);
  Enter(*carol);
  ASSERT_TRUE(Announce(e2e::kCarol, board));
  EXPECT_EQ(Got(*carol, "cb WBoard.OnWBoardBlankCreated 21022 4 800 "),
            (std::vector<std::string>{"cb", "WBoard.OnWBoardBlankCreated", "21022", "4", "800", board, "1"}));
  const auto pages = Got(*carol, "cb WBoard.fnOnWBoardPageListReport 20207 ");
  ASSERT_GE(pages.size(), 5u);
  EXPECT_EQ(pages[3], board);
  EXPECT_NE(pages[4].find('1'), std::string::npos) << pages[4];
  ASSERT_TRUE(carol->WaitPrefix("cb WBoard.fnOnWBoardDataEnd 20216 \"" + board + "\""))
      << carol->Transcript();

  // Between the replay's begin and end: s2 alone.
  std::vector<std::string> replay;
  bool inside = false;
  for (const std::string& line : carol->Lines()) {
    if (line.rfind("cb WBoard.fnOnWBoardDataBegin 20215 ", 0) == 0) inside = true;
    if (line.rfind("cb WBoard.fnOnWBoardDataEnd 20216 ", 0) == 0) break;
    if (inside && line.rfind("cb WBoard.fnOnWBoardData", 0) == 0 && line.find(" 20215 ") == std::string::npos)
      replay.push_back(line);
  }
  ASSERT_EQ(replay.size(), 1u) << carol->Transcript();
  EXPECT_EQ(e2e::Fields(replay[0]), (std::vector<std::string>{"cb", "WBoard.fnOnWBoardDataAdded", "20201",
                                                              board, "1", "s2", "circle 5 5 3"}));
}

}  // namespace
}  // namespace whiteboard
