/*
 * Lets the user pick one phone contact from the friend groups in a modal dialog. Execute drives
 * it: it creates the form, shows it, reads the chosen row and deletes the form. The constructor
 * fills the list once from the shared window context, so contacts added while the dialog is open
 * do not appear. A bus listener closes the dialog when its owner is about to be destroyed.
 */
#include "quarv/PhoneAddFriendToFrm.h"

#include <QLabel>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/FriendGroup.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserList.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {
constexpr int kListBorder = 8;
// The account type of a contact that is only a name and numbers.
constexpr int kPhoneContactType = 3;
}  // namespace

TPhoneAddFriendToForm::TPhoneAddFriendToForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("PhoneAddFriendToForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOkCancel);
  resize(kClientWidth, kClientHeight + kBarHeight);

  lblHeading = new QLabel(pnlBkClient);
  lblHeading->setObjectName(QStringLiteral("lblHeading"));
  lbUsers = new TNormalUserListBox(pnlBkClient);
  lbUsers->setObjectName(QStringLiteral("lbUsers"));
  lbUsers->DrawOptions().SetAvatarSize(aseSmall);
  lbUsers->DrawOptions().SetAvatarSelBig(false);
  lbUsers->DrawOptions().SetShowFreshText(true);
  lbUsers->DrawOptions().SetCanMultiSelect(false);
  lbUsers->DrawOptions().CanFlashShow = false;
  lbUsers->SetDrawDestObjectButtons(false);
  lbUsers->FilterSet |= cfeShowPhoneFriend;
  lbUsers->SetBorderStyle(bsNone);
  lblHeading->setBuddy(lbUsers);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(kListBorder, kListBorder, kListBorder, kListBorder);
  layout->setSpacing(kListBorder);
  layout->addWidget(lblHeading);
  layout->addWidget(lbUsers, 1);
  // A double click with no contact selected must not press OK.
  connect(lbUsers, &TNormalUserListBox::DblClick, this, [this] {
    if (SelectedUser() != nullptr) btnOk->click();
  });
  connect(lbUsers, &TNormalUserListBox::RowActivated, this, [this] { btnOk->click(); });

  FillUsers();
  WindowCtx().Bus().AddListener(this, &TPhoneAddFriendToForm::OnOwnerDestroying);
}

// The bus holds a callback on this object, so it has to go before the form does.
TPhoneAddFriendToForm::~TPhoneAddFriendToForm() { WindowCtx().Bus().RemoveListener(this); }

void TPhoneAddFriendToForm::Translate() {
  setWindowTitle(QStringLiteral("添加到联系人"));
  lblHeading->setText(QStringLiteral("请选择需要添加到的联系人："));
  lbUsers->setAccessibleName(QStringLiteral("电话联系人"));
  TBaseDialogForm::Translate();
}

void TPhoneAddFriendToForm::FillUsers() {
  lbUsers->BeginUpdate();
  lbUsers->Clear();
  const TRefFriendGroupList& groups = WindowCtx().MyFriendGroups();
  for (int g = 0; g < groups.GetCount(); ++g) {
    const TRefUserList& users = groups.GetItem(g)->RefUserList();
    for (int i = 0; i < users.GetCount(); ++i) {
      TUser* user = users.GetItem(i);
      // A contact can sit in two groups; the ContainsUser test gives it one row.
      if (user->AccountType() == kPhoneContactType && !lbUsers->ContainsUser(user)) lbUsers->AddUser(user);
    }
  }
  lbUsers->EndUpdate();
}

// Null when nothing is selected, and also when the selected row is not a user.
TUser* TPhoneAddFriendToForm::SelectedUser() const {
  return dynamic_cast<TUser*>(lbUsers->DrawOptions().GetSelected());
}

bool TPhoneAddFriendToForm::CanApply() {
  if (SelectedUser() != nullptr) return true;
  SkinObject().ShowInfo(this, ResSelectNeedAddFriend.Text());
  lbUsers->setFocus();
  return false;
}

void TPhoneAddFriendToForm::OnOwnerDestroying(TUIOwnerComponentDestroyingMsg& msg) {
  // parent() is null for a form without an owner, so a message with a null component would match
  // it without the first test.
  if (msg.OwnerComponent != nullptr && msg.OwnerComponent == parent()) Close();
}

// Sets user to the chosen contact on OK and to null on cancel. The selection is read before the
// form, which owns the list box, is deleted.
bool TPhoneAddFriendToForm::Execute(QWidget* owner, TUser*& user) {
  TPhoneAddFriendToForm* form = CreateForm<TPhoneAddFriendToForm>(owner);
  const bool ok = form->ShowModal() == mrOk;
  user = ok ? form->SelectedUser() : nullptr;
  delete form;
  return ok;
}

QUARV_REGISTER_FORM_CLASS(TPhoneAddFriendToForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TPhoneAddFriendToForm>(owner);
});

}  // namespace quarv
