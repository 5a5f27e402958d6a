// Two headless clients (palvo-driver processes: the real facade, core and
// modules with the shipped configuration) against the loopback stand-in and
// its built-in dataset (Directory.h): the login sequence and the initial
// report, failed logins, and presence, profile and status travelling from
// one client to the other.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "DriverProcess.h"
#include "ImClientsFixture.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "mediamessage.pb.h"

namespace imtwoclientstest {

using e2e::DriverProcess;
using e2e::Fields;
using standin::json::Object;

using e2e::kAlice;
using e2e::kBob;
const std::string kAliceId = std::to_string(kAlice);
const std::string kBobId = std::to_string(kBob);

class ImTwoClients : public e2e::ImClients {
 protected:
  // The member requests that reached the database role, as (operation, org or group, group).
  std::vector<std::tuple<int, std::int64_t, std::int64_t>> MemberRequests() {
    std::vector<std::tuple<int, std::int64_t, std::int64_t>> out;
    for (const auto& c : server.Connections("db"))
      for (const auto& frame : server.Received(c.id)) {
        MDBMediaMessage request;
        if (!palvo::proto::Parse(frame.data, request) ||
            request.edbmessagetype() != EDBMSGTYPE_GETGROUPMEMBER)
          continue;
        const MGetGroupMemberMessage& m = request.mgroupmembermsg();
        switch (m.egetgroupmemberopertype()) {
          case EGETGROUPMEMBEROPERTYPE_PUBGROUP:
            out.emplace_back(1, m.mgetpubgroupmembermsg().norgid(), m.mgetpubgroupmembermsg().ngroupid());
            break;
          case EGETGROUPMEMBEROPERTYPE_FRIENDS:
            out.emplace_back(2, 0, m.mgetfriendsgroupmembermsg().ngroupid());
            break;
          default:
            out.emplace_back(m.egetgroupmemberopertype(), 0, 0);
            break;
        }
      }
    return out;
  }
};

// The login answer follows the connection result; the group lists, the
// member lists and the end markers follow in the order the server sends them.
TEST_F(ImTwoClients, LoginThenTheInitialReportInOrder) {
  auto alice = LogIn("alice", "alice-pw");
  ASSERT_TRUE(alice->WaitPrefix("cb Group.OnGroupReportAllEnd 20006")) << alice->Transcript();
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImOfflineEnd 20018")) << alice->Transcript();
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 "))
      << alice->Transcript();
  const std::vector<std::string> lines = alice->Lines();
  SCOPED_TRACE(alice->Transcript());

  const int connect = alice->Find("cb Im.OnImConnectResult 20012 0");
  const int login = alice->Find("cb Im.OnImLogin 20003 ");
  ASSERT_GE(connect, 0);
  ASSERT_GT(login, connect);
  const auto result = Fields(lines[login]);
  ASSERT_EQ(result.size(), 8u);
  EXPECT_EQ(result[3], kAliceId);
  EXPECT_EQ(result[4], "1");
  EXPECT_GT(std::stoll(result[5]), 0);
  EXPECT_EQ(result[6], "db-" + kAliceId);  // her own DBID
  EXPECT_EQ(result[7], "0");

  // The group lists, in the server's order, with their documents.
  const std::pair<const char*, const char*> lists[] = {
      {"1",
       "<xml><pubgroup id='100' name='Palvo Org'><pubgroup id='110' name='Engineering'>"
       "<pubgroup id='111' name='Platform'/></pubgroup><pubgroup id='120' name='Sales'/></pubgroup></xml>"},
      {"2", "<xml><friendgroup id='201' name='Default'/><friendgroup id='202' name='Work'/></xml>"},
      {"3",
       "<xml><crowd announcement='' authtype='1' creatornickname='Alice' creatoruserid='5000000101' id='600' "
       "name='Lunch' size='200' summary=''/></xml>"},
      {"5",
       "<xml><discussion creatornickname='Bob' creatoruserid='5000000102' id='700' name='Standup'/></xml>"},
  };
  int previous = login;
  for (const auto& [type, document] : lists) {
    const int at = alice->Find(std::string("cb Group.OnGroupListReport 21004 ") + type + " ");
    ASSERT_GT(at, previous) << "group type " << type;
    EXPECT_EQ(Fields(lines[at])[4], document) << "group type " << type;
    previous = at;
  }
  const int offlineStart = alice->Find("cb Im.OnImOfflineStart 20017");
  const int reportEnd = alice->Find("cb Group.OnGroupReportAllEnd 20006");
  ASSERT_GT(offlineStart, previous);
  ASSERT_GT(reportEnd, offlineStart);
  EXPECT_GT(alice->Find("cb Im.OnImOfflineEnd 20018"), offlineStart);
  // The own status channel opens after the end of the report.
  EXPECT_GT(alice->Find("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 "), reportEnd);

  // Every group with members once, between the lists and the end; the empty
  // organisation root and the empty "Work" group give no list.
  const std::pair<const char*, const char*> members[] = {
      {"1 110",
       "<xml>"
       "<user account='alice' accounttype='1' authtype='1' id='5000000101' nickname='Alice' orgboxid='100' "
       "smsid='7001' smsno='1' uetype='1' userboxid='5000000101'/>"
       "<user account='bob' accounttype='1' authtype='1' id='5000000102' nickname='Bob' orgboxid='100' "
       "smsid='7002' smsno='2' uetype='1' userboxid='5000000102'/></xml>"},
      {"1 111",
       "<xml>"
       "<user account='carol' accounttype='1' authtype='0' id='5000000103' nickname='Carol' orgboxid='100' "
       "uetype='1' userboxid='5000000103'/></xml>"},
      {"1 120",
       "<xml>"
       "<user account='dave' accounttype='1' authtype='2' id='5000000104' nickname='Dave' orgboxid='100' "
       "uetype='1' userboxid='5000000104'/></xml>"},
      {"2 201",
       "<xml>"
       "<user account='bob' accounttype='1' authtype='1' commentname='Bobby' id='5000000102' nickname='Bob' "
       "orgboxid='100' smsid='7002' smsno='2' uetype='1' userboxid='5000000102'/>"
       "<user accounttype='3' id='9001' mobile='555-0199' nickname='Plumber' telephone='555-0101'/></xml>"},
      {"3 600",
       "<xml>"
       "<user account='alice' accounttype='1' authtype='1' crowdrole='1' id='5000000101' nickname='Alice' "
       "orgboxid='100' smsid='7001' smsno='1' uetype='1' userboxid='5000000101'/>"
       "<user account='bob' accounttype='1' authtype='1' crowdrole='2' id='5000000102' nickname='Bob' "
       "orgboxid='100' smsid='7002' smsno='2' uetype='1' userboxid='5000000102'/></xml>"},
      {"5 700",
       "<xml>"
       "<user account='alice' accounttype='1' authtype='1' id='5000000101' nickname='Alice' orgboxid='100' "
       "smsid='7001' smsno='1' uetype='1' userboxid='5000000101'/>"
       "<user account='bob' accounttype='1' authtype='1' id='5000000102' nickname='Bob' orgboxid='100' "
       "smsid='7002' smsno='2' uetype='1' userboxid='5000000102'/>"
       "<user account='carol' accounttype='1' authtype='0' id='5000000103' nickname='Carol' orgboxid='100' "
       "uetype='1' userboxid='5000000103'/></xml>"},
  };
  int memberLists = 0;
  for (const std::string& line : lines)
    memberLists += line.rfind("cb Group.OnGroupUserListReport 21009 ", 0) == 0;
  EXPECT_EQ(memberLists, 6);
  for (const auto& [group, document] : members) {
    const int at = alice->Find(std::string("cb Group.OnGroupUserListReport 21009 ") + group + " ");
    ASSERT_GT(at, offlineStart) << group;
    EXPECT_LT(at, reportEnd) << group;
    EXPECT_EQ(Fields(lines[at])[5], document) << group;
  }

  // Each group of the nested public tree was asked for once, parents first,
  // the top group as the organisation itself.
  const auto requests = MemberRequests();
  const std::vector<std::tuple<int, std::int64_t, std::int64_t>> expected{
      {1, 100, 0},
      {1, 100, 110},
      {1, 100, 111},
      {1, 100, 120},
      {2, 0, 201},
      {2, 0, 202},
      {EGETGROUPMEMBEROPERTYPE_CROWD, 0, 0},
      {EGETGROUPMEMBEROPERTYPE_DISCUSSION, 0, 0},
      {EGETGROUPMEMBEROPERTYPE_END, 0, 0}};
  EXPECT_EQ(requests, expected);

  // One status channel per listed user and the own one, all on one
  // connection. The own status report is the client's, not the server's
  // answer: the applies are waited for.
  const std::set<std::string> watched{kAliceId, kBobId, "5000000103", "5000000104"};
  std::set<std::string> ids;
  server.WaitConnections("imstatus", [&](const auto& channels) {
    if (channels.size() != 1) return false;
    const auto applied = server.MediaIds(channels[0].id);
    ids = std::set<std::string>(applied.begin(), applied.end());
    return ids == watched;
  });
  EXPECT_EQ(server.Connections("imstatus").size(), 1u);
  EXPECT_EQ(ids, watched);
  EXPECT_TRUE(alice->Quit());
}

struct FailureCase {
  const char* what;
  int serverResult;
  const char* expected;
};

// Every refused login reaches the GUI as a non-zero code with no DBID.
TEST_F(ImTwoClients, RefusedLoginsGiveTheMappedCode) {
  const FailureCase cases[] = {
      {"wrong password", ERESULTCODE_FAILURE_IMLOGIN, "1"},
      {"organisation disabled", ERESULTCODE_FAILURE_ORGDISABLED, "4"},
      {"a result without a code of its own", ERESULTCODE_FAILURE_REGISTER, "1"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(
        server
            .Command(
                {{"cmd", "set"}, {"role", "signalling"}, {"wrong_password_result", c.serverResult}})["ok"]
            .Bool());
    auto alice = LogIn("alice", "not-her-password");
    const auto login = alice->WaitPrefix("cb Im.OnImLogin 20003 ");
    ASSERT_TRUE(login) << alice->Transcript();
    const auto fields = Fields(*login);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[6], "");
    EXPECT_EQ(fields[7], c.expected);
    EXPECT_TRUE(alice->Quit());
  }
  // Nobody is logged in, and the right password still works.
  EXPECT_TRUE(server.Command({{"cmd", "sessions"}})["sessions"].Items().empty());
  auto alice = LogIn("alice", "alice-pw");
  const auto login = alice->WaitPrefix("cb Im.OnImLogin 20003 ");
  ASSERT_TRUE(login);
  EXPECT_EQ(Fields(*login)[7], "0");
}

// B logs in and A sees B online (and B sees A); B's profile and status
// changes reach A; B quits and A sees B offline.
TEST_F(ImTwoClients, PresenceProfileAndStatusReachTheOtherClient) {
  auto alice = LogIn("alice", "alice-pw");
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 "))
      << alice->Transcript();
  auto bob = LogIn("bob", "bob-pw");
  EXPECT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 \"\""))
      << alice->Transcript();
  EXPECT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 \"\""))
      << bob->Transcript();

  bob->Command("ImChangeMyBaseInfo \"<user nickname='Bobby B' sign='on call'/>\"");
  const auto profile = alice->WaitPrefix("cb Im.OnImUserBaseInfoReport 20008 " + kBobId + " ");
  ASSERT_TRUE(profile) << alice->Transcript();
  EXPECT_EQ(Fields(*profile)[4], "<user id='5000000102' nickname='Bobby B' sign='on call'/>");

  bob->Command("ImChangeMyStatus 3 \"in a meeting\"");
  EXPECT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 3 \"in a meeting\""))
      << alice->Transcript();

  // The profile change reached the server's records too. Bob's own search
  // travels behind his update on his database connection, so once it shows
  // the new name, Alice's search on her connection must show it as well.
  bob->Command("ImSearchUsers bobby 0 10");
  const auto own = bob->WaitPrefix("cb Im.OnImSearchUsersResult 20009 ");
  ASSERT_TRUE(own) << bob->Transcript();
  EXPECT_NE(Fields(*own)[3].find("nickname='Bobby B'"), std::string::npos) << *own;
  alice->Command("ImSearchUsers bobby 0 10");
  const auto found = alice->WaitPrefix("cb Im.OnImSearchUsersResult 20009 ");
  ASSERT_TRUE(found) << alice->Transcript();
  EXPECT_NE(Fields(*found)[3].find("nickname='Bobby B'"), std::string::npos) << *found;

  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 0 \"\""))
      << alice->Transcript();
  EXPECT_TRUE(alice->Quit());
}

}  // namespace imtwoclientstest
