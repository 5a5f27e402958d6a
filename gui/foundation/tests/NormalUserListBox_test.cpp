/*
 * Drives a user list box with clicks, key presses and direct calls, then checks which users it
 * shows, selects, highlights, paints and hands to a drag. The fixture holds five users, and the
 * box works on pointers to them, so results are compared by address. Click positions depend on row
 * heights: a row is 25 high, or 50 when its user is selected with the big-avatar option on, so one
 * click can shift the rows below it. Button hits depend on the last paint, so a changed button
 * rectangle needs a Grab before the click.
 */
#include <QKeyEvent>
#include <QMenu>

#include "GuiListsTestSupport.h"
#include "ListTestUsers.h"
#include "quarv/GuiServices.h"

namespace quarv::test {
namespace {

// The services scope is declared before the box, so it exists when the box is built and outlives
// it.
class GuiListsUserBoxTest : public GuiListsTest {
 protected:
  void SetUp() override {
    // A recorder stands in for the drag service, so a press starts no real drag and returns at
    // once.
    services->DragUsers = [this](QWidget*, int, int, const QList<TListUser*>& dragged) {
      ++drags;
      lastDrag = dragged;
    };
  }
  QList<TListUser*> Shown() const { return box.ShownUsers(); }

  TGuiServicesScope services;
  TNormalUserListBox box;
  TTestUsers users = MakeUsers({QStringLiteral("Zhao"), QStringLiteral("Qian"), QStringLiteral("Sun"),
                                QStringLiteral("Li"), QStringLiteral("Zhou")});
  int drags = 0;
  QList<TListUser*> lastDrag;
};

TEST_F(GuiListsUserBoxTest, FilterKeepsAddingOrderAndDuplicatesAreIgnored) {
  box.AddUsers(Refs(users));
  // This user is already listed, so the row count stays at 5.
  box.AddUser(users[1].get());
  EXPECT_EQ(box.RowCount(), 5);
  // Matching ignores case: "ZH" finds Zhao and Zhou, users 0 and 4.
  box.SetFilterString(QStringLiteral("ZH"));
  EXPECT_EQ(Shown(), (QList<TListUser*>{users[0].get(), users[4].get()}));
  EXPECT_EQ(box.RowCount(), 2);
  box.SetFilterString(QStringLiteral("nobody"));
  EXPECT_EQ(box.RowCount(), 0);
  // A null string lifts the filter and brings back every user in adding order.
  box.SetFilterString(QString());
  EXPECT_EQ(Shown(), Refs(users));
  EXPECT_TRUE(box.ContainsUserId(103));
  EXPECT_FALSE(box.ContainsUserId(7));
}

TEST_F(GuiListsUserBoxTest, UpdateHoldsTheRowCountUntilTheEnd) {
  // Until EndUpdate the box still reports 0 rows, although five users have been added.
  box.BeginUpdate();
  for (const auto& u : users) box.AddUser(u.get());
  EXPECT_EQ(box.RowCount(), 0);
  box.EndUpdate();
  EXPECT_EQ(box.RowCount(), 5);
}

TEST_F(GuiListsUserBoxTest, SelectingAnotherUserChangesTwoRowHeights) {
  box.AddUsers(Refs(users));
  ShowAt(box, 200, 300);
  EXPECT_EQ(box.GetTotalHeight(), 5 * 25);
  // y 30 falls in the second band of 25 pixels, 25 to 49.
  ClickAt(box, QPoint(10, 30));  // row 1
  EXPECT_EQ(box.DrawOptions().GetSelected(), users[1].get());
  EXPECT_EQ(box.GetRowRect(1).height(), 50);
  EXPECT_EQ(box.GetTotalHeight(), 4 * 25 + 50);
  // Row 1 now covers y 25 to 74, so 80 hits row 2; with equal rows of 25 it would have hit row 3.
  ClickAt(box, QPoint(10, 80));  // row 2, below the big row
  EXPECT_EQ(box.DrawOptions().GetSelected(), users[2].get());
  EXPECT_EQ(box.GetRowRect(1).height(), 25);
  EXPECT_EQ(box.GetRowRect(2).height(), 50);
  // The big size makes each row 50 high whatever is selected. The rows end at 250, which leaves y
  // 290 free for the press below them.
  box.DrawOptions().SetAvatarSize(aseBig);
  EXPECT_EQ(box.GetTotalHeight(), 5 * 50);
  // A press off the rows clears the selection.
  ClickAt(box, QPoint(10, 290));
  EXPECT_EQ(box.DrawOptions().GetSelected(), nullptr);
}

TEST_F(GuiListsUserBoxTest, MultiSelectWithShiftControlAndShiftA) {
  box.AddUsers(Refs(users));
  ShowAt(box, 200, 300);
  // Keeps rows at 25 when selected, so the positions below stay valid: y 55 is row 2 and y 85 is
  // row 3.
  box.DrawOptions().SetAvatarSelBig(false);
  // Without multi-select Shift+A changes nothing.
  ClickAt(box, QPoint(10, 30));
  QTest::keyClick(&box, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(box.SelectedUsers(), (QList<TListUser*>{users[1].get()}));

  box.DrawOptions().SetCanMultiSelect(true);
  // Shift extends from the row clicked last, row 1, through row 3.
  ClickAt(box, QPoint(10, 85), Qt::LeftButton, Qt::ShiftModifier);  // row 3
  EXPECT_EQ(box.SelectedUsers(), (QList<TListUser*>{users[1].get(), users[2].get(), users[3].get()}));
  ClickAt(box, QPoint(10, 55), Qt::LeftButton, Qt::ControlModifier);  // row 2 off
  EXPECT_EQ(box.SelectedUsers(), (QList<TListUser*>{users[1].get(), users[3].get()}));
  // With Control held as well, the key is not the select-all shortcut, so the two selected users
  // remain.
  QTest::keyClick(&box, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(box.SelectedUsers().size(), 2);
  QTest::keyClick(&box, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(box.SelectedUsers(), Refs(users));

  int first = 0, last = 0;
  box.SetFilterString(QStringLiteral("Sun"));
  // Starting at 0, a second argument of 0 clears the selection, while -1 here and 1 in the
  // deferred-press test select every user.
  box.SetSel(0, 0);
  box.GetSelectedRange(first, last);
  EXPECT_EQ(first, 0);  // nothing shown is selected: shown count - 1, 0
  EXPECT_EQ(last, 0);
  box.SetSel(0, -1);  // selects the hidden users too
  EXPECT_EQ(box.SelectedUsers().size(), 5);
  // Removal goes by selection and not by what the filter shows, so the four hidden users go too.
  box.RemoveSelected();
  EXPECT_EQ(box.RowCount(), 0);
  EXPECT_TRUE(box.AllUsers().isEmpty());
}

TEST_F(GuiListsUserBoxTest, ActionButtonSelectsAndFiresWithoutDrag) {
  box.AddUsers(Refs(users));
  ShowAt(box, 200, 300);
  // The rectangle is in list coordinates: row 2 covers y 50 to 74, and the click at (160, 60)
  // falls inside it.
  users[2]->buttonRect = QRect(150, 55, 20, 15);
  Grab(box);  // the list hits what its last paint drew
  TListUser* clicked = nullptr;
  QObject::connect(&box, &TNormalUserListBox::DestObjectButtonClick, [&](TListUser* user, int button) {
    clicked = user;
    EXPECT_EQ(button, 0);
  });
  ClickAt(box, QPoint(160, 60));
  EXPECT_EQ(clicked, users[2].get());
  EXPECT_EQ(box.DrawOptions().GetSelected(), users[2].get());
  EXPECT_EQ(drags, 0);
  // A plain press hands the selection to the drag handler.
  ClickAt(box, QPoint(10, 5));
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(lastDrag, (QList<TListUser*>{users[0].get()}));

  // A right click asks for a menu, except on an action button.
  users[0]->buttonRect = QRect(150, 20, 20, 15);  // row 0 is now 50 high
  // Paints again so that the new rectangle is the one hit.
  Grab(box);
  QMenu menu;
  int popups = 0;
  box.OnQueryPopupMenu.Set(&box, [&](int, int, QMenu*& m) { m = &menu; });
  // Counts the request in place of running the menu.
  services->RunPopupMenu = [&](QMenu*, const QPoint&) { ++popups; };
  ClickAt(box, QPoint(160, 25), Qt::RightButton);
  EXPECT_EQ(popups, 0);
  // Same height as the button but left of it, so the menu is asked for.
  ClickAt(box, QPoint(10, 25), Qt::RightButton);
  EXPECT_EQ(popups, 1);
}

TEST_F(GuiListsUserBoxTest, PressOnASelectedUserDefersTheChangeUntilNoDragFollows) {
  box.AddUsers(Refs(users));
  ShowAt(box, 200, 300);
  box.DrawOptions().SetAvatarSelBig(false);
  box.DrawOptions().SetCanMultiSelect(true);
  box.SetSel(0, 1);
  // Pressing a selected user keeps the whole selection for the drag.
  Press(box, QPoint(10, 30));
  // The press lands on row 1 alone, yet the drag is given all five selected users.
  EXPECT_EQ(lastDrag.size(), 5);
  EXPECT_EQ(box.SelectedUsers().size(), 5);
  // Released without moving: it becomes the only selection.
  QTest::mouseRelease(box.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
  EXPECT_EQ(box.SelectedUsers(), (QList<TListUser*>{users[1].get()}));
}

TEST_F(GuiListsUserBoxTest, HoverSetsHotRowAndHint) {
  box.AddUsers(Refs(users));
  users[1]->sign = QStringLiteral("busy day");
  ShowAt(box, 200, 300);
  MoveTo(box, QPoint(10, 30));
  EXPECT_EQ(box.DrawOptions().HotObject(), users[1].get());
  // The hint is the name, a CR LF pair and the user's sign.
  EXPECT_EQ(box.Hint(), QStringLiteral("Qian\r\nbusy day"));
  // The five rows end at y 125, so this point has no row; both the hot user and the hint are
  // cleared.
  MoveTo(box, QPoint(10, 290));
  EXPECT_EQ(box.DrawOptions().HotObject(), nullptr);
  EXPECT_TRUE(box.Hint().isEmpty());
}

TEST_F(GuiListsUserBoxTest, RowsPaintOnTheBaseColourWithTheirStateAndAScreenshot) {
  box.AddUsers(Refs(users));
  box.ShowAdminMark = true;
  // After the click the rows take 4 * 25 + 50 = 150 pixels, which leaves y 195 of the 200
  // uncovered.
  ShowAt(box, 200, 200);
  ClickAt(box, QPoint(10, 30));
  const QImage image = Grab(box);
  EXPECT_EQ(image.pixel(10, 12), TTestUser::kPlain);
  EXPECT_EQ(image.pixel(10, 40), TTestUser::kSelected);  // row 1, now 50 high
  EXPECT_EQ(image.pixel(190, 195), 0xFFFFFFFFu);         // below the rows: the palette's white
  EXPECT_EQ(users[1]->lastStruct.TextLeft, 18);
  EXPECT_TRUE(users[1]->lastStruct.Selected);
  SaveScreenshot(image, QStringLiteral("NormalUserListBox.png"));
  // A skin's background reaches the owner-drawn list; a colour set wins.
  box.setStyleSheet(QStringLiteral("quarv--TNormalUserListBox { background-color: #102030; }"));
  // Qt style sheets write the :: of a namespaced class as --, which lets the selector match this
  // box.
  EXPECT_EQ(Grab(box).pixel(190, 195), 0xFF102030u);
  box.SetColor(Qt::black);
  EXPECT_EQ(Grab(box).pixel(190, 195), 0xFF000000u);
}

TEST_F(GuiListsUserBoxTest, KeysSelectAsClicksDoAndTypeAheadFindsNames) {
  box.AddUsers(Refs(users));
  box.DrawOptions().SetCanMultiSelect(true);
  box.DrawOptions().SetAvatarSelBig(false);
  ShowAt(box, 200, 300);
  box.setFocus();
  // No row is current at first, so the first Down lands on row 0 and the second on row 1.
  QTest::keyClick(&box, Qt::Key_Down);
  QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_EQ(box.SelectedUsers(), (QList<TListUser*>{users[1].get()}));
  QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(box.SelectedUsers(), (QList<TListUser*>{users[1].get(), users[2].get()})) << "Shift extends";
  QTest::keyClick(&box, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(box.ItemIndex(), 3);
  EXPECT_EQ(box.SelectedUsers().size(), 2) << "Ctrl moves the current row alone";
  // Built by hand so that the event carries the text "z". Both Zhao in row 0 and Zhou in row 4
  // match; with row 3 current, Zhou is the one found.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
  QCoreApplication::sendEvent(&box, &typed);
  EXPECT_EQ(box.ItemIndex(), 4);
  EXPECT_EQ(box.SelectedUsers(), (QList<TListUser*>{users[4].get()}));
}

TEST_F(GuiListsUserBoxTest, OnlineCountAndMoveToTop) {
  TTestUser me(1, QStringLiteral("Me"), usHidden);
  TTestUser off(2, QStringLiteral("Away"), usOffline);
  // Makes the hidden user the current one. Of seven users six count as online: the offline one is
  // left out, the current one is not.
  services->CurrentUser = [&me] { return &me; };
  box.AddUsers(Refs(users));
  box.AddUser(&off);
  box.AddUser(&me);
  EXPECT_EQ(box.GetOnlineCount(), 6);
  // Id 103 is Li, users[3]. The current user comes next, ahead of the name order, in which Away
  // would precede Me.
  box.MoveUserToTop(103);
  EXPECT_EQ(box.ShownUsers()[0], users[3].get());
  EXPECT_EQ(box.ShownUsers()[1], &me);
  EXPECT_EQ(box.ShownUsers()[2], &off);  // the rest sorted by name
  box.RemoveUser(&me);
  EXPECT_FALSE(box.ContainsUser(&me));
  EXPECT_EQ(box.RowCount(), 6);
}

}  // namespace
}  // namespace quarv::test
