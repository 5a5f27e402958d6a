#pragma once

// TLoginAgainForm: the forced-logout notice, shown by the "LoginAgain" mode
// in a process of its own with the skin of the process that was logged out.
// "Log in again" (btnCancel, left of OK) starts a new program process and
// closes the notice; OK, Enter and Escape only close it. The link opens the
// change-password page, only when it is an http or https address.
//
// GUI thread only.

#include <QLabel>

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TLoginAgainForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TLoginAgainForm(QWidget* owner = nullptr);

  // Selects the skin, shows the notice modally with the reason text (the
  // built-in prompt when empty) and answers its modal result.
  static int Execute(const QString& skinName, const QString& reason, const QString& changePasswordUrl);

  void Translate() override;
  QString ChangePasswordUrl() const { return m_changePasswordUrl; }
  void SetChangePasswordUrl(const QString& url) { m_changePasswordUrl = url; }
  // Replaces the built-in prompt; kept over later translations.
  void SetReason(const QString& reason);
  // False when the address is not http or https.
  bool OpenChangePassword();

  QLabel* imgWarning = nullptr;
  QLabel* lblPrompt = nullptr;
  QLabel* lblPrompt2 = nullptr;
  QLabel* lblChangePassword = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString m_changePasswordUrl;
  QString m_reason;
};

}  // namespace quarv
