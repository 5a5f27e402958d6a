/*
 * Fills the shared form openers with functions that find or open the update windows.
 */
#include <memory>

#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"
#include "quarv/UpdateInfoFrm.h"
#include "quarv/UpdateReminderFrm.h"

namespace quarv {

// The update reminder and notes.
void RegisterUpdateWindows(TGuiServices& services) {
  TFormOpeners* openers = services.Get<TFormOpeners>();
  // An existing set is extended, which keeps the openers others put there.
  if (openers == nullptr) {
    auto created = std::make_shared<TFormOpeners>();
    services.Provide<TFormOpeners>(created);
    // This raw pointer outlives the local shared_ptr, so it relies on the services holding a
    // share.
    openers = created.get();
  }
  openers->FindUpdateReminderForm = [] { return static_cast<QWidget*>(TUpdateReminderForm::Find()); };
  openers->FindUpdateInfoForm = [] { return static_cast<QWidget*>(TUpdateInfoForm::Find()); };
  openers->OpenUpdateReminder = [](const QString& setupFile, const QString& infoFile) {
    TUpdateReminderForm::Execute(setupFile, infoFile);
  };
}

}  // namespace quarv
