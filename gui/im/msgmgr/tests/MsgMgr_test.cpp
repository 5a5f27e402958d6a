// The message manager offscreen against the application object of the
// GUI-core test folder: one window, its tabs and pages, the chat history
// page following the trees' selection on the test clock through a recording
// history panel, groups and contacts leaving, the announcements read from a
// real per-user database seeded with sqlite3, the keyboard, the language
// entries, a skin change and the screenshots.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <optional>
#include <tuple>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/AddFriendMsgsFram.h"
#include "quarv/AllDataList.h"
#include "quarv/AllSysMsgMgrFram.h"
#include "quarv/ChatHistoryPanel.h"
#include "quarv/ChatMsgMgrFram.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSysMsgsFram.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMSearchTreeView.h"
#include "quarv/IMWindows.h"
#include "quarv/MsgMgrMainFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/RequestListBox.h"
#include "quarv/SkinObject.h"
#include "quarv/SysNoticeMsgsFram.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"

namespace quarv::appcoretest {
namespace msgmgrtest {

// The user who is logged in; of the seeded announcements, only those with this owner are expected
// in the list.
constexpr int64_t kMyId = 8001;
using TShown = std::tuple<int, int64_t, int64_t>;

// The chat windows' history panel as the page sees it: what it was asked to show.
class TRecordingHistoryPanel : public QWidget, public IChatHistoryPanel {
 public:
  explicit TRecordingHistoryPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FakeHistory"));
  }
  // The panel is the widget itself, so the page can lay it out and drive it through the interface
  // as one object.
  QWidget* Widget() override { return this; }
  // Keeps the kind, the user id and the group id of each request; the id that does not apply is
  // expected as 0, as in {User, 8004, 0} for Bob.
  void ShowHistory(int kind, int64_t userId, int64_t groupId) override {
    shown.emplace_back(kind, userId, groupId);
  }
  // Counted apart from shown, so that a test can tell a reload of the same conversation from the
  // loading of another.
  void Refresh() override { ++refreshes; }

  std::vector<TShown> shown;
  int refreshes = 0;
};

// Gives each test a logged-in user, a small set of contacts and groups, a clock moved by hand and
// a recording history panel. The window itself is opened by the test, so that openers and data can
// still be changed before it.
class MsgMgrTest : public AppCoreTest {
 protected:
  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    // The page's check timer now moves only when a test calls Advance, which makes the interval
    // exact and free of real waiting.
    m_services->ManualClock = &m_clock;
    // The fixture shares this object with the services, so a test can still change an opener after
    // SetUp, as the one without a history panel does.
    m_services->Provide<TFormOpeners>(m_openers);
    // The panel belongs to its parent widget and goes with the window. m_panel is a plain pointer
    // that is not cleared then, so use it only while the window lives.
    m_openers->CreateChatHistoryPanel = [this](QWidget* parent) -> IChatHistoryPanel* {
      m_panel = new TRecordingHistoryPanel(parent);
      return m_panel;
    };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    // Comes after LogIn, since it names Me() and puts that user into groups.
    MakeWorld();
  }

  void TearDown() override {
    // m_form is a QPointer: if the test has already closed the window it is null, and deleting
    // null does nothing.
    delete m_form.data();
    // Carries out deletions that are still waiting, before the application object is taken down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  // Moves ownership into the registry and gives back a plain pointer for the test. Insert returns
  // the index that GetItem needs, and the cast back to T holds because a T was just put there.
  template <class T>
  T* NewObject(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }

  // Account type 1 is the ordinary case that the trees show; a user made with type 3 is expected
  // to be left out of them.
  TUser* NewUser(int64_t id, const QString& name, int accountType = 1) {
    TUser* user = m_app->AllUsers().GetOrCreateUser(id);
    user->BaseInfo().Nickname = name;
    user->BaseInfo().AccountType = accountType;
    user->IMUserInfo().SetStatus(usOnline);
    return user;
  }

  // Me (Alice); "Friends" {Bob, 李伟, the phone friend Mum}; the
  // department "Engineering" {Alice, Bob}; the crowd "Lunch club 午餐群"
  // and the discussion "Release plan".
  void MakeWorld() {
    m_app->Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    bob = NewUser(8004, QStringLiteral("Bob"));
    wei = NewUser(8002, QStringLiteral("李伟"));
    // In the friend group but with account type 3, so that the contacts tree can be checked for
    // leaving her out.
    TUser* mum = NewUser(8005, QStringLiteral("Mum"), 3);
    auto created = std::make_unique<TFriendGroup>();
    created->ID = 10;
    friends = NewObject(std::move(created), m_app->AllFriendGroups());
    friends->Name = QStringLiteral("Friends");
    for (TUser* user : {bob, wei, mum}) friends->RefUserList().Add(user);
    m_app->MyFriendGroups().Add(friends);
    engineering = m_app->AllPubGroups().GetOrCreatePubGroup(110);
    engineering->Name = QStringLiteral("Engineering");
    // A member of the department on purpose: the tree is expected to list Bob below it but not me.
    engineering->RefUserList().Add(m_app->Me());
    engineering->RefUserList().Add(bob);
    m_app->MyPubGroups().Add(engineering);
    auto crowdObject = std::make_unique<TCrowd>();
    crowdObject->SetCrowdID(600);
    crowdObject->CrowdName = QStringLiteral("Lunch club 午餐群");
    crowd = NewObject(std::move(crowdObject), m_app->AllCrowds());
    crowd->RefUserList().Add(m_app->Me());
    m_app->MyCrowds().Add(crowd);
    auto discussionObject = std::make_unique<TDiscussion>();
    discussionObject->SetDiscussionID(700);
    discussionObject->Subject = QStringLiteral("Release plan");
    // No members are added here, so when the discussion later leaves the tree it can only be
    // because of the message about me.
    discussion = NewObject(std::move(discussionObject), m_app->AllDiscussions());
    m_app->MyDiscussions().Add(discussion);
  }

  // Handles the pending events after showing the window, so that clicks and geometry checks meet a
  // window that has been laid out.
  TMsgMgrMainForm* Open() {
    m_form = TMsgMgrMainForm::Execute(nullptr);
    QCoreApplication::processEvents();
    return m_form;
  }
  // Needs an open window. The frame is there from the start, because the window opens on the
  // contacts tab.
  TChatMsgMgrFrame& Chat() { return *m_form->ChatFrame(); }

  // Looks only at laid-out nodes with a height, so a node that takes up no room counts as absent.
  // With equal texts the first one wins.
  static TDrawNode* NodeOf(TIMSearchTreeView& tree, const QString& text) {
    for (TDrawNode* node : tree.LaidOutNodes())
      if (tree.GetNodeSize(node).height() > 0 && tree.NodeText(node) == text) return node;
    return nullptr;
  }
  // A left click on the node of the text in the page's current tree.
  void Click(const QString& text) {
    TIMSearchTreeView& tree = *Chat().CurrentTree();
    // Done before the lookup, because NodeOf and GetNodeRect both work on the laid-out nodes.
    tree.Resize();
    TDrawNode* node = NodeOf(tree, text);
    // A fatal assertion leaves only this helper; the calling test carries on with its next line.
    ASSERT_NE(node, nullptr) << text.toStdString();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(60, tree.GetNodeRect(node).center().y()));
  }
  // isVisibleTo asks whether the widget would show if the form did, so the answer does not depend
  // on the state of the window itself.
  bool TitleShown() { return Chat().pnlMsgTitle->isVisibleTo(m_form); }
  // The null test covers a window that has not asked for a history panel.
  bool HistoryShown() { return m_panel != nullptr && m_panel->isVisibleTo(m_form); }

  // The tests check trees and history right after this call, so the message has to be handled
  // before Send returns.
  void Send(TQMsg& msg) { m_app->Bus().Send(msg); }

  // One statement on my database through the sqlite3 program.
  QString Sql(const QString& statement) { return Sqlite3(m_app->MyUserDB()->FileName(), statement); }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  TRecordingHistoryPanel* m_panel = nullptr;
  // Becomes null by itself however the window is destroyed, which the tests use to see that
  // closing frees it.
  QPointer<TMsgMgrMainForm> m_form;
  TUser* bob = nullptr;
  TUser* wei = nullptr;
  TFriendGroup* friends = nullptr;
  TPubGroup* engineering = nullptr;
  TCrowd* crowd = nullptr;
  TDiscussion* discussion = nullptr;
};

TEST_F(MsgMgrTest, OneWindowWhoseTabsShowTheirTreeOrPageAndCheckOnlyTheirAction) {
  // A new object rather than the fixture's, so that the opener checked below is the one the
  // registration put there.
  TGuiServices services;
  RegisterMsgMgrWindows(services);
  ASSERT_TRUE(static_cast<bool>(FormOpenersIn(services).ShowMsgMgr));
  FormOpenersIn(services).ShowMsgMgr(nullptr);
  // The opener returns nothing, so the window is looked up by its class.
  m_form = TQuarvVclfn::FindForm<TMsgMgrMainForm>();
  ASSERT_NE(m_form, nullptr);
  EXPECT_TRUE(m_form->isVisible());
  EXPECT_EQ(m_form->size(), QSize(TMsgMgrMainForm::kWidth, TMsgMgrMainForm::kHeight));
  // The contacts tree first; the system message page is made only when asked for.
  EXPECT_EQ(m_form->CurrentTab(), TMsgMgrMainForm::kContactsTab);
  ASSERT_NE(m_form->ChatFrame(), nullptr);
  EXPECT_EQ(m_form->SysMsgFrame(), nullptr);
  // A second opening brings the same window forward.
  EXPECT_EQ(TMsgMgrMainForm::Execute(nullptr), m_form.data());

  QAction* const actions[] = {m_form->acMyContacts, m_form->acMyPubGroups, m_form->acMyCrowdDiscussions,
                              m_form->acSystemMsgs};
  struct Case {
    int tab;
    QStringList treeRoots;  // the chat page's tree roots; empty: the system page
  };
  // Ordered so that each step changes the tab: the window starts on 0 and goes to 2, 1, 3 and back
  // to 0, which also covers the return from the system page to the chat page.
  const Case cases[] = {
      {2, {QStringLiteral("我的群"), QStringLiteral("我的讨论组")}},
      {1, {QStringLiteral("Engineering")}},
      {3, {}},
      {0, {QStringLiteral("Friends")}},
  };
  for (const Case& c : cases) {
    actions[c.tab]->trigger();
    EXPECT_EQ(m_form->CurrentTab(), c.tab);
    // Checks all four actions at each step, so that a former tab left checked is noticed as well.
    for (int i = 0; i < TMsgMgrMainForm::kTabCount; ++i)
      EXPECT_EQ(actions[i]->isChecked(), i == c.tab) << c.tab;
    if (c.treeRoots.isEmpty()) {
      EXPECT_TRUE(m_form->SysMsgFrame()->isVisibleTo(m_form));
      // The chat frame still exists behind the system page; the stacked layout only hides it.
      EXPECT_FALSE(Chat().isVisibleTo(m_form));
      continue;
    }
    EXPECT_TRUE(Chat().isVisibleTo(m_form));
    EXPECT_EQ(Chat().TreeIndex(), c.tab);
    TIMSearchTreeView& tree = *Chat().CurrentTree();
    EXPECT_TRUE(tree.isVisibleTo(m_form));
    QStringList roots;
    for (TDrawNode* root : tree.Roots().Items()) roots << tree.NodeText(root);
    EXPECT_EQ(roots, c.treeRoots) << c.tab;
  }
  // Registered members only; me not among the public groups' members.
  EXPECT_EQ(Chat().Tree(0)->NodeTexts(),
            (QStringList{QStringLiteral("Friends"), QStringLiteral("Bob"), QStringLiteral("李伟")}));
  // Engineering holds Alice and Bob, and Alice is the logged-in user, so one name remains.
  EXPECT_EQ(Chat().Tree(1)->NodeTexts(), (QStringList{QStringLiteral("Engineering"), QStringLiteral("Bob")}));
  EXPECT_FALSE(Chat().Tree(0)->DrawDestObjectButtons());
  EXPECT_FALSE(Chat().Tree(2)->UserCardEnabled());
  // The system message page starts on the verification messages, one button down.
  m_form->acSystemMsgs->trigger();
  TAllSysMsgMgrFrame& system = *m_form->SysMsgFrame();
  EXPECT_EQ(system.Page(), TAllSysMsgMgrFrame::kAddFriendMsgsPage);
  ASSERT_NE(system.AddFriendMsgsFrame(), nullptr);
  // Still null, as a page of the system frame is made when its button first asks for it.
  EXPECT_EQ(system.CrowdSysMsgsFrame(), nullptr);
  system.btnCrowdSysMsgs->click();
  ASSERT_NE(system.CrowdSysMsgsFrame(), nullptr);
  EXPECT_TRUE(system.CrowdSysMsgsFrame()->isVisibleTo(m_form));
  EXPECT_FALSE(system.AddFriendMsgsFrame()->isVisibleTo(m_form));
  EXPECT_EQ(std::make_tuple(system.btnCrowdSysMsgs->isChecked(), system.btnAddFriendMsgs->isChecked(),
                            system.btnSysNoticeMsgs->isChecked()),
            std::make_tuple(true, false, false));

  // Closing frees the window with its pages.
  QPointer<TChatMsgMgrFrame> chat = m_form->ChatFrame();
  // Closing only schedules the deletion, so the posted event has to be run before the pointers are
  // checked.
  m_form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(m_form.isNull());
  EXPECT_TRUE(chat.isNull());
}

TEST_F(MsgMgrTest, HistoryFollowsTheClickedNodeEvery300MsOnTheClock) {
  Open();
  ASSERT_NE(m_panel, nullptr);
  EXPECT_FALSE(TitleShown());
  EXPECT_FALSE(HistoryShown());

  Click(QStringLiteral("Bob"));
  // One millisecond short of the interval nothing may load; the single millisecond after it
  // completes the interval and brings exactly one request.
  m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs - 1);
  EXPECT_TRUE(m_panel->shown.empty());
  m_clock.Advance(1);
  ASSERT_EQ(m_panel->shown, (std::vector<TShown>{{IChatHistoryPanel::User, 8004, 0}}));
  EXPECT_TRUE(TitleShown());
  EXPECT_TRUE(HistoryShown());
  EXPECT_EQ(Chat().Title(), QStringLiteral("与 Bob 的聊天记录"));
  EXPECT_EQ(Chat().pbTitle->toolTip(), Chat().Title());

  // The same node again loads nothing; Refresh reloads.
  Click(QStringLiteral("Bob"));
  // Three more checks on an unchanged node must leave the count at one, so the page has to notice
  // that the conversation is already on show.
  m_clock.Advance(3 * TChatMsgMgrFrame::kCheckIntervalMs);
  EXPECT_EQ(m_panel->shown.size(), 1u);
  Chat().btnRefresh->click();
  EXPECT_EQ(m_panel->refreshes, 1);

  // Each tree's nodes by kind; headings and groups of friends (a click
  // folds them: last in their tree) hide the history.
  struct Case {
    int tree;
    QString node;
    std::optional<TShown> shown;  // none: the history and its title hidden
    QString title;
  };
  const Case cases[] = {
      {0, QStringLiteral("李伟"), TShown{IChatHistoryPanel::User, 8002, 0},
       QStringLiteral("与 李伟 的聊天记录")},
      {0, QStringLiteral("Friends"), std::nullopt, {}},
      {1, QStringLiteral("Engineering"), TShown{IChatHistoryPanel::PubGroup, 0, 110},
       QStringLiteral("与 Engineering 的聊天记录")},
      {2, QStringLiteral("Lunch club 午餐群"), TShown{IChatHistoryPanel::Crowd, 0, 600},
       QStringLiteral("与 Lunch club 午餐群 的聊天记录")},
      {2, QStringLiteral("Release plan"), TShown{IChatHistoryPanel::Discussion, 0, 700},
       QStringLiteral("与 Release plan 的聊天记录")},
      {2, QStringLiteral("我的群"), std::nullopt, {}},
  };
  // Each case takes the ordinary way: choose the tab, click the node, let one interval pass. The
  // count is taken after the click, so it covers only what the timer check loads.
  for (const Case& c : cases) {
    m_form->SelectTab(c.tree);
    Click(c.node);
    const size_t before = m_panel->shown.size();
    m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
    EXPECT_EQ(TitleShown(), c.shown.has_value()) << c.node.toStdString();
    EXPECT_EQ(HistoryShown(), c.shown.has_value()) << c.node.toStdString();
    // Nodes without a conversation end here: for them only the hidden title and panel matter, and
    // no request is expected to compare.
    if (!c.shown) continue;
    ASSERT_EQ(m_panel->shown.size(), before + 1) << c.node.toStdString();
    EXPECT_EQ(m_panel->shown.back(), *c.shown) << c.node.toStdString();
    EXPECT_EQ(Chat().Title(), c.title);
  }
  // A tree with no clicked node hides the history; the timer keeps going.
  m_form->SelectTab(TMsgMgrMainForm::kContactsTab);
  // Clears the selection in code, because a click would always land on some node.
  Chat().Tree(0)->SelectNode(nullptr);
  m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
  EXPECT_FALSE(HistoryShown());
  // The timer must not stop while nothing is selected, or a later selection would never be picked
  // up.
  EXPECT_TRUE(Chat().tmCheck->IsActive());
}

TEST_F(MsgMgrTest, GroupsAndContactsLeavingTakeTheirNodesAndShownHistory) {
  Open();
  // Puts a conversation on show and makes sure of it, so that a later "hidden" result comes from
  // the message and not from a failed start.
  const auto show = [&](int tree, const QString& text) {
    m_form->SelectTab(tree);
    Click(text);
    m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
    ASSERT_TRUE(HistoryShown()) << text.toStdString();
  };
  show(2, QStringLiteral("Lunch club 午餐群"));
  // Another type with the crowd's id changes nothing.
  TGroupDestroyedMsg otherType;
  otherType.GroupType = gtDiscussion;
  otherType.GroupID = 600;
  Send(otherType);
  EXPECT_TRUE(HistoryShown());
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtCrowd;
  destroyed.GroupID = 600;
  Send(destroyed);
  // The clock has not moved since the message, so the history must be hidden by the message itself
  // and not by the next check.
  EXPECT_FALSE(HistoryShown());
  EXPECT_FALSE(TitleShown());
  EXPECT_EQ(NodeOf(*Chat().Tree(2), QStringLiteral("Lunch club 午餐群")), nullptr);
  // One more interval, to see that the timer does not bring the removed conversation back.
  m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
  EXPECT_FALSE(HistoryShown());

  // Me removed from the discussion: it leaves like a destroyed group.
  show(2, QStringLiteral("Release plan"));
  TGroupUserDeletedMsg meOut;
  meOut.GroupType = gtDiscussion;
  meOut.GroupID = 700;
  meOut.UserID = kMyId;
  Send(meOut);
  EXPECT_FALSE(HistoryShown());
  // Both headings hide once nothing is left below them.
  EXPECT_EQ(Chat().Tree(2)->NodeTexts(), QStringList());

  // A contact removed from my friend groups leaves tree 0 and its history goes.
  show(0, QStringLiteral("Bob"));
  // The list is changed before the message goes out, so that a refill set off by the message
  // already finds Bob gone.
  friends->RefUserList().Remove(bob);
  TGroupUserDeletedMsg removed;
  removed.GroupType = gtFriendGroup;
  removed.GroupID = 10;
  removed.UserID = 8004;
  Send(removed);
  EXPECT_FALSE(HistoryShown());
  EXPECT_EQ(Chat().Tree(0)->NodeTexts(), (QStringList{QStringLiteral("Friends"), QStringLiteral("李伟")}));
  // Still a member of the department.
  EXPECT_NE(NodeOf(*Chat().Tree(1), QStringLiteral("Bob")), nullptr);

  // A friend added refills tree 0; the conversation on show stays without a reload.
  show(0, QStringLiteral("李伟"));
  // Remembers the number of loads, so that a reload caused by the refill would show up as a higher
  // count.
  const size_t loads = m_panel->shown.size();
  friends->RefUserList().Add(NewUser(8009, QStringLiteral("Zoe")));
  // Carries only the group and no user id, so Zoe can appear only if the tree is filled again from
  // the group's own list.
  TGroupUserAddedMsg added;
  added.GroupType = gtFriendGroup;
  added.GroupID = 10;
  Send(added);
  EXPECT_EQ(Chat().Tree(0)->NodeTexts(),
            (QStringList{QStringLiteral("Friends"), QStringLiteral("李伟"), QStringLiteral("Zoe")}));
  m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
  EXPECT_TRUE(HistoryShown());
  EXPECT_EQ(m_panel->shown.size(), loads);
  // After the refill the node on show and the clicked node must be the same one, so that the page
  // and the tree agree on the conversation.
  EXPECT_EQ(Chat().ShownNode(), Chat().Tree(0)->ClickedNode());
}

TEST_F(MsgMgrTest, LongTitleIsCutWithAnEllipsisAndWholeInItsHint) {
  Open();
  // Twenty times 12 characters less the trailing space gives 239, far more than the title line has
  // room for.
  const QString name = QStringLiteral("Bartholomew ").repeated(20).trimmed();
  // Renamed after the window was opened, so Click finds the node only if the tree shows the new
  // name.
  bob->BaseInfo().Nickname = name;
  Click(name);
  m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
  ASSERT_TRUE(TitleShown());
  // Settles the layout first, because the cut depends on the final width of the title.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QString shown = Chat().ShownTitleText();
  // U+2026 is the single ellipsis character, not three dots.
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_LT(shown.size(), Chat().Title().size());
  // Compared in pixels with the title's own font, since a character count says nothing about
  // whether the text fits.
  EXPECT_LE(Chat().pbTitle->fontMetrics().horizontalAdvance(shown), Chat().pbTitle->width());
  EXPECT_EQ(Chat().pbTitle->toolTip(), QStringLiteral("与 %1 的聊天记录").arg(name));
}

TEST_F(MsgMgrTest, AnnouncementsNewestFirstAndADoubleClickShowsTheNotice) {
  // No stored notices: an empty list, and showing a row does nothing.
  Open();
  m_form->SelectTab(TMsgMgrMainForm::kSysMsgTab);
  m_form->SysMsgFrame()->btnSysNoticeMsgs->click();
  // Both windows of this test write here by reference, so it is declared before the callbacks and
  // outlives their use.
  std::vector<std::tuple<int, QString, QString>> shown;
  TSysNoticeMsgsFrame* empty = m_form->SysMsgFrame()->SysNoticeMsgsFrame();
  ASSERT_NE(empty, nullptr);
  // Takes the place of the default callback, which would open a real reminder window.
  empty->ShowNotice = [&](int type, const QString& title, const QString& url) {
    shown.emplace_back(type, title, url);
  };
  EXPECT_EQ(empty->lvNotices->topLevelItemCount(), 0);
  // Row 0 of an empty list is already out of range, so the call must return before it reaches the
  // callback.
  empty->ShowNoticeAt(0);
  EXPECT_TRUE(shown.empty());
  // The announcements are read only when their frame is built, so the rows inserted next need a
  // new window to be seen.
  delete m_form.data();

  // Three of mine (issued out of order) and one of another user.
  ASSERT_EQ(
      Sql(QStringLiteral(
          "insert into SysNotices (OwnerUserID, NoticeID, NoticeType, NoticeTitle, NoticeURL, IssueTime, "
          "SaveDate) values "
          "(8001, 1, 0, 'Older', 'http://notice.example/1', 100, 46009.375),"
          "(8001, 3, 1, 'Newest', 'http://notice.example/3', 300, 46010.5),"
          "(8001, 2, 0, 'Middle', 'https://notice.example/2', 200, 46009.75),"
          "(9999, 4, 0, 'Not mine', 'http://notice.example/4', 400, 46011.0);")),
      QString());
  Open();
  m_form->SelectTab(TMsgMgrMainForm::kSysMsgTab);
  m_form->SysMsgFrame()->btnSysNoticeMsgs->click();
  TSysNoticeMsgsFrame& notices = *m_form->SysMsgFrame()->SysNoticeMsgsFrame();
  notices.ShowNotice = [&](int type, const QString& title, const QString& url) {
    shown.emplace_back(type, title, url);
  };
  QStringList rows;
  for (int i = 0; i < notices.lvNotices->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = notices.lvNotices->topLevelItem(i);
    rows << item->text(0) + QLatin1Char('|') + item->text(1);
  }
  // The fraction of SaveDate is the time of day: .5 is 12:00, .75 is 18:00 and .375 is 09:00. The
  // row of user 9999 must be missing although it is the latest.
  EXPECT_EQ(rows, (QStringList{QStringLiteral("2025-12-19 12:00:00|Newest"),
                               QStringLiteral("2025-12-18 18:00:00|Middle"),
                               QStringLiteral("2025-12-18 09:00:00|Older")}));

  // A double click on the second row shows that notice.
  QTreeWidget& list = *notices.lvNotices;
  // Size and layout are settled before the rectangle of a row is asked for, so that the clicks hit
  // the second row.
  m_form->resize(TMsgMgrMainForm::kWidth, TMsgMgrMainForm::kHeight);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QRect row = list.visualItemRect(list.topLevelItem(1));
  // A single click comes first and must not open anything: both calls together may lead to only
  // one notice.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            std::make_tuple(0, QStringLiteral("Middle"), QStringLiteral("https://notice.example/2")));
  // Enter on the current row shows it too.
  list.setCurrentItem(list.topLevelItem(0));
  // Sent to the viewport, which does not handle keys itself, so the event passes up to the list.
  QTest::keyClick(list.viewport(), Qt::Key_Return);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1],
            std::make_tuple(1, QStringLiteral("Newest"), QStringLiteral("http://notice.example/3")));
}

TEST_F(MsgMgrTest, KeyboardMovesAlongTabsPagesAndTreeNodes) {
  Open();
  // Arrows along the tab buttons choose each tab and move the focus.
  QTest::keyClick(m_form->btnMyContacts, Qt::Key_Right);
  EXPECT_EQ(m_form->CurrentTab(), TMsgMgrMainForm::kPubGroupTab);
  QTest::keyClick(m_form->btnPubGroup, Qt::Key_Left);
  EXPECT_EQ(m_form->CurrentTab(), TMsgMgrMainForm::kContactsTab);
  // Left on the first tab wraps to the last one: (0 - 1 + 4) % 4 = 3.
  QTest::keyClick(m_form->btnMyContacts, Qt::Key_Left);
  EXPECT_EQ(m_form->CurrentTab(), TMsgMgrMainForm::kSysMsgTab);
  // Ctrl+Tab and Ctrl+Shift+Tab from the window, wrapping round.
  QTest::keyClick(m_form, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(m_form->CurrentTab(), TMsgMgrMainForm::kContactsTab);
  // Shift is passed along with Key_Backtab, as it arrives from a real keyboard; the window must
  // accept the extra modifier.
  QTest::keyClick(m_form, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(m_form->CurrentTab(), TMsgMgrMainForm::kSysMsgTab);
  // Space presses the focused tab button.
  QTest::keyClick(m_form->btnCrowdDisscussion, Qt::Key_Space);
  EXPECT_EQ(m_form->CurrentTab(), TMsgMgrMainForm::kCrowdDiscussionTab);
  // The system page's buttons: Up and Down choose the pages.
  m_form->SelectTab(TMsgMgrMainForm::kSysMsgTab);
  TAllSysMsgMgrFrame& system = *m_form->SysMsgFrame();
  // The two steps also fix the order of the buttons from top to bottom: verification messages,
  // announcements, crowd messages.
  QTest::keyClick(system.btnAddFriendMsgs, Qt::Key_Down);
  EXPECT_EQ(system.Page(), TAllSysMsgMgrFrame::kSysNoticeMsgsPage);
  QTest::keyClick(system.btnSysNoticeMsgs, Qt::Key_Down);
  EXPECT_EQ(system.Page(), TAllSysMsgMgrFrame::kCrowdSysMsgsPage);
  EXPECT_TRUE(system.btnCrowdSysMsgs->isChecked());
  EXPECT_FALSE(system.btnSysNoticeMsgs->isChecked());

  // In a tree the arrows choose the node whose history shows at the next look.
  m_form->SelectTab(TMsgMgrMainForm::kContactsTab);
  TIMSearchTreeView& tree = *Chat().CurrentTree();
  // Starts on the group heading, so that the first Down reaches Bob (8004) and the second 李伟
  // (8002).
  tree.SetFocusedNode(NodeOf(tree, QStringLiteral("Friends")));
  QTest::keyClick(&tree, Qt::Key_Down);
  // The arrow key only moves the selection; the history follows when the interval has passed, just
  // as after a click.
  m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
  ASSERT_TRUE(HistoryShown());
  EXPECT_EQ(m_panel->shown.back(), (TShown{IChatHistoryPanel::User, 8004, 0}));
  QTest::keyClick(&tree, Qt::Key_Down);
  m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
  EXPECT_EQ(m_panel->shown.back(), (TShown{IChatHistoryPanel::User, 8002, 0}));
}

TEST_F(MsgMgrTest, WithoutAHistoryPanelTheTitleStillWorksOverAnAreaThatSaysItIsEmpty) {
  // Has to happen before Open, because the window asks for its history panel while it is being
  // built.
  m_openers->CreateChatHistoryPanel = nullptr;
  Open();
  Click(QStringLiteral("Bob"));
  m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
  // No panel, yet HistoryWidget must still give a widget that fills the area and carries the
  // label.
  EXPECT_EQ(Chat().HistoryPanel(), nullptr);
  EXPECT_TRUE(TitleShown());
  EXPECT_TRUE(Chat().HistoryWidget()->isVisibleTo(m_form));
  ASSERT_NE(Chat().lblNoHistory, nullptr);
  EXPECT_TRUE(Chat().lblNoHistory->isVisibleTo(m_form));
  EXPECT_EQ(Chat().lblNoHistory->text(), QStringLiteral("暂时没有聊天记录"));
  // Nothing is checked afterwards: the point is that Refresh can be pressed without a panel and
  // returns.
  Chat().btnRefresh->click();
}

// Each empty page of the system messages says that it is empty, as the
// recent tab does.
TEST_F(MsgMgrTest, EmptySystemMessagePagesSayTheyAreEmpty) {
  Open();
  m_form->SelectTab(TMsgMgrMainForm::kSysMsgTab);
  TAllSysMsgMgrFrame* pages = m_form->SysMsgFrame();
  // Each page is made when first shown.
  const std::pair<QAbstractButton*, std::function<QWidget*()>> cases[] = {
      {pages->btnCrowdSysMsgs, [&] { return pages->CrowdSysMsgsFrame()->lvHistories->viewport(); }},
      {pages->btnAddFriendMsgs, [&] { return pages->AddFriendMsgsFrame()->lvHistories->viewport(); }},
      {pages->btnSysNoticeMsgs, [&] { return pages->SysNoticeMsgsFrame()->lvNotices->viewport(); }}};
  // The click must come before list() is called: each function reaches through a frame that does
  // not exist until its page is first shown.
  for (const auto& [button, list] : cases) {
    button->click();
    QCoreApplication::processEvents();
    QWidget* shown = list();
    const QStringList faults = palvotest::WindowFaults(shown, shown->grab().toImage());
    // Only the fault about a single colour counts here, as that is how a page without any text
    // would look; other faults found in the grab are ignored.
    EXPECT_FALSE(faults.join(QLatin1Char(' ')).contains(QStringLiteral("one colour")))
        << button->objectName().toStdString() << ": the empty list writes nothing";
  }
  EXPECT_EQ(pages->AddFriendMsgsFrame()->EmptyText(), QStringLiteral("暂时没有验证消息"));
  EXPECT_EQ(pages->CrowdSysMsgsFrame()->EmptyText(), QStringLiteral("暂时没有群系统消息"));
}

TEST_F(MsgMgrTest, HasItsLanguageEntriesRepaintsOnASkinChangeAndSavesScreenshots) {
  // The skin is fixed before the window opens, so that the screenshots and the later comparison
  // start from the default one.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  m_app->SetSkinPath(SkinObject().GetSkinDirectory());
  {
    // English applies to this block only. The string tables are reset after the switch and before
    // the window opens, so that its texts are looked up in the new language.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    Open();
    // Every page made, so that each has its entries checked.
    m_form->SelectTab(TMsgMgrMainForm::kSysMsgTab);
    // The verification page is clicked last, so it is the one on the first screenshot.
    for (QToolButton* button :
         {m_form->SysMsgFrame()->btnCrowdSysMsgs, m_form->SysMsgFrame()->btnSysNoticeMsgs,
          m_form->SysMsgFrame()->btnAddFriendMsgs})
      button->click();
    // Compared as joined text instead of a count, so that a failure prints the very keys that are
    // missing.
    EXPECT_EQ(palvotest::MissingLanguageKeys(m_form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(m_form).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(m_form->acSystemMsgs->text(), QStringLiteral("System messages"));
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_form, QStringLiteral("MsgMgr-SystemMessages")));
    m_form->SelectTab(TMsgMgrMainForm::kContactsTab);
    Click(QStringLiteral("Bob"));
    m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
    EXPECT_EQ(Chat().Title(), QStringLiteral("Chat history with Bob"));
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_form, QStringLiteral("MsgMgr-Contacts")));
    m_form->SelectTab(TMsgMgrMainForm::kPubGroupTab);
    Click(QStringLiteral("Engineering"));
    m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_form, QStringLiteral("MsgMgr-Organization")));
    m_form->SelectTab(TMsgMgrMainForm::kCrowdDiscussionTab);
    EXPECT_EQ(Chat().Tree(2)->NodeText(Chat().Tree(2)->Roots().Item(0)), QStringLiteral("My crowds"));
    Click(QStringLiteral("Lunch club 午餐群"));
    m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_form, QStringLiteral("MsgMgr-Crowds")));
    // Deleted while English still applies; the next Open then builds a new window instead of
    // finding this one.
    delete m_form.data();
  }
  // Drops the English tables now that the scope has ended, so that the new window shows its
  // Chinese texts again.
  ResetStringTables();
  Open();
  EXPECT_EQ(m_form->acSystemMsgs->text(), QStringLiteral("系统消息"));
  // A skin change repaints the window in the new skin.
  const QImage before = m_form->grab().toImage();
  EXPECT_NE(before, GrabInLoginSkin(*m_app, m_form));
}

}  // namespace msgmgrtest
}  // namespace quarv::appcoretest
