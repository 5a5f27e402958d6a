#include "quarv/FileTransSettingsFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/OptionsWindows.h"

namespace quarv {

// Registers the file-transfer settings dialog in the window openers registry.
void RegisterBasicPageWindows(TGuiServices& services) {
  FormOpenersIn(services).ShowFileTransSettings = [](QWidget*) { TFileTransSettingsForm::ShowSettings(); };
}

}  // namespace quarv
