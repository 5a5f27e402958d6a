#pragma once

// One pending reminder of the reminder manager: a copy of the event message
// that caused it, the user or group it concerns (not owned), its kind (a
// reminder message class) and whether it has been taken.
//
// GUI thread only.

#include <memory>

#include "quarv/ReminderMsgs.h"

namespace quarv {

class TMsgReminder {
 public:
  // Keeps a clone of the message; kind must be a reminder message class.
  TMsgReminder(TRttiObject* object, const TQMsg& message, const TClassInfo& kind);

  const TQMsg& Message() const { return *m_message; }
  TRttiObject* Object() const { return m_object; }
  const TClassInfo& Kind() const { return *m_kind; }
  // Taken reminders are removed after the pass that took them.
  bool Taken = false;

 private:
  std::unique_ptr<TQMsg> m_message;
  TRttiObject* m_object;
  const TClassInfo* m_kind;
};

}  // namespace quarv
