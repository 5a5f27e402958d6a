/*
 * Puts the update windows' find and open functions into the form openers, so that callers can look
 * up either window as a plain QWidget, or start the reminder, without including its class.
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
  TFormOpeners* openers = &FormOpenersIn(services);
  openers->FindUpdateReminderForm = [] { return static_cast<QWidget*>(TUpdateReminderForm::Find()); };
  openers->FindUpdateInfoForm = [] { return static_cast<QWidget*>(TUpdateInfoForm::Find()); };
  openers->OpenUpdateReminder = [](const QString& setupFile, const QString& infoFile) {
    TUpdateReminderForm::Execute(setupFile, infoFile);
  };
}

}  // namespace quarv
