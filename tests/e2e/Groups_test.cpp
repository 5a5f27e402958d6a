// Crowds and discussions between three palvo-driver clients (alice, bob and
// carol of the stand-in's dataset: crowd 600 of alice's with bob, discussion
// 700 of bob's with all three) through the stand-in's database, group
// channel, signalling, IM status, chat and file roles: invitations,
// applications, creation, leaving and kicking, crowd files, shared
// connections, a signalling drop, and forged traffic that changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ImClientsFixture.h"
#include "ProtoUtil.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

namespace groupstest {

using e2e::DriverProcess;
using e2e::Fields;
using e2e::kAlice;
using e2e::kBob;
using e2e::kCarol;
using e2e::kDave;
using standin::json::Object;

const std::string kAliceId = std::to_string(kAlice);
const std::string kBobId = std::to_string(kBob);
const std::string kCarolId = std::to_string(kCarol);
constexpr int kCrowd = 3;
constexpr int kDiscussion = 5;

// A user element with only an id, as the group texts carry them.
std::string UserXml(std::int64_t id) { return "<user id='" + std::to_string(id) + "'/>"; }

class Groups : public e2e::ImClients {
 protected:
  Groups() : ImClients(e2e::ImRolesWith({"chat", "group"})) {}

  // alice, bob and carol, each with the group channels of the login report
  // and its own profile fetched, as the GUI does at login (the group
  // requests that carry the user's record take it from there).
  void StartAll() {
    alice = Ready("alice", kAlice);
    bob = Ready("bob", kBob);
    carol = Ready("carol", kCarol);
    for (auto [driver, user] :
         {std::pair{alice.get(), kAlice}, std::pair{bob.get(), kBob}, std::pair{carol.get(), kCarol}}) {
      driver->Command("ImGetUserBaseInfo " + std::to_string(user));
      ASSERT_TRUE(driver->WaitPrefix("cb Im.OnImUserBaseInfoReport 20008 " + std::to_string(user) + " "))
          << driver->Transcript();
    }
    ASSERT_TRUE(WaitApplied(kAlice, "600") && WaitApplied(kBob, "600"));
    for (std::int64_t user : {kAlice, kBob, kCarol}) ASSERT_TRUE(WaitApplied(user, "700")) << user;
  }
  void TearDown() override {
    for (auto* driver : {&carol, &bob, &alice})
      if (*driver) {
        EXPECT_TRUE((*driver)->Quit());
      }
  }

  // The open connections of a role that belong to the user.
  std::vector<standin::ConnectionInfo> OpenOf(const std::string& role, std::int64_t user) {
    std::vector<standin::ConnectionInfo> out;
    for (const auto& c : server.Connections(role))
      if (c.open && c.userId == user) out.push_back(c);
    return out;
  }
  // Whether an open group connection of the user has applied the group.
  bool Applied(std::int64_t user, const std::string& mediaId, const std::string& role = "group") {
    for (const auto& c : OpenOf(role, user))
      for (const std::string& id : server.MediaIds(c.id))
        if (id == mediaId) return true;
    return false;
  }
  bool WaitApplied(std::int64_t user, const std::string& mediaId, const std::string& role = "group") {
    return server.WaitConnections(role, [&](const auto&) { return Applied(user, mediaId, role); });
  }
  bool WaitReleased(std::int64_t user, const std::string& mediaId, const std::string& role = "group") {
    return server.WaitConnections(role, [&](const auto&) { return !Applied(user, mediaId, role); });
  }
  // The group records the user's DB connections sent of that manager type.
  int DbRecords(std::int64_t user, EGROUPMANAGERTYPE type) {
    int n = 0;
    for (const auto& c : server.Connections("db")) {
      if (c.userId != user) continue;
      for (const auto& frame : server.Received(c.id)) {
        MDBMediaMessage record;
        n += palvo::proto::Parse(frame.data, record) && record.edbmessagetype() == EDBMSGTYPE_GROUPOPER &&
             record.mgroupopermsg().egroupopertype() == EGROUPOPERTYPE_MANAGER &&
             record.mgroupopermsg().mgroupmanagermsg().egroupmanagertype() == type;
      }
    }
    return n;
  }
  // Waits for the line at each driver.
  static void AtAll(const std::vector<DriverProcess*>& drivers, const std::string& prefix) {
    for (DriverProcess* driver : drivers)
      EXPECT_TRUE(driver->WaitPrefix(prefix)) << prefix << "\n" << driver->Transcript();
  }
  bool Inject(const std::string& role, std::int64_t user, const std::string& bytes) {
    const auto answer = server.Command(
        {{"cmd", "inject"}, {"role", role}, {"user_id", user}, {"hex", standin::json::ToHex(bytes)}});
    return answer["ok"].Bool() && answer["sent"].Int() >= 1;
  }

  std::unique_ptr<DriverProcess> alice;
  std::unique_ptr<DriverProcess> bob;
  std::unique_ptr<DriverProcess> carol;
};

// alice invites carol into crowd 600: carol refuses with a reason, then,
// invited again, accepts and joins: her channels open and every member
// (carol too) learns of her.
TEST_F(Groups, CrowdInvitationRefusedThenAccepted) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  const std::string invite = "GroupInviteUsers 3 \"<crowd id='600' name='Lunch'/>\" \"<xml>" +
                             UserXml(kCarol) + "</xml>\" \"join us\"";
  alice->Command(invite);
  std::vector<std::string> invited = Got(*carol, "cb Group.OnGroupUserInvite 21011 3 ");
  ASSERT_EQ(invited.size(), 7u);
  EXPECT_NE(invited[4].find("id='600'"), std::string::npos) << invited[4];
  EXPECT_EQ(invited[5], "<user id='" + kAliceId + "'/>");
  carol->Command("GroupRefuseInvite 3 600 " + kAliceId + " \"not today\"");
  EXPECT_EQ(Got(*alice, "cb Group.OnGroupInviteRefused 21013 "),
            (std::vector<std::string>{"cb", "Group.OnGroupInviteRefused", "21013", "3", "600", kCarolId,
                                      "not today"}));

  alice->Command(invite);
  ASSERT_TRUE(carol->WaitNth("cb Group.OnGroupUserInvite 21011 3 ", 1)) << carol->Transcript();
  carol->Command("GroupAcceptInvite 3 600 " + kAliceId);
  EXPECT_EQ(Got(*alice, "cb Group.OnGroupInviteAccepted 21012 "),
            (std::vector<std::string>{"cb", "Group.OnGroupInviteAccepted", "21012", "3", "600", kCarolId}));
  const std::vector<std::string> added = Got(*carol, "cb Group.OnGroupAdded 21006 3 0 600 ");
  ASSERT_EQ(added.size(), 7u);
  EXPECT_NE(added[6].find("name='Lunch'"), std::string::npos) << added[6];
  EXPECT_TRUE(WaitApplied(kCarol, "600"));
  EXPECT_TRUE(WaitApplied(kCarol, "600", "chat"));
  AtAll({alice.get(), bob.get(), carol.get()}, "cb Group.OnGroupUserAdded 21001 3 600 \"<user ");
  for (DriverProcess* d : {alice.get(), bob.get(), carol.get()})
    EXPECT_NE(Got(*d, "cb Group.OnGroupUserAdded 21001 3 600 ")[5].find("id='" + kCarolId + "'"),
              std::string::npos);
  // Each decision went to the database from the invitee and, relayed, from alice.
  EXPECT_EQ(DbRecords(kCarol, EGROUPMANAGERTYPE_ACCEPTINVITE), 1);
  EXPECT_EQ(DbRecords(kAlice, EGROUPMANAGERTYPE_ACCEPTINVITE), 1);
  EXPECT_EQ(DbRecords(kAlice, EGROUPMANAGERTYPE_REFUSEINVITE), 1);
  EXPECT_EQ(Count(*alice, "cb Group.OnGroupInviteAccepted 21012 "), 1);
}

TEST_F(Groups, DiscussionCreatedWithBobAndCarol) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  alice->Command("GroupCreate 5 \"<discussion name='Plans'/>\" \"<xml>" + UserXml(kBob) + UserXml(kCarol) +
                 "</xml>\"");
  const std::vector<std::string> created = Got(*alice, "cb Group.OnGroupCreateResult 21005 5 ");
  ASSERT_EQ(created.size(), 7u);
  const std::string id = created[4];
  EXPECT_NE(created[5].find("name='Plans'"), std::string::npos) << created[5];
  EXPECT_EQ(created[6], "0");
  EXPECT_EQ(Got(*alice, "cb Group.OnGroupUserListReport 21009 5 " + id + " ").at(5),
            "<xml>" + UserXml(kAlice) + UserXml(kBob) + UserXml(kCarol) + "</xml>");
  for (auto [driver, user] :
       {std::pair{alice.get(), kAlice}, std::pair{bob.get(), kBob}, std::pair{carol.get(), kCarol}}) {
    SCOPED_TRACE(user);
    EXPECT_NE(Got(*driver, "cb Group.OnGroupAdded 21006 5 0 " + id + " ").at(6).find("name='Plans'"),
              std::string::npos);
    EXPECT_TRUE(WaitApplied(user, id));
    EXPECT_TRUE(WaitApplied(user, id, "chat"));
  }
}

// carol applies to crowd 600, which needs alice's consent: alice refuses
// with a reason, then accepts the second application; carol joins.
TEST_F(Groups, ApplicationRefusedThenAccepted) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  carol->Command("GroupApplyJoin 3 600 \"may I?\"");
  std::vector<std::string> applied = Got(*alice, "cb Group.OnGroupApplyJoin 21015 3 600 ");
  ASSERT_EQ(applied.size(), 7u);
  EXPECT_NE(applied[5].find("id='" + kCarolId + "'"), std::string::npos) << applied[5];
  EXPECT_EQ(applied[6], "may I?");
  alice->Command("GroupRefuseApplyJoin 3 600 " + kCarolId + " \"we are full\"");
  const std::vector<std::string> refused = Got(*carol, "cb Group.OnGroupApplyRefused 21017 3 ");
  ASSERT_EQ(refused.size(), 6u);
  EXPECT_NE(refused[4].find("id='600'"), std::string::npos) << refused[4];
  EXPECT_EQ(refused[5], "we are full");

  carol->Command("GroupApplyJoin 3 600 \"please\"");
  ASSERT_TRUE(alice->WaitNth("cb Group.OnGroupApplyJoin 21015 3 600 ", 1)) << alice->Transcript();
  alice->Command("GroupAcceptApplyJoin 3 600 " + kCarolId);
  EXPECT_NE(Got(*carol, "cb Group.OnGroupApplyAccepted 21016 3 ").at(4).find("id='600'"), std::string::npos);
  Got(*carol, "cb Group.OnGroupAdded 21006 3 0 600 ");
  EXPECT_TRUE(WaitApplied(kCarol, "600"));
  AtAll({alice.get(), bob.get()}, "cb Group.OnGroupUserAdded 21001 3 600 ");
  EXPECT_EQ(DbRecords(kCarol, EGROUPMANAGERTYPE_ACCEPTAPPLY), 1);  // carol's relay
  EXPECT_EQ(DbRecords(kCarol, EGROUPMANAGERTYPE_REFUSEAPPLY), 1);
  EXPECT_EQ(Count(*carol, "cb Group.OnGroupApplyAccepted 21016 "), 1);
}

// In discussion 700 (bob's): bob removes alice, then carol leaves; the
// members that are left see each, and alice's channels of 700 close.
TEST_F(Groups, KickAndLeaveAreSeenByTheOthersAndTheKickedMemberLosesItsChannels) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  ASSERT_TRUE(WaitApplied(kAlice, "700", "chat"));
  bob->Command("GroupKickUser 5 700 " + kAliceId);
  EXPECT_EQ(Got(*alice, "cb Group.OnGroupMeKicked 21003 "),
            (std::vector<std::string>{"cb", "Group.OnGroupMeKicked", "21003", "5", "700", kBobId}));
  Got(*carol, "cb Group.OnGroupUserDeleted 21002 5 700 " + kAliceId);
  EXPECT_TRUE(WaitReleased(kAlice, "700"));
  EXPECT_TRUE(WaitReleased(kAlice, "700", "chat"));
  carol->Command("GroupLeave 5 700");
  Got(*bob, "cb Group.OnGroupUserDeleted 21002 5 700 " + kCarolId);
  EXPECT_TRUE(WaitApplied(kBob, "700"));
}

TEST_F(Groups, CrowdFileUploadedThroughTheFileRelayAndDeleted) {
  std::string pattern = (std::filesystem::temp_directory_path() / "palvo-crowd-files-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  ASSERT_TRUE(server
                  .Command({{"cmd", "set"},
                            {"role", "file"},
                            {"store_dir", dir.string()},
                            {"url_base", std::string("http://127.0.0.1:9")}})["ok"]
                  .Bool());
  ASSERT_NO_FATAL_FAILURE(StartAll());
  const std::filesystem::path file = dir / "minutes.txt";
  {
    std::ofstream out(file);
    for (int i = 0; i < 300; ++i) out << "minute " << i << "\n";
  }
  alice->Command("FileTransUploadFile 3 600 \"<file id='crowd-file-1' name='" + file.string() + "'/>\"");
  for (DriverProcess* d : {alice.get(), bob.get()}) {
    const std::vector<std::string> added = Got(*d, "cb FileTrans.OnGroupFileAdded 21018 3 600 ");
    ASSERT_EQ(added.size(), 6u);
    EXPECT_NE(added[5].find("id='crowd-file-1'"), std::string::npos) << added[5];
    EXPECT_NE(added[5].find("name='minutes.txt'"), std::string::npos) << added[5];
    EXPECT_NE(added[5].find("uploader='" + kAliceId + "'"), std::string::npos) << added[5];
  }
  EXPECT_EQ(std::filesystem::file_size(dir / "crowd-file-1.txt"), std::filesystem::file_size(file));
  alice->Command("FileTransDeleteGroupFile 3 600 crowd-file-1");
  for (DriverProcess* d : {alice.get(), bob.get()})
    EXPECT_EQ(Got(*d, "cb FileTrans.OnGroupFileDeleted 21019 "),
              (std::vector<std::string>{"cb", "FileTrans.OnGroupFileDeleted", "21019", "3", "600",
                                        "crowd-file-1"}));
  std::filesystem::remove_all(dir);
}

// Rights in crowd 600 (alice's), once carol is a member and alice has put a
// file in it. carol's client sends neither her removal of bob nor her
// delete of alice's file, and the same records forged on the others'
// connections change nothing: bob keeps his place, the file stays on every
// client and on the server. alice, the creator, then does both: every
// client sees the file go, bob is removed (his channels close) and the
// others see it; on alice's own side it is bob's removal, not hers.
TEST_F(Groups, OnlyTheCreatorRemovesMembersAndOthersFiles) {
  std::string pattern = (std::filesystem::temp_directory_path() / "palvo-crowd-rights-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  ASSERT_TRUE(server
                  .Command({{"cmd", "set"},
                            {"role", "file"},
                            {"store_dir", dir.string()},
                            {"url_base", std::string("http://127.0.0.1:9")}})["ok"]
                  .Bool());
  ASSERT_NO_FATAL_FAILURE(StartAll());
  alice->Command("GroupInviteUsers 3 \"<crowd id='600' name='Lunch'/>\" \"<xml>" + UserXml(kCarol) +
                 "</xml>\" \"join us\"");
  ASSERT_TRUE(carol->WaitPrefix("cb Group.OnGroupUserInvite 21011 3 ")) << carol->Transcript();
  carol->Command("GroupAcceptInvite 3 600 " + kAliceId);
  ASSERT_TRUE(carol->WaitPrefix("cb Group.OnGroupAdded 21006 3 0 600 ")) << carol->Transcript();
  ASSERT_TRUE(WaitApplied(kCarol, "600"));
  const std::filesystem::path file = dir / "menu.txt";
  std::ofstream(file) << "soup\n";
  alice->Command("FileTransUploadFile 3 600 \"<file id='menu-1' name='" + file.string() + "'/>\"");
  AtAll({alice.get(), bob.get(), carol.get()}, "cb FileTrans.OnGroupFileAdded 21018 3 600 ");

  // carol, a member: nothing leaves her client. Her list afterwards shows
  // that both requests were handled, and that the server kept the file.
  carol->Command("GroupKickUser 3 600 " + kBobId);
  carol->Command("FileTransDeleteGroupFile 3 600 menu-1");
  carol->Command("FileTransEnumGroupFiles 3 600");
  EXPECT_NE(Got(*carol, "cb FileTrans.OnGroupFilesEnumResult 21020 3 600 ").at(5).find("id='menu-1'"),
            std::string::npos);
  EXPECT_EQ(DbRecords(kCarol, EGROUPMANAGERTYPE_DELUSER), 0);
  // The same records forged as carol's and put straight on bob's and alice's
  // connections: bob's removal is dropped, the deletes are checked with the
  // database (its list still holds the file) and dropped.
  MGroupTransMessage removal;
  removal.set_smediaid("600");
  removal.set_egrouptype(EGROUPTYPE_CROWDGROUP);
  removal.set_egrouptranstype(EGROUPTRANSOPERTYPE_MEMBER);
  removal.mutable_mmembermsg()->set_ememberopertype(EMEMBEROPERTYPE_DEL);
  removal.mutable_mmembermsg()->mutable_mmemberdelmsg()->set_nsrcuserid(kCarol);
  removal.mutable_mmembermsg()->mutable_mmemberdelmsg()->set_ndstuserid(kBob);
  MGroupTransMessage deletion;
  deletion.set_smediaid("600");
  deletion.set_egrouptranstype(EGROUPTRANSOPERTYPE_FILE);
  deletion.mutable_mgroupfilemsg()->set_emgropertype(EMGROPERTYPE_DEL);
  deletion.mutable_mgroupfilemsg()->set_ngroupid(600);
  deletion.mutable_mgroupfilemsg()->mutable_mgroupdelfilemsg()->set_sfileid("menu-1");
  for (std::int64_t victim : {kBob, kAlice}) {
    ASSERT_TRUE(Inject("group", victim, removal.SerializePartialAsString()));
    ASSERT_TRUE(Inject("group", victim, deletion.SerializePartialAsString()));
  }
  for (DriverProcess* d : {alice.get(), bob.get()})
    EXPECT_NE(Got(*d, "cb FileTrans.OnGroupFilesEnumResult 21020 3 600 ").at(5).find("id='menu-1'"),
              std::string::npos);
  for (DriverProcess* d : {alice.get(), bob.get(), carol.get()}) {
    EXPECT_EQ(Count(*d, "cb FileTrans.OnGroupFileDeleted 21019 "), 0) << d->Transcript();
    EXPECT_EQ(Count(*d, "cb Group.OnGroupUserDeleted 21002 3 600 "), 0) << d->Transcript();
    EXPECT_EQ(Count(*d, "cb Group.OnGroupMeKicked 21003 "), 0) << d->Transcript();
  }
  EXPECT_TRUE(Applied(kBob, "600"));
  EXPECT_TRUE(std::filesystem::exists(dir / "menu-1.txt"));

  // alice, the creator: the file goes everywhere, then bob.
  alice->Command("FileTransDeleteGroupFile 3 600 menu-1");
  for (DriverProcess* d : {alice.get(), bob.get(), carol.get()})
    EXPECT_EQ(Got(*d, "cb FileTrans.OnGroupFileDeleted 21019 ").at(5), "menu-1");
  alice->Command("GroupKickUser 3 600 " + kBobId);
  EXPECT_EQ(Got(*bob, "cb Group.OnGroupMeKicked 21003 "),
            (std::vector<std::string>{"cb", "Group.OnGroupMeKicked", "21003", "3", "600", kAliceId}));
  Got(*carol, "cb Group.OnGroupUserDeleted 21002 3 600 " + kBobId);
  EXPECT_TRUE(WaitReleased(kBob, "600"));
  EXPECT_EQ(DbRecords(kAlice, EGROUPMANAGERTYPE_DELUSER), 1);
  EXPECT_EQ(Count(*alice, "cb Group.OnGroupMeKicked 21003 "), 0) << alice->Transcript();
  std::filesystem::remove_all(dir);
}

// A second crowd of alice's goes over her crowd connection: one connection,
// two applies; destroying the new crowd releases it there, 600 stays.
TEST_F(Groups, TwoCrowdsShareOneConnection) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  alice->Command("GroupCreate 3 \"<crowd name='Second' authtype='0'/>\" \"<xml/>\"");
  const std::string id = Got(*alice, "cb Group.OnGroupCreateResult 21005 3 ").at(4);
  ASSERT_TRUE(WaitApplied(kAlice, id));
  // alice's connection that carries 600: both crowds, one connection.
  auto crowdConnection = [&] {
    for (const auto& c : OpenOf("group", kAlice))
      for (const std::string& mediaId : server.MediaIds(c.id))
        if (mediaId == "600") return c.id;
    return -1;
  };
  const int shared = crowdConnection();
  ASSERT_GE(shared, 0);
  EXPECT_EQ(server.MediaIds(shared), (std::vector<std::string>{"600", id}));
  alice->Command("GroupDestroy 3 " + id);
  Got(*alice, "cb Group.OnGroupDestroyed 21007 3 " + id + " 0");
  ASSERT_TRUE(WaitReleased(kAlice, id));
  EXPECT_EQ(crowdConnection(), shared);
  std::vector<std::string> routes;
  for (const auto& frame : server.Received(shared)) {
    MGroupTransMessage record;
    if (!palvo::proto::Parse(frame.data, record) || !record.has_mroutertablemsg()) continue;
    const MRouterTableMessage& table = record.mroutertablemsg();
    for (const std::string& mediaId : table.smediaidlist())
      routes.push_back((table.eroutertype() == EROUTERTYPE_APPLY ? "apply " : "release ") + mediaId);
  }
  EXPECT_EQ(routes, (std::vector<std::string>{"apply 600", "apply " + id, "release " + id}));
  // The only crowd connection alice ever had.
  int crowdConnections = 0;
  for (const auto& c : server.Connections("group")) {
    if (c.userId != kAlice) continue;
    MGroupTransMessage first;
    const auto frames = server.Received(c.id);
    crowdConnections += !frames.empty() && palvo::proto::Parse(frames[0].data, first) &&
                        first.mroutertablemsg().smediaidlist_size() > 0 &&
                        first.mroutertablemsg().smediaidlist(0) == "600";
  }
  EXPECT_EQ(crowdConnections, 1);
}

// The server drops every signalling connection (and, the second time, every
// group connection with it, as a restarting server would): each client closes
// its group channels and logs in again by itself; the channels come back only
// after that new login. A channel that a client reopens before it learns of
// the drop still names its user and is refused by the server; none may be
// opened in between, without a login.
TEST_F(Groups, ASignallingDropClosesTheChannelsAndTheNextLoginReopensThem) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  const std::vector<std::vector<std::string>> drops = {{"signalling"}, {"signalling", "group"}};
  for (std::size_t round = 0; round < drops.size(); ++round) {
    SCOPED_TRACE(drops[round].size() == 1 ? "signalling" : "signalling and group");
    std::set<int> before;
    for (const auto& c : server.Connections("group")) before.insert(c.id);
    for (const std::string& role : drops[round])
      ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", role}})["ok"].Bool());
    // The channels of the old sessions close.
    ASSERT_TRUE(server.WaitConnections("group", [&](const auto& list) {
      for (const auto& c : list)
        if (before.count(c.id) > 0 && c.open) return false;
      return true;
    }));
    // Each client logs in again on a new signalling connection, and its
    // groups come back on new channels.
    for (DriverProcess* d : {alice.get(), bob.get(), carol.get()})
      ASSERT_TRUE(d->WaitNth("cb Im.OnImLogin 20003 ", static_cast<int>(round) + 1)) << d->Transcript();
    for (std::int64_t user : {kAlice, kBob, kCarol}) ASSERT_TRUE(WaitApplied(user, "700")) << user;
    ASSERT_TRUE(WaitApplied(kAlice, "600") && WaitApplied(kBob, "600"));
    std::map<std::int64_t, int> session;
    const auto sessions = server.Command({{"cmd", "sessions"}})["sessions"].Items();
    for (const auto& s : sessions) session[s["user_id"].Int()] = static_cast<int>(s["connection"].Int());
    for (const auto& c : server.Connections("group")) {
      if (before.count(c.id) > 0) continue;
      SCOPED_TRACE(c.id);
      const auto frames = server.Received(c.id);
      MGroupTransMessage apply;
      if (frames.empty() && !c.open) continue;  // closed by the client before it sent anything
      ASSERT_FALSE(frames.empty());
      ASSERT_TRUE(palvo::proto::Parse(frames[0].data, apply));
      EXPECT_NE(apply.mroutertablemsg().nuserid(), 0) << "a channel opened without a login";
      // Taken: in the session of the new login; refused: never in it.
      if (c.userId != 0) {
        EXPECT_EQ(c.state, session.at(c.userId));
      } else {
        EXPECT_FALSE(c.open);
      }
    }
  }
}

// Forged records injected on the victim's own connections: each is followed
// by its legitimate twin on the same connection, whose event shows that the
// forged one was handled first; the forged ones leave no event and send
// nothing to the database.
TEST_F(Groups, ForgedTrafficChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartAll());
  auto dbRecord = [](EGROUPMANAGERTYPE type) {
    MDBMediaMessage record;
    record.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
    record.mutable_mgroupopermsg()->set_egroupopertype(EGROUPOPERTYPE_MANAGER);
    record.mutable_mgroupopermsg()->set_egrouptype(EGROUPTYPE_CROWDGROUP);
    record.mutable_mgroupopermsg()->mutable_mgroupmanagermsg()->set_egroupmanagertype(type);
    return record;
  };
  auto invitation = [&](const std::string& name, std::int64_t inviter) {
    MDBMediaMessage record = dbRecord(EGROUPMANAGERTYPE_INVITE);
    MInviteGroupMessage* m =
        record.mutable_mgroupopermsg()->mutable_mgroupmanagermsg()->mutable_minvitegroupmsg();
    m->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(600);
    m->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_sname(name);
    m->set_nsrcuserid(inviter);
    return record;
  };
  auto acceptance = [&](std::int64_t accepter) {
    MDBMediaMessage record = dbRecord(EGROUPMANAGERTYPE_ACCEPTINVITE);
    MAcceptInviteGroupMessage* m =
        record.mutable_mgroupopermsg()->mutable_mgroupmanagermsg()->mutable_macceptinvitegroupmsg();
    m->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(600);
    m->set_nsrcuserid(accepter);
    m->set_ndstuserid(kAlice);
    m->set_bresult(true);
    return record;
  };
  // A peer record as the IM module delivers it: from `from` to `to`.
  auto peer = [](std::int64_t from, std::int64_t to, const MDBMediaMessage& record) {
    MIMTransMessage m;
    m.set_eimtype(IMDATATYPE_GROUP);
    m.set_nuserid(from);
    m.set_ndstuserid(to);
    m.set_sextendmsg(record.SerializePartialAsString());
    return m.SerializePartialAsString();
  };
  auto applicationAccepted = [](std::int64_t applicant) {
    QuarvMessage m = palvo::proto::MakeEnvelope(EMESSAGETYPE_GROUP, BT_IM);
    MGroupOperMessage* oper = m.mutable_mgroupopermsg();
    oper->set_egroupopertype(EGROUPOPERTYPE_MANAGER);
    oper->set_egrouptype(EGROUPTYPE_CROWDGROUP);
    oper->mutable_mgroupmanagermsg()->set_egroupmanagertype(EGROUPMANAGERTYPE_ACCEPTAPPLY);
    MAcceptApplyGroupMessage* accept = oper->mutable_mgroupmanagermsg()->mutable_macceptapplygroupmsg();
    accept->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(650);
    accept->mutable_mcrowdgroupmsg()->mutable_mgroupbasemsg()->set_sname("Elsewhere");
    accept->mutable_msrcuserbasemsg()->set_nuserid(kAlice);
    accept->mutable_mdstuserbasemsg()->set_nuserid(applicant);
    m.add_nsenduseridlist(applicant);
    return m.SerializePartialAsString();
  };
  auto memberEnters = [](const std::string& group, EGROUPTYPE type) {
    MGroupTransMessage m;
    m.set_smediaid(group);
    m.set_egrouptype(type);
    m.set_egrouptranstype(EGROUPTRANSOPERTYPE_MEMBER);
    m.mutable_mmembermsg()->set_ememberopertype(EMEMBEROPERTYPE_ENTER);
    m.mutable_mmembermsg()->mutable_mmemberentermsg()->add_muserbasemsglist()->set_nuserid(kDave);
    return m.SerializePartialAsString();
  };

  struct Case {
    const char* what;
    const char* role;
    std::int64_t victim;
    std::string forged;
    std::string twin;
    DriverProcess* driver;
    std::string twinEvent;    // the twin's event at the victim
    std::string forgedEvent;  // what the forged one would have caused
  };
  const Case cases[] = {
      {"a peer record for another user", "imstatus", kCarol,
       peer(kAlice, kBob, invitation("forged-a", kAlice)), peer(kAlice, kCarol, invitation("twin-a", kAlice)),
       carol.get(), "cb Group.OnGroupUserInvite 21011 3 ", "forged-a"},
      {"a peer record from someone else than the inviter", "imstatus", kCarol,
       peer(kBob, kCarol, invitation("forged-b", kAlice)), peer(kAlice, kCarol, invitation("twin-b", kAlice)),
       carol.get(), "cb Group.OnGroupUserInvite 21011 3 ", "forged-b"},
      {"bob accepting in carol's name", "imstatus", kAlice, peer(kBob, kAlice, acceptance(kCarol)),
       peer(kCarol, kAlice, acceptance(kCarol)), alice.get(), "cb Group.OnGroupInviteAccepted 21012 3 600 ",
       "cb Group.OnGroupInviteAccepted 21012 3 600 "},
      {"an application accepted for someone else", "signalling", kBob, applicationAccepted(kCarol),
       applicationAccepted(kBob), bob.get(), "cb Group.OnGroupApplyAccepted 21016 3 ",
       "cb Group.OnGroupApplyAccepted 21016 3 "},
      {"a channel record of a group carol is not in", "group", kCarol,
       memberEnters("600", EGROUPTYPE_CROWDGROUP), memberEnters("700", EGROUPTYPE_DISCUSSION), carol.get(),
       "cb Group.OnGroupUserAdded 21001 5 700 ", "cb Group.OnGroupUserAdded 21001 3 600 "},
  };
  const int carolInvites = Count(*carol, "cb Group.OnGroupUserInvite 21011 ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = Count(*c.driver, c.twinEvent);
    ASSERT_TRUE(Inject(c.role, c.victim, c.forged));
    ASSERT_TRUE(Inject(c.role, c.victim, c.twin));
    ASSERT_TRUE(c.driver->WaitNth(c.twinEvent, before)) << c.driver->Transcript();
    int forged = 0;
    for (const std::string& line : c.driver->Lines()) forged += line.find(c.forgedEvent) != std::string::npos;
    // The twin's own event matches the forged one's prefix where the two share it.
    EXPECT_EQ(forged, c.twinEvent == c.forgedEvent ? before + 1 : 0) << c.driver->Transcript();
  }
  EXPECT_EQ(Count(*carol, "cb Group.OnGroupUserInvite 21011 "), carolInvites + 2);
  // Only the twins' relays reached the database: alice's one acceptance, bob's one application.
  // A relay goes out after its event, on another connection: waited for. A
  // forged one would have gone out before its twin's.
  EXPECT_TRUE(server.WaitConnections("db", [&](const auto&) {
    return DbRecords(kAlice, EGROUPMANAGERTYPE_ACCEPTINVITE) >= 1 &&
           DbRecords(kBob, EGROUPMANAGERTYPE_ACCEPTAPPLY) >= 1;
  }));
  EXPECT_EQ(DbRecords(kAlice, EGROUPMANAGERTYPE_ACCEPTINVITE), 1);
  EXPECT_EQ(DbRecords(kBob, EGROUPMANAGERTYPE_ACCEPTAPPLY), 1);
  EXPECT_EQ(DbRecords(kCarol, EGROUPMANAGERTYPE_INVITE), 0);
}

}  // namespace groupstest
