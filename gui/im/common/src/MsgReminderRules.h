#pragma once

// The words the reminder queue's listeners share: my status and settings,
// blocked users, flashing a window, dropping a message.
//
// GUI thread only.

#include <QApplication>
#include <QWidget>

#include "quarv/MyConfig.h"
#include "quarv/QMsg.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv::reminderrules {

inline TUserStatusEnum MyStatus() {
  TUser* me = WindowCtx().Me();
  return me != nullptr ? me->IMUserInfo().GetStatus() : usOffline;
}

inline bool IsQuiet() { return MyStatus() == usQuiet; }

inline bool IsBlocked(const TUser* user) {
  const TMyConfig* config = CurrentMyConfig();
  return config != nullptr && config->FriendMgrInfo().IsShieldMsgUser(user);
}

// Flashes a window that is not active, unless I am quiet.
inline void FlashWindow(QWidget* window) {
  if (window == nullptr || window->isActiveWindow() || IsQuiet()) return;
  QApplication::alert(window);
}

inline void Drop(TQMsg& msg) { msg.Handled = true; }

}  // namespace quarv::reminderrules
