#pragma once

// The security page: forget the saved password, change the password. The
// forget button acts at once (not on Apply): it rewrites LoginAccounts.ini
// through TLoginAccountList (atomically, readable by the user only) with my
// entry's sealed password removed. The page stores nothing on Apply.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"
#include "quarv/PublishedText.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace quarv {

class TSysOptionsSecureFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsSecureFrame(QWidget* owner = nullptr);
  ~TSysOptionsSecureFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;

  void btnCancelSavePasswordClick();
  void btnModifyPasswordClick();

  QGroupBox* gbxPassword;
  QLabel* lblSavePassword;
  QLabel* lblModifyHint;
  QPushButton* btnCancelSavePassword;
  QPushButton* btnModifyPassword;

  QUARV_PUBLISHED_TEXT(ResNoSetSavePassword, QStringLiteral("您没有设置记住登录密码。"));
  QUARV_PUBLISHED_TEXT(ResSavePasswordLoginNotInput, QStringLiteral("您设置了记住密码，登录时无须再输入。"));

 private:
  void ShowSaved(bool saved);
};

}  // namespace quarv
