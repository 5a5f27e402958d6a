#pragma once

// TSimpleTextReminderForm: a corner notice with one text. The same text
// asked for again while its notice is open brings that notice forward
// instead of opening a second one.
//
// GUI thread only.

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TSimpleTextReminderForm : public TBaseReminderForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 260;
  static constexpr int kHeight = 150;

  explicit TSimpleTextReminderForm(QWidget* owner = nullptr);

  // Shows the text in a notice; answers the notice.
  static void ShowText(const QString& text);
  static TSimpleTextReminderForm* Show(const QString& text);

  QString Text() const { return lblSimpleText->text(); }

  TMvsPanel* pnlText = nullptr;
  TMvsLabel* lblSimpleText = nullptr;
};

}  // namespace quarv
