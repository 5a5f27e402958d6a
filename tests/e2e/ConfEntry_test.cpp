// Entering and leaving conferences between palvo-driver clients (alice, bob
// and a guest) through the stand-in's signalling and conference-status
// roles: the entry answer and the announcement on the channel, the exit and
// re-entry, the chair's voice activation, failed answers, the quick entry
// before a login, the resumption and the leaving of a conference group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ConfChannelWords.h"
#include "ImClientsFixture.h"
#include "ProtoUtil.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

namespace confentry {

using e2e::DriverProcess;
using e2e::Fields;
using e2e::kAlice;
using e2e::kBob;
using e2e::conf::ConfEnvelopes;
using standin::json::Array;
using standin::json::Object;

// The shipped configuration's timer beats on every channel, and its video
// module answers the device request of every announcement: neither at a
// pace the test sets, so the channel's words leave them out (the in-process
// channel tests cover both).
const std::vector<std::string> kOwnPace = {"beat", "video"};

std::vector<std::string> Words(standin::StandinProcess& server, int connection) {
  return e2e::conf::Words(server, connection, kOwnPace);
}
bool WaitWords(standin::StandinProcess& server, int connection, const std::vector<std::string>& tail) {
  return e2e::conf::WaitWords(server, connection, tail, kOwnPace);
}

const std::string kAliceId = std::to_string(kAlice);
const std::string kBobId = std::to_string(kBob);
const std::string kEnterLine = "cb Conf.OnConfEnter 20101 ";

// 800 of the built-in dataset, as the GUI gets it with an entry.
const std::string kWeeklyXml =
    "<conf canoper='0' chairnickname='Alice' chairuserid='5000000101' createuserid='5000000101' "
    "createusernickname='Alice' endtime='0' id='800' inviteuser='1' layout='1' starttime='1767600000' "
    "subject='Weekly review' syncdesktop='0' voiceactivation='0'/>";

class ConfEntry : public e2e::ImClients {
 protected:
  int ChannelOf(std::int64_t user, std::int64_t conference = 800) {
    int channel = -1;
    EXPECT_TRUE(server.WaitConnections("confstatus", [&](const auto&) {
      return (channel = e2e::conf::ChannelOf(server, user, conference)) >= 0;
    })) << user;
    return channel;
  }
  // What the stand-in passed on to a connection: "<user> <conf_type>/<oper>".
  std::vector<std::string> Delivered(int connection) {
    std::vector<std::string> out;
    const auto answer = server.Command({{"cmd", "conf_delivered"}, {"id", connection}});
    for (const auto& frame : answer["delivered"].Items())
      out.push_back(std::to_string(frame["user_id"].Int()) + " " + std::to_string(frame["conf_type"].Int()) +
                    "/" + std::to_string(frame["oper"].Int()));
    return out;
  }
  bool WaitDelivered(int connection, const std::string& what) {
    return server.WaitConnections("confstatus", [&](const auto&) {
      const auto delivered = Delivered(connection);
      return std::find(delivered.begin(), delivered.end(), what) != delivered.end();
    });
  }
  // The fields of the n-th 20101 (from 0).
  static std::vector<std::string> Entry(DriverProcess& driver, int n) {
    const auto line = driver.WaitNth(kEnterLine, n);
    EXPECT_TRUE(line) << driver.Transcript();
    return line ? Fields(*line) : std::vector<std::string>{};
  }
  static int Count(DriverProcess& driver, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : driver.Lines()) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  void Set(const Object& options) {
    Object request{{"cmd", "set"}, {"role", "signalling"}};
    request.insert(options.begin(), options.end());
    ASSERT_TRUE(server.Command(request)["ok"].Bool());
  }
};

const std::string kEnterAlice = "enter " + kAliceId;
const std::string kEnterBob = "enter " + kBobId;

// Alice and bob enter 800: each gets 20101 with the conference and is
// announced once on the channel, which passes bob's announcement and his
// capture setting to alice; alice, the chair, leaves (voice activation
// off, 21008) and comes back, announced at once on the channel she kept.
TEST_F(ConfEntry, TwoClientsEnterAnnounceAndLeave) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  alice->Command("ConfEnter 800");
  const auto entered = Entry(*alice, 0);
  ASSERT_EQ(entered.size(), 7u);
  EXPECT_EQ(entered[3], "800");
  EXPECT_GT(std::stoll(entered[4]), 0);  // the server's enter time
  EXPECT_EQ(entered[5], kWeeklyXml);
  EXPECT_EQ(entered[6], "0");
  EXPECT_TRUE(alice->WaitPrefix("cb Conf.OnConfServerConnected 20118")) << alice->Transcript();
  const int aliceChannel = ChannelOf(kAlice);
  ASSERT_TRUE(WaitWords(server, aliceChannel, {"apply 800", kEnterAlice}))
      << testing::PrintToString(Words(server, aliceChannel));
  // Announced once.
  EXPECT_EQ(Words(server, aliceChannel), (std::vector<std::string>{"apply 800", kEnterAlice}));
  // The video module's answer to the announcement's device request goes to
  // the conference after it.
  EXPECT_TRUE(e2e::conf::WaitWords(server, aliceChannel, {kEnterAlice, "video"}, {"beat"}))
      << testing::PrintToString(e2e::conf::Words(server, aliceChannel));

  bob->Command("ConfEnter 800");
  EXPECT_EQ(Entry(*bob, 0).at(6), "0");
  const int bobChannel = ChannelOf(kBob);
  ASSERT_TRUE(WaitWords(server, bobChannel, {"apply 800", kEnterBob}));
  ASSERT_TRUE(WaitDelivered(aliceChannel, kBobId + " 3/3"));
  // A capture setting for alice's camera goes to the conference.
  bob->Command("VideoSetRemoteCapParam " + kAliceId + ":cam0 640 480 15 512");
  ASSERT_TRUE(WaitWords(server, bobChannel, {"setting"}));
  ASSERT_TRUE(WaitDelivered(aliceChannel, "0 19/0"));

  // The chair leaves: voice activation off (the GUI's update and the
  // channel's notice) before the exit notice.
  alice->Command("ConfExit 800");
  const auto update = alice->WaitPrefix("cb Group.OnGroupBaseInfoReport 21008 ");
  ASSERT_TRUE(update) << alice->Transcript();
  EXPECT_EQ(Fields(*update), (std::vector<std::string>{"cb", "Group.OnGroupBaseInfoReport", "21008", "4",
                                                       "800", "<conf voiceactivation='0'/>"}));
  ASSERT_TRUE(WaitWords(server, aliceChannel, {"voice 0", "exit " + kAliceId}));
  ASSERT_TRUE(WaitDelivered(bobChannel, kAliceId + " 3/5"));
  // In again: her channel stayed, so she is announced at once.
  alice->Command("ConfEnter 800");
  EXPECT_EQ(Entry(*alice, 1).at(6), "0");
  ASSERT_TRUE(WaitWords(server, aliceChannel, {"exit " + kAliceId, kEnterAlice}));
  const auto aliceWords = Words(server, aliceChannel);
  EXPECT_EQ(std::count(aliceWords.begin(), aliceWords.end(), "apply 800"), 1);
  EXPECT_EQ(std::count(aliceWords.begin(), aliceWords.end(), kEnterAlice), 2);
  // Bob's channel is open since his login (his conference list names 800):
  // it got both of alice's announcements.
  ASSERT_TRUE(server.WaitConnections("confstatus", [&](const auto&) {
    const auto delivered = Delivered(bobChannel);
    return std::count(delivered.begin(), delivered.end(), kAliceId + " 3/3") == 2;
  }));

  // A participant leaves without touching voice activation: the one 21008
  // he sees is alice's notice from her exit.
  ASSERT_TRUE(bob->WaitPrefix("cb Group.OnGroupBaseInfoReport 21008 4 800 ")) << bob->Transcript();
  bob->Command("ConfExit 800");
  ASSERT_TRUE(WaitWords(server, bobChannel, {"setting", "exit " + kBobId}));
  bob->Command("ConfEnter 800");
  Entry(*bob, 1);
  EXPECT_EQ(Count(*bob, "cb Group.OnGroupBaseInfoReport 21008 "), 1) << bob->Transcript();
  EXPECT_EQ(ConfEnvelopes(server, kAlice),
            (std::vector<std::string>{"ECONFOPERTYPE_ENTER 800", "ECONFOPERTYPE_EXIT 800",
                                      "ECONFOPERTYPE_ENTER 800"}));
  EXPECT_TRUE(alice->Quit());
  EXPECT_TRUE(bob->Quit());
}

// Answers that do not enter reach the GUI with their codes and change
// nothing: each next request goes to the server again, and no channel opens
// until an entry succeeds. An answer for another user reaches nobody.
TEST_F(ConfEntry, FailedAnswersChangeNothing) {
  auto alice = Ready("alice", kAlice);
  const std::string unknownXml =
      "<conf canoper='0' chairuserid='0' createuserid='0' endtime='0' id='999' inviteuser='1' layout='1' "
      "starttime='0' subject='' syncdesktop='0' voiceactivation='0'/>";
  struct Case {
    const char* what;
    Object options;
    const char* conference;
    bool answered;
    std::string xml;
    const char* code;
  };
  const Case cases[] = {
      {"an unknown conference", {}, "999", true, unknownXml, "200"},
      {"another result", {{"conf_enter_result", 8}}, "800", true, kWeeklyXml, "8"},
      {"no result", {{"conf_enter_result", -1}}, "800", true, kWeeklyXml, "1"},
      {"an answer naming another user",
       {{"conf_enter_result", 1}, {"conf_enter_source", kBob}},
       "800",
       false,
       "",
       ""},
  };
  int answers = 0;
  int requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(c.options);
    alice->Command(std::string("ConfEnter ") + c.conference);
    ++requests;
    ASSERT_TRUE(server.WaitConnections("signalling", [&](const auto&) {
      return static_cast<int>(ConfEnvelopes(server, kAlice).size()) == requests;
    }));
    if (!c.answered) continue;
    const auto failed = Entry(*alice, answers++);
    EXPECT_EQ(failed, (std::vector<std::string>{"cb", "Conf.OnConfEnter", "20101", c.conference, "0", c.xml,
                                                c.code}));
  }
  Set({{"conf_enter_source", 0}});
  alice->Command("ConfEnter 800");
  // The dropped answer gave no line: the next one is the entry.
  const auto entered = Entry(*alice, answers);
  EXPECT_EQ(entered.at(6), "0");
  EXPECT_EQ(Count(*alice, kEnterLine), answers + 1);
  EXPECT_EQ(ConfEnvelopes(server, kAlice).size(), static_cast<std::size_t>(requests + 1));
  EXPECT_GE(ChannelOf(kAlice), 0);
  EXPECT_EQ(server.Connections("confstatus").size(), 1u);
  EXPECT_TRUE(alice->Quit());
}

// A guest's quick entries before the login: one guest login asked for each,
// the first role kept, the lowest conference entered once logged in, the
// others dropped.
TEST_F(ConfEntry, QuickEntriesBeforeTheLoginEnterTheLowestAfterIt) {
  DriverProcess guest("guest");
  ASSERT_TRUE(guest.Started()) << guest.Transcript();
  guest.Command("ImSetServerAddressAndPort 127.0.0.1 " + std::to_string(server.Port("signalling")));
  guest.Command("ConfQuickEnter 1 guest 0 801 2");
  guest.Command("ConfQuickEnter 1 guest 0 800 2");
  guest.Command("ConfQuickEnter 1 guest 0 800 1");
  const auto entered = Entry(guest, 0);
  ASSERT_EQ(entered.size(), 7u);
  EXPECT_EQ(entered[3], "800");
  EXPECT_EQ(entered[6], "0");
  // The guest's one entry: 800 as a participant, without verification.
  std::vector<MConfMemberMessage> entries;
  std::int64_t user = 0;
  for (const auto& c : server.Connections("signalling"))
    for (const standin::ReceivedFrame& frame : server.Received(c.id)) {
      QuarvMessage envelope;
      if (!envelope.ParsePartialFromString(frame.data) || envelope.etype() != EMESSAGETYPE_CONF) continue;
      entries.push_back(envelope.mconferencemsg().mconfmembermsg());
      user = c.userId;
    }
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].econfopertype(), ECONFOPERTYPE_ENTER);
  EXPECT_EQ(entries[0].mconfdescmsg().ngroupid(), 800);
  EXPECT_EQ(entries[0].msrcmeetusermsg().euserrole(), UR_PARTICIPANT);
  EXPECT_FALSE(entries[0].bverify());
  EXPECT_GT(user, kAlice);  // a fresh guest id
  const int channel = ChannelOf(user);
  ASSERT_TRUE(WaitWords(server, channel, {"apply 800", "enter " + std::to_string(user)}));
  EXPECT_EQ(Count(guest, kEnterLine), 1);
  EXPECT_TRUE(guest.Quit());
}

// Two conferences of alice's on one connection: a resumption renames 801
// and enters it, the answer to an entry into 800 exits 801 first; leaving 800's group
// exits it and releases its route (the connection stays for 801), leaving
// 801's closes the connection.
TEST_F(ConfEntry, ResumingThenLeavingTheGroupsReleasesThenClosesTheChannel) {
  const auto user = [](const char* account, std::int64_t id, const char* nickname) {
    return standin::json::Value(Object{{"account", account},
                                       {"password", std::string(account) + "-pw"},
                                       {"id", id},
                                       {"nickname", nickname}});
  };
  const auto conference = [](std::int64_t id, const char* subject) {
    return standin::json::Value(Object{{"id", id},
                                       {"subject", subject},
                                       {"creator", kAlice},
                                       {"members", Array{kAlice, kBob}},
                                       {"starttime", 1767600000}});
  };
  const Object dataset{{"users", Array{user("alice", kAlice, "Alice"), user("bob", kBob, "Bob")}},
                       {"conferences", Array{conference(800, "Weekly review"), conference(801, "Budget")}}};
  ASSERT_TRUE(server.Command({{"cmd", "dataset"}, {"data", dataset}})["ok"].Bool());
  auto alice = Ready("alice", kAlice);

  alice->Command("ConfEnter 801");
  EXPECT_EQ(Entry(*alice, 0).at(6), "0");
  const int channel = ChannelOf(kAlice, 801);
  ASSERT_TRUE(WaitWords(server, channel, {"apply 801", kEnterAlice}));
  alice->Command("ConfExit 801");
  ASSERT_TRUE(WaitWords(server, channel, {"voice 0", "exit " + kAliceId}));
  // The resumption renames it (the server and the database hear of it) and
  // enters it again.
  alice->Command("ConfResume \"<conf id='801' subject='Budget 2027'/>\" \"\"");
  const auto resumed = Entry(*alice, 1);
  ASSERT_EQ(resumed.size(), 7u);
  EXPECT_NE(resumed[5].find("subject='Budget 2027'"), std::string::npos) << resumed[5];
  // The database record goes on its own connection: it may come after the
  // entry's answer.
  EXPECT_TRUE(server.WaitConnections("db", [&](const auto& connections) {
    for (const auto& c : connections)
      for (const standin::ReceivedFrame& frame : server.Received(c.id)) {
        MDBMediaMessage record;
        if (palvo::proto::Parse(frame.data, record) &&
            record.mconfdbmsg().econfdbtype() == ECONFDBTYPE_MODIFYSUBJECT &&
            record.mconfdbmsg().mconfdescmsg().ssubject() == "Budget 2027")
          return true;
      }
    return false;
  }));
  ASSERT_TRUE(WaitWords(server, channel, {"exit " + kAliceId, kEnterAlice}));

  // Into 800 while in 801: the answer exits 801 before 800 is current
  // (both routes were applied at the login, for the conference list).
  alice->Command("ConfEnter 800");
  EXPECT_EQ(Entry(*alice, 2).at(3), "800");
  ASSERT_TRUE(WaitWords(server, channel, {"exit " + kAliceId, kEnterAlice}))
      << testing::PrintToString(Words(server, channel));
  // The exit of 801 follows the answer on the signalling connection.
  const std::vector<std::string> envelopes = {"ECONFOPERTYPE_ENTER 801", "ECONFOPERTYPE_EXIT 801",
                                              "subject 801 Budget 2027", "ECONFOPERTYPE_ENTER 801",
                                              "ECONFOPERTYPE_ENTER 800", "ECONFOPERTYPE_EXIT 801"};
  EXPECT_TRUE(server.WaitConnections("signalling", [&](const auto&) {
    return ConfEnvelopes(server, kAlice) == envelopes;
  })) << testing::PrintToString(ConfEnvelopes(server, kAlice));

  // Leaving 800's group: the exit, the leave notice, 21007, the route
  // released; the connection stays for 801.
  alice->Command("GroupLeave 4 800");
  const auto gone = alice->WaitPrefix("cb Group.OnGroupDestroyed 21007 4 800 ");
  ASSERT_TRUE(gone) << alice->Transcript();
  EXPECT_EQ(Fields(*gone).back(), "0");
  ASSERT_TRUE(WaitWords(server, channel, {"voice 0", "exit " + kAliceId, "leave " + kAliceId, "release 800"}))
      << testing::PrintToString(Words(server, channel));
  EXPECT_EQ(server.MediaIds(channel), std::vector<std::string>{"801"});
  EXPECT_TRUE(server.WaitConnections("signalling", [&](const auto&) {
    return ConfEnvelopes(server, kAlice).back() == "ECONFOPERTYPE_EXIT 800";
  })) << testing::PrintToString(ConfEnvelopes(server, kAlice));
  // Leaving 801's group, not current: its leave notice, then the connection closes.
  alice->Command("GroupLeave 4 801");
  ASSERT_TRUE(alice->WaitPrefix("cb Group.OnGroupDestroyed 21007 4 801 ")) << alice->Transcript();
  ASSERT_TRUE(server.WaitConnections("confstatus", [&](const auto& connections) {
    return std::none_of(connections.begin(), connections.end(), [](const auto& c) { return c.open; });
  }));
  EXPECT_EQ(Words(server, channel).back(), "leave " + kAliceId);
  EXPECT_EQ(ConfEnvelopes(server, kAlice).back(), "ECONFOPERTYPE_EXIT 800");
  EXPECT_TRUE(alice->Quit());
}

}  // namespace confentry
