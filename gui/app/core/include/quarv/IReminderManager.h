#pragma once

// The unread-message reminder manager as the application core reaches it:
// the main window registers it in the services object; the first login
// makes its bus subscriptions (once, however often it is called). Without
// one nothing is subscribed.
//
// GUI thread only.

namespace quarv {

class TMsgReminder;
class TRttiObject;
class TClassInfo;

class IReminderManager {
 public:
  virtual ~IReminderManager() = default;
  virtual void EnsureSubscribed() = 0;
  // The first pending reminder (the one the tray flashes); null when none.
  virtual TMsgReminder* FirstReminder() const { return nullptr; }
  // Acts on the object's reminders of that class (opens what they point to).
  virtual void PopReminder(TRttiObject* object, const TClassInfo& kind, bool all) {
    (void)object;
    (void)kind;
    (void)all;
  }
};

}  // namespace quarv
