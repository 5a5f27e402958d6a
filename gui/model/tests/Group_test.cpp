// Crowds, discussions and public groups: discussion names, subtree counts,
// sub-groups rebuilt from documents, the per-conversation settings.

#include "ModelFixture.h"
#include "quarv/FadexGroup.h"

namespace quarv::modeltest {
namespace {

class ModelGroupTest : public ModelTest {};

// The display name is the subject if it holds more than blanks; otherwise member names are joined
// with spaces, the creator first and the rest sorted without regard to case. The subject here is a
// single space, so it counts as none.
TEST_F(ModelGroupTest, DiscussionNameTable) {
  TUser* zed = AddUser(1, QStringLiteral("Zed"));
  TUser* amy = AddUser(2, QStringLiteral("amy"));
  TUser* bob = AddUser(3, QStringLiteral("Bob"));
  TDiscussion* talk = Store().AllDiscussions().GetOrCreateFromXml(
      QStringLiteral("<discussion id='5' creatoruserid='1' name=' '/>"));
  ASSERT_NE(talk, nullptr);
  // Members go in as Bob, Zed, amy, which matches neither expected name, so insertion order cannot
  // pass for sorting.
  for (TUser* user : {bob, zed, amy}) talk->RefUserList().Add(user);
  EXPECT_EQ(talk->GetDisplayName(), QStringLiteral("Zed amy Bob"));
  // No member has the id 99, so nobody is moved to the front and Zed falls to its sorted place at
  // the end.
  talk->CreateUserID = 99;
  EXPECT_EQ(talk->GetDisplayName(), QStringLiteral("amy Bob Zed"));
  talk->Subject = QStringLiteral("Topic");
  EXPECT_EQ(talk->GetDisplayName(), QStringLiteral("Topic"));

  // Names of 9 characters: 10 members join to exactly 99 characters (not
  // cut); 11 pass 100 and are cut to 100 plus "...".
  TDiscussion* many = Store().AllDiscussions().GetOrCreateFromXml(QStringLiteral("<discussion id='6'/>"));
  for (int i = 0; i < 11; ++i) {
    TUser* user = AddUser(100 + i, QStringLiteral("member__%1").arg(QChar('a' + i)));
    many->RefUserList().Add(user);
    // The name is read after every Add, so it has to follow the growing member list rather than
    // stay at its first value.
    const QString name = many->GetDisplayName();
    if (i < 10) {
      // Each name brings 9 characters and each gap one space: 3 members give 27 + 2 = 29, which is
      // 10 * 3 - 1.
      EXPECT_EQ(name.size(), 10 * (i + 1) - 1);
    } else {
      EXPECT_EQ(name.size(), 103);
      EXPECT_TRUE(name.endsWith(QStringLiteral("...")));
    }
  }
}

TEST_F(ModelGroupTest, SubtreeCountsCountEachUserOnce) {
  TPubGroup* root = Store().AllPubGroups().GetOrCreateFromXml(
      QStringLiteral("<pubgroup id='1' name='Root'><pubgroup id='2' name='A'/><pubgroup id='3' name='B'>"
                     "<pubgroup id='4' name='C'/></pubgroup></pubgroup>"));
  ASSERT_NE(root, nullptr);
  TUser* online = AddUser(10, QStringLiteral("on"), usOnline);
  TUser* offline = AddUser(11, QStringLiteral("off"), usOffline);
  // The online user sits in both A and C, and the offline one only in C, so adding up the lists
  // group by group would give 3 users instead of 2.
  Store().AllPubGroups().FindPubGroup(2)->RefUserList().Add(online);
  Store().AllPubGroups().FindPubGroup(4)->RefUserList().Add(online);
  Store().AllPubGroups().FindPubGroup(4)->RefUserList().Add(offline);
  int total = 0;
  int onlineCount = 0;
  // With no flag set, offline users are left out of the total as well, not just out of the online
  // count.
  root->GetUserCounts(0, total, onlineCount);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(onlineCount, 1);
  root->GetUserCounts(cfeShowOfflineContact, total, onlineCount);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(onlineCount, 1);
  EXPECT_TRUE(root->ContainsUser(offline, true));
  // Without the subtree flag only the group's own list is searched, and Root's own list is empty.
  EXPECT_FALSE(root->ContainsUser(offline, false));
  TRefUserList collected;
  root->CollectUsers(collected, true);
  EXPECT_EQ(collected.GetCount(), 2);
  // The registry and the walk down from Root must reach the same object, not two groups that share
  // an id.
  EXPECT_EQ(Store().AllPubGroups().FindPubGroup(4), root->FindGroupByID(4));
}

TEST_F(ModelGroupTest, PublicGroupDocumentsRebuildSubGroups) {
  TPubGroup* root = Store().AllPubGroups().GetOrCreateFromXml(
      QStringLiteral("<pubgroup id='1' name='Root'><pubgroup id='2' name='A'/></pubgroup>"));
  auto payload = New<TFadexPubGroup>();
  payload->LoadFromXmlText(QStringLiteral("<pubgroup id='1' name=''><pubgroup id='3' name='B'/></pubgroup>"));
  root->AssignFromFadexPubGroup(*payload);
  // An empty name in the document leaves the existing name in place.
  EXPECT_EQ(root->Name, QStringLiteral("Root"));
  // The document's children replace the old list instead of being merged into it: A (2) is gone
  // and only B (3) remains.
  ASSERT_EQ(root->RefSubGroupList().GetCount(), 1);
  EXPECT_EQ(root->RefSubGroupList().GetItem(0)->ID, 3);

  // A document that nests a node inside its own subtree does not make a cycle.
  payload->LoadFromXmlText(QStringLiteral(
      "<pubgroup id='1' name='R'><pubgroup id='3' name='B'><pubgroup id='1'/></pubgroup></pubgroup>"));
  root->AssignFromFadexPubGroup(*payload);
  // No group has this id, so the search cannot stop early and has to visit the whole tree; with a
  // cycle it would never return.
  EXPECT_EQ(root->FindGroupByID(404), nullptr);
  TRefUserList users;
  // Nothing is expected of the collected users; the check is that the deep walk comes to an end.
  root->CollectUsers(users, true);
}

TEST_F(ModelGroupTest, ConversationSettingsWriteOnlyChanges) {
  // The row is filled in before the crowd is created, so the crowd finds the stored 1 whenever it
  // loads its settings.
  m_ctx->groupSettings.hasRow = true;
  m_ctx->groupSettings.storedMsgType = 1;
  TCrowd* crowd = Store().AllCrowds().GetOrCreateFromXml(QStringLiteral("<crowd id='8' name='c'/>"));
  ASSERT_NE(crowd, nullptr);
  EXPECT_EQ(crowd->MsgType(), 1);
  EXPECT_FALSE(crowd->Destroyed);
  // The value equals the loaded one, so nothing may reach the store.
  crowd->SetMsgType(1);
  EXPECT_EQ(m_ctx->groupSettings.writes, 0);
  crowd->SetMsgType(0);
  crowd->SetSkipPicMsg(true);
  EXPECT_EQ(m_ctx->groupSettings.writes, 2);

  // The store that keeps nothing answers 0 and False.
  TNullGroupSettingsStore none;
  // The 7 must come out unchanged: a load that finds no row returns false and leaves the caller's
  // value alone.
  uint8_t msgType = 7;
  bool skip = true;
  EXPECT_FALSE(none.LoadSettings(TGroupKind::Discussion, 1, msgType, skip));
  EXPECT_EQ(msgType, 7);
}

}  // namespace
}  // namespace quarv::modeltest
