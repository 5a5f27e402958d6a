#include "quarv/EditUserStatusFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/OptionsWindows.h"

namespace quarv {

// Registers the status editor in the window openers registry.
void RegisterStatusPageWindows(TGuiServices& services) {
  FormOpenersIn(services).EditUserStatus = [](QWidget* owner, const QString& caption, int& status,
                                              QString& text) {
    return TEditUserStatusForm::Execute(owner, caption, status, text);
  };
}

}  // namespace quarv
