#pragma once

// Tells the user that another program holds some of Palvo's global hot
// keys. The link opens the hot-key page of the options dialog; closing
// with "do not warn again" ticked stops these warnings (leaving through
// the link does not). It exists once; a later conflict replaces its text.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QLabel;

namespace quarv {

class THotkeyReminderForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 355;
  static constexpr int kClientHeight = 158;
  // The warning picture's side.
  static constexpr int kWarningSize = 32;

  explicit THotkeyReminderForm(QWidget* owner = nullptr);
  ~THotkeyReminderForm() override;

  // The names of the hot keys that failed, as one text.
  static THotkeyReminderForm* ShowConflict(const QString& failedKeys);

  void Translate() override;
  void lblEditSysHotkeyClick();
  // The check box on the bar repaints with it.
  void RepaintButtons() override;

  QLabel* imgWarning;
  QLabel* lblPrompt;
  QPushButton* lblEditSysHotkey;
  QCheckBox* cbNotReminder;
  // Whether closing applies "do not warn again" (not after the link).
  bool ApplyNotReminder = true;

  QUARV_PUBLISHED_TEXT(ResCloseBtnCaption, QStringLiteral("关闭"));
  QUARV_PUBLISHED_TEXT(
      ResHotkeyConflictFmt,
      QStringLiteral("%s, 您的%s被占用。建议您修改冲突软件的热键，以保证本软件功能可用。您也可以："));

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyOnDestroy();
};

}  // namespace quarv
