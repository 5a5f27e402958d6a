#pragma once

// TUserDestroyedForm: the deleted-account notice, shown by the
// "UserDeleted" mode in a process of its own. "Log in again" starts a new
// program process (no arguments) and closes the notice.
//
// GUI thread only.

#include <QLabel>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TUserDestroyedForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TUserDestroyedForm(QWidget* owner = nullptr);

  // Selects the skin, shows the notice modally and answers its modal result.
  static int Execute(QWidget* owner, const QString& skinName);

  void Translate() override;

  QLabel* imgWarning;
  QLabel* lblPrompt;
  QLabel* lblPrompt2;

  QUARV_PUBLISHED_TEXT(ResCaption, QStringLiteral("帐号被删除"));
  QUARV_PUBLISHED_TEXT(ResPrompt, QStringLiteral("您的帐号已被管理员删除，您被迫下线。"));
  QUARV_PUBLISHED_TEXT(ResPrompt2, QStringLiteral("如果您对此有疑问，请和您的管理员联系。"));
  QUARV_PUBLISHED_TEXT(ResLoginAgain, QStringLiteral("重新登录"));
  QUARV_PUBLISHED_TEXT(ResOk, QStringLiteral("确定"));
};

}  // namespace quarv
