// The number picker: the contact filter, history entries and their call
// types, the answers, double adds, the filter and its clear button, drag
// and drop, a destroyed group, and the call-out window taking the numbers.

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ConfToolsTest.h"
#include "quarv/ConfSipCallFrm.h"
#include "quarv/ConfSipCallSelectUserFrm.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SearchSelUsersTree.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SipPhoneList.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv::conftoolstest {
namespace {

// SetUp creates the group with this id and the destroyed-group test names it in its message, so
// the two must match.
constexpr int64_t kFriendsId = 61;

class ConfSipCallPicker : public ConfToolsTest {
 protected:
  // The base SetUp logs in and makes Bob and Carol, so it has to run before their numbers are
  // filled in. The logged-in user gets no number here, which the drag test relies on.
  void SetUp() override {
    ConfToolsTest::SetUp();
    // The picker takes its contact tree from this factory, so it is set before a form is made. The
    // casts to TSearchSelUsersTree in the tests hold because of it.
    m_services->CreateSelUsersTree = &TSearchSelUsersTree::Create;
    bob->BaseInfo().Mobile = QStringLiteral("13800000002");
    bob->BaseInfo().Telephone = QStringLiteral("010-62000002");
    // Carol has a mobile number but no telephone number. That makes her the contact Add refuses,
    // while Bob, who has both, is accepted.
    carol->BaseInfo().Mobile = QStringLiteral("13800000003");
    friends = appcoretest::NewFriendGroup(*m_app, kFriendsId, QStringLiteral("Team"));
    friends->RefUserList().Add(bob);
    friends->RefUserList().Add(carol);
    TUserDB* db = m_app->MyUserDB();
    ASSERT_NE(db, nullptr);
    // The third argument decides the order on the history page: Gate with 3.0 is listed before
    // Desk with 2.0.
    db->ConfSipCallHistoriesTable().Save(QStringLiteral("555"), QStringLiteral("Desk"), 2.0, kSipCallTypeSip);
    db->ConfSipCallHistoriesTable().Save(QStringLiteral("9001"), QStringLiteral("Gate"), 3.0,
                                         kSipCallTypeH323);
    owner = std::make_unique<QWidget>();
  }
  void TearDown() override {
    // The form goes before its owner. A test that has already deleted it leaves the QPointer null,
    // and deleting null does nothing.
    delete form.data();
    owner.reset();
    ConfToolsTest::TearDown();
  }

  // Shows the picker without a modal loop, so the test keeps control. It also sets form, which the
  // helpers below dereference, so a test using them calls this first.
  TConfSipCallSelectUserForm& Open() {
    form = CreateForm<TConfSipCallSelectUserForm>(owner.get());
    form->show();
    form->frmSelUsers->Tree()->ExpandAll();
    QCoreApplication::processEvents();
    return *form;
  }
  // Selects the user's node in the tree, as a press would.
  void SelectInTree(TUser* user) {
    TIMSearchTreeView* tree = static_cast<TSearchSelUsersTree*>(form->frmSelUsers->Tree())->Tree();
    tree->SelectNode(tree->FindNode(user));
    // The action states are brought up to date by hand, because the tests check them straight
    // after selecting.
    form->UpdateActions();
  }
  TNormalUserListBox& Chosen() { return *form->frmSelUsers->ListBox(); }
  // Gives each collected phone as number, name and call type, so one comparison covers content and
  // order: the Gate entry reads "9001|Gate|3".
  QStringList Collected() {
    TSipPhoneList phones;
    form->CollectPhones(phones);
    QStringList rows;
    for (int i = 0; i < phones.Count(); ++i)
      rows << QStringLiteral("%1|%2|%3")
                  .arg(phones.Item(i)->PhoneNumber(), phones.Item(i)->DisplayName())
                  .arg(phones.Item(i)->SipCallType);
    return rows;
  }

  TFriendGroup* friends = nullptr;
  std::unique_ptr<QWidget> owner;
  QPointer<TConfSipCallSelectUserForm> form;
};

TEST_F(ConfSipCallPicker, ContactsNeedBothNumbersAndAreAddedOnce) {
  Open();
  SelectInTree(carol);
  EXPECT_FALSE(form->frmSelUsers->acAddUser->isEnabled());
  // Called directly, past the disabled action, to show that AddExecute applies the contact filter
  // itself.
  form->AddExecute();
  EXPECT_EQ(Chosen().AllUsers().size(), 0);
  SelectInTree(bob);
  EXPECT_TRUE(form->frmSelUsers->acAddUser->isEnabled());
  form->frmSelUsers->btnAdd->click();
  // Bob is still selected in the tree, so this second add meets a user who is already chosen and
  // the count stays at 1.
  form->AddExecute();
  EXPECT_EQ(Chosen().AllUsers().size(), 1);
  EXPECT_FALSE(form->frmSelUsers->acAddUser->isEnabled());
  // A contact is called on its telephone number, with no call type.
  EXPECT_EQ(Collected(), QStringList{QStringLiteral("010-62000002|Bob|0")});
}

TEST_F(ConfSipCallPicker, HistoryEntriesKeepTheirNumbersAndCallTypes) {
  Open();
  EXPECT_TRUE(form->lbHistory->isHidden());
  form->btnFromHistory->click();
  EXPECT_EQ(form->Page(), 1);
  EXPECT_FALSE(form->lbHistory->isHidden());
  EXPECT_TRUE(form->frmSelUsers->pnlTreeView->isHidden());
  ASSERT_EQ(form->lbHistory->GetShownCount(), 2);
  // Newest first.
  EXPECT_EQ(form->lbHistory->AllUsers().at(0)->GetDisplayName(), QStringLiteral("Gate"));
  // An entry shown from the history does not become one of the application's users: looking up its
  // number there finds nobody.
  EXPECT_EQ(m_app->AllUsers().FindUserByPhoneNumber(QStringLiteral("555")), nullptr);
  EXPECT_FALSE(form->frmSelUsers->acAddUser->isEnabled());
  // The range includes both ends, so rows 0 and 1, Gate and Desk, are both selected.
  form->lbHistory->SetSel(0, 1);
  form->UpdateActions();
  EXPECT_TRUE(form->frmSelUsers->acAddUser->isEnabled());
  form->frmSelUsers->btnAdd->click();
  form->AddExecute();
  EXPECT_EQ(Collected(), (QStringList{QStringLiteral("9001|Gate|3"), QStringLiteral("555|Desk|2")}));
  EXPECT_EQ(Chosen().GetShownCount(), 2);
  // Remove takes the selected entries out.
  Chosen().SetSel(0, 1);
  form->UpdateActions();
  form->frmSelUsers->acDelUser->trigger();
  EXPECT_EQ(Collected(), QStringList{});
  // Picked by keyboard: the typed name selects its entry, and Add follows.
  form->lbHistory->DrawOptions().ClearSelection();
  form->UpdateActions();
  ASSERT_FALSE(form->frmSelUsers->acAddUser->isEnabled());
  form->lbHistory->setFocus();
  // "De" fits Desk but not Gate, so one entry is selected and the final list holds 555 alone.
  QTest::keyClicks(form->lbHistory, QStringLiteral("De"));
  // UpdateActions is not called here: handling the pending events must be enough to enable Add.
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->frmSelUsers->acAddUser->isEnabled());
  form->frmSelUsers->acAddUser->trigger();
  EXPECT_EQ(Collected(), QStringList{QStringLiteral("555|Desk|2")});
}

TEST_F(ConfSipCallPicker, TheFilterExpandsAndTheClearButtonFollows) {
  Open();
  QToolButton* clear = form->frmSelUsers->btnClearFilter;
  EXPECT_FALSE(clear->isEnabled());
  form->frmSelUsers->edtFilter->setText(QStringLiteral("bo"));
  EXPECT_TRUE(clear->isEnabled());
  EXPECT_FALSE(clear->toolTip().isEmpty());
  clear->click();
  EXPECT_EQ(form->frmSelUsers->edtFilter->text(), QString());
  EXPECT_FALSE(clear->isEnabled());
  // The tool tip is there only while the button can be used, so it has to go together with the
  // filter text.
  EXPECT_TRUE(clear->toolTip().isEmpty());
}

TEST_F(ConfSipCallPicker, DragAndDropAndADestroyedGroup) {
  Open();
  TSelUsersFrame& frame = *form->frmSelUsers;
  // Only users with a number may be dragged out of the tree.
  EXPECT_TRUE(frame.QueryTreeDrag({bob}));
  // Dragging asks for less than Add does: Carol's mobile number alone is enough here, although the
  // Add action refuses her.
  EXPECT_TRUE(frame.QueryTreeDrag({carol}));
  EXPECT_FALSE(frame.QueryTreeDrag({me}));
  // The arguments are the target, the users and the source. Tree to list adds Bob; the reverse
  // drop below takes him out again.
  frame.DropBMPTargetDrop(&Chosen(), {bob}, frame.Tree());
  EXPECT_EQ(Chosen().AllUsers().size(), 1);
  Chosen().SetSel(0, 1);
  frame.DropBMPTargetDrop(frame.Tree()->Widget(), {bob}, &Chosen());
  EXPECT_EQ(Chosen().AllUsers().size(), 0);
  // The group's node leaves the tree with the group.
  const QStringList before = static_cast<TSearchSelUsersTree*>(frame.Tree())->Tree()->NodeTexts();
  EXPECT_TRUE(before.contains(QStringLiteral("Team")));
  TGroupDestroyedMsg destroyed;
  destroyed.GroupType = gtFriendGroup;
  destroyed.GroupID = kFriendsId;
  // The tree is read right after Send with no event processing between, so the node must be gone
  // by the time Send returns.
  WindowCtx().Bus().Send(destroyed);
  EXPECT_FALSE(
      static_cast<TSearchSelUsersTree*>(frame.Tree())->Tree()->NodeTexts().contains(QStringLiteral("Team")));
}

TEST_F(ConfSipCallPicker, TheCallOutWindowTakesThePickedNumbers) {
  auto* callOut = TConfSipCallForm::ShowForm(owner.get());
  // This puts 555 in the call-out list as an H323 number before the picker opens. The history
  // holds the same number as a SIP entry, which sets up the duplicate case below.
  callOut->edtPhoneNumber->setText(QStringLiteral("555"));
  callOut->btnAdd->click();
  // Cancel: nothing joins.
  QTimer::singleShot(0, qApp, [] {
    auto* picker = TQuarvVclfn::FindForm<TConfSipCallSelectUserForm>();
    ASSERT_NE(picker, nullptr);
    picker->btnCancel->click();
  });
  callOut->btnContacts->click();
  EXPECT_EQ(callOut->PhoneList().Count(), 1);
  // OK with nothing selected: true, nothing added.
  TSipPhoneList none;
  QTimer::singleShot(0, qApp, [] { TQuarvVclfn::FindForm<TConfSipCallSelectUserForm>()->btnOk->click(); });
  EXPECT_TRUE(TConfSipCallSelectUserForm::Execute(callOut, none));
  EXPECT_EQ(none.Count(), 0);
  // OK with the history: the number already listed is not added again.
  QTimer::singleShot(0, qApp, [] {
    auto* picker = TQuarvVclfn::FindForm<TConfSipCallSelectUserForm>();
    picker->btnFromHistory->click();
    picker->lbHistory->SetSel(0, 1);
    picker->AddExecute();
    picker->btnOk->click();
  });
  callOut->btnContacts->click();
  // The number alone decides what counts as a duplicate: 555 keeps its H323 type and its own name
  // although the history offered it as Desk over SIP. Gate is new and brings its own type.
  EXPECT_EQ(callOut->Phones(),
            (QStringList{QStringLiteral("H323: 555(555)|") + callOut->ResStatusIdle.Text(),
                         QStringLiteral("H323: Gate(9001)|") + callOut->ResStatusIdle.Text()}));
  // A contact has no protocol of its own: it is called on the window's.
  callOut->rbSIP->setChecked(true);
  QTimer::singleShot(0, qApp, [this] {
    auto* picker = TQuarvVclfn::FindForm<TConfSipCallSelectUserForm>();
    TIMSearchTreeView* tree = static_cast<TSearchSelUsersTree*>(picker->frmSelUsers->Tree())->Tree();
    picker->frmSelUsers->Tree()->ExpandAll();
    tree->SelectNode(tree->FindNode(bob));
    picker->AddExecute();
    picker->btnOk->click();
  });
  callOut->btnContacts->click();
  ASSERT_EQ(callOut->PhoneList().Count(), 3);
  EXPECT_EQ(callOut->PhoneList().Item(2)->PhoneNumber(), QStringLiteral("010-62000002"));
  EXPECT_EQ(callOut->PhoneList().Item(2)->SipCallType, kSipCallTypeSip);
  delete callOut;
}

TEST_F(ConfSipCallPicker, IsTranslatedSkinnedAndLooksFinished) {
  for (const int page : {0, 1})
    SaveScreenshots(
        page == 0 ? QStringLiteral("sipcall/ConfSipCallSelectUserForm-contacts")
                  : QStringLiteral("sipcall/ConfSipCallSelectUserForm-history"),
        [&]() -> QWidget* {
          // Runs once for each skin and language. The closing function has deleted the previous
          // form by then, so each picture shows a newly built one.
          Open();
          SelectInTree(bob);
          form->AddExecute();
          form->ShowPage(page);
          if (page == 1) {
            // The history picks join Bob in the chosen list, so this page's picture shows both
            // kinds of entry.
            form->lbHistory->SetSel(0, 1);
            form->AddExecute();
          }
          EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
          // Chinese text is expected in the other language, so leftovers are looked for only when
          // English is in force.
          if (Translator().FileName().contains(QStringLiteral("en_us"))) {
            EXPECT_EQ(palvotest::HanTexts(form), QStringList());
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Add Phone Numbers"));
          }
          return form;
        },
        [](QWidget* window) { delete window; });
}

}  // namespace
}  // namespace quarv::conftoolstest
