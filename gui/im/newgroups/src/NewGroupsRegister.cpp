#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"
#include "quarv/NewCrowdFrm.h"
#include "quarv/NewDiscussionFrm.h"

namespace quarv {

// The new crowd and new discussion dialogs, one of each at a time.
void RegisterNewGroupWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.ShowNewCrowd = [](QScreen* monitor) { TNewCrowdForm::Show(monitor); };
  openers.ShowNewDiscussion = [](QScreen* monitor, const QList<TUser*>& presetUsers) {
    TNewDiscussionForm::Show(monitor, presetUsers);
  };
}

}  // namespace quarv
