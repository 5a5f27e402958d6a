#pragma once

// The modal one-line input box. With a message for an empty input, OK
// refuses a text of blanks (the message is shown and the edit focused).
//
// GUI thread only.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TInputQueryForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TInputQueryForm(QWidget* owner);

  // The owner is the control's outermost parent; on OK the value becomes
  // the edit's text without leading and trailing blanks. A missing owner
  // is a fault.
  static bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, int maxLength,
                         const QString& emptyMessage, QString& value);

  // The GUI bus's message: an owner being destroyed closes its open box.
  static void OwnerComponentDestroying(QObject* owner);

  QLabel* lblPrompt;
  QLineEdit* edtValue;
  QString EmptyMessage;

 protected:
  bool CanApply() override;
  void DoShow() override;
};

}  // namespace quarv
