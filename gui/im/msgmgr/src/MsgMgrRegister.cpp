/*
 * Fills the ShowMsgMgr opener with a call that passes the monitor on to TMsgMgrMainForm::Execute.
 */
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"
#include "quarv/MsgMgrMainFrm.h"

namespace quarv {

// The message manager.
void RegisterMsgMgrWindows(TGuiServices& services) {
  FormOpenersIn(services).ShowMsgMgr = [](QScreen* monitor) { TMsgMgrMainForm::Execute(monitor); };
}

}  // namespace quarv
