#pragma once

// TUserDestroyedForm: the deleted-account notice, shown by the
// "UserDeleted" mode in a process of its own. "Log in again" (btnCancel,
// left of OK) starts a new program process and closes the notice; OK,
// Enter and Escape only close it.
//
// GUI thread only.

#include <QLabel>

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TUserDestroyedForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TUserDestroyedForm(QWidget* owner = nullptr);

  // Selects the skin, shows the notice modally and answers its modal result.
  static int Execute(QWidget* owner, const QString& skinName);

  void Translate() override;

  QLabel* imgWarning = nullptr;
  QLabel* lblPrompt = nullptr;
  QLabel* lblPrompt2 = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quarv
