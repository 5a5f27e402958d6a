// Friend invitations between palvo-driver clients through the stand-in, for
// each authentication type of the invitee: needs authentication (accepted
// and refused), needs none, refuses every invitation.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "DriverProcess.h"
#include "ImClientsFixture.h"

namespace imfriendstest {

using e2e::DriverProcess;
using e2e::Fields;
using e2e::kAlice;
using e2e::kBob;
using e2e::kCarol;
using e2e::kDave;

const std::string kAliceId = std::to_string(kAlice);
// alice's second friend group, where she puts the friends she invites.
constexpr char kWork[] = "202";

class ImFriends : public e2e::ImClients {
 protected:
  static void Invite(DriverProcess& from, std::int64_t invitee, const std::string& reason) {
    from.Command(std::string("GroupInviteUsers 2 \"<friendgroup id='") + kWork + "'/>\" \"<users><user id='" +
                 std::to_string(invitee) + "' commentname='new friend'/></users>\" \"" + reason + "\"");
  }
  // The 21011 an invitee received, checked to come from alice with the reason.
  static void ExpectInvitationFromAlice(DriverProcess& invitee, const std::string& reason) {
    const auto invite = invitee.WaitPrefix("cb Group.OnGroupUserInvite 21011 2 ");
    ASSERT_TRUE(invite) << invitee.Transcript();
    const auto fields = Fields(*invite);
    ASSERT_EQ(fields.size(), 7u) << *invite;
    EXPECT_EQ(fields[4], "");
    EXPECT_NE(fields[5].find("id='" + kAliceId + "'"), std::string::npos) << *invite;
    EXPECT_EQ(fields[6], reason);
  }
};

TEST_F(ImFriends, NeedsAuthenticationAndAccepted) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  Invite(*alice, kBob, "hello bob");
  ExpectInvitationFromAlice(*bob, "hello bob");
  EXPECT_EQ(alice->Find("cb Group.OnGroupUserAdded 21001 2 " + std::string(kWork)), -1);

  bob->Command("GroupAcceptInvite 2 301 " + kAliceId);
  const auto added = bob->WaitPrefix("cb Group.OnGroupUserAdded 21001 2 301 ");
  ASSERT_TRUE(added) << bob->Transcript();
  EXPECT_NE(added->find("id='" + kAliceId + "'"), std::string::npos) << *added;

  EXPECT_TRUE(alice->WaitPrefix("cb Group.OnGroupInviteAccepted 21012 2 " + std::string(kWork) + " " +
                                std::to_string(kBob)))
      << alice->Transcript();
  const auto joined = alice->WaitPrefix("cb Group.OnGroupUserAdded 21001 2 " + std::string(kWork) + " ");
  ASSERT_TRUE(joined) << alice->Transcript();
  EXPECT_NE(joined->find("id='" + std::to_string(kBob) + "'"), std::string::npos) << *joined;
  EXPECT_NE(joined->find("commentname='new friend'"), std::string::npos) << *joined;
  // However late the early look above came, alice's first addition follows bob's answer.
  EXPECT_GT(alice->Find("cb Group.OnGroupUserAdded 21001 2 " + std::string(kWork)),
            alice->Find("cb Group.OnGroupInviteAccepted 21012 "))
      << alice->Transcript();
}

TEST_F(ImFriends, NeedsAuthenticationAndRefused) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  Invite(*alice, kBob, "hello bob");
  ExpectInvitationFromAlice(*bob, "hello bob");
  bob->Command("GroupRefuseInvite 2 0 " + kAliceId + " \"not now\"");
  EXPECT_TRUE(
      alice->WaitPrefix("cb Group.OnGroupInviteRefused 21013 2 0 " + std::to_string(kBob) + " \"not now\""))
      << alice->Transcript();
  EXPECT_EQ(alice->Find("cb Group.OnGroupUserAdded 21001 2 " + std::string(kWork)), -1);
  EXPECT_EQ(bob->Find("cb Group.OnGroupUserAdded 21001 "), -1);
}

// The friend is in the inviter's group at once; the invitee, who never
// asked, is shown an invitation, never a friendship made behind their back.
TEST_F(ImFriends, NeedsNoAuthentication) {
  auto alice = Ready("alice", kAlice);
  auto carol = Ready("carol", kCarol);
  Invite(*alice, kCarol, "hi carol");
  const auto added = alice->WaitPrefix("cb Group.OnGroupUserAdded 21001 2 " + std::string(kWork) + " ");
  ASSERT_TRUE(added) << alice->Transcript();
  EXPECT_NE(added->find("id='" + std::to_string(kCarol) + "'"), std::string::npos) << *added;
  ExpectInvitationFromAlice(*carol, "hi carol");
  EXPECT_EQ(carol->Find("cb Group.OnGroupUserAdded 21001 "), -1);
}

TEST_F(ImFriends, RefusesEveryInvitation) {
  auto alice = Ready("alice", kAlice);
  auto dave = Ready("dave", kDave);
  Invite(*alice, kDave, "hi dave");
  EXPECT_TRUE(alice->WaitPrefix("cb Group.OnGroupInviteRefused 21013 2 0 " + std::to_string(kDave) + " \"\""))
      << alice->Transcript();
  // Nothing went to dave: give a stray invitation the time to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(dave->Find("cb Group.OnGroupUserInvite 21011 "), -1) << dave->Transcript();
  EXPECT_EQ(alice->Find("cb Group.OnGroupUserAdded 21001 2 " + std::string(kWork)), -1);
}

// Friend groups and phone friends are told on the database's answer, and a
// refusal reaches the GUI as a failure code.
TEST_F(ImFriends, GroupAndPhoneFriendAnswers) {
  auto alice = Ready("alice", kAlice);
  alice->Command("GroupCreate 2 \"<friendgroup name='Gym'/>\" \"\"");
  const auto added = alice->WaitPrefix("cb Group.OnGroupAdded 21006 2 0 ");
  ASSERT_TRUE(added) << alice->Transcript();
  const auto fields = Fields(*added);
  ASSERT_EQ(fields.size(), 7u);
  EXPECT_EQ(fields[6], "<friendgroup id='" + fields[5] + "' name='Gym'/>");
  alice->Command(
      "ImCreatePhoneFriend \"<phone telephone='555-0111' mobilephone='555-0112' username='Mechanic' "
      "groupid='201'/>\"");
  const auto phone = alice->WaitPrefix("cb Im.OnImPhoneFriendCreateResult 20705 ");
  ASSERT_TRUE(phone) << alice->Transcript();
  EXPECT_EQ(Fields(*phone).back(), "1") << *phone;
  EXPECT_NE(phone->find("555-0111"), std::string::npos) << *phone;

  ASSERT_TRUE(
      server
          .Command(
              {{"cmd", "set"}, {"role", "db"}, {"fail_group_ops", true}, {"fail_phone_friends", true}})["ok"]
          .Bool());
  alice->Command("GroupCreate 2 \"<friendgroup name='Nope'/>\" \"\"");
  EXPECT_TRUE(
      alice->WaitPrefix("cb Group.OnGroupCreateResult 21005 2 0 \"<friendgroup id='0' name='Nope'/>\" 501"))
      << alice->Transcript();
  alice->Command("GroupModify 2 201 \"<friendgroup name='Renamed'/>\"");
  EXPECT_TRUE(alice->WaitPrefix("cb Group.OnGroupJoinFailure 21014 2 201 506")) << alice->Transcript();
  alice->Command("ImCreatePhoneFriend \"<phone telephone='555-0113' username='Nobody' groupid='201'/>\"");
  EXPECT_TRUE(alice->WaitLine([](const std::string& l) {
    return l.rfind("cb Im.OnImPhoneFriendCreateResult 20705 ", 0) == 0 &&
           l.find("555-0113") != std::string::npos && Fields(l).back() == "0";
  })) << alice->Transcript();
}

}  // namespace imfriendstest
