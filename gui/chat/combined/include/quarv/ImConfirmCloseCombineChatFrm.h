#pragma once

// TImConfirmCloseCombineChatForm: asked when the combined chat window closes
// with several conversations: close all of them, or only the current one,
// and whether to ask again. Both buttons end the dialog with OK; Esc or the
// window's close dismisses it without an answer.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"

class QCheckBox;
class QLabel;

namespace quarv {

class TImConfirmCloseCombineChatForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 400;
  static constexpr int kClientHeight = 90;
  static constexpr int kWarningSize = 32;

  explicit TImConfirmCloseCombineChatForm(QWidget* owner = nullptr);

  // True only when a button was pressed; closeAll: which one; askAgain:
  // the check box left clear.
  static bool Execute(QWidget* owner, bool& closeAll, bool& askAgain);

  void Translate() override;
  void RepaintButtons() override;

  QLabel* imgWarning = nullptr;
  QLabel* lblPrompt = nullptr;
  QCheckBox* cbNotAlert = nullptr;
  bool CloseAll = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace quarv
