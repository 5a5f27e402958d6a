/*
 * Shows the saved accounts in a popup around a TLoginUserListBox and passes the chosen or deleted
 * row on through the OnSelectAccount and OnDeleteAccount callbacks. The account list belongs to
 * the caller and must outlive the form, which keeps the pointer. Prepare fixes the window height
 * once, at construction; each Popup then brings the row count, the row heights and the selected
 * row up to date.
 */
#include "quarv/LoginUserListPopupFrm.h"

#include <QVBoxLayout>
#include <algorithm>

#include "quarv/FormClassRegistry.h"
#include "quarv/LoginAccountList.h"
#include "quarv/LoginUserListBox.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TLoginUserListPopupForm::TLoginUserListPopupForm(QWidget* owner, TLoginAccountList* accounts)
    : TBasePopupForm(owner), m_accounts(accounts) {
  setObjectName(QStringLiteral("LoginUserListPopupForm"));
  skinseam::Attach(this, QStringLiteral("CHECKBOX"));
  lbUsers = new TLoginUserListBox(this);
  lbUsers->SetBorderStyle(bsNone);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lbUsers);
  connect(lbUsers, &TLoginUserListBox::OnSelectRow, this, [this](QObject*, int row) {
    ClosePopup();
    if (OnSelectAccount) OnSelectAccount(this, row);
  });
  connect(lbUsers, &TLoginUserListBox::OnDeleteRow, this, [this](QObject*, int row) {
    // The popup closes before the callback runs, which may remove the account; the row count is
    // therefore read again afterwards.
    ClosePopup();
    if (OnDeleteAccount) OnDeleteAccount(this, row);
    lbUsers->SetRowCount(m_accounts->GetCount());
    lbUsers->UpdateDeleteButton();
  });
  Prepare();
}

TLoginUserListPopupForm::~TLoginUserListPopupForm() = default;

void TLoginUserListPopupForm::Translate() {
  setWindowTitle(QStringLiteral("登录用户下拉列表窗口"));
  TBasePopupForm::Translate();
}

void TLoginUserListPopupForm::Prepare() {
  // Measures the list with the second account current, because that gives the tallest layout:
  // three rows take 40 + 50 + 40 = 130, but 50 + 40 + 30 = 120 with the first one current. The
  // real current account, or null for none, is then put back and the rows are laid out again.
  TLoginAccount* remembered = nullptr;
  const int current = m_accounts->IndexOfCurrent();
  if (current >= 0) remembered = m_accounts->GetItem(current);
  if (m_accounts->GetCount() > 0)
    m_accounts->SetCurrent(m_accounts->GetItem(m_accounts->GetCount() >= 2 ? 1 : 0));
  lbUsers->SetAccounts(m_accounts);
  setFixedHeight(std::min(lbUsers->GetTotalHeight(), kMaxHeight));
  lbUsers->setFocus();
  m_accounts->SetCurrent(remembered);
  lbUsers->Resize();
  lbUsers->UpdateDeleteButton();
}

void TLoginUserListPopupForm::Popup(int x, int y, QObject* source, QScreen* monitor) {
  lbUsers->SetRowCount(m_accounts->GetCount());
  lbUsers->Resize();
  lbUsers->ScrollToTop();
  const int current = m_accounts->IndexOfCurrent();
  if (current >= 0) lbUsers->SetItemIndex(current);
  TBasePopupForm::Popup(x, y, source, monitor);
  lbUsers->setFocus();
  lbUsers->UpdateDeleteButton();
}

// Made for a look with no saved accounts.
QUARV_REGISTER_FORM_CLASS(TLoginUserListPopupForm, [](QWidget* owner) -> QWidget* {
  // Static because the form keeps the pointer to the list after this function returns.
  static TLoginAccountList none;
  return CreateForm<TLoginUserListPopupForm>(owner, &none);
});

}  // namespace quarv
