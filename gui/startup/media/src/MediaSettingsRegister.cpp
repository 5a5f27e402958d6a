/*
 * Fills the shared table of window openers with the media settings dialog and the camera control
 * dialog, so callers can open them without including their classes.
 */
#include "quarv/CamCtrlSetTypeFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/MediaSettingsFrm.h"
#include "quarv/MediaWindows.h"

namespace quarv {

// Registers the media settings dialog in the window openers registry.
void RegisterMediaSettingsWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  // The owner argument goes unused, as ShowSettings takes only the page.
  openers.ShowMediaSettings = [](QWidget*, bool videoPage) { TMediaSettingsForm::ShowSettings(videoPage); };
  openers.IsMediaSettingsOpen = [] { return TMediaSettingsForm::IsOpen(); };
  openers.ExecuteCamCtrlSetType = [](QWidget* owner, const QString& caption, int& portIndex,
                                     int& camTypeIndex, const QString& deviceId) {
    return TCamCtrlSetTypeForm::Execute(owner, caption, portIndex, camTypeIndex, deviceId);
  };
}

}  // namespace quarv
