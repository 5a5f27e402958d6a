#pragma once

// TLoginAgainForm: the forced-logout notice, shown by the "LoginAgain" mode
// in a process of its own with the skin of the process that was logged out.
// "Log in again" starts a new program process (no arguments) and closes the
// notice; the link opens the change-password page (http or https only).
//
// GUI thread only.

#include <QLabel>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TLoginAgainForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TLoginAgainForm(QWidget* owner = nullptr);

  // Selects the skin, shows the notice modally with the reason text and
  // answers its modal result.
  static int Execute(const QString& skinName, const QString& reason, const QString& changePasswordUrl);

  void Translate() override;
  QString ChangePasswordUrl() const { return m_changePasswordUrl; }
  void SetChangePasswordUrl(const QString& url) { m_changePasswordUrl = url; }
  void SetReason(const QString& reason);
  void OpenChangePassword();

  QLabel* imgWarning;
  QLabel* lblPrompt;
  QLabel* lblPrompt2;
  QLabel* lblChangePassword;

  QUARV_PUBLISHED_TEXT(ResCaption, QStringLiteral("下线通知"));
  QUARV_PUBLISHED_TEXT(ResPrompt, QStringLiteral("您的帐号在另一地点登录，您被迫下线。"));
  QUARV_PUBLISHED_TEXT(ResPrompt2,
                       QStringLiteral("如果这不是您本人的操作，那么您的密码很可能已经泄露。建议您修改密码。"));
  QUARV_PUBLISHED_TEXT(ResChangePassword, QStringLiteral("立即修改密码"));
  QUARV_PUBLISHED_TEXT(ResLoginAgain, QStringLiteral("重新登录"));
  QUARV_PUBLISHED_TEXT(ResOk, QStringLiteral("确定"));

 private:
  QString m_changePasswordUrl;
  QString m_reason;
};

}  // namespace quarv
