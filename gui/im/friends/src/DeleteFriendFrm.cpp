/*
 * Asks for confirmation before a friend is deleted: a modal dialog with OK and Cancel that lists
 * the user in question and deletes nobody itself. Execute is the whole path: it builds the form,
 * hands the user over through SetUser, runs the dialog and turns its result into a bool for the
 * caller to act on. A click on the listed user opens his info window through the form openers.
 */
#include "quarv/DeleteFriendFrm.h"

#include <QLabel>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/User.h"

namespace quarv {

namespace {
// Around the prompt and the list.
constexpr int kBorder = 16;
}  // namespace

TDeleteFriendForm::TDeleteFriendForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("DeleteFriendForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOkCancel);
  resize(kClientWidth, kClientHeight + kBarHeight);

  lblPrompt = new QLabel(pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setWordWrap(true);
  lbUsers = new TNormalUserListBox(pnlBkClient);
  lbUsers->setObjectName(QStringLiteral("lbUsers"));
  lbUsers->DrawOptions().SetAvatarSize(aseBig);
  lbUsers->SetDrawDestObjectButtons(false);
  lbUsers->SetBorderStyle(bsSingle);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder / 2);
  layout->setSpacing(kBorder / 2);
  layout->addWidget(lblPrompt);
  layout->addWidget(lbUsers, 1);
  lblPrompt->setBuddy(lbUsers);

  // The opener is looked up at each click, so the click does nothing while no opener is installed
  // or no user is selected.
  connect(lbUsers, &TNormalUserListBox::Click, this, [this] {
    auto* user = dynamic_cast<TUser*>(lbUsers->DrawOptions().GetSelected());
    if (user == nullptr) return;
    if (TFormOpeners* openers = GuiServices().Get<TFormOpeners>(); openers && openers->ShowUserInfo)
      openers->ShowUserInfo(user);
  });
}

TDeleteFriendForm::~TDeleteFriendForm() = default;

void TDeleteFriendForm::Translate() {
  setWindowTitle(QStringLiteral("删除好友"));
  lblPrompt->setText(QStringLiteral("您确定要删除以下联系人吗？"));
  lbUsers->setAccessibleName(QStringLiteral("要删除的联系人"));
  TBaseDialogForm::Translate();
}

// Clears first, so a second call replaces the user; null leaves the list empty.
void TDeleteFriendForm::SetUser(TUser* user) {
  lbUsers->Clear();
  if (user != nullptr) lbUsers->AddUser(user);
}

// Blocks until the dialog is closed; every result but mrOk counts as a no. The result is read
// before the form is deleted.
bool TDeleteFriendForm::Execute(QWidget* owner, TUser* user) {
  if (owner == nullptr) throw EInvalidOperation(QStringLiteral("TDeleteFriendForm.Execute: Owner <> nil"));
  TDeleteFriendForm* form = CreateForm<TDeleteFriendForm>(owner);
  form->SetUser(user);
  const bool ok = form->ShowModal() == mrOk;
  delete form;
  return ok;
}

QUARV_REGISTER_FORM_CLASS(TDeleteFriendForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TDeleteFriendForm>(owner); });

}  // namespace quarv
