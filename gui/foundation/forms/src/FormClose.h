#pragma once

// What the dialog-based and the main-window-based forms share on closing:
// the close query, the form's choice of action and carrying it out.
//
// GUI thread only.

#include <functional>

#include "quarv/BaseFrm.h"

class QCloseEvent;
class QWidget;

namespace quarv {

// Asks canClose, then lets onClose choose the action (caHide unless it
// changes it); an exception is reported and keeps the form open. caNone
// keeps it, caMinimize minimises it, caFree frees it after closing.
void FinishClose(QWidget* form, QCloseEvent* event, const std::function<bool()>& canClose,
                 const std::function<void(TCloseAction& action)>& onClose);

}  // namespace quarv
