/*
 * Fills the shared services with the functions and the meta-object through which the IM main
 * window is shown, found and recognised.
 */
#include <memory>

#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMMainFrm.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The IM main window's openers.
void RegisterIMMainWindow(TGuiServices& services) {
  TFormOpeners* openers = &FormOpenersIn(services);
  openers->ShowIMMainForm = [](int status, bool visible) -> QWidget* {
    return TIMMainForm::ShowIMMainForm(status, visible);
  };
  openers->FindIMMainForm = []() -> QWidget* { return TIMMainForm::Instance(); };
  services.MainFormClass = &TIMMainForm::staticMetaObject;
  services.IsMainFormMovable = [](QWidget* form) {
    auto* main = qobject_cast<TIMMainForm*>(form);
    // A null form or one of another class counts as movable.
    return main == nullptr || main->IsSizeable();
  };
}

}  // namespace quarv
