// The friends tab offscreen against the real application object of the
// GUI-core test folder: the list's row rules as tables, its mouse, keyboard
// and drop handling, the frame's menus, commands and bus handlers through
// recording window openers, its language entries and screenshots.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "WhenShown.h"
#include "hubrix/MessageIds.h"
#include "quarv/AllDataList.h"
#include "quarv/DeleteFriendFrm.h"
#include "quarv/DragObject.h"
#include "quarv/FadexMisc.h"
#include "quarv/FadexUser.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/FriendListRows.h"
#include "quarv/GroupMenuItem.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMFriendListBox.h"
#include "quarv/IMFriendsFrame.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMWindows.h"
#include "quarv/ImMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserRowActions.h"

namespace quarv::appcoretest {
namespace friendstabtest {

// Each test works on a live frame while recording lambdas take the place of dialogs, popup menus,
// chats, calls and profiles, so it asserts on what was asked for instead of on real windows. SetUp
// logs in and installs those recorders, a test then builds users and groups, opens the frame, and
// sends input to the list or messages to the bus. Row texts, selection and recorded requests are
// read back afterwards. Button rectangles and the frozen header are settled while the list paints,
// so a test paints before it checks or clicks them. The request log is shared by the suite, so
// counts start from a mark taken per test.
constexpr int64_t kMyId = 6001;

// Counts drag starts; never starts one.
class TCountingDragRunner : public TDragRunner {
 public:
  // Holds a reference to the caller's counter, so the counter has to outlive the runner; the
  // fixture passes its own dragWaits.
  explicit TCountingDragRunner(int& waits) : m_waits(waits) {}
  // Returning false reports that no drag began, so a press stays a plain click and the count alone
  // shows whether the list asked.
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

using palvotest::WhenShown;

// The lambdas set in SetUp capture this and append to the public-looking vectors at the end of the
// class. The vectors grow through a test, so tests compare sizes or clear them between steps; each
// test gets a new fixture and starts with empty ones.
class FriendsTabTest : public AppCoreTest {
 protected:
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  // Creates the recorder before the first SetUp runs, so the log is in place before any login of
  // this suite.
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    InstallMyConfigFactory(*m_services);
    m_services->ManualClock = &m_clock;
    // Answers every dialog at once, without a modal loop. A message box gets a real click on the
    // button matching confirmAnswer, so code that looks at the clicked button sees it too; the
    // returned number carries the same answer.
    m_services->RunDialog = [this](QDialog& dialog) {
      // The answer is the button clicked.
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(confirmAnswer)))
          button->click();
      }
      return static_cast<int>(confirmAnswer);
    };
    // The menu is stored and not shown, since a real popup would wait for input. Tests compare the
    // stored pointer with the frame's menus.
    m_services->RunPopupMenu = [this](QMenu* menu, const QPoint&) { menus.push_back(menu); };
    m_services->Provide<TFormOpeners>(m_openers);
    // Returns null as if no window was made: the tests care only about which object a chat was
    // asked for. The file-drop test replaces this opener because it needs a form to send to.
    m_openers->CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      chats.push_back(object);
      return nullptr;
    };
    m_openers->ShowPhone = [this](TUser* user, const QString& number) -> QWidget* {
      calls.push_back({user, number});
      return nullptr;
    };
    m_openers->ShowUserInfo = [this](TUser* user) { profiles.push_back(user); };
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    UseSkin(TSkinObject::DefaultSkinName());
    // Video is not switched on here. Later checks rely on that when they expect an empty video
    // button rectangle and a media submenu holding the audio action alone.
    TPalvoAppTestAccess::Modules(*m_app).HasChat = true;
    TPalvoAppTestAccess::Modules(*m_app).HasAudio = true;
    TPalvoAppTestAccess::Modules(*m_app).HasSMS = true;
    m_app->DragObject().SetDragRunner(std::make_unique<TCountingDragRunner>(dragWaits));
    Me()->BaseInfo().Nickname = QStringLiteral("Alice");
    // Taken as the last step, so requests logged by earlier tests and by this test's own login are
    // not counted.
    m_requestsBefore = Recorder().Lines().size();
  }

  // The frame goes first, while the application object it works with still exists. A test that
  // opened no frame has a null pointer here, and deleting null does nothing. Objects waiting in
  // deleteLater are flushed before the base class tears the application down.
  void TearDown() override {
    delete m_frame.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  TUser* Me() { return m_app->Me(); }

  // The registry receives the user through a unique_ptr to the base type, so the raw pointer is
  // fetched back by the index that Insert returns. The id is set before insertion. Account type 3
  // makes a phone friend, as Pho in the demo set is.
  TUser* NewUser(int64_t id, const QString& nickname, TUserStatusEnum status, int accountType = 1) {
    auto created = std::make_unique<TUser>();
    created->SetUserID(id);
    std::unique_ptr<TQuarvBase> base = std::move(created);
    auto* user = static_cast<TUser*>(m_app->AllUsers().GetItem(m_app->AllUsers().Insert(base)));
    user->BaseInfo().Nickname = nickname;
    user->BaseInfo().AccountType = accountType;
    user->IMUserInfo().SetStatus(status);
    return user;
  }

  // The object goes into the registry of all groups, and its pointer is then added to my own
  // groups, which the list shows. The order of calls is the order of the groups on screen, and the
  // first one made gets the special treatment of the first group. A user may be put into two
  // groups, which one bus test uses.
  TFriendGroup* NewGroup(int64_t id, const QString& name, const QList<TUser*>& users, bool expanded = true) {
    auto created = std::make_unique<TFriendGroup>();
    created->ID = id;
    std::unique_ptr<TQuarvBase> base = std::move(created);
    TBaseAllDataList& registry = m_app->AllFriendGroups();
    auto* group = static_cast<TFriendGroup*>(registry.GetItem(registry.Insert(base)));
    group->Name = name;
    group->Expanded = expanded;
    for (TUser* user : users) group->RefUserList().Add(user);
    group->SortUsers();
    m_app->MyFriendGroups().Add(group);
    return group;
  }

  // The demo set: "Friends" with two online users, one offline user and a
  // phone friend; "Work" with one online user.
  void MakeGroups() {
    ann = NewUser(101, QStringLiteral("Ann"), usOnline);
    // Busy counts as online, which is why the captions of Friends start with 2.
    bob = NewUser(102, QStringLiteral("Bob"), usBuzy);
    cid = NewUser(103, QStringLiteral("Cid"), usOffline);
    pho = NewUser(104, QStringLiteral("Pho"), usOffline, 3);
    wen = NewUser(105, QStringLiteral("Wen"), usOnline);
    // The members are passed in the reverse of the expected order, so rows reading Ann, Bob, Cid,
    // Pho prove that sorting took place.
    friends = NewGroup(10, QStringLiteral("Friends"), {pho, cid, bob, ann});
    work = NewGroup(20, QStringLiteral("Work"), {wen});
  }

  // Shows the frame and runs the event loop so the layout settles before the list measures itself;
  // row rectangles used for mouse positions depend on that size. Call it once per test, because
  // TearDown deletes only the frame held in m_frame.
  TIMFriendsFrame* OpenFrame(int width = 260, int height = 400) {
    m_frame = CreateFrame<TIMFriendsFrame>(nullptr);
    m_frame->resize(width, height);
    m_frame->show();
    QCoreApplication::processEvents();
    m_frame->lbFriends->Resize();
    return m_frame;
  }

  TIMFriendListBox& Box() { return *m_frame->lbFriends; }
  QStringList Rows() { return Box().RowTexts(); }
  // Grabbing renders at once and the picture is thrown away. What matters is the side effect:
  // painting updates the button rectangles and the frozen group.
  void Paint() { Box().viewport()->grab(); }
  // Gives the vertical centre of a row as it lies now, so take the point after any scroll, filter
  // or height change. The default x of 150 is meant for clicks on the row's body; tests pass 5 to
  // hover near the left edge.
  QPoint RowPoint(int row, int x = 150) { return QPoint(x, Box().GetRowRect(row).center().y()); }

  // Counts log entries with this id from the mark set in SetUp onwards. Entries can arrive after
  // the action returns, so a test that expects one waits with ProcessUntil.
  size_t Requests(int id) const {
    size_t count = 0;
    const auto lines = Recorder().Lines();
    for (size_t i = m_requestsBefore; i < lines.size(); ++i) count += lines[i].id == id ? 1 : 0;
    return count;
  }

  static QString UserXml(int64_t id, const QString& nickname) {
    TFadexUser payload;
    payload.id = id;
    payload.nickname = nickname;
    return payload.SaveToXmlText(false);
  }

  // The skin in force, as the skin manager sets it.
  void UseSkin(const QString& name) {
    // The name has to be set first, because the directory on the next line is derived from it.
    SkinObject().SetSkinName(name);
    m_app->SetSkinPath(SkinObject().GetSkinDirectory());
  }

  template <class T>
  void Send(T& msg) {
    // The message is passed by reference and handled before Send returns, so tests check the rows
    // straight away and reuse one message with changed fields.
    m_app->Bus().Send(msg);
  }

  TManualGuiClock m_clock;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  QPointer<TIMFriendsFrame> m_frame;
  QStringList boxes;
  // Read when the dialog runs, so set it before triggering the action that asks.
  int confirmAnswer = QMessageBox::Yes;
  std::vector<QMenu*> menus;
  std::vector<TDrawObject*> chats;
  std::vector<std::pair<TUser*, QString>> calls;
  std::vector<TUser*> profiles;
  int dragWaits = 0;
  size_t m_requestsBefore = 0;
  TUser* ann = nullptr;
  TUser* bob = nullptr;
  TUser* cid = nullptr;
  TUser* pho = nullptr;
  TUser* wen = nullptr;
  TFriendGroup* friends = nullptr;
  TFriendGroup* work = nullptr;
};

// ---- pure rules ----

TEST_F(FriendsTabTest, RowsCountsAndCaptionsFollowTheGroupsAndTheFilter) {
  MakeGroups();
  const TFriendGroupList& groups = m_app->MyFriendGroups();
  constexpr TContactFilterSet kAll = cfeShowOfflineContact | cfeShowPhoneFriend;
  struct Case {
    const char* name;
    TContactFilterSet filter;
    bool workExpanded;
    QStringList rows;
  };
  // The same four members of Friends appear under different filters. Hiding offline contacts also
  // hides Pho even though phone friends are allowed, because he is offline too.
  const Case cases[] = {
      {"all, sorted online then offline then phone",
       kAll,
       true,
       {"Friends  [2/3]", "Ann", "Bob", "Cid", "Pho", "Work  [1/1]", "Wen"}},
      {"online only: offline phone friends too",
       cfeShowPhoneFriend,
       true,
       {"Friends  [2/3]", "Ann", "Bob", "Work  [1/1]", "Wen"}},
      {"no phone friends, Work collapsed",
       cfeShowOfflineContact,
       false,
       {"Friends  [2/3]", "Ann", "Bob", "Cid", "Work  [1/1]"}},
      {"me shown though not in a group",
       kAll | cfeShowMe,
       false,
       {"Friends  [2/3]", "Ann", "Bob", "Cid", "Pho", "Work  [1/1]"}},
  };
  for (const Case& c : cases) {
    // Collapsing takes away the user rows only: Work keeps its own row and still reads 1/1.
    work->Expanded = c.workExpanded;
    EXPECT_EQ(TFriendListRows::RowTexts(groups, c.filter), c.rows) << c.name;
    // The row count is obtained apart from the texts and has to agree with them, for example 7 in
    // the first case: two groups, four members of Friends and Wen.
    EXPECT_EQ(groups.GetRowCount(c.filter), c.rows.size()) << c.name;
  }
  // Two online, one offline, one phone friend: 2/3 on the row whatever the
  // filter shows; 2/4 in the frozen header.
  for (TContactFilterSet filter :
       {kAll, TContactFilterSet(cfeShowPhoneFriend), TContactFilterSet(cfeShowOfflineContact)}) {
    // The group row leaves the phone friend out of its total: Ann, Bob and Cid make 3. The frozen
    // header includes Pho and so shows 4.
    EXPECT_EQ(TFriendListRows::GroupCaption(*friends, filter), QStringLiteral("Friends  [2/3]")) << filter;
    EXPECT_EQ(TFriendListRows::FrozenCaption(*friends, filter), QStringLiteral("Friends  [2/4]")) << filter;
  }
  // Me counts only when shown.
  friends->RefUserList().Add(Me());
  EXPECT_EQ(TFriendListRows::GroupCaption(*friends, kAll), QStringLiteral("Friends  [2/3]"));
  EXPECT_EQ(TFriendListRows::GroupCaption(*friends, kAll | cfeShowMe), QStringLiteral("Friends  [3/4]"));
  EXPECT_EQ(TFriendListRows::FrozenCaption(*friends, kAll), QStringLiteral("Friends  [2/4]"));
  EXPECT_EQ(TFriendListRows::FrozenCaption(*friends, kAll | cfeShowMe), QStringLiteral("Friends  [3/5]"));
}

TEST_F(FriendsTabTest, RowHeightsFollowTheAvatarSizeAndTheSelection) {
  MakeGroups();
  TFriendUserDrawOptions options;
  struct Case {
    TAvatarSizeEnum size;
    bool selBig;
    TDrawObject* selected;
    int group;
    int selectedUser;
    int otherUser;
  };
  // Group rows stay at 30. A user row is 60 with big avatars, and with small ones only when that
  // user is selected and the option for a big selected row is on; otherwise it is 30.
  const Case cases[] = {
      {aseBig, false, nullptr, 30, 60, 60},  {aseBig, true, ann, 30, 60, 60},
      {aseSmall, true, ann, 30, 60, 30},     {aseSmall, false, ann, 30, 30, 30},
      {aseSmall, true, nullptr, 30, 30, 30},
  };
  for (const Case& c : cases) {
    options.SetAvatarSize(c.size);
    options.SetAvatarSelBig(c.selBig);
    options.SetSelected(c.selected);
    const std::string name = std::to_string(c.size) + "/" + std::to_string(c.selBig);
    EXPECT_EQ(TFriendListRows::RowHeight(friends, true, options), c.group) << name;
    // Every case with a selection selects Ann, so any selection means she takes the selected
    // height. Bob is never selected and keeps the other one.
    EXPECT_EQ(TFriendListRows::RowHeight(ann, false, options), c.selected ? c.selectedUser : c.otherUser)
        << name;
    EXPECT_EQ(TFriendListRows::RowHeight(bob, false, options), c.otherUser) << name;
    // A row without an object takes no space and must not be dereferenced.
    EXPECT_EQ(TFriendListRows::RowHeight(nullptr, false, options), 0) << name;
  }
}

TEST(FriendsTabDrop, OnlyLocalRegularFilesCount) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("a.txt"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // The file stays empty; a length of zero does not stop it from counting as a regular file.
  out.close();
  const QString folder = dir.filePath(QStringLiteral("sub"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString linkToFolder = dir.filePath(QStringLiteral("link"));
  // The link tests that the target decides: a link leading to a folder is refused like the folder
  // itself.
  ASSERT_TRUE(QFile::link(folder, linkToFolder));
  QMimeData data;
  // Of the five addresses only the text file may pass: a folder, a web address, a link to a folder
  // and a path that does not exist all drop out.
  data.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(file),
                QUrl(QStringLiteral("https://x.example/f")), QUrl::fromLocalFile(linkToFolder),
                QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone")))});
  EXPECT_EQ(TIMFriendListBox::DroppedLocalFiles(&data), QStringList{QFileInfo(file).absoluteFilePath()});
  QMimeData folders;
  folders.setUrls({QUrl::fromLocalFile(folder)});
  EXPECT_TRUE(TIMFriendListBox::DroppedLocalFiles(&folders).isEmpty());
  EXPECT_TRUE(TIMFriendListBox::DroppedLocalFiles(nullptr).isEmpty());
}

// ---- the list's mouse ----

TEST_F(FriendsTabTest, ClicksOnGroupsToggleAndTheFrozenHeaderCollapsesItsGroup) {
  MakeGroups();
  // Twenty more users make the list taller than the 200-pixel frame, which scrolling needs. They
  // also set the caption expected at the end: 2 + 20 = 22 online, out of 3 + 20 = 23 without the
  // phone friend.
  for (int i = 0; i < 20; ++i)
    friends->RefUserList().Add(
        NewUser(200 + i, QStringLiteral("U%1").arg(i, 2, 10, QLatin1Char('0')), usOnline));
  friends->SortUsers();
  OpenFrame(260, 200);
  // A click on Work's row collapses it and focuses the group.
  const int workRow = Rows().indexOf(QStringLiteral("Work  [1/1]"));
  QTest::mouseClick(Box().viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(workRow));
  EXPECT_FALSE(work->Expanded);
  EXPECT_EQ(Box().DrawOptions().FocusedGroup, work);
  EXPECT_FALSE(Rows().contains(QStringLiteral("Wen")));

  // Scrolled into Friends' users: the header freezes with the full counts.
  Paint();
  // Unscrolled, the group's own row is at the top and no frozen copy is needed.
  EXPECT_EQ(Box().FrozenGroup(), nullptr);
  Box().VScroll(SB_LINEDOWN);
  Box().VScroll(SB_LINEDOWN);
  Paint();
  ASSERT_EQ(Box().FrozenGroup(), friends);
  // A right click in the band asks for the group menu of the frozen group.
  Box().DrawOptions().FocusedGroup = nullptr;
  // Focus was cleared just before, so finding Friends focused afterwards proves that this click
  // set it. The height of 10 lies inside the band drawn over the user rows.
  QTest::mouseClick(Box().viewport(), Qt::RightButton, Qt::NoModifier, QPoint(100, 10));
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], m_frame->ppGroup);
  EXPECT_EQ(Box().DrawOptions().FocusedGroup, friends);
  // A left click in the top 25 pixels collapses it instead of selecting below.
  Box().DrawOptions().SetSelected(nullptr);
  Paint();
  // A height of 20 is still within the 25-pixel band. With the selection emptied first, a click
  // falling through to the user underneath would show up as a selected user.
  QTest::mouseClick(Box().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
  EXPECT_FALSE(friends->Expanded);
  EXPECT_EQ(Box().DrawOptions().GetSelected(), nullptr);
  EXPECT_EQ(Rows(), (QStringList{"Friends  [22/23]", "Work  [1/1]"}));
  Paint();
  // With both groups collapsed only two rows remain, so the list is no longer scrolled into a
  // group and nothing is frozen.
  EXPECT_EQ(Box().FrozenGroup(), nullptr);
}

TEST_F(FriendsTabTest, ActionButtonsFireWithoutDragAndMeNeverDrags) {
  MakeGroups();
  // Calling needs this permission as well as a number; both are set up so that Bob's row offers
  // the phone button.
  Me()->PermissionInfo().CanSip = true;
  bob->BaseInfo().Mobile = QStringLiteral("13800000001");
  OpenFrame();
  Box().DrawOptions().SetAvatarSize(aseBig);
  // The size option was changed directly, so the rows have to be rebuilt to take their new
  // 60-pixel height before any position is computed.
  Box().RefreshRows();
  std::vector<std::pair<TUser*, TDestObjectButton>> clicks;
  // Listens beside the frame's own handler, so the test sees the signal itself as well as the chat
  // that the frame opens in answer.
  QObject::connect(&Box(), &TIMFriendListBox::DestObjectButtonClick, &Box(),
                   [&](TUser* user, TDestObjectButton button) {
                     clicks.push_back({user, button});
                   });
  const int bobRow = Rows().indexOf(QStringLiteral("Bob"));
  // Hot row drawn 60 pixels high: its buttons are drawn and stored.
  QTest::mouseMove(Box().viewport(), RowPoint(bobRow, 5));
  Paint();
  const QRect chat = Box().RowHits().Of(bob).Button(ubeTextChat);
  ASSERT_FALSE(chat.isEmpty());
  EXPECT_TRUE(Box().RowHits().Of(bob).Button(ubeVideoChat).isEmpty());

  QTest::mousePress(Box().viewport(), Qt::LeftButton, Qt::NoModifier, chat.center());
  QTest::mouseRelease(Box().viewport(), Qt::LeftButton, Qt::NoModifier, chat.center());
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_pair(bob, ubeTextChat));
  // Pressing a button also selects the user, but does not ask for a drag.
  EXPECT_EQ(Box().DrawOptions().GetSelected(), bob);
  EXPECT_EQ(dragWaits, 0);
  ASSERT_EQ(chats.size(), 1u);  // the frame opened the chat
  EXPECT_EQ(chats[0], bob);
  // A right click on the button opens no menu.
  QTest::mouseClick(Box().viewport(), Qt::RightButton, Qt::NoModifier, chat.center());
  EXPECT_TRUE(menus.empty());
  // The phone button with one number calls at once.
  const QRect phone = Box().RowHits().Of(bob).Button(ubePhone);
  ASSERT_FALSE(phone.isEmpty());
  QTest::mouseClick(Box().viewport(), Qt::LeftButton, Qt::NoModifier, phone.center());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(bob, QStringLiteral("13800000001")));
  // With both numbers it gives the small menu of the two calls.
  bob->BaseInfo().Telephone = QStringLiteral("01088880000");
  // The second number was added without a repaint and the old rectangle still serves, since the
  // row has not moved. The choice between calling and offering a menu follows the numbers held at
  // the moment of the click.
  QTest::mouseClick(Box().viewport(), Qt::LeftButton, Qt::NoModifier, phone.center());
  EXPECT_EQ(calls.size(), 1u);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], m_frame->UserActions().ppUserButtons);
  // The whole action list is compared, so the mobile call must come before the telephone call and
  // nothing else may be in the menu.
  EXPECT_EQ(m_frame->UserActions().ppUserButtons->actions(),
            (QList<QAction*>{m_frame->UserActions().acUserSipCallMobile,
                             m_frame->UserActions().acUserSipCallTelephone}));

  // A row not hot clears its rectangles: no stale button is hit.
  QTest::mouseMove(Box().viewport(), RowPoint(Rows().indexOf(QStringLiteral("Ann")), 5));
  Paint();
  EXPECT_TRUE(Box().RowHits().Of(bob).Button(ubeTextChat).isEmpty());

  // A press on a user elsewhere asks for a drag; on me never.
  QTest::mouseClick(Box().viewport(), Qt::LeftButton, Qt::NoModifier,
                    RowPoint(Rows().indexOf(QStringLiteral("Ann")), 150));
  EXPECT_EQ(dragWaits, 1);
  Box().DrawOptions().SetContactShowSet(Box().DrawOptions().ContactShowSet() | cfeShowMe);
  friends->RefUserList().Add(Me());
  friends->SortUsers();
  Box().RefreshRows();
  QTest::mouseClick(Box().viewport(), Qt::LeftButton, Qt::NoModifier,
                    RowPoint(Rows().indexOf(QStringLiteral("Alice")), 150));
  EXPECT_EQ(Box().DrawOptions().GetSelected(), Me());
  // Still 1 from the press on Ann: my row was selected, yet no drag was asked for.
  EXPECT_EQ(dragWaits, 1);
}

// ---- keyboard, double click, menus ----

TEST_F(FriendsTabTest, KeyboardMovesExpandsAndOpensAsADoubleClickDoes) {
  MakeGroups();
  OpenFrame();
  Box().setFocus();
  auto send = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&Box(), &press);
  };
  // With no row current the menu key asks at the top left: the first group's menu.
  send(Qt::Key_Menu);
  EXPECT_EQ(menus, std::vector<QMenu*>{m_frame->ppGroup});
  // Emptied so that the later check for exactly one menu counts only the next request.
  menus.clear();
  send(Qt::Key_Down);  // Friends
  EXPECT_EQ(Box().DrawOptions().FocusedGroup, friends);
  send(Qt::Key_Left);
  EXPECT_FALSE(friends->Expanded);
  send(Qt::Key_Right);
  EXPECT_TRUE(friends->Expanded);
  // The rows are Friends at 0, Ann at 1 and Bob at 2, so two steps down from the group reach Bob.
  send(Qt::Key_Down);
  send(Qt::Key_Down);  // Bob
  EXPECT_EQ(Box().DrawOptions().GetSelected(), bob);
  send(Qt::Key_Return);
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0], bob);
  // Left on a user goes to his group's row.
  send(Qt::Key_Left);
  EXPECT_EQ(Box().ItemIndex(), 0);
  // The menu key asks for the current row's menu.
  send(Qt::Key_Down);
  send(Qt::Key_Menu);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], m_frame->ppUser);

  // A double click opens the chat after the click, as Enter does; a phone
  // friend gets nothing.
  const auto doubleClick = [&](const QString& name) {
    const QPoint at = RowPoint(Rows().indexOf(name));
    // A single click comes first, as it does with a real mouse, and selects the user before the
    // double click acts on him.
    QTest::mouseClick(Box().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(Box().viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };
  doubleClick(QStringLiteral("Ann"));
  // The double click only queues the opening, so the event loop has to run before the chat can be
  // counted.
  QCoreApplication::processEvents();
  ASSERT_EQ(chats.size(), 2u);
  EXPECT_EQ(chats[1], ann);
  doubleClick(QStringLiteral("Pho"));
  QCoreApplication::processEvents();
  EXPECT_EQ(Box().DrawOptions().GetSelected(), pho);
  // Pho was selected by the click, but the count stays at the two chats opened for Bob and Ann.
  EXPECT_EQ(chats.size(), 2u);

  // Shift+A with multi-select on selects the shown users, no group row.
  Box().DrawOptions().SetCanMultiSelect(true);
  QList<TDrawObject*> users;
  for (int row = 0; row < Box().RowCount(); ++row) {
    TFriendGroup* group = nullptr;
    // Group rows fail this cast and are left out, which gives the exact set that the key should
    // select.
    if (auto* user = dynamic_cast<TUser*>(Box().RowObject(row, group))) users << user;
  }
  // Keeps the comparison below from passing on an empty or nearly empty list.
  ASSERT_GE(users.size(), 3);
  QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
  QCoreApplication::sendEvent(&Box(), &shiftA);
  QList<TDrawObject*> selection = Box().DrawOptions().Selection();
  // Both lists are sorted by address because the order of a selection is not part of the rule,
  // only its members.
  std::sort(selection.begin(), selection.end());
  std::sort(users.begin(), users.end());
  EXPECT_EQ(selection, users);
}

TEST_F(FriendsTabTest, MenusFollowTheRowAndTheFirstGroupHasNoRenameOrDelete) {
  MakeGroups();
  OpenFrame();
  struct Case {
    const char* name;
    QPoint at;
    QMenu* menu;
  };
  Box().DrawOptions().SetSelected(bob);
  // Seven rows reach 360 pixels at most, with two groups at 30 and five users at 60, so a height
  // of 390 is below the last row.
  const Case cases[] = {
      {"empty space", QPoint(100, 390), m_frame->ppView},
      {"first group", RowPoint(0), m_frame->ppGroup},
      {"user", RowPoint(Rows().indexOf(QStringLiteral("Bob"))), m_frame->ppUser},
  };
  for (const Case& c : cases) EXPECT_EQ(m_frame->ListBoxQueryPopupMenu(c.at.x(), c.at.y()), c.menu) << c.name;

  Box().DrawOptions().FocusedGroup = friends;
  // Focus was written straight into the options, so the actions have to be refreshed by hand
  // before their state is read.
  m_frame->UpdateActions();
  // For the first group the rename action stays in the menu and is only greyed out.
  EXPECT_TRUE(m_frame->acGroupRename->isVisible());
  EXPECT_FALSE(m_frame->acGroupRename->isEnabled());
  EXPECT_FALSE(m_frame->acGroupDelete->isEnabled());
  Box().DrawOptions().FocusedGroup = work;
  m_frame->UpdateActions();
  EXPECT_TRUE(m_frame->acGroupRename->isEnabled());
  EXPECT_TRUE(m_frame->acGroupDelete->isEnabled());
  // Deleting asks with the group's name; No sends nothing.
  confirmAnswer = QMessageBox::No;
  m_frame->acGroupDelete->trigger();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("Work")));

  // The move menu lists every group, the current one ticked; moving to it sends nothing.
  Box().DrawOptions().SetSelected(bob);
  // Row 2 is Bob. Asking for his menu comes before the submenu is read, so that its items and tick
  // describe his group.
  EXPECT_EQ(m_frame->ListBoxQueryPopupMenu(RowPoint(2).x(), RowPoint(2).y()), m_frame->ppUser);
  const QList<QAction*> items = m_frame->pmMoveFriendTo->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_FALSE(items[1]->isChecked());
  // The ticked item is the group Bob is already in, so the handler has to stop before a request
  // goes out.
  m_frame->MoveToGroupClick(static_cast<TGroupMenuItem*>(items[0]));
  EXPECT_EQ(Requests(hubrix::msg::kGroupMoveUserTo), 0u);
  items[1]->trigger();
  // Moving to the other group sends exactly one request, which is recorded only once events are
  // processed.
  ASSERT_TRUE(ProcessUntil([&] { return Requests(hubrix::msg::kGroupMoveUserTo) == 1; }));
  // The media submenu holds the audio action only (no video module).
  ASSERT_EQ(m_frame->UserActions().pmMediaChat->actions().size(), 1);
  EXPECT_EQ(m_frame->UserActions().pmMediaChat->actions()[0], m_frame->UserActions().acUserAudioChat);
}

TEST_F(FriendsTabTest, MemoNameBoxTakesThirtyCharactersAndUnchangedSendsNothing) {
  MakeGroups();
  bob->MemoName = QStringLiteral("Bobby");
  OpenFrame();
  Box().DrawOptions().SetSelected(bob);
  m_frame->UpdateActions();
  int maxLength = 0;
  // The answer has to be armed before the trigger, since the trigger does not return until the box
  // is closed. That is also why maxLength can be checked directly afterwards.
  WhenShown<TInputQueryForm>([&](TInputQueryForm* box) {
    maxLength = box->edtValue->maxLength();
    box->btnOk->click();
  });
  m_frame->UserActions().acUserChangeMemoName->trigger();
  EXPECT_EQ(maxLength, TIMFriendsFrame::kMaxNameLength);
  // Gives a queued request the chance to go out, so the count of zero that follows means
  // something.
  QCoreApplication::processEvents();
  EXPECT_EQ(Requests(hubrix::msg::kImChangeFriendMemoName), 0u);
  WhenShown<TInputQueryForm>([](TInputQueryForm* box) {
    box->edtValue->setText(QStringLiteral("Robert"));
    box->btnOk->click();
  });
  m_frame->UserActions().acUserChangeMemoName->trigger();
  // The local name changes immediately; the request to the server is waited for separately.
  EXPECT_EQ(bob->MemoName, QStringLiteral("Robert"));
  ASSERT_TRUE(ProcessUntil([&] { return Requests(hubrix::msg::kImChangeFriendMemoName) == 1; }));
}

// ---- bus handlers ----

TEST_F(FriendsTabTest, BusEventsKeepTheGroupsCurrent) {
  MakeGroups();
  // Ann belongs to both groups and Aaron only to this one, so dissolving it tests a duplicate and
  // a real move together.
  TFriendGroup* old =
      NewGroup(30, QStringLiteral("Old"), {ann, NewUser(106, QStringLiteral("Aaron"), usOffline)});
  OpenFrame();
  Box().RefreshRows();

  // A destroyed group's users move into the first group, sorted, once each.
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtFriendGroup;
  destroyed.GroupID = old->ID;
  Send(destroyed);
  EXPECT_EQ(m_app->MyFriendGroups().IndexOf(old), -1);
  // Aaron is offline and raises only the total, from 3 to 4. Ann was already in Friends and keeps
  // a single row.
  EXPECT_EQ(Rows(),
            (QStringList{"Friends  [2/4]", "Ann", "Bob", "Aaron", "Cid", "Pho", "Work  [1/1]", "Wen"}));

  // A user moved between groups.
  TGroupUserMovedToGroupMsg moved;
  moved.GroupType = gtFriendGroup;
  moved.DstGroupID = work->ID;
  moved.UserID = bob->GetUserID();
  Send(moved);
  // Bob takes his online count with him: Friends goes from 2/4 to 1/3 and Work from 1/1 to 2/2.
  EXPECT_EQ(Rows(),
            (QStringList{"Friends  [1/3]", "Ann", "Aaron", "Cid", "Pho", "Work  [2/2]", "Bob", "Wen"}));

  // Events of another group type or an unknown user change nothing.
  moved.GroupType = gtPubGroup;
  // The two conditions are tested one at a time: first a known user with the wrong group type,
  // then the right type with an id nobody has.
  moved.UserID = ann->GetUserID();
  Send(moved);
  moved.GroupType = gtFriendGroup;
  moved.UserID = 99999;
  Send(moved);
  // Two group rows and six users, as before.
  EXPECT_EQ(Rows().size(), 8);

  // A deleted friend leaves the list and his add-friend dialog closes.
  QWidget addFriend;
  addFriend.show();
  m_openers->FindAddFriendForm = [&](int64_t id) -> QWidget* {
    return id == cid->GetUserID() ? &addFriend : nullptr;
  };
  cid->MemoName = QStringLiteral("C");
  // Selected on purpose: after the deletion the selection must be empty, so that the list does not
  // keep pointing at somebody it no longer shows.
  Box().DrawOptions().SetSelected(cid);
  TGroupUserDeletedMsg deleted;
  deleted.GroupType = gtFriendGroup;
  deleted.GroupID = friends->ID;
  deleted.UserID = cid->GetUserID();
  Send(deleted);
  EXPECT_FALSE(Rows().contains(QStringLiteral("Cid")));
  EXPECT_FALSE(addFriend.isVisible());
  // The user object itself lives on in the registry, which is why it can still be read here; the
  // private name goes with the friendship.
  EXPECT_TRUE(cid->MemoName.isEmpty());
  EXPECT_EQ(Box().DrawOptions().GetSelected(), nullptr);

  // A phone friend created on the server joins the group it names.
  TImCreatePhoneFriendResultMsg phone;
  TFadexPhone payload;
  payload.userid = 107;
  payload.groupid = work->ID;
  payload.mobilephone = QStringLiteral("13900000000");
  payload.username = QStringLiteral("Dee");
  phone.PhoneFriendXml = payload.SaveToXmlText(false);
  Send(phone);
  TUser* dee = m_app->AllUsers().FindUser(107);
  ASSERT_NE(dee, nullptr);
  // The payload carries no account type, so the handler has to mark the new user as a phone friend
  // itself.
  EXPECT_EQ(dee->AccountType(), 3);
  EXPECT_EQ(m_app->MyFriendGroups().FindGroupOfUser(107), work);
  EXPECT_TRUE(Rows().contains(dee->GetDisplayName()));

  // A user added to an unknown group: the group is made, owned by the registry.
  std::vector<TUser*> answers;
  // Being added to a group also hands the user to this opener, so the test records who arrives.
  m_openers->HandAddFriendInvite = [&](TUser* user, TQMsg&) -> QWidget* {
    answers.push_back(user);
    return nullptr;
  };
  TGroupUserAddedMsg added;
  added.GroupType = gtFriendGroup;
  added.GroupID = 40;
  added.UserXml = UserXml(108, QStringLiteral("Eve"));
  Send(added);
  TFriendGroup* made = m_app->MyFriendGroups().FindByID(40);
  ASSERT_NE(made, nullptr);
  // The same object must be found in the registry and in my groups, not two copies of it.
  EXPECT_EQ(m_app->AllFriendGroups().FindFriendGroup(40), made);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->GetUserID(), 108);

  // A friend request goes to the add-friend dialog unless one is open.
  std::vector<TUser*> invites;
  m_openers->HandAddFriendInvite = [&](TUser* user, TQMsg& msg) -> QWidget* {
    // The opener must receive the original invitation, because it takes messages of more than one
    // kind.
    EXPECT_NE(dynamic_cast<TGroupUserInviteMsg*>(&msg), nullptr);
    invites.push_back(user);
    return nullptr;
  };
  TGroupUserInviteMsg invite;
  invite.GroupType = gtFriendGroup;
  invite.SrcUserXml = UserXml(109, QStringLiteral("Fay"));
  Send(invite);
  // Cid's invitation is dropped because FindAddFriendForm still returns a widget for his id. The
  // widget is hidden by now, but the opener's answer is what counts.
  invite.SrcUserXml = UserXml(103, QStringLiteral("Cid"));
  Send(invite);
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0]->GetUserID(), 109);

  // A status change re-sorts: Wen going offline moves below Bob.
  wen->IMUserInfo().SetStatus(usOffline);
  TUIIMUserBaseInfoChangedMsg changed;
  // The new status was stored on the user beforehand; the message only announces which user
  // changed and that it was his status, and the list sorts again on hearing it.
  changed.UserID = wen->GetUserID();
  changed.InfoTypes = TUserBaseInfoTypeSet{ubiStatus};
  Send(changed);
  const QStringList rows = Rows();
  // A missing Wen would have index -1 and fail this comparison, so it also proves that he is still
  // listed.
  EXPECT_LT(rows.indexOf(QStringLiteral("Bob")), rows.indexOf(QStringLiteral("Wen")));
  // Online users only: a friend going offline leaves the rows at once, and
  // the disconnection takes everybody out.
  m_frame->acViewOnlineUserOnly->trigger();
  EXPECT_FALSE(Rows().contains(QStringLiteral("Wen")));
  bob->IMUserInfo().SetStatus(usOffline);
  changed.UserID = bob->GetUserID();
  // The message still carries the status flag from before; only the user id was changed.
  Send(changed);
  EXPECT_FALSE(Rows().contains(QStringLiteral("Bob")));
  // Switching the view also stores the choice in the current user's configuration.
  EXPECT_FALSE(CurrentMyConfig()->IMFriendsFrameInfo().ShowOfflineUsers);
}

TEST_F(FriendsTabTest, DroppedFilesGoToTheUserAfterTheQuestion) {
  MakeGroups();
  std::vector<std::pair<QWidget*, QStringList>> sent;
  std::unique_ptr<QWidget> chatForm;
  TDrawObject* chatObject = nullptr;
  // Unlike the fixture's opener this one returns a real widget, because files can be sent only to
  // a chat form. The test owns the widget.
  m_openers->CreatePrivateChatForm = [&](TDrawObject* object, bool) -> QWidget* {
    chatForm = std::make_unique<QWidget>();
    chatObject = object;
    return chatForm.get();
  };
  // Maps the form back to its user, so the code under test can tell whose chat it is holding.
  m_openers->PrivateChatObject = [&](const QWidget* form) -> TDrawObject* {
    return form == chatForm.get() ? chatObject : nullptr;
  };
  m_openers->SendFiles = [&](QWidget* form, const QStringList& files) { sent.push_back({form, files}); };
  OpenFrame();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("report.txt"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.close();
  // Calls the drop handler directly, without drag events; the result tells whether the drop was
  // accepted.
  auto drop = [&](const QList<QUrl>& urls, int row) {
    QMimeData data;
    data.setUrls(urls);
    return Box().DropFiles(RowPoint(row), &data);
  };
  const int bobRow = Rows().indexOf(QStringLiteral("Bob"));
  EXPECT_FALSE(drop({QUrl::fromLocalFile(dir.path())}, bobRow));  // only a folder
  EXPECT_FALSE(drop({QUrl::fromLocalFile(file)}, 0));             // onto a group row
  // Both refused drops end before the question, so the user is not bothered.
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(sent.empty());
  // A mixed drop is accepted for the sake of its file, and the folder is silently left out of what
  // is sent.
  EXPECT_TRUE(drop({QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(file)}, bobRow));
  ASSERT_EQ(boxes.size(), 1) << sent.size();
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("Bob")));
  // The question was asked during the drop itself, while the sending follows from the event loop.
  QCoreApplication::processEvents();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(chatObject, bob);
  EXPECT_EQ(sent[0].second, QStringList{QFileInfo(file).absoluteFilePath()});
}

// ---- registration, translation, skin, screenshots ----

TEST_F(FriendsTabTest, RegistersTheTabAndHasItsLanguageEntriesSkinAndScreenshots) {
  // A separate service object, so the tab found in it can only come from the registration on the
  // next line.
  TGuiServices services;
  RegisterFriendsFrame(services);
  ASSERT_TRUE(static_cast<bool>(IMMainFramesIn(services).Tab(TIMMainTab::Friends)));

  MakeGroups();
  Me()->PermissionInfo().CanSip = true;
  bob->BaseInfo().Mobile = QStringLiteral("13800000001");
  bob->BaseInfo().Sign = QStringLiteral("Out of office");
  // Every third member is offline, i = 0, 3, 6 and 9, which gives four offline and eight online
  // and a list long enough to scroll.
  for (int i = 0; i < 12; ++i)
    friends->RefUserList().Add(
        NewUser(300 + i, QStringLiteral("Member %1").arg(i + 1), i % 3 ? usOnline : usOffline));
  friends->SortUsers();
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The language was just switched, so cached strings are dropped before the frame is built and
    // reads its texts.
    ResetStringTables();
    OpenFrame(260, 420);
    // The lists are joined into one string and compared with an empty one, so a failure prints the
    // offending entries themselves.
    EXPECT_EQ(palvotest::MissingLanguageKeys(m_frame).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(m_frame).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(m_frame->UserActions().acUserPrivateChat->text(), QStringLiteral("Send instant message"));
    // Small avatars with the selected user big, hovered with his buttons.
    Box().DrawOptions().SetSelected(bob);
    Box().RefreshRows();
    QTest::mouseMove(Box().viewport(), RowPoint(Rows().indexOf(QStringLiteral("Bob")), 5));
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("FriendsTab-SmallAvatars")));
    Box().DrawOptions().SetAvatarSize(aseBig);
    Box().RefreshRows();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("FriendsTab-BigAvatars")));
    Box().DrawOptions().SetAvatarSize(aseSmall);
    Box().RefreshRows();
    Box().VScroll(SB_LINEDOWN);
    Box().VScroll(SB_LINEDOWN);
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_frame, QStringLiteral("FriendsTab-FrozenHeader")));
    // Taking the screenshot painted the list after the two scroll steps, so the frozen group is up
    // to date here.
    EXPECT_EQ(Box().FrozenGroup(), friends);

    // The delete-friend dialog: its texts and picture.
    auto* dialog = CreateForm<TDeleteFriendForm>(m_frame.data());
    dialog->SetUser(bob);
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(palvotest::MissingLanguageKeys(dialog).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(palvotest::HanTexts(dialog).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(dialog, QStringLiteral("DeleteFriendForm")));
    // A click on the user opens his profile.
    QTest::mouseClick(dialog->lbUsers->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0], bob);
    delete dialog;
  }
  ResetStringTables();
  // The frame keeps the texts it was built with, so after the language scope ends it has to be
  // translated again to return to Chinese.
  m_frame->Translate();
  EXPECT_EQ(m_frame->UserActions().acUserPrivateChat->text(), QStringLiteral("发送即时消息"));

  // A skin change repaints the tab in the new skin (its scroll bar and frame).
  const QImage before = m_frame->grab().toImage();
  UseSkin(TSkinObject::LoginSkinName());
  // Lets the skin change reach the widgets before the second picture is taken.
  QCoreApplication::processEvents();
  const QImage after = m_frame->grab().toImage();
  EXPECT_NE(before, after);
  UseSkin(TSkinObject::DefaultSkinName());
}

}  // namespace friendstabtest
}  // namespace quarv::appcoretest
