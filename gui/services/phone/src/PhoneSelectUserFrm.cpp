/*
 * Lets the user pick one contact from a tree and hands back one of that contact's phone numbers.
 * Showing the dialog starts a timer whose handler reads the tree's selection and turns it into one
 * or two radio buttons. Those buttons hold the state that the rest relies on: a hidden first
 * button means there is no number to return, and OK, CanApply and the double click all go by it.
 * Execute runs the dialog modally and reads the chosen number before deleting the form.
 */
#include "quarv/PhoneSelectUserFrm.h"

#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/GuiTimer.h"
#include "quarv/ListUser.h"
#include "quarv/SelUsersFram.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {
// Registered users and phone contacts.
constexpr unsigned kPickedAccountTypes = (1u << 1) | (1u << 3);
constexpr int kChooserBottomHeight = 56;
}  // namespace

TPhoneSelectUserForm::TPhoneSelectUserForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("PhoneSelectUserForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOkCancel);
  resize(kClientWidth, kClientHeight + kBarHeight);

  frmSelUsers = CreateFrame<TSelUsersFrame>(pnlBkClient, nullptr, true, kPickedAccountTypes, false);
  frmSelUsers->setObjectName(QStringLiteral("frmSelUsers"));
  frmSelUsers->SetUserFilter(TSelUsersFrame::kFilterMobile | TSelUsersFrame::kFilterTelephone);
  // Only the contact tree: no title, buttons or chosen users.
  frmSelUsers->pnlLeftTitle->hide();
  frmSelUsers->pnlButtons->hide();
  frmSelUsers->pnlSelUsers->hide();
  pnlBottom = new QWidget(pnlBkClient);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setFixedHeight(kChooserBottomHeight);
  rbNumber1 = new QRadioButton(pnlBottom);
  rbNumber1->setObjectName(QStringLiteral("rbNumber1"));
  rbNumber2 = new QRadioButton(pnlBottom);
  rbNumber2->setObjectName(QStringLiteral("rbNumber2"));
  rbNumber1->hide();
  rbNumber2->hide();
  auto* numbers = new QVBoxLayout(pnlBottom);
  numbers->setContentsMargins(8, 4, 8, 4);
  numbers->addWidget(rbNumber1);
  numbers->addWidget(rbNumber2);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(frmSelUsers, 1);
  layout->addWidget(pnlBottom);
  btnOk->setEnabled(false);

  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckIntervalMs);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TPhoneSelectUserForm::tmCheckTimer);
  // The check runs first because the timer may not have seen the new selection yet. Without a
  // number the double click does not press OK.
  connect(frmSelUsers->Tree(), &TSelUsersTree::DblClick, this, [this] {
    tmCheckTimer();
    if (rbNumber1->isVisibleTo(this)) btnOk->click();
  });
  WindowCtx().Bus().AddListener(this, &TPhoneSelectUserForm::OnOwnerDestroying);
}

// Pairs with AddListener in the constructor, so the bus keeps no listener for a destroyed form.
TPhoneSelectUserForm::~TPhoneSelectUserForm() { WindowCtx().Bus().RemoveListener(this); }

void TPhoneSelectUserForm::Translate() {
  setWindowTitle(QStringLiteral("选择联系人"));
  rbNumber1->setAccessibleName(QStringLiteral("第一个号码"));
  rbNumber2->setAccessibleName(QStringLiteral("第二个号码"));
  TBaseDialogForm::Translate();
  frmSelUsers->Translate();
}

void TPhoneSelectUserForm::DoShow() {
  TBaseDialogForm::DoShow();
  tmCheck->Start();
}

void TPhoneSelectUserForm::tmCheckTimer() {
  const QList<TDrawObject*> selected = frmSelUsers->Tree()->SelectedObjects();
  // Only the first selected object counts, and one that is not a TListUser gives null, so both
  // numbers stay empty.
  const auto* user = selected.isEmpty() ? nullptr : dynamic_cast<const TListUser*>(selected.first());
  const QString mobile = user != nullptr ? user->MobileNumber() : QString();
  const QString telephone = user != nullptr ? user->TelephoneNumber() : QString();
  if (!mobile.isEmpty() && !telephone.isEmpty()) {
    rbNumber1->setText(mobile);
    rbNumber2->setText(telephone);
    rbNumber1->show();
    rbNumber2->show();
    // The first number is only a default. A choice already made must survive the next timer check.
    if (!rbNumber1->isChecked() && !rbNumber2->isChecked()) rbNumber1->setChecked(true);
  } else if (!mobile.isEmpty() || !telephone.isEmpty()) {
    // A single number always takes the first button: with no mobile and telephone 5551234,
    // rbNumber1 shows 5551234 and rbNumber2 is hidden.
    rbNumber1->setText(mobile.isEmpty() ? telephone : mobile);
    rbNumber1->show();
    rbNumber1->setChecked(true);
    rbNumber2->hide();
  } else {
    rbNumber1->hide();
    rbNumber2->hide();
  }
  btnOk->setEnabled(!rbNumber1->isHidden());
}

// A hidden button can still be checked from an earlier contact, so both states are tested. The
// result is empty when no number is on offer.
QString TPhoneSelectUserForm::ChosenNumber() const {
  if (!rbNumber1->isHidden() && rbNumber1->isChecked()) return rbNumber1->text();
  if (!rbNumber2->isHidden() && rbNumber2->isChecked()) return rbNumber2->text();
  return QString();
}

bool TPhoneSelectUserForm::CanApply() { return !rbNumber1->isHidden(); }

void TPhoneSelectUserForm::OnOwnerDestroying(TUIOwnerComponentDestroyingMsg& msg) {
  // The null test keeps a form without a parent from matching a message without an owner.
  if (msg.OwnerComponent != nullptr && msg.OwnerComponent == parent()) Close();
}

// On cancel, number keeps the caller's value.
bool TPhoneSelectUserForm::Execute(QWidget* owner, QString& number) {
  TPhoneSelectUserForm* form = CreateForm<TPhoneSelectUserForm>(owner);
  const bool ok = form->ShowModal() == mrOk;
  if (ok) number = form->ChosenNumber();
  delete form;
  return ok;
}

QUARV_REGISTER_FORM_CLASS(TPhoneSelectUserForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TPhoneSelectUserForm>(owner); });

}  // namespace quarv
