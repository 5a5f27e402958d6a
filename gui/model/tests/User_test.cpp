// Users and friend groups: display names, masking, age, sorting, status,
// privacy, phone look-ups, the contact tree's rows, the avatar files a
// document may name, and a model user shown by the foundation's user list.

#include <QFile>
#include <QImage>

#include "ModelDates.h"
#include "ModelFixture.h"
#include "quarv/FadexUser.h"
#include "quarv/FriendGroup.h"
#include "quarv/NormalUserListBox.h"

namespace quarv::modeltest {
namespace {

class ModelUserTest : public ModelTest {
 protected:
  // A friend group of mine holding the users.
  TFriendGroup* AddFriendGroup(int64_t id, std::initializer_list<TUser*> users, bool expanded = true) {
    TFriendGroup* group = Store().AllFriendGroups().GetOrCreateFromXml(
        QStringLiteral("<friendgroup id='%1' name='G%1'/>").arg(id));
    group->Expanded = expanded;
    for (TUser* user : users) group->RefUserList().Add(user);
    Store().MyFriendGroups().Add(group);
    return group;
  }
};

TEST_F(ModelUserTest, DisplayNameTable) {
  TUser* me = AddUser(1, QStringLiteral("Me"));
  m_ctx->me = me;
  TUser* guest = Users().GetOrCreateFromXml(
      QStringLiteral("<user id='2' account='visitor' accounttype='2' nickname=''/>"));
  TUser* same = AddUser(3, QStringLiteral("Ann"));
  same->MemoName = QStringLiteral("Ann");
  TUser* other = AddUser(4, QStringLiteral("Bob"));
  other->MemoName = QStringLiteral("Boss");
  TUser* stranger = AddUser(5, QStringLiteral("Cy"));
  stranger->MemoName = QStringLiteral("Remark");
  me->MemoName = QStringLiteral("Self");
  AddFriendGroup(10, {same, other});

  const struct {
    TUser* user;
    TUserNameShowType show;
    const char* expected;
  } cases[] = {{guest, unsMemoName, "<visitor>"}, {same, unsMemoName, "Ann"},
               {other, unsMemoName, "Boss(Bob)"}, {other, unsNickname, "Bob"},
               {stranger, unsMemoName, "Cy"},     {me, unsMemoName, "Me"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    m_ctx->nameShowType = c.show;
    EXPECT_EQ(c.user->GetDisplayName(), QString::fromUtf8(c.expected));
  }
}

TEST_F(ModelUserTest, MaskedAccountTable) {
  const struct {
    const char* account;
    const char* masked;
  } cases[] = {{"13812345678", "138****5678"},
               {"1381234567", "1381234567"},
               {"1381234567a", "1381234567a"},
               {"alice", "alice"}};
  TUser user;
  for (const auto& c : cases) {
    user.BaseInfo().AccountName = QLatin1String(c.account);
    EXPECT_EQ(user.GetMaskedAccountName(), QLatin1String(c.masked)) << c.account;
  }
}

TEST_F(ModelUserTest, AgeStatusAndPrivacy) {
  TUser* user = AddUser(1, QStringLiteral("u"));
  user->BaseInfo().Birthday = modeldates::FromDate(QDate(2000, 6, 1));
  m_ctx->serverNow = modeldates::FromDate(QDate(2024, 5, 31)) + 0.5;
  EXPECT_EQ(user->BaseInfo().GetAge(), 24);
  user->BaseInfo().Birthday = 0.75;
  EXPECT_EQ(user->BaseInfo().GetAge(), 0);

  TIMUserInfo& im = user->IMUserInfo();
  im.SetStatus(usAway);
  im.SetStatus(usBuzy);
  EXPECT_EQ(im.PrevStatus(), usAway);
  im.SetStatus(usBuzy);
  EXPECT_EQ(im.GetStatus(), usBuzy);
  EXPECT_EQ(im.PrevStatus(), usBuzy);
  m_ctx->loginState = 0;
  EXPECT_EQ(im.GetStatus(), usOffline);
  m_ctx->loginState = 1;

  TUser* me = AddUser(2, QStringLiteral("me"));
  TUser* friendUser = AddUser(3, QStringLiteral("f"));
  AddFriendGroup(1, {friendUser});
  m_ctx->me = me;
  const struct {
    TUser* target;
    TPrivacyProtectEnum privacy;
    bool visible;
  } cases[] = {{user, ppeAllowAll, true},          {user, ppeOnlyFriends, false},
               {friendUser, ppeOnlyFriends, true}, {me, ppeOnlyFriends, true},
               {me, ppeDisallowAll, true},         {friendUser, ppeDisallowAll, false}};
  for (const auto& c : cases) {
    c.target->BaseInfo().Privacy = c.privacy;
    EXPECT_EQ(c.target->IsProfileVisible(), c.visible)
        << c.target->GetDisplayName().toStdString() << c.privacy;
  }
}

TEST_F(ModelUserTest, SortPutsMeAndOnlineFirstThenOfflineThenPhoneFriends) {
  TUser* me = AddUser(1, QStringLiteral("Zoe"), usOffline);
  m_ctx->me = me;
  TUser* online = AddUser(2, QStringLiteral("Bob"), usOnline);
  TUser* away = AddUser(3, QStringLiteral("Amy"), usAway);
  TUser* offline = AddUser(4, QStringLiteral("Al"), usOffline);
  TUser* phone = Users().GetOrCreatePhoneUser(QStringLiteral("<phone userid='5' username='Aaron'/>"));
  TRefUserList list;
  for (TUser* user : {phone, offline, online, me, away}) list.Add(user);
  list.Sort(0);
  const std::vector<TUser*> expected = {away, online, me, offline, phone};
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetItem(i), expected[static_cast<size_t>(i)]) << i;

  // With a group id, the group's sort numbers order the users of one sort group.
  online->SetSortNum(2, 77);
  away->SetSortNum(1, 77);
  me->SetSortNum(0.5, 77);
  list.Sort(77);
  EXPECT_EQ(list.GetItem(0), me);
  EXPECT_EQ(list.GetItem(1), away);
  EXPECT_EQ(list.GetItem(2), online);
}

TEST_F(ModelUserTest, FriendGroupsFindPhonesAndListVisibleRows) {
  TUser* a = AddUser(1, QStringLiteral("a"), usOnline);
  a->BaseInfo().Mobile = QStringLiteral("0755");
  TUser* b = AddUser(2, QStringLiteral("b"), usOffline);
  b->BaseInfo().Mobile = QStringLiteral("1390");
  TUser* c = AddUser(3, QStringLiteral("c"), usOnline);
  TUser* d = AddUser(4, QStringLiteral("d"), usOffline);
  TFriendGroup* first = AddFriendGroup(1, {a, b});
  TFriendGroup* second = AddFriendGroup(2, {c, d});
  TRefFriendGroupList& groups = Store().MyFriendGroups();

  EXPECT_EQ(groups.FindUserByPhone(QStringLiteral("01390")), b);
  EXPECT_EQ(groups.FindUserByPhone(QStringLiteral("755")), a);
  EXPECT_EQ(groups.FindUserByPhone(QStringLiteral("9999")), nullptr);
  EXPECT_EQ(groups.FindGroupOfUser(3), second);

  const TContactFilterSet onlineOnly = 0;
  EXPECT_EQ(groups.GetRowCount(onlineOnly), 4);
  EXPECT_EQ(groups.GetRowCount(cfeShowOfflineContact), 6);
  TFriendGroup* group = nullptr;
  EXPECT_EQ(groups.GetRowObject(2, onlineOnly, group), second);
  EXPECT_EQ(group, second);
  EXPECT_EQ(groups.GetRowObject(3, onlineOnly, group), c);
  EXPECT_EQ(groups.GetRowObject(4, onlineOnly, group), nullptr);
  EXPECT_EQ(group, nullptr);
  EXPECT_EQ(groups.IndexOfRow(c, onlineOnly, group), 3);
  EXPECT_EQ(groups.IndexOfRow(d, onlineOnly, group), -1);
  first->Expanded = false;
  EXPECT_EQ(groups.IndexOfRow(a, cfeShowOfflineContact, group), -1);
  EXPECT_EQ(groups.GetRowCount(cfeShowOfflineContact), 4);
}

// Writes a PNG of the size into the path.
void WritePng(const QString& path, int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path, "PNG"));
}

TEST_F(ModelUserTest, AvatarFilesNamedByDocuments) {
  WritePng(m_shipped + QStringLiteral("/Avatars/x"), 4, 4, 0xFFFF0000);
  WritePng(m_shipped + QStringLiteral("/Avatars/b"), 4, 4, 0xFFFF0000);
  WritePng(m_shipped + QStringLiteral("/Avatars/_hidden"), 4, 4, 0xFFFF0000);
  WritePng(m_ctx->dataPath + QStringLiteral("/mine.png"), 4, 4, 0xFF00FF00);
  WritePng(m_dir.filePath(QStringLiteral("outside.png")), 4, 4, 0xFF0000FF);

  const QString avatars = m_shipped + QStringLiteral("/Avatars/");
  const QString mine = QFileInfo(m_ctx->dataPath + QStringLiteral("/mine.png")).canonicalFilePath();
  const struct {
    const char* attributes;
    TAvatarTypeEnum type;
    QString file;
  } cases[] = {
      {"bsystemavatar='1' avatarname='../x'", ateSystem, avatars + QStringLiteral("x")},
      {"bsystemavatar='1' avatarname='a/b'", ateSystem, avatars + QStringLiteral("b")},
      {"bsystemavatar='1' avatarname='.hidden'", ateSystem, avatars + QStringLiteral("_hidden")},
      {"bsystemavatar='1' avatarname=''", ateCustom, QString()},
      {"bsystemavatar='0' avatarname='mine.png'", ateCustom, mine},
      {"bsystemavatar='0' avatarname='../outside.png'", ateCustom, QString()},
      {"bsystemavatar='0' avatarname='missing.png'", ateCustom, QString()},
      {"bsystemavatar='2' avatarname='mine.png'", ateCustom, QString()},
  };
  int64_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    TUser* user = Users().GetOrCreateFromXml(
        QStringLiteral("<user id='%1' nickname='n' %2/>").arg(++id).arg(QLatin1String(c.attributes)));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->AvatarType(), c.type);
    EXPECT_EQ(user->AvatarFile(), c.file);
  }
  // A later document naming a missing custom file keeps the avatar.
  TUser* user =
      Users().GetOrCreateFromXml(QStringLiteral("<user id='7' nickname='n' avatarname='mine.png'/>"));
  ASSERT_EQ(user->AvatarFile(), mine);
  Users().GetOrCreateFromXml(QStringLiteral("<user id='7' avatarname='gone.png' bsystemavatar='0'/>"));
  EXPECT_EQ(user->AvatarFile(), mine);
  // The merge writes a system avatar back by its file name alone, so it survives.
  Users().GetOrCreateFromXml(QStringLiteral("<user id='101' sign='new'/>"));
  EXPECT_EQ(Users().FindUser(101)->AvatarFile(), avatars + QStringLiteral("x"));
}

TEST_F(ModelUserTest, ModelUsersShowInTheFoundationUserList) {
  TUser* alice = AddUser(1, QStringLiteral("Alice"), usOnline);
  TUser* bob = AddUser(2, QStringLiteral("Bob"), usOffline);
  TNormalUserListBox box;
  box.AddUsers({alice, bob});
  EXPECT_EQ(box.GetShownCount(), 2);
  EXPECT_EQ(box.GetOnlineCount(), 1);
  box.SetFilterString(QStringLiteral("ALI"));
  EXPECT_EQ(box.GetShownCount(), 1);
  box.resize(200, 100);
  QImage image(box.size(), QImage::Format_ARGB32);
  box.render(&image);
}

}  // namespace
}  // namespace quarv::modeltest
