#include "quarv/FadexDevice.h"
#include "quarv/FormOpeners.h"
#include "quarv/MediaWindows.h"
#include "quarv/User.h"
#include "quarv/VideoBannerParamFrm.h"
#include "quarv/VideoCapParamFrm.h"
#include "quarv/WindowContext.h"

namespace quarv {

// Registers the capture-parameter and banner dialogs in the window openers registry.
void RegisterVideoDialogWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  // The device comes from my own cameras; an id that is not one of them opens nothing.
  openers.ShowVideoCapParam = [](QWidget* owner, const QString& deviceId, const QString& caption, bool local,
                                 int64_t userId) {
    const TUser* me = WindowCtx().Me();
    if (me == nullptr) return;
    const auto* device =
        dynamic_cast<const TFadexVideoDevice*>(me->VideoDeviceIn().DeviceList().FindByID(deviceId));
    if (device == nullptr) return;
    // The dialog runs modally: a copy outlives a device list that changes meanwhile.
    TFadexVideoDevice copy;
    copy.Assign(device);
    TVideoCapParamForm::Execute(owner, copy, caption, local, userId);
  };
  openers.CloseVideoCapParam = [] { TVideoCapParamForm::CloseOpen(); };
  openers.ShowVideoBannerParam = [](QWidget* owner, const QString& deviceId, const QString& caption,
                                    int videoHeight, int videoWidth, bool flag) {
    TVideoBannerParamForm::Execute(owner, deviceId, caption, videoHeight, videoWidth, flag);
  };
}

}  // namespace quarv
