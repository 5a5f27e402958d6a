/*
 * Connects the options dialog, the skin manager and the hotkey conflict dialog to the rest of the
 * program through a set of callbacks. Registration only stores the callbacks, and a window appears
 * when one of them is called. For the options dialog, the page value is first turned into the
 * frame class that implements that page.
 */
#include <QWidget>

#include "quarv/FormOpeners.h"
#include "quarv/HotkeyReminderFrm.h"
#include "quarv/OptionsWindows.h"
#include "quarv/SkinMgrFrm.h"
#include "quarv/SysOptionsAutoReplyFram.h"
#include "quarv/SysOptionsBasicHotkeyFram.h"
#include "quarv/SysOptionsBasicNormalFram.h"
#include "quarv/SysOptionsChatNormalFram.h"
#include "quarv/SysOptionsEmailDetectFram.h"
#include "quarv/SysOptionsOnlineStatusFram.h"
#include "quarv/SysOptionsReminderFram.h"
#include "quarv/SysOptionsSecureFram.h"
#include "quarv/SystemOptionsFrm.h"

namespace quarv {

// Adding a page means adding a case here, since a value without one ends in nullptr, the same
// answer First gives.
const TOptionsFrameClass* SysOptionsPageClass(TSysOptionsPage page) {
  switch (page) {
    case TSysOptionsPage::First:
      return nullptr;
    case TSysOptionsPage::Basic:
      return OptionsFrameClassOf<TSysOptionsBasicNormalFrame>();
    case TSysOptionsPage::Status:
      return OptionsFrameClassOf<TSysOptionsOnlineStatusFrame>();
    case TSysOptionsPage::Chat:
      return OptionsFrameClassOf<TSysOptionsChatNormalFrame>();
    case TSysOptionsPage::Secure:
      return OptionsFrameClassOf<TSysOptionsSecureFrame>();
    case TSysOptionsPage::EmailDetect:
      return OptionsFrameClassOf<TSysOptionsEmailDetectFrame>();
    case TSysOptionsPage::Hotkey:
      return OptionsFrameClassOf<TSysOptionsBasicHotkeyFrame>();
    case TSysOptionsPage::Reminder:
      return OptionsFrameClassOf<TSysOptionsReminderFrame>();
    case TSysOptionsPage::AutoReply:
      return OptionsFrameClassOf<TSysOptionsAutoReplyFrame>();
  }
  // Reached only by a value that matches no case.
  return nullptr;
}

// Registers the options dialog, the skin manager and the conflict dialog in the window openers registry.
void RegisterOptionsDialog(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  // The owner argument is ignored. The lambdas capture nothing, so they hold no reference to
  // services after this call returns.
  openers.ShowSystemOptions = [](QWidget*, TSysOptionsPage page) {
    TSystemOptionsForm::ShowOptions(SysOptionsPageClass(page));
  };
  openers.ShowSkinManager = [](QWidget* owner) {
    // The owner only supplies the monitor to centre on. The form itself is created without an
    // owner.
    TSkinMgrForm::ShowSkinManager(owner != nullptr ? owner->screen() : nullptr);
  };
  openers.ShowHotkeyConflict = [](const QString& failedKeys) {
    THotkeyReminderForm::ShowConflict(failedKeys);
  };
}

}  // namespace quarv
