/*
 * Hooks the conferences tab and the conference information dialog into the GUI services as
 * callbacks, so other modules open them without knowing their classes; registering creates no
 * window, since each callback builds or finds its form when called.
 */
#include "quarv/BaseFram.h"
#include "quarv/ConfInfoFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMConfListFrame.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMWindows.h"

namespace quarv {

// The conferences tab and the conference information dialog.
void RegisterConferenceFrame(TGuiServices& services) {
  IMMainFramesIn(services).Tab(TIMMainTab::Conferences) = [](QWidget* owner) -> TBaseIMMainFrame* {
    return CreateFrame<TIMConfListFrame>(owner);
  };
  TFormOpeners& openers = FormOpenersIn(services);
  openers.ShowConfInfo = [](QScreen* monitor, TConf* conf) { TConfInfoForm::ShowConfInfo(monitor, conf); };
  openers.CloseConfInfoForm = [](int64_t confId) { TConfInfoForm::CloseForConf(confId); };
}

}  // namespace quarv
