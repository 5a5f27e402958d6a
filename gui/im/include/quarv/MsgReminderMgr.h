#pragma once

// The GUI's single queue of things the user has not looked at yet: unread
// chat messages, unanswered invitations, friend requests, crowd and
// discussion system messages, received SMS. It listens on the GUI bus
// before any window, decides per event whether to drop it, hand it on, show
// a notice or queue a reminder, and makes the tray icon and the sources'
// avatars flash while anything is queued.
//
// GUI thread only.

#include <QObject>

#include "quarv/IReminderManager.h"

namespace quarv {

class TClassInfo;
class TMsgReminder;
class TQMsg;
class TRttiObject;

class TMsgReminderMgr : public QObject, public IReminderManager {
  Q_OBJECT

 public:
  TMsgReminderMgr();
  ~TMsgReminderMgr() override;

  // Subscribes the bus listeners once.
  void EnsureSubscribed() override;

  // Queues a reminder of the source with a copy of the event.
  void PushReminder(TRttiObject* source, const TClassInfo& kind, const TQMsg& event);
  // Hands out the first reminder of the source and class (notify: the
  // listeners of the class open themselves on it).
  void PopReminder(TRttiObject* source, const TClassInfo& kind, bool notify) override;
  // Every reminder of the source whose event is of the event class (group
  // type 0: any group invitation).
  void RemoveReminders(TRttiObject* source, const TClassInfo& eventClass, int groupType = 0);
  void RemoveFileReminders(TRttiObject* user, const QString& fileId);
  // Every reminder of the source (of that class when given).
  void RemoveAllOf(TRttiObject* source, const TClassInfo* kind = nullptr);
  bool HasReminder(TRttiObject* source, const TClassInfo* kind = nullptr) const;
  TMsgReminder* FirstReminder() const override;
  TMsgReminder* FirstReminderOf(TRttiObject* source) const;
};

// The process's one manager, created on first use.
TMsgReminderMgr& MsgReminderMgr();

}  // namespace quarv
