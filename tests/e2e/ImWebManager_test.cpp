// Web-management notices pushed through the stand-in's control port to a
// palvo-driver client: each kind reaches the GUI as its event, on the
// channel whose media id the client subscribed.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "DriverProcess.h"
#include "ImClientsFixture.h"
#include "mediamessage.pb.h"

namespace imwebmanagertest {

using e2e::DriverProcess;
using e2e::kAlice;
using e2e::kBob;
using standin::json::Object;

const std::string kAliceId = std::to_string(kAlice);

class ImWebManager : public e2e::ImClients {
 protected:
  // Waits until a web-management channel has subscribed the media id.
  bool Subscribed(const std::string& mediaId) {
    return server.WaitConnections("webmgr", [&](const std::vector<standin::ConnectionInfo>& all) {
      for (const auto& c : all) {
        if (!c.open) continue;
        for (const std::string& id : server.MediaIds(c.id))
          if (id == mediaId) return true;
      }
      return false;
    });
  }
  // Sends the notice to the subscribers of the media id; how many got it.
  std::int64_t Push(const std::string& mediaId, const MWebManagerTransMessage& notice) {
    return server
        .Command({{"cmd", "inject"},
                  {"role", "webmgr"},
                  {"media_id", mediaId},
                  {"hex", standin::json::ToHex(notice.SerializePartialAsString())}})["sent"]
        .Int();
  }
};

TEST_F(ImWebManager, NoticesGiveTheirEvents) {
  auto alice = Ready("alice", kAlice);
  ASSERT_TRUE(Subscribed(kAliceId));
  ASSERT_TRUE(Subscribed("110_ANNOUNCEMENT"));
  ASSERT_TRUE(Subscribed("110"));

  // An announcement without delay is shown at once.
  MWebManagerTransMessage announcement;
  announcement.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ANNOUNCEMENT);
  announcement.mutable_mannouncementmanagermsg()->set_emgropertype(EMGROPERTYPE_ADD);
  MAnnouncementMessage* a = announcement.mutable_mannouncementmanagermsg()->mutable_mannouncementmsg();
  a->set_nannouncementid(77);
  a->set_nannouncementtype(1);
  a->set_sannouncementname("Maintenance");
  a->set_sannouncementurl("http://127.0.0.1/notice/77");
  a->set_nissuetime(1700000000);
  a->set_ndelaytime(0);
  ASSERT_EQ(Push("110_ANNOUNCEMENT", announcement), 1);
  EXPECT_TRUE(alice->WaitPrefix(
      "cb Im.OnImSysNoticeReport 21201 77 1 \"Maintenance\" \"http://127.0.0.1/notice/77\" 1700000000"))
      << alice->Transcript();

  // A damaged or empty notice changes nothing (no forced logout); later
  // notices still arrive.
  ASSERT_EQ(Push(kAliceId, MWebManagerTransMessage()), 1);

  // Another user's profile changed by the administrator.
  MWebManagerTransMessage user;
  user.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_USER);
  user.mutable_museropermsg()->set_euseropertype(EUSEROPERTYPE_UPDATE);
  user.mutable_museropermsg()->mutable_muserbasemsg()->set_nuserid(kBob);
  user.mutable_museropermsg()->mutable_muserbasemsg()->set_snickname("Robert");
  ASSERT_TRUE(Subscribed(std::to_string(kBob)));
  ASSERT_EQ(Push(std::to_string(kBob), user), 1);
  const auto profile = alice->WaitPrefix("cb Im.OnImUserBaseInfoReport 20008 " + std::to_string(kBob) + " ");
  ASSERT_TRUE(profile) << alice->Transcript();
  EXPECT_NE(profile->find("nickname='Robert'"), std::string::npos) << *profile;

  // A department added under Engineering.
  MWebManagerTransMessage group;
  group.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ORG);
  group.mutable_morgmsg()->set_eorgopertype(EORGOPERTYPE_GROUP);
  MOrgGroupMessage* g = group.mutable_morgmsg()->mutable_morggroupmsg();
  g->set_emgropertype(EMGROPERTYPE_ADD);
  g->mutable_morgaddgroupmsg()->set_norgid(100);
  g->mutable_morgaddgroupmsg()->set_nparentgroupid(110);
  g->mutable_morgaddgroupmsg()->mutable_mgroupmsg()->mutable_mgroupbasemsg()->set_ngroupid(130);
  g->mutable_morgaddgroupmsg()->mutable_mgroupmsg()->mutable_mgroupbasemsg()->set_sname("Support");
  ASSERT_EQ(Push("110", group), 1);
  EXPECT_TRUE(
      alice->WaitPrefix("cb Group.OnGroupAdded 21006 1 110 130 \"<pubgroup id='130' name='Support'/>\""))
      << alice->Transcript();
  // The new department's channel is subscribed.
  EXPECT_TRUE(Subscribed("130"));

  // Another server removed, then every server.
  MWebManagerTransMessage servers;
  servers.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_SERVER);
  servers.mutable_mserveropermsg()->set_emgropertype(EMGROPERTYPE_DEL);
  servers.mutable_mserveropermsg()->mutable_mdelservermsg()->set_ndomainid(9);
  ASSERT_EQ(Push(kAliceId, servers), 1);
  EXPECT_TRUE(alice->WaitPrefix("cb Group.OnServerDeleted 21702 9")) << alice->Transcript();
  servers.mutable_mserveropermsg()->mutable_mdelservermsg()->set_ndomainid(7);
  ASSERT_EQ(Push(kAliceId, servers), 1);
  EXPECT_TRUE(alice->WaitPrefix("cb Group.OnServerAllDeleted 21703")) << alice->Transcript();

  // Another user's password change is not ours; our own ends the session.
  MWebManagerTransMessage password;
  password.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_USER);
  password.mutable_museropermsg()->set_euseropertype(EUSEROPERTYPE_MODIFYPASSWORD);
  password.mutable_museropermsg()->mutable_muserbasemsg()->set_nuserid(kBob);
  ASSERT_EQ(Push(std::to_string(kBob), password), 1);
  password.mutable_museropermsg()->mutable_muserbasemsg()->set_nuserid(kAlice);
  ASSERT_EQ(Push(kAliceId, password), 1);
  const auto logout = alice->WaitPrefix("cb Im.OnImLogout 20004 ");
  ASSERT_TRUE(logout) << alice->Transcript();
  EXPECT_EQ(*logout, "cb Im.OnImLogout 20004 2");
  // The empty notice forced neither a logout nor a group deletion.
  int logouts = 0;
  for (const std::string& line : alice->Lines()) logouts += line.rfind("cb Im.OnImLogout ", 0) == 0;
  EXPECT_EQ(logouts, 1) << alice->Transcript();
  EXPECT_EQ(alice->Find("cb Group.OnGroupDestroyed 21007 "), -1) << alice->Transcript();
}

// The organisation's own notices: asked to log in again, or disabled.
TEST_F(ImWebManager, OrganisationNoticesEndTheSessionWithTheirCode) {
  const std::pair<EORGOPERTYPE, const char*> cases[] = {{EORGOPERTYPE_RELOGIN, "3"},
                                                        {EORGOPERTYPE_ORGDISABLED, "5"}};
  for (const auto& [kind, code] : cases) {
    SCOPED_TRACE(code);
    auto alice = Ready("alice", kAlice);
    ASSERT_TRUE(Subscribed(kAliceId));
    MWebManagerTransMessage notice;
    notice.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ORG);
    notice.mutable_morgmsg()->set_eorgopertype(kind);
    ASSERT_GE(Push(kAliceId, notice), 1);
    EXPECT_TRUE(alice->WaitPrefix(std::string("cb Im.OnImLogout 20004 ") + code)) << alice->Transcript();
    EXPECT_TRUE(alice->Quit());
  }
}

}  // namespace imwebmanagertest
