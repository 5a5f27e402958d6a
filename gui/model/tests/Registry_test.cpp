// The registries: sorted search and insert, the merges of network documents
// (partial documents keep the registered values; id 0 and unparsable
// documents insert nothing), the user registry's look-ups.

#include <limits>

#include "ModelFixture.h"
#include "quarv/AllDataList.h"
#include "quarv/QuarvErrors.h"

namespace quarv::modeltest {
namespace {

// Checks the registries that hold one object per id. Items are kept sorted by id, and a network
// document either creates an item or is applied to the one already registered, whose address then
// stays the same. Users are reached through Users() and the other registries through Store().
// Later documents in a test build on what earlier ones registered, so the order of the steps
// within a test matters.
class ModelRegistryTest : public ModelTest {};

// Search reports whether the key is present and, through its second argument, the position where
// it is or where it would have to go.
TEST_F(ModelRegistryTest, SearchAndInsertKeepKeysSortedAndUnique) {
  TAllUserList& users = Users();
  int index = -1;
  EXPECT_FALSE(users.Search(5, index));
  EXPECT_EQ(index, 0);

  // The ids are added out of order and end up as -5, 10, 20, 30. Negative ids are valid keys and
  // sort first.
  for (const int64_t id : {30, 10, 20, -5}) AddUser(id, QStringLiteral("u"));
  ASSERT_EQ(users.GetCount(), 4);
  EXPECT_EQ(users.GetItem(0)->GetUserID(), -5);
  // Index -1 stands for the last item, here the one with id 30.
  EXPECT_EQ(users.GetItem(-1)->GetUserID(), 30);
  EXPECT_TRUE(users.Search(20, index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(users.Search(15, index));
  // 15 belongs between 10 at index 1 and 20 at index 2, so the insert position is 2, the same
  // number that a hit on 20 gives. Only the return value tells the two apart.
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(users.Search(99, index));
  EXPECT_EQ(index, 4);

  // A second item with a present key: the registry keeps its own, the caller keeps its item.
  std::unique_ptr<TQuarvBase> twin = New<TUser>();
  static_cast<TUser*>(twin.get())->SetUserID(20);
  // Insert takes the owning pointer by reference, so it can leave it with the caller. For a key
  // already present it returns the index of the registered item and the pointer stays set.
  EXPECT_EQ(users.Insert(twin), 2);
  EXPECT_NE(twin, nullptr);
  EXPECT_EQ(users.GetCount(), 4);
  EXPECT_NE(users.FindUser(20), twin.get());

  std::unique_ptr<TQuarvBase> none;
  EXPECT_THROW(users.Insert(none), EAssertionFailed);
  // A new user has no id yet, and an item without one is refused just like a null pointer or an
  // item of another class.
  std::unique_ptr<TQuarvBase> zero = New<TUser>();
  EXPECT_THROW(users.Insert(zero), EAssertionFailed);
  std::unique_ptr<TQuarvBase> wrongClass = New<TCrowd>();
  EXPECT_THROW(users.Insert(wrongClass), EAssertionFailed);
}

TEST_F(ModelRegistryTest, PartialDocumentsMergeOverTheRegisteredState) {
  // The blanks around the announcement are dropped when it is read, so ' Hi ' is compared as 'Hi'
  // below.
  TCrowd* crowd = Store().AllCrowds().GetOrCreateFromXml(QStringLiteral(
      "<crowd id='7' name='Old' announcement=' Hi ' summary='About' size='50' authtype='1'/>"));
  ASSERT_NE(crowd, nullptr);
  EXPECT_EQ(crowd->Announcement(), QStringLiteral("Hi"));
  // The same object is returned, so pointers held elsewhere stay valid. Attributes the second
  // document leaves out keep their values.
  EXPECT_EQ(Store().AllCrowds().GetOrCreateFromXml(QStringLiteral("<crowd id='7' name='New'/>")), crowd);
  EXPECT_EQ(crowd->CrowdName, QStringLiteral("New"));
  EXPECT_EQ(crowd->Announcement(), QStringLiteral("Hi"));
  EXPECT_EQ(crowd->Summary, QStringLiteral("About"));
  EXPECT_EQ(crowd->Size, 50);
  EXPECT_EQ(crowd->AuthType, ateNeedCheck);

  // A public group's later document changes its name only; sub-groups are not re-read.
  TAllPubGroupList& groups = Store().AllPubGroups();
  TPubGroup* root = groups.GetOrCreateFromXml(
      QStringLiteral("<pubgroup id='1' name='Root'><pubgroup id='2' name='Sales'/></pubgroup>"));
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->RefSubGroupList().GetCount(), 1);
  groups.GetOrCreateFromXml(
      QStringLiteral("<pubgroup id='1' name='Company'><pubgroup id='3' name='X'/></pubgroup>"));
  EXPECT_EQ(root->Name, QStringLiteral("Company"));
  ASSERT_EQ(root->RefSubGroupList().GetCount(), 1);
  EXPECT_EQ(root->RefSubGroupList().GetItem(0)->ID, 2);
  // Nothing of the skipped sub-group remains: it isn't in the parent's list and hasn't been
  // registered on its own either.
  EXPECT_EQ(groups.FindPubGroup(3), nullptr);

  // An organisation server is set, not merged: a missing name clears it.
  TAllOrgServerList& servers = Store().AllOrgServers();
  TOrgServer* server = servers.GetOrCreateFromXml(QStringLiteral("<s id='4' name='North'/>"));
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(servers.GetOrCreateFromXml(QStringLiteral("<s id='4'/>")), server);
  EXPECT_TRUE(server->Name.isEmpty());
}

TEST_F(ModelRegistryTest, DocumentsWithoutIdOrThatDoNotParseInsertNothing) {
  // In turn: an id of zero, no id, an id that isn't a number, a tag cut off before its end, text
  // that isn't XML, and an empty document.
  const QStringList bad = {QStringLiteral("<crowd id='0' name='x'/>"),
                           QStringLiteral("<crowd name='x'/>"),
                           QStringLiteral("<crowd id='x1'/>"),
                           QStringLiteral("<crowd id='5'"),
                           QStringLiteral("not xml"),
                           QString()};
  // Every registry gets every document. The root element is named for a crowd, yet the outcome has
  // to be the same for all of them.
  for (const QString& xml : bad) {
    SCOPED_TRACE(xml.toStdString());
    EXPECT_EQ(Store().AllCrowds().GetOrCreateFromXml(xml), nullptr);
    EXPECT_EQ(Store().AllDiscussions().GetOrCreateFromXml(xml), nullptr);
    EXPECT_EQ(Store().AllConfs().GetOrCreateFromXml(xml), nullptr);
    EXPECT_EQ(Store().AllFriendGroups().GetOrCreateFromXml(xml), nullptr);
    EXPECT_EQ(Store().AllPubGroups().GetOrCreateFromXml(xml), nullptr);
    EXPECT_EQ(Store().AllOrgServers().GetOrCreateFromXml(xml), nullptr);
    EXPECT_EQ(Users().GetOrCreateFromXml(xml), nullptr);
    EXPECT_EQ(Users().GetOrCreatePhoneUser(xml), nullptr);
  }
  // No count can be negative, so a sum of zero means that each registry is empty.
  EXPECT_EQ(Store().AllCrowds().GetCount() + Store().AllDiscussions().GetCount() +
                Store().AllConfs().GetCount() + Store().AllFriendGroups().GetCount() +
                Store().AllPubGroups().GetCount() + Store().AllOrgServers().GetCount() + Users().GetCount(),
            0);
}

TEST_F(ModelRegistryTest, NewTempUserIDCountsDownFromTheLargestIdLessOne) {
  // The largest 64-bit number is 9223372036854775807, so the first temporary id is
  // 9223372036854775806. Once that one is registered, the next is 9223372036854775805.
  constexpr int64_t kFirst = std::numeric_limits<int64_t>::max() - 1;
  EXPECT_EQ(Users().NewTempUserID(), kFirst);
  AddUser(kFirst, QStringLiteral("mixer"));
  EXPECT_EQ(Users().NewTempUserID(), kFirst - 1);
}

// The users keep their numbers in different ways: a plain mobile number, one stored with a leading
// zero, a desk telephone, and a phone user marked as deleted.
TEST_F(ModelRegistryTest, PhoneNumberMatchTable) {
  TUser* plain = AddUser(1, QStringLiteral("plain"));
  plain->BaseInfo().Mobile = QStringLiteral("13800000001");
  TUser* zero = AddUser(2, QStringLiteral("zero"));
  zero->BaseInfo().Mobile = QStringLiteral("0755123");
  TUser* desk = AddUser(3, QStringLiteral("desk"));
  desk->BaseInfo().Telephone = QStringLiteral("88886666");
  TUser* gone = Users().GetOrCreatePhoneUser(
      QStringLiteral("<phone userid='4' mobilephone='13900000009' username='Gone'/>"));
  ASSERT_NE(gone, nullptr);
  // The document states neither account type nor status; creating a phone user sets type 3 and
  // online by itself.
  EXPECT_EQ(gone->BaseInfo().AccountType, 3);
  EXPECT_EQ(gone->IMUserInfo().GetStatus(), usOnline);
  // The mark keeps the user registered but takes it out of the look-ups by number, so its own
  // number finds nothing below.
  gone->TelUserDeleted = true;

  const struct {
    const char* number;
    TUser* expected;
  } cases[] = {{"13800000001", plain}, {"013800000001", plain},  {"755123", zero},   {"0755123", zero},
               {"88886666", desk},     {"13900000009", nullptr}, {"00755123", zero}, {"", nullptr}};
  // Leading zeros don't count on either side: '013800000001' finds the number stored without one,
  // and '755123' and '00755123' both find '0755123'. An empty number finds no one, although there
  // are users with empty number fields.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(Users().FindUserByPhoneNumber(QLatin1String(c.number)), c.expected);
  }
  EXPECT_EQ(Users().FindUserByMobile(QStringLiteral("13800000001")), plain);
  // Unlike the look-up above, this one needs the number exactly as stored, so the added zero makes
  // it fail.
  EXPECT_EQ(Users().FindUserByMobile(QStringLiteral("013800000001")), nullptr);
  EXPECT_EQ(Users().FindUserByMobile(QStringLiteral("13900000009")), nullptr);
  // A registered user stays as it is.
  EXPECT_EQ(Users().GetOrCreatePhoneUser(QStringLiteral("<phone userid='1' username='Other'/>")), plain);
  EXPECT_EQ(plain->BaseInfo().Nickname, QStringLiteral("plain"));
  // An id that isn't registered gives an empty nickname instead of an error.
  EXPECT_TRUE(Users().GetNickname(404).isEmpty());
  EXPECT_EQ(Users().GetNickname(1), QStringLiteral("plain"));
}

TEST_F(ModelRegistryTest, UserLookupsAndRequests) {
  TUser* user = Users().GetOrCreateUser(42);
  EXPECT_EQ(Users().GetOrCreateUser(42), user);
  // One entry for two calls: creating the user sends the request, and finding it again sends none.
  EXPECT_EQ(m_requests->baseInfoRequests, std::vector<int64_t>{42});
  // A user whose id was never set can't be asked about, so the request is refused with an
  // assertion.
  EXPECT_THROW(TUser().QueryBaseInfo(), EAssertionFailed);

  TUser* withCamera = Users().GetOrCreateFromXml(
      QStringLiteral("<user id='43' nickname='Cam'><videolist defaultid='v2'><video id='v1' "
                     "inuse='0'/><video id='v2'/></videolist>"
                     "</user>"));
  TUser* found = nullptr;
  TFadexVideoDevice* device = nullptr;
  // The user's own cameras are kept by the video module's report, not the user document.
  EXPECT_FALSE(Users().FindVideoDevice(QStringLiteral("v2"), found, device));
  withCamera->VideoDeviceIn().LoadFromXmlText(
      QStringLiteral("<videolist defaultid='v2'><video id='v1'/><video id='v2'/></videolist>"));
  // Both results come back through the arguments: the owner of the camera and the camera itself.
  EXPECT_TRUE(Users().FindVideoDevice(QStringLiteral("v2"), found, device));
  EXPECT_EQ(found, withCamera);
  EXPECT_EQ(device->id, QStringLiteral("v2"));

  EXPECT_FALSE(Users().IsAnyAudioChatting());
  user->IMUserInfo().InAudioChat = true;
  EXPECT_TRUE(Users().IsAnyAudioChatting());
  // The audio mark on one user must not count as a video chat as well.
  EXPECT_FALSE(Users().IsAnyVideoChatting());
}

TEST_F(ModelRegistryTest, ClearOperationsEmptyMemberListsOnly) {
  TUser* user = AddUser(1, QStringLiteral("a"));
  TCrowd* crowd = Store().AllCrowds().GetOrCreateFromXml(QStringLiteral("<crowd id='1' name='c'/>"));
  // The same pointer goes into the crowd's list and into the group's list below. The member lists
  // only refer to users; the registry keeps them.
  crowd->RefUserList().Add(user);
  TPubGroup* group = Store().AllPubGroups().GetOrCreateFromXml(
      QStringLiteral("<pubgroup id='1' name='g'><pubgroup id='2' name='s'/></pubgroup>"));
  group->RefUserList().Add(user);
  Store().AllCrowds().ClearMembers();
  Store().AllPubGroups().ClearMembers();
  EXPECT_EQ(crowd->RefUserList().GetCount(), 0);
  EXPECT_EQ(group->RefUserList().GetCount(), 0);
  EXPECT_EQ(group->RefSubGroupList().GetCount(), 0);
  EXPECT_EQ(Users().FindUser(1), user);
  // Emptying the sub-group list takes the child out of its parent, but both groups, 1 and 2, stay
  // registered.
  EXPECT_EQ(Store().AllPubGroups().GetCount(), 2);
}

}  // namespace
}  // namespace quarv::modeltest
