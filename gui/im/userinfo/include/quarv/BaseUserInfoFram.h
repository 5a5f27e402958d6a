#pragma once

// The base of the pages of the user information dialog: an options page
// that shows one user. Giving it the user loads the page. The user belongs
// to the user registry, which keeps it for the life of the process.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

namespace quarv {

class TUser;

class TBaseUserInfoFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TBaseUserInfoFrame(QWidget* owner = nullptr);
  ~TBaseUserInfoFrame() override;

  TUser* User() const { return m_user; }
  // Stores the user and loads the page.
  void SetUser(TUser* user);
  // The user is me: the page edits.
  bool IsMine() const;

 private:
  TUser* m_user = nullptr;
};

}  // namespace quarv
