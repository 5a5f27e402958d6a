// The contact search tree and the main window's search results offscreen,
// against the real application object of the GUI-core test folder and the
// generated pinyin dictionary: the filter as tables, the Shift run, the
// user card, expansion, the contact picker's tree, the frame's double
// clicks, menus, locate and bus handlers through recording window openers,
// the search box's keys, the language entries, skin and screenshot.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/DragObject.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMMainFrm.h"
#include "quarv/IMMainSearchFrame.h"
#include "quarv/IMSearchTreeView.h"
#include "quarv/IMWindows.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SkinObject.h"
#include "quarv/TextNode.h"
#include "quarv/User.h"
#include "quarv/UserCardPopupFrm.h"
#include "quarv/UserDrawOptions.h"
#include "quarv/UserNode.h"

namespace quarv::appcoretest {
namespace searchtest {

constexpr int64_t kMyId = 8001;
constexpr unsigned kTypes = (1u << 1) | (1u << 3);

// Counts the drags a press arms; never drags (offscreen).
class TCountingDragRunner : public TDragRunner {
 public:
  explicit TCountingDragRunner(int& waits) : m_waits(waits) {}
  bool WaitForDragStart(QWidget*, const QPoint&) override {
    ++m_waits;
    return false;
  }
  Qt::DropAction Run(QWidget*, std::unique_ptr<QMimeData>, const QPixmap&) override {
    return Qt::IgnoreAction;
  }

 private:
  int& m_waits;
};

// A tab frame that records what the main window asks it to locate.
class TLocatingFrame : public TBaseIMMainFrame {
 public:
  using TBaseIMMainFrame::TBaseIMMainFrame;
  bool LocateObject(TDrawObject* object) override {
    located.push_back(object);
    return true;
  }
  std::vector<TDrawObject*> located;
};

class SearchTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->ManualClock = &m_clock;
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
      return static_cast<int>(QMessageBox::No);
    };
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    m_services->Provide<TFormOpeners>(m_openers);
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      chats.push_back(object);
      return nullptr;
    };
    m_openers->ShowUserInfo = [this](TUser* user) { profiles.push_back(user); };
    m_openers->ShowCrowdInfo = [this](TCrowd* crowd, TCrowdInfoPage) { infos.push_back(crowd); };
    m_openers->ShowConfInfo = [this](QScreen*, TConf* conf) { infos.push_back(conf); };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    TPalvoAppTestAccess::Modules(*m_app).HasChat = true;
    TPalvoAppTestAccess::Modules(*m_app).HasConf = true;
    m_app->DragObject().SetDragRunner(std::make_unique<TCountingDragRunner>(dragWaits));
    MakeWorld();
  }

  void TearDown() override {
    TUserCardPopupForm::CloseCard();
    MsgReminderMgr().Clear();
    delete TIMMainForm::Instance();
    m_tree.reset();
    delete m_frame.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }

  template <class T>
  T* NewObject(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }

  TUser* NewUser(int64_t id, const QString& name, TUserStatusEnum status, int accountType = 1) {
    TUser* user = m_app->AllUsers().GetOrCreateUser(id);
    user->BaseInfo().Nickname = name;
    user->BaseInfo().AccountType = accountType;
    user->IMUserInfo().SetStatus(status);
    return user;
  }

  TPubGroup* NewPubGroup(int64_t id, const QString& name, TPubGroup* parent, const QList<TUser*>& users) {
    TPubGroup* group = m_app->AllPubGroups().GetOrCreatePubGroup(id);
    group->Name = name;
    if (parent != nullptr) {
      parent->RefSubGroupList().Add(group);
    } else {
      m_app->MyPubGroups().Add(group);
    }
    for (TUser* user : users) group->RefUserList().Add(user);
    return group;
  }

  // Me (Alice), 李伟 and Bob online, 王美 offline, the phone friend Mum;
  // "Friends" {Bob, Mum, 李伟} and "同事" {王美}; the organisation "Palvo"
  // with "Engineering" {Alice, Bob} and "客户端组" {李伟, 王美}, and
  // "Sales" outside my reach {Dave}; the crowd "Lunch club 午餐群", the
  // discussion "Release plan" and the conference "Weekly sync".
  void MakeWorld() {
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    wei = NewUser(8002, QStringLiteral("李伟"), usOnline);
    mei = NewUser(8003, QStringLiteral("王美"), usOffline);
    bob = NewUser(8004, QStringLiteral("Bob"), usOnline);
    mum = NewUser(8005, QStringLiteral("Mum"), usOffline, 3);
    dave = NewUser(8006, QStringLiteral("Dave"), usOnline);
    for (auto [id, name, users] :
         {std::tuple{int64_t{10}, QStringLiteral("Friends"), QList<TUser*>{bob, mum, wei}},
          std::tuple{int64_t{20}, QStringLiteral("同事"), QList<TUser*>{mei}}}) {
      auto created = std::make_unique<TFriendGroup>();
      created->ID = id;
      TFriendGroup* group = NewObject(std::move(created), m_app->AllFriendGroups());
      group->Name = name;
      for (TUser* user : users) group->RefUserList().Add(user);
      m_app->MyFriendGroups().Add(group);
    }
    palvo = NewPubGroup(100, QStringLiteral("Palvo"), nullptr, {});
    engineering = NewPubGroup(110, QStringLiteral("Engineering"), palvo, {Me(), bob});
    client = NewPubGroup(112, QStringLiteral("客户端组"), palvo, {wei, mei});
    sales = NewPubGroup(120, QStringLiteral("Sales"), palvo, {dave});
    auto crowdObject = std::make_unique<TCrowd>();
    crowdObject->SetCrowdID(600);
    crowdObject->CrowdName = QStringLiteral("Lunch club 午餐群");
    crowd = NewObject(std::move(crowdObject), m_app->AllCrowds());
    crowd->RefUserList().Add(Me());
    m_app->MyCrowds().Add(crowd);
    auto discussionObject = std::make_unique<TDiscussion>();
    discussionObject->SetDiscussionID(700);
    discussionObject->Subject = QStringLiteral("Release plan");
    discussion = NewObject(std::move(discussionObject), m_app->AllDiscussions());
    m_app->MyDiscussions().Add(discussion);
    auto confObject = std::make_unique<TConf>();
    confObject->ConfID = 12345678;
    confObject->Subject = QStringLiteral("Weekly sync");
    confObject->StartTime = 46009.375;  // 2025-12-18 09:00
    conf = NewObject(std::move(confObject), m_app->AllConfs());
    m_app->MyConfs().Add(conf);
  }

  // A shown tree filled as the main window's search fills it.
  TIMSearchTreeView& Tree(bool showMe = true) {
    m_tree = std::make_unique<TIMSearchTreeView>(nullptr, showMe);
    m_tree->AddFriendGroups(m_app->MyFriendGroups(), kTypes);
    m_tree->AddPubGroups(nullptr, m_app->MyPubGroups(), showMe, kTypes);
    m_tree->AddCrowds(m_app->MyCrowds(), QStringLiteral("Crowds"));
    m_tree->AddDiscussions(m_app->MyDiscussions(), QStringLiteral("Discussions"));
    m_tree->AddConfs(m_app->MyConfs(), QStringLiteral("Conferences"));
    m_tree->ApplyFilter();
    m_tree->resize(260, 700);
    m_tree->show();
    QCoreApplication::processEvents();
    m_tree->Resize();
    return *m_tree;
  }

  // The texts of the nodes that show, as the probe reads them.
  static QStringList Shown(TIMSearchTreeView& tree) { return tree.NodeTexts(); }

  // The n-th shown node with the text.
  static TDrawNode* NodeOf(TIMSearchTreeView& tree, const QString& text, int nth = 0) {
    for (TDrawNode* node : tree.LaidOutNodes())
      if (tree.GetNodeSize(node).height() > 0 && tree.NodeText(node) == text && nth-- == 0) return node;
    return nullptr;
  }

  static QPoint At(TIMSearchTreeView& tree, TDrawNode* node, int x = 150) {
    return QPoint(x, tree.GetNodeRect(node).center().y());
  }

  TIMMainSearchFrame* OpenFrame() {
    m_frame = CreateFrame<TIMMainSearchFrame>(nullptr);
    m_frame->resize(260, 700);
    m_frame->show();
    QCoreApplication::processEvents();
    m_frame->Tree()->Resize();
    return m_frame;
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::unique_ptr<TIMSearchTreeView> m_tree;
  QPointer<TIMMainSearchFrame> m_frame;
  QStringList boxes;
  std::vector<QMenu*> menus;
  std::vector<TDrawObject*> chats;
  std::vector<TUser*> profiles;
  std::vector<TDrawObject*> infos;
  int dragWaits = 0;
  TUser* wei = nullptr;
  TUser* mei = nullptr;
  TUser* bob = nullptr;
  TUser* mum = nullptr;
  TUser* dave = nullptr;
  TPubGroup* palvo = nullptr;
  TPubGroup* engineering = nullptr;
  TPubGroup* client = nullptr;
  TPubGroup* sales = nullptr;
  TCrowd* crowd = nullptr;
  TDiscussion* discussion = nullptr;
  TConf* conf = nullptr;
};

// ---- the tree ----

TEST_F(SearchTest, FilterShowsMatchesWithTheirParentsAndPinyinOfChineseNamesOnly) {
  const QString W = QStringLiteral("李伟");
  struct Case {
    const char* text;
    QStringList shown;
  };
  const Case cases[] = {
      // Initials, full readings, a keyword across two characters.
      {"lw", {"Friends", W, "Palvo", "客户端组", W}},
      {"LIWEI", {"Friends", W, "Palvo", "客户端组", W}},
      {"iw", {"Friends", W, "Palvo", "客户端组", W}},
      // A matching group shows without its non-matching members.
      {"engin", {"Palvo", "Engineering"}},
      // A non-matching group shows with its matching member.
      {"bob", {"Friends", "Bob", "Palvo", "Engineering", "Bob"}},
      // A group name matched by its pinyin ("tong shi").
      {"ts", {"同事"}},
      // Phone friends never pass; the initials of a Latin name ("Release
      // plan") are no pinyin.
      {"mum", {}},
      {"rp", {}},
      // Crowds, discussions and conferences under their headings.
      {"wcq", {"Crowds", "Lunch club 午餐群"}},
      {"plan", {"Discussions", "Release plan"}},
      {"sync", {"Conferences", "Weekly sync"}},
      {"zzz", {}},
  };
  TIMSearchTreeView& tree = Tree();
  for (const Case& c : cases) {
    tree.SetFilterText(QString::fromUtf8(c.text));
    EXPECT_EQ(Shown(tree), c.shown) << c.text;
  }
  // Nothing typed: everything but the phone friend; headings without a
  // visible node below them have height 0.
  tree.SetFilterText(QString());
  const QStringList all = Shown(tree);
  EXPECT_FALSE(all.contains(QStringLiteral("Mum")));
  EXPECT_TRUE(all.contains(QStringLiteral("Alice")));
  EXPECT_EQ(all.count(QStringLiteral("Bob")), 2);
  for (const char* heading : {"Crowds", "Discussions", "Conferences"})
    EXPECT_TRUE(all.contains(QString::fromLatin1(heading))) << heading;
}

TEST_F(SearchTest, MeShowsOnlyInATreeCreatedWithShowMe) {
  for (bool showMe : {false, true}) {
    TIMSearchTreeView& tree = Tree(showMe);
    tree.SetFilterText(QStringLiteral("alice"));
    const QStringList expected = showMe ? QStringList{"Palvo", "Engineering", "Alice"} : QStringList{};
    EXPECT_EQ(Shown(tree), expected) << showMe;
  }
}

TEST_F(SearchTest, SameTextFiltersOnceAndAGrowingTextTestsOnlyWhatPassedBefore) {
  TIMSearchTreeView& tree = Tree();
  const int runs = tree.FilterRuns();
  tree.SetFilterText(QStringLiteral("l"));
  tree.SetFilterText(QStringLiteral("l"));
  EXPECT_EQ(tree.FilterRuns(), runs + 1);
  // "l" passes Alice, 李伟 ("li"), Palvo, Sales, the crowd, the discussion
  // and the conference: each named object once, however many nodes show it.
  const int passedL = 7;
  tree.SetFilterText(QStringLiteral("lw"));
  EXPECT_EQ(tree.LastFilterTests(), passedL);
  const QStringList grown = Shown(tree);
  // Shrinking tests everything again; the answers equal a fresh tree's.
  tree.SetFilterText(QStringLiteral("w"));
  const int everything = tree.LastFilterTests();
  EXPECT_GT(everything, passedL);
  TIMSearchTreeView& fresh = Tree();
  fresh.SetFilterText(QStringLiteral("lw"));
  EXPECT_EQ(Shown(fresh), grown);
  // From the empty text: everything but the phone friend, who failed it.
  EXPECT_EQ(fresh.LastFilterTests(), everything - 1);
  // A renamed user is found once the frame has the tree forget its results.
  fresh.SetFilterText(QStringLiteral("lwx"));
  mei->BaseInfo().Nickname = QStringLiteral("李伟新");
  fresh.ForgetFilterResults();
  fresh.ApplyFilter();
  EXPECT_EQ(Shown(fresh), (QStringList{"同事", "李伟新", "Palvo", "客户端组", "李伟新"}));
}

// While the text grows the tree tests only what passed before, but an
// object renamed between two keystrokes is tested again without being told:
// a user, a group, a crowd. An emptied search box shows everything again.
TEST_F(SearchTest, AnObjectRenamedBetweenKeystrokesIsTestedAgainWhileTheTextGrows) {
  TIMSearchTreeView& tree = Tree();
  tree.SetFilterText(QStringLiteral("r"));
  const QStringList beforeRenames = Shown(tree);
  EXPECT_FALSE(beforeRenames.contains(QStringLiteral("Bob")));
  bob->BaseInfo().Nickname = QStringLiteral("Reid");
  sales->Name = QStringLiteral("Research");
  crowd->CrowdName = QStringLiteral("Reading club");
  tree.SetFilterText(QStringLiteral("re"));
  const QStringList grown = Shown(tree);
  for (const char* name : {"Reid", "Research", "Reading club", "Release plan"})
    EXPECT_TRUE(grown.contains(QString::fromLatin1(name))) << name;
  // The same answers as a tree that saw the names from the start.
  TIMSearchTreeView& fresh = Tree();
  fresh.SetFilterText(QStringLiteral("re"));
  EXPECT_EQ(Shown(fresh), grown);
  fresh.SetFilterText(QString());
  const QStringList all = Shown(fresh);
  for (const char* name : {"Reid", "Alice", "李伟", "王美", "Research", "Reading club", "Weekly sync"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(name))) << name;
  EXPECT_FALSE(all.contains(QStringLiteral("Mum")));
}

// Filling the tree makes each user's name and readings: a user renamed
// before the first keystroke is found by the new name and not the old one.
TEST_F(SearchTest, AUserRenamedAfterTheTreeWasFilledIsFoundByTheNewNameAtTheFirstKeystroke) {
  TIMSearchTreeView& tree = Tree();
  bob->BaseInfo().Nickname = QStringLiteral("张伟");
  tree.SetFilterText(QStringLiteral("zw"));
  EXPECT_EQ(Shown(tree), (QStringList{"Friends", "张伟", "Palvo", "Engineering", "张伟"}));
  tree.SetFilterText(QStringLiteral("bob"));
  EXPECT_EQ(Shown(tree), QStringList{});
}

TEST_F(SearchTest, ShiftClickAddsTheRunToTheNearestSelectedSibling) {
  // Five registered users in one friend group; the third does not match.
  QList<TUser*> users;
  for (int i = 0; i < 5; ++i) users << NewUser(8100 + i, QStringLiteral("Run %1").arg(i), usOnline);
  users[2]->BaseInfo().Nickname = QStringLiteral("Other");
  auto created = std::make_unique<TFriendGroup>();
  created->ID = 30;
  TFriendGroup* group = NewObject(std::move(created), m_app->AllFriendGroups());
  group->Name = QStringLiteral("Runners");
  for (TUser* user : users) group->RefUserList().Add(user);
  m_app->MyFriendGroups().Add(group);
  struct Case {
    std::vector<int> selected;  // clicked in order (Ctrl after the first)
    int pressed;
    std::vector<int> expected;  // the selection afterwards, in order
    bool otherGroupSelected = false;
  };
  const Case cases[] = {
      {{0}, 4, {0, 1, 3, 4}}, {{4}, 0, {4, 0, 1, 3}}, {{0, 4}, 3, {0, 4, 3}},
      {{0, 4}, 1, {0, 4, 1}}, {{1}, 1, {1}},          {{}, 3, {3}, true},
  };
  for (const Case& c : cases) {
    TIMSearchTreeView& tree = Tree();
    tree.UserOptions().SetCanMultiSelect(true);
    tree.SetFilterText(QStringLiteral("run"));
    auto node = [&](int i) { return NodeOf(tree, QStringLiteral("Run %1").arg(i)); };
    if (c.otherGroupSelected) {
      tree.SetFilterText(QStringLiteral("r"));
      TDrawNode* other = NodeOf(tree, QStringLiteral("Release plan"));
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, At(tree, other));
      tree.SetFilterText(QStringLiteral("run"));
    }
    for (size_t k = 0; k < c.selected.size(); ++k) {
      TDrawNode* target = node(c.selected[k]);
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, k == 0 ? Qt::NoModifier : Qt::ControlModifier,
                        At(tree, target));
    }
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ShiftModifier, At(tree, node(c.pressed)));
    QList<TDrawNode*> expected;
    for (int i : c.expected) expected << tree.FindNode(users[i]);
    EXPECT_EQ(tree.Selection(), expected) << c.pressed;
  }
}

TEST_F(SearchTest, ExpandCollapseAllAndGroupClicksToggleOnlyWithTheLeftButton) {
  TIMSearchTreeView& tree = Tree();
  tree.CollapseAll();
  EXPECT_EQ(Shown(tree), (QStringList{"Friends", "同事", "Palvo", "Crowds", "Discussions", "Conferences"}));
  tree.ExpandAll();
  EXPECT_EQ(Shown(tree).size(), 20);
  TDrawNode* friends = NodeOf(tree, QStringLiteral("Friends"));
  QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, At(tree, friends));
  EXPECT_TRUE(friends->Expanded());
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, At(tree, friends, 12));
  EXPECT_FALSE(friends->Expanded());
  // A right click on empty space asks for a menu; without a handler none shows.
  QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(100, 690));
  EXPECT_TRUE(menus.empty());
  // Node lookup by object and removal.
  TDrawNode* wang = tree.FindNode(mei);
  ASSERT_NE(wang, nullptr);
  tree.RemoveNode(wang);
  EXPECT_EQ(tree.FindNode(mei)->Parent()->Data, client);
}

TEST_F(SearchTest, UserCardWaitsAfterAPressUntilThePointerLeftTheAvatarAndClosesWhenDisabled) {
  TIMSearchTreeView& tree = Tree();
  tree.SetFilterText(QStringLiteral("bob"));
  TDrawNode* node = NodeOf(tree, QStringLiteral("Bob"));
  tree.viewport()->grab();
  const QRect avatar = static_cast<TUserNode*>(node)->Hits.Avatar;
  ASSERT_TRUE(avatar.isValid());
  const QPoint onAvatar = avatar.center();
  const QPoint beside(avatar.right() + 60, onAvatar.y());
  QTest::mouseMove(tree.viewport(), beside);
  QTest::mouseMove(tree.viewport(), onAvatar);
  EXPECT_NE(TUserCardPopupForm::Card(), nullptr);
  // A press closes it; back on the avatar it stays closed until the pointer
  // was somewhere else.
  QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, onAvatar);
  QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, onAvatar);
  EXPECT_EQ(TUserCardPopupForm::Card(), nullptr);
  QTest::mouseMove(tree.viewport(), onAvatar + QPoint(1, 0));
  EXPECT_EQ(TUserCardPopupForm::Card(), nullptr);
  QTest::mouseMove(tree.viewport(), beside);
  QTest::mouseMove(tree.viewport(), onAvatar);
  EXPECT_NE(TUserCardPopupForm::Card(), nullptr);
  tree.SetUserCardEnabled(false);
  EXPECT_EQ(TUserCardPopupForm::Card(), nullptr);
  QTest::mouseMove(tree.viewport(), beside);
  QTest::mouseMove(tree.viewport(), onAvatar);
  EXPECT_EQ(TUserCardPopupForm::Card(), nullptr);
}

TEST_F(SearchTest, PickerTreeListsMyGroupsCollapsedAndHandsGroupsAsTheirUsers) {
  TGuiServices services;
  RegisterSearchWindows(services);
  ASSERT_TRUE(static_cast<bool>(services.CreateSelUsersTree));
  m_services->CreateSelUsersTree = services.CreateSelUsersTree;
  auto* frame = CreateFrame<TSelUsersFrame>(nullptr, nullptr, false, kTypes, true);
  std::unique_ptr<TSelUsersFrame> owner(frame);
  frame->resize(520, 400);
  frame->show();
  QCoreApplication::processEvents();
  auto* tree = qobject_cast<TIMSearchTreeView*>(frame->Tree()->Widget());
  ASSERT_NE(tree, nullptr);
  tree->Resize();
  EXPECT_FALSE(tree->UserCardEnabled());
  EXPECT_FALSE(tree->DrawDestObjectButtons());
  EXPECT_EQ(Shown(*tree), (QStringList{"Friends", "同事", "Palvo"}));
  // Typing expands and filters; the phone friend shows in a picker that
  // allows phone friends only through its group's users.
  frame->edtFilter->setText(QStringLiteral("lw"));
  EXPECT_EQ(Shown(*tree), (QStringList{"Friends", "李伟", "Palvo", "客户端组", "李伟"}));
  // The department's users (without me) join the chosen list.
  frame->edtFilter->setText(QStringLiteral("engin"));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    At(*tree, NodeOf(*tree, "Engineering")));
  ASSERT_EQ(frame->Tree()->SelectedObjects().size(), 1);
  EXPECT_TRUE(frame->acAddUser->isEnabled());
  frame->acAddUser->trigger();
  QList<TListUser*> chosen;
  frame->GetSelUsers(chosen);
  EXPECT_EQ(chosen, (QList<TListUser*>{bob}));
  // A member removed on the server leaves only that department's node.
  frame->edtFilter->setText(QStringLiteral("bob"));
  frame->GroupUserDeleted(TSelGroup::gkPubGroup, engineering->ID, bob->UserID());
  EXPECT_EQ(Shown(*tree), (QStringList{"Friends", "Bob"}));
  frame->GroupDestroyed(TSelGroup::gkFriendGroup, 10);
  EXPECT_EQ(Shown(*tree), QStringList{});
}

// ---- the main window's search results ----

TEST_F(SearchTest, DoubleClicksOpenByKind) {
  TIMMainSearchFrame* frame = OpenFrame();
  TIMSearchTreeView& tree = *frame->Tree();
  // Two unread things of 李伟: a text and a friend request.
  TGroupUserAddedMsg first;
  TGroupUserDeletedMsg second;
  MsgReminderMgr().PushReminder(wei, TUIPrivateChatReminderMsg::StaticClassInfo(), first);
  MsgReminderMgr().PushReminder(wei, TUIAddFriendReminderMsg::StaticClassInfo(), second);
  ASSERT_EQ(MsgReminderMgr().Reminders().Count(), 2);
  auto doubleClick = [&](const QString& filter, const QString& text) {
    frame->SetFilterText(filter);
    TDrawNode* node = NodeOf(tree, text);
    EXPECT_NE(node, nullptr) << text.toStdString();
    if (node == nullptr) return;
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, At(tree, node));
    QCoreApplication::processEvents();
  };
  doubleClick(QStringLiteral("alice"), QStringLiteral("Alice"));
  EXPECT_EQ(profiles, std::vector<TUser*>{Me()});
  EXPECT_TRUE(chats.empty());
  // Each double click pops only the first pending reminder; then the chat.
  doubleClick(QStringLiteral("lw"), QStringLiteral("李伟"));
  EXPECT_TRUE(chats.empty());
  ASSERT_EQ(MsgReminderMgr().Reminders().Count(), 1);
  EXPECT_EQ(&MsgReminderMgr().Reminders().GetItem(0)->Kind(), &TUIAddFriendReminderMsg::StaticClassInfo());
  doubleClick(QStringLiteral("lw"), QStringLiteral("李伟"));
  EXPECT_TRUE(chats.empty());
  EXPECT_EQ(MsgReminderMgr().Reminders().Count(), 0);
  doubleClick(QStringLiteral("lw"), QStringLiteral("李伟"));
  EXPECT_EQ(chats, std::vector<TDrawObject*>{wei});
  // A department I do not belong to does nothing; mine opens its chat.
  doubleClick(QStringLiteral("sales"), QStringLiteral("Sales"));
  doubleClick(QStringLiteral("friends"), QStringLiteral("Friends"));
  EXPECT_EQ(chats.size(), 1u);
  doubleClick(QStringLiteral("engin"), QStringLiteral("Engineering"));
  EXPECT_EQ(chats.back(), engineering);
  doubleClick(QStringLiteral("lunch"), QStringLiteral("Lunch club 午餐群"));
  EXPECT_EQ(chats.back(), crowd);
  // A conference asks first (answered No here).
  doubleClick(QStringLiteral("sync"), QStringLiteral("Weekly sync"));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("Weekly sync")));
}

TEST_F(SearchTest, RightClickMenusByNodeKind) {
  TIMMainSearchFrame* frame = OpenFrame();
  TIMSearchTreeView& tree = *frame->Tree();
  struct Case {
    const char* filter;
    const char* node;
    bool menu;
    bool viewInfo;
    bool confInfo;
  };
  const Case cases[] = {
      {"bob", "Friends", false, false, false},           {"bob", "Bob", true, true, false},
      {"plan", "Release plan", true, false, false},      {"plan", "讨论组", false, false, false},
      {"lunch", "Lunch club 午餐群", true, true, false}, {"sync", "Weekly sync", true, false, true},
  };
  for (const Case& c : cases) {
    menus.clear();
    frame->SetFilterText(QString::fromUtf8(c.filter));
    TDrawNode* node = NodeOf(tree, QString::fromUtf8(c.node));
    ASSERT_NE(node, nullptr) << c.node;
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, At(tree, node));
    ASSERT_EQ(menus.size(), c.menu ? 1u : 0u) << c.node;
    if (!c.menu) continue;
    EXPECT_EQ(menus[0], frame->ppSearch);
    EXPECT_EQ(frame->acViewInfo->isVisible(), c.viewInfo) << c.node;
    EXPECT_EQ(frame->acConfViewInfo->isVisible(), c.confInfo) << c.node;
    EXPECT_TRUE(frame->acLocate->isVisible());
  }
  // The information of the last one: the conference's dialog.
  frame->acConfViewInfo->trigger();
  EXPECT_EQ(infos, std::vector<TDrawObject*>{conf});
}

TEST_F(SearchTest, MemberRemovedOnTheServerLeavesOnlyThatDepartmentAndADestroyedOneGoes) {
  TIMMainSearchFrame* frame = OpenFrame();
  TIMSearchTreeView& tree = *frame->Tree();
  frame->SetFilterText(QStringLiteral("bob"));
  TGroupUserDeletedMsg deleted;
  deleted.GroupType = gtPubGroup;
  deleted.GroupID = engineering->ID;
  deleted.UserID = bob->UserID();
  m_app->Bus().Send(deleted);
  EXPECT_EQ(Shown(tree), (QStringList{"Friends", "Bob"}));
  // Of another kind: nothing.
  frame->SetFilterText(QStringLiteral("lw"));
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtCrowd;
  destroyed.GroupID = palvo->ID;
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(Shown(tree), (QStringList{"Friends", "李伟", "Palvo", "客户端组", "李伟"}));
  destroyed.GroupType = gtPubGroup;
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(Shown(tree), (QStringList{"Friends", "李伟"}));
}

TEST_F(SearchTest, SearchBoxFiltersArrowsMoveEnterOpensAndLocateSwitchesTabs) {
  TGuiServices services;
  RegisterSearchWindows(services);
  std::vector<QPointer<TLocatingFrame>> tabs(kIMMainTabCount);
  TIMMainFrames& frames = IMMainFramesIn(*m_services);
  frames.SearchFrame = IMMainFramesIn(services).SearchFrame;
  for (int i = 0; i < kIMMainTabCount; ++i) {
    frames.Tabs[i] = [&tabs, i](QWidget* owner) -> TBaseIMMainFrame* {
      tabs[i] = CreateFrame<TLocatingFrame>(owner);
      return tabs[i];
    };
  }
  TIMMainForm* form = TIMMainForm::ShowIMMainForm(usOnline, true);
  form->resize(TIMMainForm::kMinWidth, TIMMainForm::kMinHeight);
  QCoreApplication::processEvents();
  form->edtSearch->setFocus();
  QTest::keyClicks(form->edtSearch, QStringLiteral("lw"));
  auto* frame = qobject_cast<TIMMainSearchFrame*>(form->SearchFrame());
  ASSERT_NE(frame, nullptr);
  TIMSearchTreeView& tree = *frame->Tree();
  EXPECT_EQ(Shown(tree), (QStringList{"Friends", "李伟", "Palvo", "客户端组", "李伟"}));
  // Down twice: the friend group, then 李伟 in it; Enter opens him.
  QTest::keyClick(form->edtSearch, Qt::Key_Down);
  QTest::keyClick(form->edtSearch, Qt::Key_Down);
  EXPECT_EQ(tree.FocusedNode(), NodeOf(tree, QStringLiteral("李伟")));
  QTest::keyClick(form->edtSearch, Qt::Key_Return);
  EXPECT_EQ(chats, std::vector<TDrawObject*>{wei});
  // Enter without a chosen node opens the first result.
  form->edtSearch->setText(QStringLiteral("lunch"));
  QTest::keyClick(form->edtSearch, Qt::Key_Enter);
  EXPECT_EQ(chats.back(), crowd);

  // Locate: the user under a department goes to the organisation tab (only
  // selected there), under a friend group to the friends tab, the crowd to
  // the crowds tab, where it is located; the results close.
  struct Case {
    const char* filter;
    const char* node;
    int nth;
    TIMMainTab tab;
    bool located;
  };
  const Case cases[] = {
      {"lw", "李伟", 1, TIMMainTab::Organization, false},
      {"lw", "李伟", 0, TIMMainTab::Friends, true},
      {"lunch", "Lunch club 午餐群", 0, TIMMainTab::CrowdDiscussion, true},
      {"sync", "Weekly sync", 0, TIMMainTab::Conferences, true},
  };
  for (const Case& c : cases) {
    form->edtSearch->clear();
    form->edtSearch->setText(QString::fromUtf8(c.filter));
    auto* results = qobject_cast<TIMMainSearchFrame*>(form->SearchFrame());
    ASSERT_NE(results, nullptr);
    TIMSearchTreeView& view = *results->Tree();
    view.Resize();
    TDrawNode* node = NodeOf(view, QString::fromUtf8(c.node), c.nth);
    ASSERT_NE(node, nullptr) << c.node;
    TDrawObject* object = node->Data;
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, At(view, node));
    results->acLocate->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->CurrentTab(), static_cast<int>(c.tab)) << c.node;
    EXPECT_EQ(form->SearchFrame(), nullptr);
    TLocatingFrame* tab = tabs[static_cast<int>(c.tab)];
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(!tab->located.empty() && tab->located.back() == object, c.located) << c.node;
  }
}

TEST_F(SearchTest, RegistersItsFrameAndHasItsLanguageEntriesSkinAndScreenshot) {
  TGuiServices services;
  RegisterSearchWindows(services);
  ASSERT_TRUE(static_cast<bool>(IMMainFramesIn(services).SearchFrame));
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    TIMMainSearchFrame* frame = OpenFrame();
    EXPECT_EQ(palvotest::MissingLanguageKeys(frame).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(frame).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(frame->acLocate->text(), QStringLiteral("Show in the main panel"));
    frame->SetFilterText(QStringLiteral("l"));
    TIMSearchTreeView& tree = *frame->Tree();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      At(tree, NodeOf(tree, QStringLiteral("李伟"))));
    QTest::mouseMove(tree.viewport(), At(tree, NodeOf(tree, QStringLiteral("Lunch club 午餐群"))));
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(frame, QStringLiteral("MainSearch-Results")));
    EXPECT_EQ(Shown(tree).first(), QStringLiteral("Friends"));
    EXPECT_TRUE(Shown(tree).contains(QStringLiteral("Crowds")));
    delete frame;
  }
  ResetStringTables();
  TIMMainSearchFrame* frame = OpenFrame();
  EXPECT_EQ(frame->acLocate->text(), QStringLiteral("在主面板中查看"));
  EXPECT_EQ(frame->Tree()->NodeText(frame->Tree()->Roots().Item(3)), QStringLiteral("群"));
  // A skin change repaints the results in the new skin.
  frame->SetFilterText(QStringLiteral("l"));
  const QImage before = frame->grab().toImage();
  EXPECT_NE(before, GrabInLoginSkin(*m_app, frame));
}

}  // namespace searchtest
}  // namespace quarv::appcoretest
