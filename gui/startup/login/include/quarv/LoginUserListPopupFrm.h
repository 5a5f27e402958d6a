#pragma once

// The drop-down of saved accounts under the login window's account box.
// Its height is measured once, at creation: the rows' heights with the
// second account current (the first when there is one), at most 200
// pixels; more accounts scroll. Choosing a row or deleting one closes it
// first, then tells the login window.
//
// GUI thread only.

#include <functional>

#include "quarv/BasePopupFrm.h"

namespace quarv {

class TLoginAccountList;
class TLoginUserListBox;

class TLoginUserListPopupForm : public TBasePopupForm {
  Q_OBJECT

 public:
  static constexpr int kMaxHeight = 200;

  TLoginUserListPopupForm(QWidget* owner, TLoginAccountList* accounts);
  ~TLoginUserListPopupForm() override;

  void Translate() override;
  void Popup(int x, int y, QObject* source, QScreen* monitor) override;

  // (form, index of the account).
  std::function<void(TLoginUserListPopupForm* form, int index)> OnSelectAccount;
  std::function<void(TLoginUserListPopupForm* form, int index)> OnDeleteAccount;

  TLoginUserListBox* lbUsers;

 private:
  void Prepare();

  TLoginAccountList* m_accounts;
};

}  // namespace quarv
