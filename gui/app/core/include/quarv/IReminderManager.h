#pragma once

// The unread-message reminder manager as the application core reaches it:
// the main window registers it in the services object; the first login
// makes its bus subscriptions (once, however often it is called). Without
// one nothing is subscribed.
//
// GUI thread only.

namespace quarv {

class IReminderManager {
 public:
  virtual ~IReminderManager() = default;
  virtual void EnsureSubscribed() = 0;
};

}  // namespace quarv
