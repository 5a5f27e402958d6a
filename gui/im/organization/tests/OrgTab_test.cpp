// The organisation tab against the real application object of the GUI-core
// test folder: the tree's counts, orders and row rules, the pages' bus
// handlers, menus, keyboard, drops and texts, with recording window openers
// and a manual clock.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "QStringPrinter.h"
#include "quarv/ConfigClasses.h"
#include "quarv/DragObject.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMOrganizationsFrm.h"
#include "quarv/IMOtherServerOrgsFrm.h"
#include "quarv/IMPubGroupFrm.h"
#include "quarv/IMPubGroupTreeView.h"
#include "quarv/IMWindows.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserRowActions.h"

namespace quarv::appcoretest {
namespace orgtabtest {

constexpr int64_t kMyId = 7001;

// Counts the drags the tree arms; never drags (offscreen).
class TRecordingDragRunner : public TDragRunner {
 public:
  // Keeps a reference to the fixture's counter, so a test can still read the count after the
  // runner has been moved into the drag object.
  explicit TRecordingDragRunner(int& waits) : m_waits(waits) {}
  // Answers that no drag began, so the press goes on as a plain click while the attempt is still
  // counted.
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

// A test normally runs in this order: SetUp installs the hooks and logs in, Seed fills the
// departments, OpenTab creates the frame, and ReportGroups sends the messages from which the page
// builds its tree. The tests of the bare tree skip the last two and call BuildTree themselves.
class OrgTabTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  // Answers the next input box once it shows.
  static void AnswerInputBox(std::function<void(TInputQueryForm*)> answer) {
    // The zero timer fires only once an event loop runs, so this has to be called before the
    // action that opens the box. The loop that then serves the box also delivers the answer.
    QTimer::singleShot(0, [answer] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<TInputQueryForm*>(window); box != nullptr && box->isVisible()) {
          answer(box);
          return;
        }
      }
      ADD_FAILURE() << "no input box";
    });
  }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    // With the manual clock, delays pass only when a test calls Advance, so timing can be checked
    // to the millisecond without waiting.
    m_services->ManualClock = &m_clock;
    // Stands in for running a dialog modally. A message box has its text recorded and its Yes
    // button clicked, so its own signals still fire; any other dialog is not recorded, but the
    // caller gets Yes all the same.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
      }
      return static_cast<int>(QMessageBox::Yes);
    };
    // Keeps the menu pointer instead of popping the menu up, which would block in the menu's own
    // loop. Tests compare the pointer with the page's menus.
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    m_services->Provide<TFormOpeners>(m_openers);
    // Each call appends one entry to chats and one to m_chatForms, so the same index names an
    // object and its window. PrivateChatObject relies on this. A closed form leaves a null
    // QPointer in its place, which keeps the later indices right.
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool visible) -> QWidget* {
      chats.push_back(object);
      auto* form = new QWidget;
      form->setAttribute(Qt::WA_DeleteOnClose);
      form->setVisible(visible);
      m_chatForms.emplace_back(form);
      return form;
    };
    m_openers->PrivateChatObject = [this](const QWidget* form) -> TDrawObject* {
      for (size_t i = 0; i < m_chatForms.size(); ++i)
        if (m_chatForms[i] == form) return chats[i];
      return nullptr;
    };
    // The files of each call are appended to one flat list, so the tests compare paths and not
    // calls.
    m_openers->SendFiles = [this](QWidget*, const QStringList& files) { sentFiles << files; };
    m_openers->ShowSendGroupFile = [this](int, const QString& name, int64_t, const QStringList&,
                                          const QList<TUser*>&) { groupFiles << name; };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    TPalvoAppTestAccess::Modules(*m_app).HasChat = true;
    TPalvoAppTestAccess::Modules(*m_app).HasFileTrans = true;
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    m_app->DragObject().SetDragRunner(std::make_unique<TRecordingDragRunner>(dragWaits));
  }

  // The frame and chat windows go before the base class tears the application down, since they
  // work on its objects. QPointer makes deleting an already closed window a harmless delete of
  // null. The deferred deletions are then flushed by hand, because no event loop runs here to do
  // it.
  void TearDown() override {
    delete m_frame.data();
    for (auto& form : m_chatForms) delete form.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }

  TUser* NewUser(int64_t id, const QString& name, TUserStatusEnum status) {
    TUser* user = m_app->AllUsers().GetOrCreateUser(id);
    user->BaseInfo().Nickname = name;
    user->BaseInfo().AccountType = 1;
    user->IMUserInfo().SetStatus(status);
    return user;
  }

  // A null parent makes a top-level department. Only the data changes and no message is sent, so
  // an open page learns of the group when the test reports it on the bus.
  TPubGroup* NewGroup(int64_t id, const QString& name, TPubGroup* parent) {
    TPubGroup* group = m_app->AllPubGroups().GetOrCreatePubGroup(id);
    group->Name = name;
    if (parent != nullptr) {
      parent->RefSubGroupList().Add(group);
    } else {
      m_app->MyPubGroups().Add(group);
    }
    return group;
  }

  // Sales (Ann online, Bob offline, Carl online), with the sub-department
  // East (Ann again, me).
  void Seed() {
    sales = NewGroup(100, QStringLiteral("Sales"), nullptr);
    east = NewGroup(101, QStringLiteral("East"), sales);
    ann = NewUser(11, QStringLiteral("Ann"), usOnline);
    bob = NewUser(12, QStringLiteral("Bob"), usOffline);
    carl = NewUser(13, QStringLiteral("Carl"), usOnline);
    // Bob, who is offline, is added first, so the built order Bob, Ann, Carl differs from the
    // sorted order Ann, Carl, Bob and a resort can be seen.
    for (TUser* user : {bob, ann, carl}) sales->RefUserList().Add(user);
    east->RefUserList().Add(ann);
    east->RefUserList().Add(Me());
  }

  TIMOrganizationsFrame* OpenTab() {
    IMMainFramesIn(*m_services);
    RegisterOrganizationFrames(*m_services);
    auto* frame = static_cast<TIMOrganizationsFrame*>(
        CreateIMMainFrame(m_services->Get<TIMMainFrames>()->Tab(TIMMainTab::Organization), nullptr));
    // The frame has no parent, so TearDown deletes it through this pointer.
    m_frame = frame;
    frame->resize(300, 420);
    frame->show();
    // Lets the show and resize events through, so that rows have their places before a test asks
    // for a row's rectangle.
    QCoreApplication::processEvents();
    return frame;
  }

  // The report of my departments as seeded (the application merges no
  // payload here; its begin event would empty the seeded lists).
  void ReportGroups() {
    TGroupListReportMsg report;
    report.GroupType = gtPubGroup;
    m_app->Bus().Send(report);
    TGroupListReportEndMsg end;
    m_app->Bus().Send(end);
  }

  void StatusChanged(TUser* user, TUserStatusEnum status) {
    // The status is stored before the message goes out: the message carries only the user's id and
    // the kind of change, so a handler has to read the new value from the user.
    user->IMUserInfo().SetStatus(status);
    TUIIMUserBaseInfoChangedMsg msg;
    msg.UserID = user->GetUserID();
    msg.InfoTypes = TUserBaseInfoTypeSet{ubiStatus};
    m_app->Bus().Send(msg);
  }

  TIMPubGroupTreeView* MyTree() { return m_frame->MyOrgFrame()->Tree(); }

  // The point inside a laid-out node's row.
  QPoint RowPoint(TIMPubGroupTreeView* tree, TDrawObject* data) {
    // A user in several departments has several rows, and the first one laid out is taken. With
    // Sales and East both open this is ambiguous for Ann, but not for Carl or me, who have one row
    // each.
    for (TDrawNode* node : tree->LaidOutNodes())
      if (node->Data == data) return tree->GetNodeRect(node).center();
    ADD_FAILURE() << "no laid-out row";
    return {};
  }

  // Mouse events go to the viewport, where a scroll area receives them. The press lists its button
  // as held and the release lists none, because Qt reports the state after the event.
  static void Press(TIMPubGroupTreeView* tree, const QPoint& at, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &release);
  }

  static void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
  }

  // Looks at the direct children only. Sub-department rows are skipped because their data is not a
  // TUser.
  static QStringList UserRows(const TDrawNode* node) {
    QStringList names;
    for (const TDrawNode* child : node->Children.Items())
      if (auto* user = dynamic_cast<TUser*>(child->Data)) names << user->GetDisplayName();
    return names;
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QPointer<TIMOrganizationsFrame> m_frame;
  std::vector<QPointer<QWidget>> m_chatForms;
  TPubGroup* sales = nullptr;
  TPubGroup* east = nullptr;
  TUser* ann = nullptr;
  TUser* bob = nullptr;
  TUser* carl = nullptr;
  QStringList boxes;
  std::vector<QMenu*> menus;
  std::vector<TDrawObject*> chats;
  QStringList sentFiles;
  QStringList groupFiles;
  int dragWaits = 0;
};

// ---- the tree without a page ----

TEST_F(OrgTabTest, CountsEachUserOnceAlwaysWithOfflineUsersAndMeOnlyWhenShown) {
  Seed();
  TIMPubGroupTreeView tree;
  tree.BuildTree(m_app->MyPubGroups());
  // With me shown, Sales and East together hold Ann, Bob, Carl and me: four people, three of them
  // online, hence 3/4, although Ann is listed twice. Without me it is Ann and Carl out of three,
  // hence 2/3. Bob stays in the total even when offline users are filtered out.
  struct Case {
    TContactFilterSet show;
    QString sales;
    QString east;
  };
  // Ann is in both departments; Bob is offline; me counts as online.
  const Case cases[] = {
      {cfeShowOfflineContact | cfeShowMe, QStringLiteral("Sales [3/4]"), QStringLiteral("East [2/2]")},
      {cfeShowMe, QStringLiteral("Sales [3/4]"), QStringLiteral("East [2/2]")},
      {cfeShowOfflineContact, QStringLiteral("Sales [2/3]"), QStringLiteral("East [1/1]")},
  };
  for (const Case& c : cases) {
    tree.DrawOptions().SetContactShowSet(c.show);
    // Counts are cached, so they are dropped here to have each case counted under its own filter.
    tree.InvalidateCounts();
    EXPECT_EQ(tree.GroupRowText(sales), c.sales) << c.show;
    EXPECT_EQ(tree.GroupRowText(east), c.east) << c.show;
  }

  // Counts are computed once until membership or presence changes.
  const int computed = tree.CountComputations();
  for (int i = 0; i < 5; ++i) tree.GroupRowText(sales);
  EXPECT_EQ(tree.CountComputations(), computed);
  tree.InvalidateCounts();
  tree.GroupRowText(sales);
  // One invalidation costs Sales a single new computation, even though its count takes in East's
  // members.
  EXPECT_EQ(tree.CountComputations(), computed + 1);

  // While the group list is reported a department with sub-departments shows its bare name.
  tree.SetReportingGroupList(true);
  EXPECT_EQ(tree.GroupRowText(sales), QStringLiteral("Sales"));
  // East has no sub-departments and so keeps its count. It reads 1/1 because the last case above
  // left me hidden.
  EXPECT_EQ(tree.GroupRowText(east), QStringLiteral("East [1/1]"));
}

TEST_F(OrgTabTest, RowsFollowTheSizeRuleAndHideFilteredUsers) {
  Seed();
  TIMPubGroupTreeView tree;
  tree.BuildTree(m_app->MyPubGroups());
  TDrawNode* salesNode = tree.FindNode(sales);
  const auto height = [&](TDrawObject* data) {
    return tree.GetNodeSize(salesNode->FindByData(data)).height();
  };
  // A big row is 60 high and a small one 30. The big size applies to all users; small with selBig
  // enlarges only the selected one, so Ann gets 60 and Carl 30. A filtered user keeps his node but
  // has height 0, as Bob does when offline users are hidden.
  struct Case {
    TAvatarSizeEnum size;
    bool selBig;
    TContactFilterSet show;
    int ann;  // selected
    int carl;
    int bob;
    int me;
  };
  const Case cases[] = {
      {aseBig, false, cfeShowOfflineContact | cfeShowMe, 60, 60, 60, 60},
      {aseSmall, true, cfeShowOfflineContact | cfeShowMe, 60, 30, 30, 30},
      {aseSmall, false, cfeShowOfflineContact | cfeShowMe, 30, 30, 30, 30},
      {aseSmall, true, cfeShowMe, 60, 30, 0, 30},
      // Me stays visible whatever the filter says.
      {aseSmall, false, 0, 30, 30, 0, 30},
  };
  tree.DrawOptions().SetSelected(ann);
  for (const Case& c : cases) {
    tree.DrawOptions().SetAvatarSize(c.size);
    tree.DrawOptions().SetAvatarSelBig(c.selBig);
    tree.DrawOptions().SetContactShowSet(c.show);
    EXPECT_EQ(height(ann), c.ann);
    EXPECT_EQ(height(carl), c.carl);
    EXPECT_EQ(height(bob), c.bob);
    EXPECT_EQ(height(Me()), c.me);
    // A department's row is 30 in each case, whatever the avatar size.
    EXPECT_EQ(height(east), 30);
  }
  // The flag alone takes the row's height away at once, while the node stays in the tree until the
  // next BuildTree leaves the department out.
  east->Destroyed = true;
  EXPECT_EQ(height(east), 0);
  tree.BuildTree(m_app->MyPubGroups());
  EXPECT_EQ(tree.FindNode(east), nullptr);
}

TEST_F(OrgTabTest, ResortsAllOrOneUsersRowsAndDropsRowsOfUsersWhoLeft) {
  Seed();
  TIMPubGroupTreeView tree;
  tree.BuildTree(m_app->MyPubGroups());
  TDrawNode* salesNode = tree.FindNode(sales);
  // Built in the groups' order: sub-departments first, then users.
  EXPECT_EQ(salesNode->Children.Item(0)->Data, east);
  EXPECT_EQ(UserRows(salesNode), (QStringList{"Bob", "Ann", "Carl"}));

  // Online users first, then by name.
  tree.ResortAllUserNodes();
  EXPECT_EQ(UserRows(salesNode), (QStringList{"Ann", "Carl", "Bob"}));
  // Both are online, so the name decides and Alice comes before Ann, the reverse of the order in
  // which they were added.
  EXPECT_EQ(UserRows(tree.FindNode(east)), (QStringList{"Alice", "Ann"}));

  // One user: only the departments holding him are reordered.
  carl->IMUserInfo().SetStatus(usOffline);
  bob->IMUserInfo().SetStatus(usOnline);
  east->RefUserList().Add(carl);  // not yet shown in East
  // Bob is now online and Carl offline, so Sales becomes Ann, Bob, Carl. Bob is not in East, so
  // East is left alone and Carl's new membership there still has no row.
  tree.ResortUserNodes(bob->GetUserID());
  EXPECT_EQ(UserRows(salesNode), (QStringList{"Ann", "Bob", "Carl"}));
  EXPECT_EQ(UserRows(tree.FindNode(east)), (QStringList{"Alice", "Ann"}));

  // A row whose user left the department goes.
  sales->RemoveUser(ann);
  // The resort is asked for Carl, yet Ann's row goes: reordering a department also drops the rows
  // of people who are no longer its members.
  tree.ResortUserNodes(carl->GetUserID());
  EXPECT_EQ(UserRows(salesNode), (QStringList{"Bob", "Carl"}));
  // Sorting moves users only; the sub-department keeps its place ahead of them.
  EXPECT_EQ(salesNode->Children.Item(0)->Data, east);
}

// ---- the pages ----

TEST_F(OrgTabTest, BuildsFromTheGroupListAndKeepsInStepWithGroupEvents) {
  Seed();
  OpenTab();
  ReportGroups();
  EXPECT_EQ(MyTree()->NodeTexts(), (QStringList{"Sales [3/4]"}));
  MyTree()->FindNode(sales)->SetExpanded(true);
  // The page has sorted the users, since the group's own order is Bob, Ann, Carl. East is still
  // collapsed, so its members are not among the texts.
  EXPECT_EQ(MyTree()->NodeTexts(), (QStringList{"Sales [3/4]", "East [2/2]", "Ann", "Carl", "Bob"}));

  // A department reported twice and a user added twice are each listed once.
  TPubGroup* west = NewGroup(102, QStringLiteral("West"), nullptr);
  west->RefUserList().Add(carl);
  // The first pass adds West and Bob, and the second repeats both messages unchanged. The checks
  // below cover the rows as well as the group's own user list, which must stay at Carl and Bob.
  for (int i = 0; i < 2; ++i) {
    TGroupAddedMsg added;
    added.GroupType = gtPubGroup;
    added.GroupID = west->ID;
    m_app->Bus().Send(added);
    TGroupUserAddedMsg user;
    user.GroupType = gtPubGroup;
    user.GroupID = west->ID;
    user.UserXml = QStringLiteral(R"(<user id="12" nickname="Bob"/>)");
    m_app->Bus().Send(user);
  }
  ASSERT_EQ(MyTree()->Roots().Count(), 2);
  TDrawNode* westNode = MyTree()->FindNode(west);
  EXPECT_EQ(UserRows(westNode), (QStringList{"Carl", "Bob"}));
  EXPECT_EQ(west->RefUserList().GetCount(), 2);

  TGroupUserDeletedMsg deleted;
  deleted.GroupType = gtPubGroup;
  deleted.GroupID = west->ID;
  deleted.UserID = carl->GetUserID();
  m_app->Bus().Send(deleted);
  EXPECT_EQ(UserRows(westNode), (QStringList{"Bob"}));

  // A destroyed sub-department moves its members into the top-level one, once each.
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtPubGroup;
  destroyed.GroupID = east->ID;
  destroyed.MoveUserToRoot = true;
  m_app->Bus().Send(destroyed);
  TDrawNode* salesNode = MyTree()->FindNode(sales);
  EXPECT_EQ(MyTree()->FindNode(east), nullptr);
  EXPECT_TRUE(east->Destroyed);
  // East held Ann and me. Ann already had a row in Sales, so only Alice is new, and sorting puts
  // the three online users by name ahead of Bob.
  EXPECT_EQ(UserRows(salesNode), (QStringList{"Alice", "Ann", "Carl", "Bob"}));
  // A destroyed top-level department just goes.
  destroyed.GroupID = west->ID;
  // The message is reused with MoveUserToRoot still true, but West is itself top-level, so there
  // is no department above it to take its members.
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(MyTree()->Roots().Count(), 1);
}

TEST_F(OrgTabTest, ABurstOfPresenceChangesResortsOnceASecondAfterTheLast) {
  Seed();
  OpenTab();
  ReportGroups();
  TIMPubGroupFrame* page = m_frame->MyOrgFrame();
  TDrawNode* salesNode = MyTree()->FindNode(sales);
  // Fifty changes within half a second, Bob ending online.
  for (int i = 0; i < 50; ++i) {
    // Even steps go offline and odd ones online, so the last step, 49, leaves Bob online.
    StatusChanged(bob, i % 2 == 0 ? usOffline : usOnline);
    m_clock.Advance(10);
  }
  EXPECT_EQ(page->ResortCount(), 0);
  // The count follows a presence change at once; only the sorting waits for the delay.
  EXPECT_EQ(MyTree()->GroupRowText(sales), QStringLiteral("Sales [4/4]"));
  // The last change came at 490 ms and the clock stands at 500, so 10 ms of the delay have passed.
  // Adding 989 makes 999, one short, and the next single millisecond completes the second.
  m_clock.Advance(989);
  EXPECT_EQ(page->ResortCount(), 0);
  EXPECT_EQ(UserRows(salesNode), (QStringList{"Ann", "Carl", "Bob"}));
  m_clock.Advance(1);
  EXPECT_EQ(page->ResortCount(), 1);
  EXPECT_EQ(UserRows(salesNode), (QStringList{"Ann", "Bob", "Carl"}));
  m_clock.Advance(5000);
  // The timer does not repeat: with no new change, five more seconds bring no further resort.
  EXPECT_EQ(page->ResortCount(), 1);
}

TEST_F(OrgTabTest, OtherServersShowAfterTheirListAndResortAtEachChange) {
  Seed();
  OpenTab();
  // While no other server is known the header with the page buttons stays hidden, and the view
  // menu is that of my own organisation's page.
  EXPECT_TRUE(m_frame->pnlHeader->isHidden());
  EXPECT_EQ(m_frame->ViewPopupMenu(), m_frame->MyOrgFrame()->ppView);

  // Another server with one department whose users arrive later.
  TOrgServer* server =
      m_app->AllOrgServers().GetOrCreateFromXml(QStringLiteral(R"(<server id="9" name="Branch"/>)"));
  ASSERT_NE(server, nullptr);
  server->ID = 9;
  server->Name = QStringLiteral("Branch");
  m_app->MyOrgServers().Add(server);
  TPubGroup* branch = m_app->AllPubGroups().GetOrCreatePubGroup(900);
  branch->Name = QStringLiteral("Support");
  server->Groups().Add(branch);
  TServerGroupListReportMsg list;
  list.ServerID = 9;
  list.GroupType = gtPubGroup;
  m_app->Bus().Send(list);
  EXPECT_FALSE(m_frame->pnlHeader->isHidden());

  // The department's members in its own order: Ann, then Bob.
  TGroupUserListReportMsg users;
  users.GroupType = gtPubGroup;
  users.GroupID = 900;
  const QByteArray members =
      "<userlist><user id='11' nickname='Ann'/><user id='12' nickname='Bob'/></userlist>";
  users.SetData(members.constData(), members.size());
  m_app->Bus().Send(users);
  TIMPubGroupTreeView* tree = m_frame->OtherServerOrgsFrame()->Tree();
  tree->ExpandAll();
  EXPECT_EQ(tree->NodeTexts(), (QStringList{"Branch", "Support [1/2]", "Ann", "Bob"}));

  // No clock is advanced in this test, so the order has to change within the send itself, unlike
  // on my own page. Ann going offline leaves both offline and the order as it was; Bob coming
  // online then puts him first.
  StatusChanged(ann, usOffline);
  EXPECT_EQ(tree->NodeTexts(), (QStringList{"Branch", "Support [0/2]", "Ann", "Bob"}));
  StatusChanged(bob, usOnline);
  EXPECT_EQ(tree->NodeTexts(), (QStringList{"Branch", "Support [1/2]", "Bob", "Ann"}));

  // Switching the page also switches which view menu the frame hands out, so the menu acts on the
  // tree that is showing.
  m_frame->btnOtherServerOrg->click();
  EXPECT_EQ(m_frame->PageIndex(), 1);
  EXPECT_TRUE(m_frame->MyOrgFrame()->isHidden());
  EXPECT_EQ(m_frame->ViewPopupMenu(), m_frame->OtherServerOrgsFrame()->ppView);
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
    m_frame->Translate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("OrganizationOtherServers")));
  }
  // The English scope has ended with the block, so the texts are fetched again in the language now
  // in force.
  m_frame->Translate();

  TServerDeletedMsg gone;
  gone.ServerID = 9;
  m_app->Bus().Send(gone);
  // Deleting the server removes its row together with the department below it.
  EXPECT_EQ(tree->Roots().Count(), 0);
}

TEST_F(OrgTabTest, DropsCountOnlyLocalRegularFiles) {
  Seed();
  OpenTab();
  ReportGroups();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("report.txt"));
  // The file has to exist on disk, because the drop looks at what each path really is: a folder
  // and a missing path are both ignored.
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("x");
  out.close();
  TIMPubGroupFrame* page = m_frame->MyOrgFrame();
  TDrawNode* salesNode = MyTree()->FindNode(sales);
  TDrawNode* bobNode = salesNode->FindByData(bob);
  TPubGroup* solo = NewGroup(103, QStringLiteral("Solo"), nullptr);
  solo->RefUserList().Add(Me());
  // NewGroup tells the page nothing, so this message is what gives Solo the node that the cases
  // below look up.
  TGroupAddedMsg added;
  added.GroupType = gtPubGroup;
  added.GroupID = solo->ID;
  m_app->Bus().Send(added);

  // Each accepted drop asks once, and the fixture answers Yes. A folder and a file dropped on Bob
  // give one box and send the file alone. A file on Sales goes through the group opener instead.
  // Solo, with nobody but me in it, and my own row take nothing and ask nothing.
  struct Case {
    TDrawNode* node;
    QStringList paths;
    int boxes;
    QStringList sent;
    QStringList groups;
  };
  const Case cases[] = {
      {bobNode, {dir.path()}, 0, {}, {}},
      {bobNode, {dir.filePath(QStringLiteral("missing"))}, 0, {}, {}},
      {MyTree()->FindNode(solo), {file}, 0, {}, {}},
      {salesNode->FindByData(Me()), {file}, 0, {}, {}},
      {bobNode, {dir.path(), file}, 1, {file}, {}},
      {salesNode, {file}, 1, {}, {"Sales"}},
  };
  for (const Case& c : cases) {
    boxes.clear();
    sentFiles.clear();
    groupFiles.clear();
    page->DropFiles(c.node, c.paths);
    EXPECT_EQ(boxes.size(), c.boxes) << c.paths.join(',').toStdString();
    EXPECT_EQ(groupFiles, c.groups);
    // Files for a user reach his chat window.
    EXPECT_EQ(sentFiles, c.sent);
  }
}

TEST_F(OrgTabTest, MouseAndKeyboardSelectExpandOpenAndPopUp) {
  Seed();
  OpenTab();
  ReportGroups();
  TIMPubGroupTreeView* tree = MyTree();
  TIMPubGroupFrame* page = m_frame->MyOrgFrame();
  TDrawNode* salesNode = tree->FindNode(sales);

  // A click on a department toggles it.
  Press(tree, RowPoint(tree, sales), Qt::LeftButton);
  EXPECT_TRUE(salesNode->Expanded());
  // The order of the presses matters: East's row can be hit once Sales is open, and mine, which
  // lies under East, once East is open too.
  Press(tree, RowPoint(tree, east), Qt::LeftButton);
  EXPECT_TRUE(salesNode->FindByData(east)->Expanded());

  // A press on me never arms a drag; one on another user does.
  Press(tree, RowPoint(tree, Me()), Qt::LeftButton);
  EXPECT_EQ(dragWaits, 0);
  Press(tree, RowPoint(tree, carl), Qt::LeftButton);
  EXPECT_EQ(dragWaits, 1);
  // The recording runner refused the drag, and the press still selects the row.
  EXPECT_EQ(tree->DrawOptions().GetSelected(), carl);

  // Right clicks: the user menu, my menu, the department menu (current group), the view menu.
  struct MenuCase {
    TDrawObject* row;
    QMenu* menu;
    TPubGroup* current;
  };
  const MenuCase menuCases[] = {
      {carl, page->ppUser, nullptr}, {Me(), page->ppMe, nullptr}, {sales, page->ppGroup, sales}};
  for (const MenuCase& c : menuCases) {
    menus.clear();
    Press(tree, RowPoint(tree, c.row), Qt::RightButton);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], c.menu);
    EXPECT_EQ(page->CurrentGroup(), c.current);
  }
  menus.clear();
  // Three pixels above the bottom edge lies below the last row, so no node is hit. Sales was the
  // current group until now, which makes the null below a real reset.
  Press(tree, QPoint(5, tree->viewport()->height() - 3), Qt::RightButton);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], page->ppView);
  EXPECT_EQ(page->CurrentGroup(), nullptr);

  // Keyboard: Left collapses, Right expands, Down moves to a user and selects him,
  // Enter opens his chat, the menu key pops his menu.
  tree->setFocus();
  tree->SetFocusedNode(salesNode);
  Key(tree, Qt::Key_Left);
  EXPECT_FALSE(salesNode->Expanded());
  Key(tree, Qt::Key_Right);
  EXPECT_TRUE(salesNode->Expanded());
  // Carl's node is taken from the direct children of Sales, so the row above him is Ann's row in
  // the same department.
  TDrawNode* carlNode = nullptr;
  for (TDrawNode* child : salesNode->Children.Items())
    if (child->Data == carl) carlNode = child;
  tree->SetFocusedNode(carlNode);
  // In the order Ann, Carl, Bob, Up from Carl lands on Ann. Moving the focus selects her, and
  // Enter and the menu key then act on her.
  Key(tree, Qt::Key_Up);
  EXPECT_EQ(tree->DrawOptions().GetSelected(), ann);
  Key(tree, Qt::Key_Return);
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0], ann);
  menus.clear();
  Key(tree, Qt::Key_Menu);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], page->ppUser);
  // Neither the right clicks nor the keyboard armed a drag: the count is still the one from
  // pressing Carl.
  EXPECT_EQ(dragWaits, 1);
}

TEST_F(OrgTabTest, ActionsFollowPermissionsAndViewOptionsAreSaved) {
  Seed();
  Me()->PermissionInfo().CanSip = true;
  Me()->PermissionInfo().CanSMS = false;
  carl->BaseInfo().Mobile = QStringLiteral("13800000000");
  carl->BaseInfo().Telephone = QStringLiteral("010-1234");
  OpenTab();
  ReportGroups();
  TIMPubGroupFrame* page = m_frame->MyOrgFrame();
  std::vector<std::pair<TUser*, QString>> calls;
  m_openers->ShowPhone = [&](TUser* user, const QString& number) -> QWidget* {
    calls.emplace_back(user, number);
    return nullptr;
  };
  page->Tree()->DrawOptions().SetSelected(carl);
  // Visibility is worked out here from the selected user and my permissions. Carl has a mobile
  // number, so calling is offered, but sending him an SMS is not, because that permission is off.
  // The call menu has two entries, one for each number.
  page->UpdateActions();
  EXPECT_TRUE(page->UserActions().acUserSipCallMobile->isVisible());
  EXPECT_TRUE(page->UserActions().acUserSipCallMobile->text().contains(QStringLiteral("13800000000")));
  EXPECT_FALSE(page->UserActions().acUserSMSSendText->isVisible());
  EXPECT_TRUE(page->UserActions().acUserAddFriend->isVisible());
  EXPECT_EQ(page->UserActions().pmUserSipCall->actions().size(), 2);

  // The phone button: both numbers give the small menu, one number calls at once.
  menus.clear();
  page->DestObjectButtonClick(carl, ubePhone);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], page->UserActions().ppUserButtons);
  EXPECT_TRUE(calls.empty());
  carl->BaseInfo().Telephone.clear();
  // The numbers are read at the click: UpdateActions has not run since the telephone was cleared,
  // and the mobile is called directly.
  page->DestObjectButtonClick(carl, ubePhone);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].second, QStringLiteral("13800000000"));

  // The memo name: at most 30 characters; an unchanged name sends nothing.
  const int changeMemo = hubrix::catalogue::IdOf("ImChangeFriendMemoName");
  // Returns how many memo requests one run of the action sends. The answer is queued before the
  // action is triggered, since the box holds up the trigger until it is closed. Lines with other
  // ids are left out of the count.
  const auto memoRequests = [&](const QString& typed) {
    AnswerInputBox([typed](TInputQueryForm* box) {
      EXPECT_EQ(box->edtValue->maxLength(), TIMPubGroupFrame::kMemoNameMaxLength);
      box->edtValue->setText(typed);
      box->btnOk->click();
    });
    int count = 0;
    for (const testrec::Line& line :
         RequestsDuring(Recorder(), [&] { page->UserActions().acUserChangeMemoName->trigger(); }))
      count += line.id == changeMemo ? 1 : 0;
    return count;
  };
  // Typing the same name, Carlo, sends nothing, while Charlie sends one request and becomes the
  // stored name.
  carl->MemoName = QStringLiteral("Carlo");
  EXPECT_EQ(memoRequests(QStringLiteral("Carlo")), 0);
  EXPECT_EQ(memoRequests(QStringLiteral("Charlie")), 1);
  EXPECT_EQ(carl->MemoName, QStringLiteral("Charlie"));

  // View options reach the tree and the settings.
  page->acViewAvatarBig->trigger();
  page->acViewOnlineOnly->trigger();
  const TIMPubGroupFrameInfo& info = CurrentMyConfig()->IMPubGroupFrameInfo();
  EXPECT_EQ(info.AvatarSize, aseBig);
  EXPECT_FALSE(info.ShowOfflineUsers);
  EXPECT_EQ(page->Tree()->DrawOptions().ContactShowSet() & cfeShowOfflineContact, 0);
  // The two filter actions take turns: once offline users are hidden, only the action that brings
  // everybody back is offered.
  page->UpdateActions();
  EXPECT_FALSE(page->acViewOnlineOnly->isVisible());
  EXPECT_TRUE(page->acViewAllUsers->isVisible());
}

TEST_F(OrgTabTest, HasItsLanguageEntriesRepaintsOnSkinChangeAndSavesScreenshots) {
  Seed();
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  OpenTab();
  ReportGroups();
  MyTree()->FindNode(sales)->SetExpanded(true);
  MyTree()->DrawOptions().SetSelected(carl);
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // Strings already loaded would keep the old language, so the tables are reset before the texts
    // are fetched, here and again after the English scope ends.
    ResetStringTables();
    m_frame->Translate();
    m_frame->MyOrgFrame()->Translate();
    m_frame->OtherServerOrgsFrame()->Translate();
    EXPECT_EQ(palvotest::MissingLanguageKeys(m_frame).join(QLatin1Char('\n')).toStdString(), "");
    // Any Chinese text left under the English language marks a caption that was not translated.
    // Joining the finds into one string makes a failure name them.
    EXPECT_EQ(palvotest::HanTexts(m_frame).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(m_frame->btnMyOrg->text(), QStringLiteral("My organisation"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("OrganizationMine")));
  }
  ResetStringTables();
  m_frame->Translate();
  EXPECT_EQ(m_frame->btnMyOrg->text(), QStringLiteral("我的组织"));

  // The header follows the skin.
  m_frame->pnlHeader->show();
  // The header is normally hidden without another server, so it was shown by hand and has to be
  // laid out before it is grabbed.
  QCoreApplication::processEvents();
  // Samples a pixel of the header as really painted, halfway across and three pixels from the top.
  const auto headerColour = [&] {
    return m_frame->pnlHeader->grab().toImage().pixelColor(m_frame->pnlHeader->width() / 2, 3);
  };
  const QColor light = headerColour();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  QCoreApplication::processEvents();
  const QColor dark = headerColour();
  // Lightness runs from 0 to 255. The gap between the limits 160 and 100 means that a header which
  // kept its colour cannot pass both checks.
  EXPECT_GT(light.lightness(), 160) << light.name().toStdString();
  EXPECT_LT(dark.lightness(), 100) << dark.name().toStdString();
  // The skin object is shared beyond this frame, so the default skin is set again for whatever
  // runs next.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace orgtabtest
}  // namespace quarv::appcoretest
