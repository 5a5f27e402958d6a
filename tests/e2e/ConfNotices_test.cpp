// Conferences created, joined, changed, kicked from and deleted between
// palvo-driver clients (alice, bob, carol) through the stand-in's
// signalling, database, IM status and conference-status roles: the
// invitation online through the IM channel and offline through the
// database, the members' entries, kicks, the chair's changes and the
// deletion, each client's events in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ImClientsFixture.h"
#include "ProtoUtil.h"
#include "def.pb.h"
#include "message.pb.h"

namespace confnotices {

using e2e::DriverProcess;
using e2e::Fields;
using e2e::kAlice;
using e2e::kBob;
using e2e::kCarol;

const std::string kAliceId = std::to_string(kAlice);
const std::string kBobId = std::to_string(kBob);
const std::string kCarolId = std::to_string(kCarol);

class ConfNotices : public e2e::ImClients {
 protected:
  static std::vector<std::string> Line(DriverProcess& driver, const std::string& prefix, int n = 0) {
    const auto line = driver.WaitNth(prefix, n);
    EXPECT_TRUE(line) << prefix << "\n" << driver.Transcript();
    return line ? Fields(*line) : std::vector<std::string>{};
  }
  static int Find(DriverProcess& driver, const std::string& prefix) { return driver.Find(prefix); }
  // The records the stand-in took: "<role> <kind> <group> <user>".
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    const auto answer = server.Command({{"cmd", "conf_records"}});
    for (const auto& record : answer["records"].Items())
      out.push_back(record["role"].Str() + " " + record["kind"].Str() + " " +
                    std::to_string(record["group_id"].Int()) + " " + std::to_string(record["user_id"].Int()));
    return out;
  }
  bool WaitRecord(const std::string& record) {
    return server.WaitConnections("db", [&](const auto&) {
      const auto records = Records();
      return std::find(records.begin(), records.end(), record) != records.end();
    });
  }
  // A kick from the server, pushed to the user's signalling connection.
  bool Kick(std::int64_t user, std::int64_t conference, int code) {
    QuarvMessage kick = palvo::proto::MakeEnvelope(EMESSAGETYPE_CONF, BT_CONF);
    kick.mutable_mconferencemsg()->set_econftype(CONFMSGTYPE_MEMBER);
    MConfMemberMessage* member = kick.mutable_mconferencemsg()->mutable_mconfmembermsg();
    member->set_econfopertype(ECONFOPERTYPE_KICK);
    if (code != 0) member->set_ekickconfcode(static_cast<EKICKCONFCODE>(code));
    member->mutable_mconfdescmsg()->set_ngroupid(conference);
    const auto answer = server.Command({{"cmd", "inject"},
                                        {"role", "signalling"},
                                        {"user_id", user},
                                        {"hex", standin::json::ToHex(kick.SerializePartialAsString())}});
    return answer["ok"].Bool() && answer["sent"].Int() == 1;
  }
};

// Alice creates a conference inviting bob (online) and carol (offline):
// bob is invited through the IM channel, carol's invitation waits in the
// database until she logs in; bob enters and alice sees him come; alice
// deletes the conference and both are told it ended before it goes.
TEST_F(ConfNotices, CreateInviteEnterAndDelete) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  alice->Command(
      "GroupCreate 4 \"<conf subject='Kick-off' starttime='1767700000' layout='1'/>\" \"<xml><user id='" +
      kBobId + "' nickname='Bob'/><user id='" + kCarolId + "' nickname='Carol'/></xml>\"");
  const auto created = Line(*alice, "cb Conf.OnConfEnter 20101 ");
  ASSERT_EQ(created.size(), 7u);
  EXPECT_EQ(created[6], "0");
  const std::string id = created[3];
  const std::string conf = "<conf createuserid='" + kAliceId + "' createusernickname='Alice' id='" + id +
                           "' starttime='1767700000' subject='Kick-off'/>";

  // Bob's invitation: the conference and its inviter, no reason.
  const auto invited = Line(*bob, "cb Group.OnGroupUserInvite 21011 ");
  ASSERT_EQ(invited.size(), 7u);
  EXPECT_EQ(invited[3], "4");
  EXPECT_EQ(invited[4], conf);
  EXPECT_NE(invited[5].find("id='" + kAliceId + "'"), std::string::npos);
  EXPECT_EQ(invited[6], "");
  // Carol's waits for her.
  ASSERT_TRUE(WaitRecord("db oper " + id + " " + kAliceId));
  auto carol = Ready("carol", kCarol);
  const auto later = Line(*carol, "cb Group.OnGroupUserInvite 21011 ");
  ASSERT_EQ(later.size(), 7u);
  EXPECT_EQ(later[4], conf);

  // Bob comes in.
  bob->Command("ConfEnter " + id);
  EXPECT_EQ(Line(*bob, "cb Conf.OnConfEnter 20101 ").at(6), "0");
  const auto entered = Line(*alice, "cb Conf.OnConfMemberEnter 20102 " + id + " " + kBobId + " ");
  ASSERT_EQ(entered.size(), 7u);
  EXPECT_NE(entered[6].find("id='" + kBobId + "'"), std::string::npos);

  // Alice deletes it: 20104 with 204 before 21007 at both.
  alice->Command("GroupDestroy 4 " + id);
  for (DriverProcess* driver : {alice.get(), bob.get()}) {
    const auto ended = Line(*driver, "cb Conf.OnConfKicked 20104 ");
    ASSERT_EQ(ended.size(), 4u) << driver->Transcript();
    EXPECT_EQ(ended[3], "204");
    const auto gone = Line(*driver, "cb Group.OnGroupDestroyed 21007 4 " + id + " ");
    EXPECT_GT(Find(*driver, "cb Group.OnGroupDestroyed 21007 4 " + id + " "),
              Find(*driver, "cb Conf.OnConfKicked 20104 "))
        << driver->Transcript();
  }
  // Carol, who never entered, only hears that it is gone.
  Line(*carol, "cb Group.OnGroupDestroyed 21007 4 " + id + " ");
  EXPECT_LT(Find(*carol, "cb Conf.OnConfKicked 20104 "), 0);
  EXPECT_TRUE(alice->Quit());
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(carol->Quit());
}

// Kicks: the chair's kick reaches bob as 203; kicks the server pushes end
// the current conference with their code's reason; one for another
// conference is dropped.
TEST_F(ConfNotices, KicksEndTheConferenceWithTheirReason) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  alice->Command("ConfEnter 800");
  Line(*alice, "cb Conf.OnConfEnter 20101 ");
  int entries = 0;
  auto enter = [&] {
    bob->Command("ConfEnter 800");
    EXPECT_EQ(Line(*bob, "cb Conf.OnConfEnter 20101 ", entries++).at(6), "0");
  };
  enter();
  Line(*alice, "cb Conf.OnConfMemberEnter 20102 800 " + kBobId + " ");
  alice->Command("ConfKickUser " + kBobId);
  EXPECT_EQ(Line(*bob, "cb Conf.OnConfKicked 20104 ").at(3), "203");
  // Bob's exit reaches alice.
  Line(*alice, "cb Conf.OnConfMemberExit 20103 800 ");

  struct Case {
    int code;
    const char* reason;
  };
  int kicks = 1;
  for (const Case& c : {Case{2, "204"}, Case{3, "206"}}) {
    SCOPED_TRACE(c.code);
    enter();
    // Another conference's kick changes nothing.
    ASSERT_TRUE(Kick(kBob, 801, c.code));
    ASSERT_TRUE(Kick(kBob, 800, c.code));
    EXPECT_EQ(Line(*bob, "cb Conf.OnConfKicked 20104 ", kicks++).at(3), c.reason);
  }
  // The dropped kicks gave no line.
  const auto lines = bob->Lines();
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& line) { return line.rfind("cb Conf.OnConfKicked 20104 ", 0) == 0; }),
            3);
  EXPECT_TRUE(alice->Quit());
  EXPECT_TRUE(bob->Quit());
}

// The chair's own changes: the layout and permission notices reach bob,
// the layout goes to the database; the chair is handed to bob, whom both
// see as chair at once.
TEST_F(ConfNotices, TheChairChangesTheConferenceAndHandsTheChairOn) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  alice->Command("ConfEnter 800");
  Line(*alice, "cb Conf.OnConfEnter 20101 ");
  bob->Command("ConfEnter 800");
  Line(*bob, "cb Conf.OnConfEnter 20101 ");
  Line(*alice, "cb Conf.OnConfMemberEnter 20102 800 " + kBobId + " ");

  alice->Command("GroupModify 4 800 \"<conf layout='4' canoper='1'/>\"");
  const std::vector<std::string> updates = {"<conf canoper='1'/>", "<conf layout='4'/>"};
  for (DriverProcess* driver : {alice.get(), bob.get()})
    for (std::size_t i = 0; i < updates.size(); ++i)
      EXPECT_EQ(Line(*driver, "cb Group.OnGroupBaseInfoReport 21008 4 800 ", static_cast<int>(i)).at(5),
                updates[i]);
  ASSERT_TRUE(WaitRecord("db layout 800 " + kAliceId));

  alice->Command("ConfChangeChair 800 " + kBobId);
  EXPECT_EQ(Line(*alice, "cb Conf.OnConfChairChanged 20114 ").at(4), kBobId);
  EXPECT_EQ(Line(*bob, "cb Conf.OnConfChairChanged 20114 ").at(4), kBobId);
  ASSERT_TRUE(WaitRecord("signalling chair 800 " + kAliceId));
  ASSERT_TRUE(WaitRecord("db chair 800 " + kAliceId));
  EXPECT_TRUE(alice->Quit());
  EXPECT_TRUE(bob->Quit());
}

}  // namespace confnotices
