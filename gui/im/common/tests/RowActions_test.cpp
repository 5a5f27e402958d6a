// The actions of the lists' rows: which of them show and run for each kind
// of row, my rights and the modules present, as one table; what the user
// row's buttons run.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "AppCoreTest.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/RowActionRules.h"
#include "quarv/User.h"
#include "quarv/UserRowActions.h"

namespace quarv::appcoretest {
namespace rowactionstest {

// Distinct from the ids 101 to 105 that the tests give to other users.
constexpr int64_t kMyId = 7000;

// Puts recorders where the app would pop up menus, open chats or place calls, so a test reads the
// effect of an action from popups, chats and calls instead of from windows.
class RowActionsTest : public AppCoreTest {
 protected:
  // SetUpTestSuite calls this, so RecorderOnce has run before the first test's SetUp logs in.
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  // The base SetUp runs first and LogIn last, so the recorders are in place before the login can
  // cause anything to open.
  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint& at) { popups.push_back({menu, at}); };
    // The services get the same shared object the fixture keeps, so the callbacks assigned below
    // reach whoever asks the services for the openers. Both return null: no widget is made.
    m_services->Provide<TFormOpeners>(m_openers);
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      chats.push_back(object);
      return nullptr;
    };
    m_openers->ShowPhone = [this](TUser* user, const QString& number) -> QWidget* {
      calls.push_back({user, number});
      return nullptr;
    };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
  }

  // The user goes into the app's registry, and the pointer is read back through the index that
  // Insert returns. Tests only borrow it and must not delete it. The user starts online;
  // accountType 3 is what the table below treats as a phone friend.
  TUser* NewUser(int64_t id, int accountType = 1) {
    auto created = std::make_unique<TUser>();
    created->SetUserID(id);
    std::unique_ptr<TQuarvBase> base = std::move(created);
    auto* user = static_cast<TUser*>(m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base)));
    user->BaseInfo().AccountType = accountType;
    user->IMUserInfo().SetStatus(usOnline);
    return user;
  }

  // Makes the users my friends by putting them in one group, which is registered with the app
  // first and then added to my own groups. The group's ID is fixed at 1, so each test calls this
  // once with all its friends.
  void MakeFriends(const QList<TUser*>& users) {
    auto created = std::make_unique<TFriendGroup>();
    created->ID = 1;
    std::unique_ptr<TQuarvBase> base = std::move(created);
    TBaseAllDataList& registry = m_app->AllFriendGroups();
    auto* group = static_cast<TFriendGroup*>(registry.GetItem(registry.Insert(base)));
    for (TUser* user : users) group->RefUserList().Add(user);
    m_app->MyFriendGroups().Add(group);
  }

  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  // These three grow in call order. A test that wants to count afresh clears them itself.
  std::vector<std::pair<QMenu*, QPoint>> popups;
  std::vector<TDrawObject*> chats;
  std::vector<std::pair<TUser*, QString>> calls;
};

using A = TRowAction;

// Gives each action the bit of its enum value, so a set of actions compares as one number: values
// 0 and 3 give 1 | 8 = 9. Order and repeats don't matter, and an empty list gives 0. The values
// must stay below 32 to fit the mask.
uint32_t Bits(std::initializer_list<A> actions) {
  uint32_t bits = 0;
  for (A action : actions) bits |= 1u << static_cast<unsigned>(action);
  return bits;
}

// Every action of a kind.
const uint32_t kUserActions = Bits({A::UserPrivateChat, A::UserSendFile, A::UserVideoChat, A::UserAudioChat,
                                    A::UserSipCallMobile, A::UserSipCallTelephone, A::UserSMSSendText,
                                    A::UserChangeMemoName, A::UserPersonalInfo, A::UserAddFriend});
const uint32_t kCrowdActions = Bits({A::CrowdChat, A::CrowdSMSSendText});

// Visible and enabled are checked separately because they are separate answers: adding a friend is
// hidden for ann, who is one already, yet still counts as enabled. A new action needs its bit in
// the masks above and a look at each row of the table.
TEST_F(RowActionsTest, WhatEachKindOfRowOffersByMyRightsAndTheModules) {
  TUser* me = m_app->Me();
  me->BaseInfo().Mobile = QStringLiteral("13900000000");
  TUser* ann = NewUser(101);  // a friend with both numbers
  ann->BaseInfo().Mobile = QStringLiteral("13800000001");
  ann->BaseInfo().Telephone = QStringLiteral("01088880001");
  TUser* bob = NewUser(102);  // a stranger with a mobile number
  bob->BaseInfo().Mobile = QStringLiteral("13800000002");
  TUser* pho = NewUser(103, 3);  // a phone friend
  pho->BaseInfo().Mobile = QStringLiteral("13800000003");
  TUser* cid = NewUser(104);  // a friend in a video chat with me
  cid->BaseInfo().Mobile = QStringLiteral("13800000004");
  // He also has no landline, which is why his expected set lacks the telephone call besides audio
  // and video.
  cid->IMUserInfo().InVideoChat = true;
  TUser* dave = NewUser(105);  // a user of another server's organisation
  // He has no numbers and is no friend, so calls, SMS and the memo name are missing as well; only
  // the missing add action comes from the other server.
  dave->InOtherServer = true;
  MakeFriends({ann, pho, cid});
  auto crowd = std::make_unique<TCrowd>();
  auto discussion = std::make_unique<TDiscussion>();
  auto conf = std::make_unique<TConf>();

  TRowActionEnv all;
  all.Online = true;
  all.CanSip = true;
  all.CanSMS = true;
  for (bool* module : {&all.Modules.HasChat, &all.Modules.HasVideo, &all.Modules.HasAudio,
                       &all.Modules.HasFileTrans, &all.Modules.HasSMS})
    *module = true;
  TRowActionEnv bare;  // online, no rights, no modules
  bare.Online = true;
  // This copy and noSms are taken after all the rights and modules are set, so each differs from
  // all in a single flag.
  TRowActionEnv offline = all;
  offline.Online = false;
  TRowActionEnv noSms = all;
  noSms.CanSMS = false;

  const uint32_t calls = Bits({A::UserSipCallMobile, A::UserSipCallTelephone});
  // In this test calls and chats are masks that hide the fixture's vectors of the same names.
  const uint32_t chats = Bits({A::UserPrivateChat, A::UserSendFile, A::UserVideoChat, A::UserAudioChat});
  const uint32_t media = Bits({A::UserVideoChat, A::UserAudioChat});
  // One case per row. For ann under all, visible is the ten user actions less UserAddFriend, so
  // nine bits, while enabled keeps all ten. A null row differs by kind: a user or conference row
  // then offers nothing, a crowd row still shows both actions but enables none.
  const struct {
    const char* label;
    TRowKind kind;
    const TDrawObject* row;
    const TRowActionEnv* env;
    uint32_t visible;
    uint32_t enabled;
  } cases[] = {
      {"a friend: all but adding him", TRowKind::User, ann, &all, kUserActions & ~Bits({A::UserAddFriend}),
       kUserActions},
      {"a stranger with a mobile only: no landline, no memo name, added as friend", TRowKind::User, bob, &all,
       kUserActions & ~Bits({A::UserSipCallTelephone, A::UserChangeMemoName}), kUserActions},
      {"a phone friend: his number and profile only", TRowKind::User, pho, &all,
       Bits({A::UserSipCallMobile, A::UserSMSSendText, A::UserPersonalInfo}),
       calls | Bits({A::UserSMSSendText, A::UserPersonalInfo, A::UserAddFriend})},
      {"me: no calls, SMS, audio, video, memo name or friend", TRowKind::User, me, &all,
       Bits({A::UserPrivateChat, A::UserSendFile, A::UserPersonalInfo}), kUserActions},
      {"a friend in a video chat: no second audio or video", TRowKind::User, cid, &all,
       kUserActions & ~(media | Bits({A::UserSipCallTelephone, A::UserAddFriend})), kUserActions},
      {"another server's user is never added", TRowKind::User, dave, &all,
       chats | Bits({A::UserPersonalInfo}), kUserActions},
      {"no modules and no rights: memo name and profile", TRowKind::User, ann, &bare,
       Bits({A::UserChangeMemoName, A::UserPersonalInfo}),
       chats | Bits({A::UserChangeMemoName, A::UserPersonalInfo, A::UserAddFriend})},
      {"offline: offered, only the profile runs", TRowKind::User, ann, &offline,
       kUserActions & ~Bits({A::UserAddFriend}), Bits({A::UserPersonalInfo})},
      {"no user", TRowKind::User, nullptr, &all, 0, 0},
      {"a crowd", TRowKind::Crowd, crowd.get(), &all, kCrowdActions, kCrowdActions},
      {"a crowd without my SMS right: offered, not run", TRowKind::Crowd, crowd.get(), &noSms, kCrowdActions,
       Bits({A::CrowdChat})},
      {"a discussion offline", TRowKind::Crowd, discussion.get(), &offline, kCrowdActions, 0},
      {"no crowd: offered, nothing runs", TRowKind::Crowd, nullptr, &all, kCrowdActions, 0},
      {"a user's row has no crowd actions", TRowKind::Crowd, ann, &all, kCrowdActions, 0},
      {"a conference", TRowKind::Conf, conf.get(), &all, Bits({A::ConfEnter}), Bits({A::ConfEnter})},
      {"a conference offline", TRowKind::Conf, conf.get(), &offline, Bits({A::ConfEnter}), 0},
      {"no conference", TRowKind::Conf, nullptr, &all, 0, 0},
  };
  // The label is added to a failure's message, and EXPECT lets the remaining cases run after one
  // fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TRowActionStates states = RowActionStates(c.kind, c.row, *c.env);
    EXPECT_EQ(states.VisibleBits(), c.visible);
    EXPECT_EQ(states.EnabledBits(), c.enabled);
  }
}

// Follows one TUserRowActions through button clicks, menu triggers and direct runs, changing its
// state step by step, so the order of the blocks matters: later counts build on the chats recorded
// earlier.
TEST_F(RowActionsTest, TheUserRowsButtonsRunTheirActionsOnTheButtonsUser) {
  TUser* ann = NewUser(101);
  ann->BaseInfo().Mobile = QStringLiteral("13800000001");
  TUser* bob = NewUser(102);
  // Chats open only with users who belong somewhere.
  MakeFriends({ann, bob});
  // The right to call and the chat module are set before TRowActionEnv::Of builds the environment
  // from the app; without the module the chat action would not be offered.
  m_app->Me()->PermissionInfo().CanSip = true;
  TPalvoAppTestAccess::Modules(*m_app).HasChat = true;
  QWidget owner;
  TUserRowActions actions(&owner);
  TRowActionEnv env = TRowActionEnv::Of(*m_app);
  // QRect counts its last pixel row as bottom, so bottomLeft is (40, 47), from 30 + 18 - 1, and
  // that is where the menu must appear.
  const QRect phone(40, 30, 18, 18);

  // One number: called at once; the chat button opens the chat.
  actions.ButtonClick(ann, ubePhone, phone, env);
  actions.ButtonClick(ann, ubeTextChat, phone, env);
  EXPECT_EQ(calls, (std::vector<std::pair<TUser*, QString>>{{ann, QStringLiteral("13800000001")}}));
  EXPECT_EQ(chats, std::vector<TDrawObject*>{ann});
  EXPECT_TRUE(popups.empty());

  // Both numbers: the phone menu with both calls drops below the button.
  ann->BaseInfo().Telephone = QStringLiteral("01088880001");
  actions.ButtonClick(ann, ubePhone, phone, env);
  // ASSERT rather than EXPECT, because the next lines index popups[0].
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].first, actions.ppUserButtons);
  EXPECT_EQ(popups[0].second, phone.bottomLeft());
  EXPECT_EQ(actions.ppUserButtons->actions(),
            (QList<QAction*>{actions.acUserSipCallMobile, actions.acUserSipCallTelephone}));
  // The menu was only recorded, so the test triggers its action by hand. It must call the landline
  // of the user whose button opened the menu.
  actions.acUserSipCallTelephone->trigger();
  EXPECT_EQ(calls.back(), std::make_pair(ann, QStringLiteral("01088880001")));

  // The owner's current user, when it answers, is the one acted on; a user
  // it no longer knows stops the command.
  actions.OnQueryUser.Set(&owner, [bob](TUser*& user) { user = bob; });
  // A row's button and its phone menu act on their own row's user, not on
  // the one the owner has selected.
  popups.clear();
  // The owner now answers bob, who has no number at all, so a menu with both calls can only have
  // been built for ann.
  actions.ButtonClick(ann, ubePhone, phone, env);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(actions.ppUserButtons->actions(),
            (QList<QAction*>{actions.acUserSipCallMobile, actions.acUserSipCallTelephone}));
  bool known = false;
  // The handler holds known by reference, so the same handler first refuses the command and, once
  // known is true, lets it through.
  actions.OnCheckUser.Set(&owner, [&known](TUser*, bool& go) { go = known; });
  actions.Run(TRowAction::UserPrivateChat, env);
  EXPECT_EQ(chats.size(), 1u);
  known = true;
  actions.Run(TRowAction::UserPrivateChat, env);
  // Run takes its user from OnQueryUser, so the second chat is bob's, although the last button
  // click was on ann's row.
  EXPECT_EQ(chats, (std::vector<TDrawObject*>{ann, bob}));

  // Offline nothing runs, from a button or from the menu's update.
  env.Online = false;
  actions.ButtonClick(ann, ubeTextChat, phone, env);
  actions.Run(TRowAction::UserPrivateChat, env);
  // Still the two chats from before. The disabled action afterwards shows that Run also brings the
  // action's state in line with env.
  EXPECT_EQ(chats.size(), 2u);
  EXPECT_FALSE(actions.acUserPrivateChat->isEnabled());
}

}  // namespace rowactionstest
}  // namespace quarv::appcoretest
