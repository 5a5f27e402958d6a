/*
 * Carries out a form's close event according to the form's own query and chosen action.
 */
#include "FormClose.h"

#include <QCloseEvent>
#include <QWidget>
#include <exception>

#include "quarv/QuarvVclfn.h"

namespace quarv {

void FinishClose(QWidget* form, QCloseEvent* event, const std::function<bool()>& canClose,
                 const std::function<void(TCloseAction& action)>& onClose) {
  bool allowed = false;
  TCloseAction action = caHide;
  try {
    allowed = canClose();
    if (allowed) onClose(action);
  } catch (const std::exception& error) {
    TQuarvVclfn::HandleException(error);
    // onClose may throw after canClose has already allowed the close.
    allowed = false;
  }
  if (!allowed || action == caNone) {
    event->ignore();
    return;
  }
  if (action == caMinimize) {
    event->ignore();
    form->showMinimized();
    return;
  }
  event->accept();
  // The form is still inside its close event here, so it must not be deleted at once.
  if (action == caFree) form->deleteLater();
}

}  // namespace quarv
