// The member list of a group chat: filling from the group and its reports,
// what adds and what removes, the title and the filter, the creator first,
// the kicks only for the creator, the phone button and the double click.

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "ChatTest.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FadexUser.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMChatUserListFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/UserRowActions.h"

namespace quarv::chattest {
namespace {

constexpr int64_t kZedId = 7004;
// One id serves the crowd, the discussion and the department, so that only the group type tells
// their messages apart.
constexpr int64_t kGroupId = 9001;

class ChatUserListFrameTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_carol = NewUser(kCarolId, QStringLiteral("Carol"));
    m_zed = NewUser(kZedId, QStringLiteral("Zed"));
    // Bob is set online, Carol and Zed are not. With me counted as online as well, a group of Zed,
    // Bob and me reads 2 / 3 in the title.
    m_bob->IMUserInfo().SetStatus(usOnline);
    auto& openers = FormOpenersIn(*m_services);
    openers.ShowUserInfo = [this](TUser* user) {
      calls << QStringLiteral("info ") + user->BaseInfo().Nickname;
    };
    // Records the call and returns null, so no chat window is made; the phone opener below does
    // the same.
    openers.CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      calls << QStringLiteral("chat ") + dynamic_cast<TUser*>(object)->BaseInfo().Nickname;
      return nullptr;
    };
    openers.ShowPhone = [this](TUser* user, const QString& number) -> QWidget* {
      calls << QStringLiteral("phone %1 %2").arg(user->BaseInfo().Nickname, number);
      return nullptr;
    };
  }

  // Moves the object into the registry and returns the registry's own item. Insert takes a pointer
  // of the base type, hence the move into a base pointer first; the result is read back through
  // the index Insert gives, as the caller's pointer is empty by then.
  template <class T>
  T* Register(std::unique_ptr<T> object, TBaseAllDataList& registry) {
    std::unique_ptr<TQuarvBase> base = std::move(object);
    return static_cast<T*>(registry.GetItem(registry.Insert(base)));
  }

  // Zed, Bob and me; created by creatorId.
  TCrowd* NewCrowd(int64_t creatorId) {
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(kGroupId);
    object->SetAnnouncement(QStringLiteral("Meeting at ten."));
    TCrowd* crowd = Register(std::move(object), m_app->AllCrowds());
    crowd->CreateUserID = creatorId;
    for (TUser* user : {m_zed, m_bob, m_app->Me()}) crowd->RefUserList().Add(user);
    // Tests that build several crowds clear this list before each new one.
    m_app->MyCrowds().Add(crowd);
    return crowd;
  }

  TDiscussion* NewDiscussion(int64_t creatorId) {
    auto object = std::make_unique<TDiscussion>();
    object->SetDiscussionID(kGroupId);
    TDiscussion* discussion = Register(std::move(object), m_app->AllDiscussions());
    discussion->CreateUserID = creatorId;
    for (TUser* user : {m_zed, m_bob, m_app->Me()}) discussion->RefUserList().Add(user);
    m_app->MyDiscussions().Add(discussion);
    return discussion;
  }

  // A department of Bob and me, as the server lists it.
  TPubGroup* NewDepartment() {
    // No creator is set here, so the members are expected in plain name order, Alice before Bob.
    auto object = std::make_unique<TPubGroup>();
    object->ID = kGroupId;
    TPubGroup* group = Register(std::move(object), m_app->AllPubGroups());
    group->RefUserList().Add(m_bob);
    group->RefUserList().Add(m_app->Me());
    m_app->MyPubGroups().Add(group);
    return group;
  }

  TIMChatUserListFrame* NewFrame(TQuarvPersistent* group) {
    auto* side = Keep(new QWidget());
    side->resize(200, 510);
    auto* frame = new TIMChatUserListFrame(side, group);
    frame->AfterConstruction();
    side->show();
    QCoreApplication::processEvents();
    return frame;
  }

  // The texts of the rows now shown, in display order. A filter shortens this list, while AllUsers
  // keeps the whole membership.
  static QStringList Names(TIMChatUserListFrame* frame) { return frame->MemberList()->RowTexts(); }

  // Makes the user the current row and the only selected one. A user who is filtered out has no
  // row and fails the assertion, which leaves this helper but not the calling test.
  void Select(TIMChatUserListFrame* frame, TUser* user) {
    const int row = frame->MemberList()->ShownUsers().indexOf(user);
    ASSERT_GE(row, 0);
    // The current row and the selection in the draw options are set separately, so both have to be
    // moved to the same user.
    frame->MemberList()->SetItemIndex(row);
    frame->MemberList()->DrawOptions().ClearSelection();
    frame->MemberList()->DrawOptions().Select(user);
  }

  // The group's members as the service reports them.
  void Report(int groupType, const QList<TUser*>& users) {
    // Each user is copied into a new record, as the report carries records and not the users
    // themselves. After release() the local pointer no longer owns the list; it travels as the
    // message's attached object.
    auto list = std::make_unique<TFadexUserList>();
    for (const TUser* user : users) user->AssignToFadexUser(*list->Add(std::make_unique<TFadexUser>()));
    TGroupUserListReportMsg msg;
    msg.GroupType = groupType;
    msg.GroupID = kGroupId;
    msg.SetAttachObject(list.release(), true);
    // No events are processed after this, and the tests read the rows right away, so the frame has
    // to take the report in while Send runs.
    m_app->Bus().Send(msg);
  }

  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  TUser* m_zed = nullptr;
  QStringList calls;
};

TEST_F(ChatUserListFrameTest, KindsShowTheirMembersTitleAndAnnouncement) {
  const struct {
    const char* kind;
    // A function rather than a group, so that each group is made only when its case is reached.
    std::function<TQuarvPersistent*()> make;
    QStringList names;
    QString caption;
    bool announcement;
  } cases[] = {
      {"crowd of Zed",
       [this] { return NewCrowd(kZedId); },
       {QStringLiteral("Zed"), QStringLiteral("Alice"), QStringLiteral("Bob")},
       QStringLiteral("群成员 (2 / 3)"),
       true},
      {"discussion of mine",
       [this] { return NewDiscussion(kMyId); },
       {QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Zed")},
       QStringLiteral("讨论组成员 (2 / 3)"),
       false},
      // A department lists me too, and counts me.
      {"department",
       [this] { return NewDepartment(); },
       {QStringLiteral("Alice"), QStringLiteral("Bob")},
       QStringLiteral("部门成员 (2 / 2)"),
       false},
  };
  for (const auto& c : cases) {
    TIMChatUserListFrame* frame = NewFrame(c.make());
    EXPECT_EQ(Names(frame), c.names) << c.kind;
    EXPECT_EQ(frame->lblCaption->text(), c.caption) << c.kind;
    // isVisible() is true only when the parents are shown too, which NewFrame has seen to.
    EXPECT_EQ(frame->pnlTop->isVisible(), c.announcement) << c.kind;
    if (c.announcement) EXPECT_EQ(frame->memCrowdInfo->toPlainText(), QStringLiteral("Meeting at ten."));
    EXPECT_EQ(frame->GetPreferredWidth(), 200);
    // The member list names no chat object, unlike the user info frame, which returns the peer.
    EXPECT_EQ(frame->ChatObject(), nullptr);
  }
}

TEST_F(ChatUserListFrameTest, ReportsAndAdditionsOnlyAddAndDepartmentsKeepRemovedUsers) {
  TCrowd* crowd = NewCrowd(kZedId);
  TIMChatUserListFrame* frame = NewFrame(crowd);
  // A second report of fewer users removes nobody and repeats nobody.
  Report(gtCrowd, {m_zed, m_app->Me()});
  Report(gtCrowd, {m_zed, m_app->Me()});
  EXPECT_EQ(Names(frame).size(), 3);
  // Carol reported in: she is added once.
  Report(gtCrowd, {m_zed, m_app->Me(), m_carol});
  Report(gtCrowd, {m_zed, m_app->Me(), m_carol});
  EXPECT_EQ(Names(frame).count(QStringLiteral("Carol")), 1);
  // Another group's or kind's messages do nothing.
  TGroupUserDeletedMsg other;
  other.GroupType = gtDiscussion;
  other.GroupID = kGroupId;
  other.UserID = kBobId;
  m_app->Bus().Send(other);
  EXPECT_TRUE(Names(frame).contains(QStringLiteral("Bob")));
  // A copy in which only the group type changes, so the type alone decides between the ignored
  // message and the one that removes Bob.
  TGroupUserDeletedMsg deleted = other;
  deleted.GroupType = gtCrowd;
  m_app->Bus().Send(deleted);
  EXPECT_FALSE(Names(frame).contains(QStringLiteral("Bob")));
  // Bob, who was online, has left and Carol, who is not, has joined: of Zed, Alice and Carol only
  // Alice is online, hence 1 / 3.
  EXPECT_EQ(frame->lblCaption->text(), QStringLiteral("群成员 (1 / 3)"));

  TIMChatUserListFrame* department = NewFrame(NewDepartment());
  // The same deletion, now addressed to the department: here Bob is expected to stay in the list.
  deleted.GroupType = gtPubGroup;
  m_app->Bus().Send(deleted);
  EXPECT_TRUE(Names(department).contains(QStringLiteral("Bob")));
  TGroupUserAddedMsg added;
  added.GroupType = gtPubGroup;
  added.GroupID = kGroupId;
  // An addition brings the user as XML and not as a record. Sending it twice checks that the
  // second one finds Carol already listed.
  added.UserXml = QStringLiteral("<user id=\"%1\" nickname=\"Carol\"/>").arg(kCarolId);
  m_app->Bus().Send(added);
  m_app->Bus().Send(added);
  EXPECT_EQ(Names(department).count(QStringLiteral("Carol")), 1);
  // Bob was kept and Carol came in offline, so two of three are online.
  EXPECT_EQ(department->lblCaption->text(), QStringLiteral("部门成员 (2 / 3)"));
}

TEST_F(ChatUserListFrameTest, TheTitleFollowsTheFilterWhileTheMembersStay) {
  TIMChatUserListFrame* frame = NewFrame(NewCrowd(kZedId));
  QTest::mouseClick(frame->btnSearch, Qt::LeftButton);
  ASSERT_TRUE(frame->pnlSearch->isVisible());
  EXPECT_TRUE(frame->edtSearch->hasFocus());
  EXPECT_EQ(frame->btnSearch->toolTip(), frame->ResCollapseSearchBox.Text());
  QTest::keyClicks(frame->edtSearch, QStringLiteral("bo"));
  // Typing bo finds Bob whatever the case of the letters. Both numbers of the title count the
  // filtered rows, one online of one shown, while AllUsers still holds three.
  EXPECT_EQ(frame->lblCaption->text(), QStringLiteral("群成员 (1 / 1)"));
  EXPECT_EQ(frame->MemberList()->AllUsers().size(), 3);
  QTest::mouseClick(frame->btnClear, Qt::LeftButton);
  EXPECT_EQ(frame->lblCaption->text(), QStringLiteral("群成员 (2 / 3)"));
  // A text that matches nobody is left in the box on purpose: the title can only return to 2 / 3
  // below if closing the box drops the filter.
  QTest::keyClicks(frame->edtSearch, QStringLiteral("zz"));
  // Closing the box clears the filter.
  QTest::mouseClick(frame->btnSearch, Qt::LeftButton);
  EXPECT_FALSE(frame->pnlSearch->isVisible());
  EXPECT_EQ(frame->lblCaption->text(), QStringLiteral("群成员 (2 / 3)"));
  EXPECT_EQ(frame->btnSearch->toolTip(), frame->ResExpandSearchBox.Text());
}

TEST_F(ChatUserListFrameTest, KicksOnlyForTheCreatorAndNeverOfMyself) {
  // Each row pairs the kind of group and its creator with the selected member. The second row
  // shows that being the creator is not enough: with myself selected, the kick stays hidden.
  const struct {
    const char* what;
    bool crowd;
    int64_t creator;
    int64_t selected;
    bool crowdKick;
    bool discussionKick;
  } cases[] = {
      {"my crowd, Bob", true, kMyId, kBobId, true, false},
      {"my crowd, me", true, kMyId, kMyId, false, false},
      {"Zed's crowd, Bob", true, kZedId, kBobId, false, false},
      {"my discussion, Bob", false, kMyId, kBobId, false, true},
      {"Zed's discussion, Bob", false, kZedId, kBobId, false, false},
  };
  for (const auto& c : cases) {
    // Every case registers its group under the same id, so the groups of the case before are taken
    // out of my lists first.
    m_app->MyCrowds().Clear();
    m_app->MyDiscussions().Clear();
    TQuarvPersistent* group = c.crowd ? static_cast<TQuarvPersistent*>(NewCrowd(c.creator))
                                      : static_cast<TQuarvPersistent*>(NewDiscussion(c.creator));
    TIMChatUserListFrame* frame = NewFrame(group);
    Select(frame, m_app->AllUsers().FindUser(c.selected));
    // The visibility of the actions is worked out here from the present selection, so the call has
    // to come after Select.
    frame->UpdateActions();
    EXPECT_EQ(frame->acUserKickFromCrowd->isVisible(), c.crowdKick) << c.what;
    EXPECT_EQ(frame->acUserKickFromDiscussion->isVisible(), c.discussionKick) << c.what;
  }
  // The creator's kick goes out without a question.
  m_app->MyCrowds().Clear();
  TIMChatUserListFrame* frame = NewFrame(NewCrowd(kMyId));
  Select(frame, m_bob);
  frame->UpdateActions();
  // RequestTexts runs the click and gives back the recorded requests of the named kind, so the
  // whole request can be compared, with the group's id followed by Bob's.
  const QStringList requests = appcoretest::RequestTexts(
      Recorder(), [&] { frame->acUserKickFromCrowd->trigger(); }, {"GroupKickUser"});
  EXPECT_EQ(requests, QStringList({QStringLiteral("GroupKickUser(3|%1|%2)").arg(kGroupId).arg(kBobId)}));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ChatUserListFrameTest, DoubleClickOpensMyProfileOrTheMembersChat) {
  TIMChatUserListFrame* frame = NewFrame(NewCrowd(kZedId));
  for (TUser* user : {m_app->Me(), m_bob}) {
    Select(frame, user);
    // The row rectangle is in viewport coordinates, so the double click goes to the viewport and
    // not to the list widget itself. Select has just made this user's row the current one.
    const QRect row = frame->MemberList()->GetRowRect(frame->MemberList()->ItemIndex());
    QTest::mouseDClick(frame->MemberList()->viewport(), Qt::LeftButton, {}, row.center());
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(calls, QStringList({QStringLiteral("info Alice"), QStringLiteral("chat Bob")}));
  // A member whose message waits gets it popped instead.
  MsgReminderMgr().PushReminder(m_zed, TUIPrivateChatReminderMsg::StaticClassInfo(),
                                TUIPrivateChatReminderMsg());
  // Drops the calls of the first part, so that the check for Zed's chat sees only what this double
  // click does.
  calls.clear();
  Select(frame, m_zed);
  const QRect row = frame->MemberList()->GetRowRect(frame->MemberList()->ItemIndex());
  QTest::mouseDClick(frame->MemberList()->viewport(), Qt::LeftButton, {}, row.center());
  QCoreApplication::processEvents();
  EXPECT_FALSE(MsgReminderMgr().HasReminder(m_zed));
  EXPECT_FALSE(calls.contains(QStringLiteral("chat Zed")));
  // Leaves no reminder behind for the tests that follow.
  MsgReminderMgr().Clear();
}

// A member's phone button: both numbers drop the phone menu below the
// button, one number calls it at once.
TEST_F(ChatUserListFrameTest, PhoneButtonDropsTheMenuOrCallsAtOnce) {
  m_app->Me()->PermissionInfo().CanSip = true;
  const struct {
    const char* mobile;
    const char* telephone;
    bool menu;
    const char* call;
  } cases[] = {
      {"13800000001", "01088880001", true, nullptr},
      {"13800000001", "", false, "phone Bob 13800000001"},
      {"", "01088880001", false, "phone Bob 01088880001"},
  };
  // One frame serves all the cases while Bob's numbers change under it, so the numbers must be
  // read when the button is pressed, not when the frame is built.
  TIMChatUserListFrame* frame = NewFrame(NewCrowd(kZedId));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mobile) + "/" + c.telephone);
    m_bob->BaseInfo().Mobile = QString::fromLatin1(c.mobile);
    m_bob->BaseInfo().Telephone = QString::fromLatin1(c.telephone);
    calls.clear();
    menus.clear();
    // The list's signal is raised directly, as if Bob's phone button had been pressed, so no pixel
    // position of the button is needed.
    Q_EMIT frame->MemberList()->DestObjectButtonClick(m_bob, ubePhone);
    if (c.menu) {
      // An assertion and not an expectation, because the next check reads the first element.
      ASSERT_EQ(menus.size(), 1u);
      EXPECT_EQ(menus[0], frame->UserActions().ppUserButtons);
      // The complete menu in its order: mobile first, then telephone, and nothing else.
      EXPECT_EQ(frame->UserActions().ppUserButtons->actions(),
                (QList<QAction*>{frame->UserActions().acUserSipCallMobile,
                                 frame->UserActions().acUserSipCallTelephone}));
      EXPECT_TRUE(calls.isEmpty());
    } else {
      EXPECT_TRUE(menus.empty());
      EXPECT_EQ(calls, QStringList{QString::fromLatin1(c.call)});
    }
  }
}

// The search box opens, filters and clears from the keyboard; the list's
// rows are chosen by the arrows, their menu comes with the menu key and
// Shift+F10, and Enter opens the member's chat.
TEST_F(ChatUserListFrameTest, SearchBoxAndMemberMenuByKeyboard) {
  TIMChatUserListFrame* frame = NewFrame(NewCrowd(kZedId));
  QWidget* side = frame->window();
  // QApplication::focusWidget() gives a widget only while one of the application's windows is
  // active, so the focus checks below depend on this wait.
  side->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(side));
  frame->btnSearch->setFocus(Qt::TabFocusReason);
  QTest::keyClick(frame->btnSearch, Qt::Key_Space);
  ASSERT_TRUE(frame->pnlSearch->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), frame->edtSearch);
  QTest::keyClicks(frame->edtSearch, QStringLiteral("bo"));
  EXPECT_EQ(Names(frame), QStringList{QStringLiteral("Bob")});
  EXPECT_EQ(frame->lblCaption->text(), QStringLiteral("群成员 (1 / 1)"));
  QTest::keyClick(frame->edtSearch, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), frame->btnClear);
  QTest::keyClick(frame->btnClear, Qt::Key_Space);
  // Clearing empties the text and also hands the focus back to the box, so the user can type again
  // at once.
  EXPECT_EQ(frame->edtSearch->text(), QString());
  EXPECT_EQ(QApplication::focusWidget(), frame->edtSearch);
  EXPECT_EQ(Names(frame).size(), 3);

  TNormalUserListBox* list = frame->MemberList();
  QTest::keyClick(frame->edtSearch, Qt::Key_Tab);
  // The second Tab goes to whichever widget the first one reached; the list has to come right
  // after it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), list);
  // Zed (the creator), me, Bob.
  QTest::keyClick(list, Qt::Key_Home);
  // Home has chosen row 0, Zed. Two steps down pass me in row 1 and end on Bob in row 2.
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(frame->SelectedMember(), m_bob);
  // The menu key is played by sending the context menu event with its keyboard reason; Shift+F10
  // below is sent as a plain key press. Both must bring up the same menu, so it is expected twice.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), list->mapToGlobal(QPoint()));
  QCoreApplication::sendEvent(list, &menuKey);
  QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(menus, (std::vector<QMenu*>{frame->ppChatUserList, frame->ppChatUserList}));
  QTest::keyClick(list, Qt::Key_Return);
  QCoreApplication::processEvents();
  // The whole list is compared, which also shows that neither menu key opened anything.
  EXPECT_EQ(calls, QStringList{QStringLiteral("chat Bob")});
}

TEST_F(ChatUserListFrameTest, EnglishHasEveryTextOfTheFrame) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The string tables are reset after the language has changed and before the frame is built, so
    // that the frame takes its texts from the new language.
    ResetStringTables();
    TIMChatUserListFrame* frame = NewFrame(NewCrowd(kMyId));
    // The announcement belongs to the crowd and is no text of the frame, so it is removed before
    // the frame is searched for untranslated texts.
    frame->memCrowdInfo->clear();
    EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
    EXPECT_EQ(palvotest::HanTexts(frame), QStringList());
    EXPECT_EQ(frame->lblCaption->text(), QStringLiteral("Crowd Members (2 / 3)"));
    EXPECT_EQ(frame->acUserKickFromCrowd->text(), QStringLiteral("Remove from crowd"));
  }
  // Runs after the scope has closed and put the language back, so the English tables do not stay
  // for later tests.
  ResetStringTables();
}

// The strongest contrast between the row's ground (its right end) and any
// pixel of its name's band.
int NameContrast(const QImage& picture, const QRect& row) {
  // The ground is read two pixels inside the right end, at half height, where the row is expected
  // to be empty.
  const QColor ground = picture.pixelColor(row.right() - 2, row.center().y());
  int best = 0;
  // Only the columns from 50 to 109 past the row's left edge are searched, which is where the name
  // is looked for; the rows at the top and bottom edge are left out.
  for (int x = row.left() + 50; x < row.left() + 110; ++x) {
    for (int y = row.top() + 2; y < row.bottom() - 1; ++y) {
      const QColor c = picture.pixelColor(x, y);
      // The contrast is a difference of grey values from 0 to 255: black on white gives 255, while
      // two hues of equal brightness give about 0 and would count as unreadable.
      best = std::max(best, std::abs(qGray(c.rgb()) - qGray(ground.rgb())));
    }
  }
  return best;
}

// Names read on their rows' ground, plain and selected, and the title bar
// takes the skin's panel colour.
TEST_F(ChatUserListFrameTest, NamesReadOnTheirGroundInEverySkin) {
  struct Case {
    QString skin;
    bool selected;
  };
  const Case cases[] = {{TSkinObject::DefaultSkinName(), false},
                        {TSkinObject::DefaultSkinName(), true},
                        {QStringLiteral("Dark"), false},
                        {QStringLiteral("Dark"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin.toStdString() + (c.selected ? " selected" : " plain"));
    // The skin is set before the frame is built, and each case gets a new frame.
    SetSkin(c.skin);
    m_app->MyCrowds().Clear();
    TIMChatUserListFrame* frame = NewFrame(NewCrowd(kMyId));
    TNormalUserListBox* list = frame->MemberList();
    list->DrawOptions().SetAvatarSelBig(false);
    if (c.selected) Select(frame, m_bob);
    const int row = list->ShownUsers().indexOf(m_bob);
    ASSERT_GE(row, 0);
    // The viewport is grabbed and not the list, so that the row rectangles can be used directly as
    // positions in the picture.
    const QImage picture = list->viewport()->grab().toImage();
    const QRect rect = list->GetRowRect(row);
    const QColor ground = picture.pixelColor(rect.right() - 2, rect.center().y());
    // Dark rows lie on a dark ground, light rows on a light one.
    EXPECT_EQ(qGray(ground.rgb()) < 128, c.skin == QStringLiteral("Dark"));
    // Close to half of the full grey range is asked for, on plain and selected rows alike.
    EXPECT_GT(NameContrast(picture, rect), 120);
    // The title bar has its own section: a bar of the skin's panels.
    const QImage title = frame->pnlTitle->grab().toImage();
    // One pixel near the top and 40 from the right stands for the bar's ground. The comparison
    // works both ways: it must be dark in the Dark skin and light in the default one.
    EXPECT_EQ(qGray(title.pixel(title.width() - 40, 4)) < 128, c.skin == QStringLiteral("Dark"));
  }
  // Puts the default skin back, so that the tests after this one do not run in Dark.
  SetSkin(TSkinObject::DefaultSkinName());
}

TEST_F(ChatUserListFrameTest, Screenshots) {
  SaveScreenshots(QStringLiteral("chat-member-list"), [this] {
    // The function may be called more than once, and every call makes a new crowd under the same
    // id, so the one before is taken out of my list first.
    m_app->MyCrowds().Clear();
    auto* side = new QWidget();
    side->resize(200, 510);
    auto* frame = new TIMChatUserListFrame(side, NewCrowd(kZedId));
    frame->AfterConstruction();
    return side;
  });
}

}  // namespace
}  // namespace quarv::chattest
