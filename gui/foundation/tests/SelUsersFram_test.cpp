/*
 * Drives the user-picking frame, the dialogs that host it and a text-input dialog through their
 * own actions and buttons, with a scripted tree in place of a real one. A test puts objects into
 * tree->selected, calls alSelUsersUpdate so that the actions re-evaluate, triggers acAddUser or
 * acDelUser, and reads the result from the frame's list box. Notices meant for the user are
 * collected in messages. Dialog cases queue their answer before opening the dialog, because the
 * opening call returns only after it has closed.
 */
#include "quarv/SelUsersFram.h"

#include <QTimer>

#include "GuiListsTestSupport.h"
#include "SelUsersTestSupport.h"
#include "quarv/AddUsersFrm.h"
#include "quarv/BaseDrawTreeView.h"
#include "quarv/ConfAddUsersFrm.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"

namespace quarv::test {
namespace {

class GuiListsSelUsersTest : public GuiListsTest, public TPickerWorld {
 protected:
  // accountTypes is a bit mask. The default sets bit 1 (value 2), which admits members and leaves
  // guests out.
  std::unique_ptr<TSelUsersFrame> MakeFrame(bool multiSelect = true, unsigned accountTypes = 1u << 1) {
    auto frame = std::unique_ptr<TSelUsersFrame>(
        CreateFrame<TSelUsersFrame>(nullptr, nullptr, false, accountTypes, multiSelect));
    frame->resize(500, 300);
    return frame;
  }
  // The update has to follow the new selection: QAction::trigger does nothing on a disabled
  // action, so a stale state would turn the next add into a silent no-op.
  void Select(QList<TDrawObject*> objects, TSelUsersFrame& frame) {
    tree->selected = std::move(objects);
    frame.alSelUsersUpdate();
  }
};

TEST_F(GuiListsSelUsersTest, MaximumCountAddsUpToTheLimitAndReportsOnce) {
  auto frame = MakeFrame();
  frame->MaxCount = 6;
  Select({users[0].get(), users[1].get(), users[2].get(), users[3].get(), users[4].get()}, *frame);
  frame->acAddUser->trigger();
  ASSERT_EQ(frame->GetSelCount(), 5);
  // Five users are in and the limit is 6, so one place is left. users[6], from the group, takes
  // it; the next candidate hits the limit, and users[5], selected after the group, stays out.
  Select({pubGroup.get(), users[5].get()}, *frame);
  frame->acAddUser->trigger();
  EXPECT_EQ(frame->GetSelCount(), 6);
  EXPECT_TRUE(frame->ListBox()->ContainsUser(users[6].get()));
  EXPECT_FALSE(frame->ListBox()->ContainsUser(users[5].get()));  // the stop ends the whole operation
  // One notice for the whole operation, however many candidates were left over.
  EXPECT_EQ(messages, QStringList{QStringLiteral("最多可以选择 6 位联系人。")});
}

TEST_F(GuiListsSelUsersTest, SingleSelectReplacesTheChosenUser) {
  auto frame = MakeFrame(false);
  Select({users[0].get()}, *frame);
  frame->acAddUser->trigger();
  // In single-select mode a second add swaps the user instead of extending the list.
  Select({users[1].get()}, *frame);
  frame->acAddUser->trigger();
  // Filled beforehand with a user who was never chosen, to show that GetSelUsers discards old
  // content. Its return value is the count.
  QList<TListUser*> chosen{users[5].get()};
  EXPECT_EQ(frame->GetSelUsers(chosen), 1);
  EXPECT_EQ(chosen, (QList<TListUser*>{users[1].get()})) << "the caller's list is replaced";
}

TEST_F(GuiListsSelUsersTest, TitlesAreBoldInTheFrameFontAndTheFilterHasAPlaceholder) {
  auto frame = MakeFrame();
  // Size and family are compared with the frame's own font rather than fixed values, so the check
  // holds under any application font.
  for (QLabel* title : {frame->pnlLeftTitle, frame->pnlRightTitle}) {
    EXPECT_TRUE(title->font().bold()) << title->objectName().toStdString();
    EXPECT_EQ(title->font().pointSizeF(), frame->font().pointSizeF());
    EXPECT_EQ(title->font().family(), frame->font().family());
  }
  EXPECT_FALSE(frame->edtFilter->placeholderText().isEmpty());
}

TEST_F(GuiListsSelUsersTest, FiltersAndAccountTypesSkipUsersSilently) {
  auto frame = MakeFrame();
  frame->SetUserFilter(TSelUsersFrame::kFilterMobile | TSelUsersFrame::kFilterTelephone);
  // Of these three just users[2] passes with both flags set. The other two are dropped without a
  // notice.
  Select({users[0].get(), users[1].get(), users[2].get()}, *frame);
  frame->acAddUser->trigger();
  EXPECT_EQ(frame->ListBox()->AllUsers(), (QList<TListUser*>{users[2].get()}));
  // Zero switches the contact filter off, but the account types given at construction still apply.
  // users[2], chosen earlier, stays in place and the new member is appended.
  frame->SetUserFilter(0);
  Select({friends.get()}, *frame);  // a member and a guest, guests not allowed
  frame->acAddUser->trigger();
  EXPECT_EQ(frame->ListBox()->AllUsers(), (QList<TListUser*>{users[2].get(), users[0].get()}));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GuiListsSelUsersTest, AddActionFollowsTheSelectionAndTheFilterFlags) {
  auto frame = MakeFrame();
  // Nothing is selected in the tree yet, so there is nothing to add.
  EXPECT_FALSE(frame->acAddUser->isEnabled());
  frame->SetUserFilter(TSelUsersFrame::kFilterAnyUser);
  Select({users[0].get()}, *frame);
  EXPECT_TRUE(frame->acAddUser->isEnabled());
  frame->acAddUser->trigger();
  EXPECT_FALSE(frame->acAddUser->isEnabled());  // already chosen
  frame->SetUserFilter(TSelUsersFrame::kFilterMobile);
  Select({users[3].get()}, *frame);
  EXPECT_FALSE(frame->acAddUser->isEnabled());  // no mobile number
  // One acceptable object is enough to enable the action: users[3] still fails the filter, but the
  // group beside it counts.
  Select({users[3].get(), pubGroup.get()}, *frame);
  EXPECT_TRUE(frame->acAddUser->isEnabled());  // a group with children
}

TEST_F(GuiListsSelUsersTest, FixedUsersCannotBeRemoved) {
  auto frame = MakeFrame();
  frame->AddFixedUser(users[0].get());
  // The repeat is deliberate: the final list holds this user once.
  frame->AddFixedUser(users[0].get());
  Select({users[1].get()}, *frame);
  frame->acAddUser->trigger();
  TNormalUserListBox& list = *frame->ListBox();
  list.DrawOptions().SetSelected(users[0].get());
  // alSelUsersUpdate also re-evaluates the remove action, this time from the list's selection
  // instead of the tree's.
  frame->alSelUsersUpdate();
  EXPECT_FALSE(frame->acDelUser->isEnabled());
  list.DrawOptions().Select(users[1].get());
  frame->alSelUsersUpdate();
  // An ASSERT, because triggering a disabled action would do nothing and the list check below
  // would then mislead.
  ASSERT_TRUE(frame->acDelUser->isEnabled());
  frame->acDelUser->trigger();
  EXPECT_EQ(list.AllUsers(), (QList<TListUser*>{users[0].get()}));
}

TEST_F(GuiListsSelUsersTest, DropsAddToTheListAndRemoveWhenDraggedBackToTheTree) {
  auto frame = MakeFrame();
  // The arguments are the widget dropped on, the dragged objects and the source of the drag.
  // Dropping on the list adds both users without any tree selection.
  frame->DropBMPTargetDrop(frame->ListBox()->viewport(), {users[3].get(), users[4].get()}, tree->view);
  EXPECT_EQ(frame->GetSelCount(), 2);
  // Selected in the list before both of the following drops, so the source is the one thing that
  // differs between them: from the tree nothing happens, from the list the user is removed.
  frame->ListBox()->DrawOptions().SetSelected(users[3].get());
  frame->DropBMPTargetDrop(tree->view->viewport(), {users[3].get()},
                           tree->view);  // not from the list: nothing
  EXPECT_EQ(frame->GetSelCount(), 2);
  frame->DropBMPTargetDrop(tree->view->viewport(), {users[3].get()}, frame->ListBox());
  EXPECT_EQ(frame->ListBox()->AllUsers(), (QList<TListUser*>{users[4].get()}));

  frame->SetUserFilter(TSelUsersFrame::kFilterTelephone);
  // A drag may start if at least one object passes the filter: users[1] alone does not, but
  // together with users[2] the drag is allowed.
  EXPECT_FALSE(tree->OnQueryDrag({users[1].get()}));
  EXPECT_TRUE(tree->OnQueryDrag({users[1].get(), users[2].get()}));
}

TEST_F(GuiListsSelUsersTest, FilterEditDrivesTheTreeAndTheClearButton) {
  auto frame = MakeFrame();
  EXPECT_FALSE(frame->btnClearFilter->isEnabled());
  // Typing passes the text to the tree, expands the first root and enables the clear button.
  // Clearing goes back through the same edit, so the button disables itself again.
  frame->edtFilter->setText(QStringLiteral("User"));
  EXPECT_EQ(tree->filter, QStringLiteral("User"));
  EXPECT_TRUE(tree->view->Roots().Item(0)->Expanded());
  EXPECT_TRUE(frame->btnClearFilter->isEnabled());
  EXPECT_EQ(frame->btnClearFilter->toolTip(), QStringLiteral("清空"));
  frame->btnClearFilter->click();
  EXPECT_TRUE(frame->edtFilter->text().isEmpty());
  EXPECT_FALSE(frame->btnClearFilter->isEnabled());
}

TEST_F(GuiListsSelUsersTest, BusMessagesRemoveNodesOfDeletedGroupsAndUsers) {
  auto frame = MakeFrame();
  // Takes user 207 out of group 7, which keeps three nodes.
  frame->GroupUserDeleted(TSelGroup::gkPubGroup, 7, 207);
  EXPECT_EQ(tree->view->Roots().Item(0)->Children.Count(), 3);
  // The same message for a friend group is ignored, and that root keeps its two children.
  frame->GroupUserDeleted(TSelGroup::gkFriendGroup, 8, 200);  // only public groups
  EXPECT_EQ(tree->view->Roots().Item(1)->Children.Count(), 2);
  // Destroying the group removes its node with whatever is left below it, so one root remains.
  frame->GroupDestroyed(TSelGroup::gkPubGroup, 7);
  EXPECT_EQ(tree->view->FindNode(pubGroup.get()), nullptr);
  EXPECT_EQ(tree->view->Roots().Count(), 1);
}

TEST_F(GuiListsSelUsersTest, HalvesTheWidthAndSavesAScreenshot) {
  auto frame = MakeFrame();
  Select({users[1].get(), users[2].get(), pubGroup.get()}, *frame);
  frame->acAddUser->trigger();
  tree->view->ExpandAll();
  frame->show();
  frame->resize(600, 320);
  // The layout hands out its final widths while events are processed; measuring before that would
  // read old sizes.
  QCoreApplication::processEvents();
  // The two sides share what the button column leaves: a column of 40 pixels, for example, would
  // give (600 - 40) / 2 = 280.
  EXPECT_EQ(frame->pnlAllUsers->width(), (600 - frame->pnlButtons->width()) / 2);
  EXPECT_TRUE(tree->options.MultiSelect);
  EXPECT_EQ(skinseam::Section(frame->pnlAllUsers), QStringLiteral("CHECKBOX"));
  EXPECT_EQ(skinseam::Section(frame->pnlListBox), QStringLiteral("BORDERPANEL"));
  EXPECT_EQ(skinseam::Section(frame->btnAdd), QStringLiteral("BUTTON"));
  SaveScreenshot(frame->grab().toImage(), QStringLiteral("SelUsersFrame.png"));
}

TEST_F(GuiListsSelUsersTest, FrameWithoutATreeIsAFault) {
  // The frame asks this factory for its tree while it is being constructed, so the fault surfaces
  // in the constructor and no half-built frame is left behind.
  services->CreateSelUsersTree = nullptr;
  EXPECT_THROW(TSelUsersFrame(nullptr, nullptr, false, 2, true), EAssertionFailed);
}

// Answers the next modal dialog of class T from inside its loop.
template <class T>
void WhenShown(std::function<void(T*)> answer) {
  // The timer fires on the next pass of an event loop, which is the dialog's modal loop, so this
  // has to be queued before the blocking call. T must be the class of the dialog opened next, or
  // the answer is not run. The answer is captured by value because this function has returned by
  // then.
  QTimer::singleShot(0, [answer] {
    if (T* form = TQuarvVclfn::FindForm<T>()) answer(form);
  });
}

TEST_F(GuiListsSelUsersTest, SelectUsersCopiesTheChosenUsersOnOk) {
  QWidget owner;
  owner.show();
  QList<TListUser*> result;
  WhenShown<TConfAddUsersForm>([this](TConfAddUsersForm* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("邀请"));
    // Selection, update and trigger happen inside the modal loop, in the same order as in the
    // fixture's Select.
    tree->selected = {users[4].get()};
    form->SelUsersFrame()->alSelUsersUpdate();
    form->SelUsersFrame()->acAddUser->trigger();
    form->btnOk->click();
  });
  EXPECT_TRUE(
      TAddUsersForm::SelectUsers<TConfAddUsersForm>(&owner, result, false, 0, 2, QStringLiteral("邀请")));
  EXPECT_EQ(result, (QList<TListUser*>{users[4].get()}));
  // Cancel makes the call return false and leaves the earlier result alone, so the list still
  // holds one user.
  WhenShown<TAddUsersForm>([](TAddUsersForm* form) { form->btnCancel->click(); });
  EXPECT_FALSE(TAddUsersForm::SelectUsers(&owner, result, false, 0, 2));
  EXPECT_EQ(result.size(), 1);
  // Announcing the owner's destruction while the dialog is open ends it like a cancel, so the call
  // does not wait for a user whose window is going away.
  WhenShown<TAddUsersForm>([&owner](TAddUsersForm*) { TAddUsersForm::OwnerComponentDestroying(&owner); });
  EXPECT_FALSE(TAddUsersForm::SelectUsers(&owner, result, false, 0, 2));
  // The conference variant also ends when the conference main form goes, again with false.
  WhenShown<TConfAddUsersForm>([](TConfAddUsersForm*) { TAddUsersForm::ConfMainFormDestroyed(); });
  EXPECT_FALSE(TAddUsersForm::SelectUsers<TConfAddUsersForm>(&owner, result, false, 0, 2));
  EXPECT_EQ(result.size(), 1);
  // A null owner is a fault raised before any dialog could wait, so no answer is queued here.
  EXPECT_THROW(TAddUsersForm::SelectUsers(nullptr, result, false, 0, 2), EAssertionFailed);
}

TEST_F(GuiListsSelUsersTest, InputQueryRefusesBlanksOnlyWithAnEmptyMessage) {
  QWidget owner;
  // The query is opened for a child widget rather than for the window itself; the last dialog
  // below relies on that difference.
  auto* child = new QWidget(&owner);
  owner.show();
  QString value = QStringLiteral("old");
  WhenShown<TInputQueryForm>([](TInputQueryForm* form) {
    EXPECT_EQ(form->edtValue->text(), QStringLiteral("old"));
    EXPECT_EQ(form->edtValue->maxLength(), 10);
    form->edtValue->setText(QStringLiteral("   "));
    // Blanks count as empty when a message is given: the message is shown and the dialog stays
    // open for another try.
    form->btnOk->click();  // refused
    EXPECT_TRUE(form->isVisible());
    // Eleven characters against a limit of 10: the edit drops the trailing space, and trimming
    // removes the two leading ones, leaving "New name".
    form->edtValue->setText(QStringLiteral("  New name "));
    form->btnOk->click();
  });
  EXPECT_TRUE(TInputQueryForm::InputQuery(child, QStringLiteral("Rename"), QStringLiteral("Name:"), 10,
                                          QStringLiteral("Please enter a name."), value));
  EXPECT_EQ(value, QStringLiteral("New name"));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter a name.")});

  // With an empty message the same blanks are accepted, and the trimmed value comes back empty.
  WhenShown<TInputQueryForm>([](TInputQueryForm* form) {
    form->edtValue->setText(QStringLiteral("   "));
    form->btnOk->click();
  });
  EXPECT_TRUE(TInputQueryForm::InputQuery(child, QStringLiteral("Rename"), QString(), 0, QString(), value));
  EXPECT_TRUE(value.isEmpty());
  // The query belongs to child, yet announcing the destruction of the window that contains it is
  // enough to close the dialog.
  WhenShown<TInputQueryForm>(
      [&owner](TInputQueryForm*) { TInputQueryForm::OwnerComponentDestroying(&owner); });
  // Set just before the call, to show that a dialog closed this way returns false and leaves the
  // caller's value untouched.
  value = QStringLiteral("kept");
  EXPECT_FALSE(TInputQueryForm::InputQuery(child, QString(), QString(), 0, QString(), value));
  EXPECT_EQ(value, QStringLiteral("kept"));
  EXPECT_THROW(TInputQueryForm::InputQuery(nullptr, QString(), QString(), 0, QString(), value),
               EAssertionFailed);
}

}  // namespace
}  // namespace quarv::test
