/*
 * Supplies one shared reminder manager through MsgReminderMgr(). Its queries report an empty
 * queue: HasReminder answers false and the two first-reminder lookups return null, so callers must
 * test the pointer.
 */
#include "quarv/IMWindows.h"
#include "quarv/MsgReminderMgr.h"

namespace quarv {

TMsgReminderMgr::TMsgReminderMgr() = default;
TMsgReminderMgr::~TMsgReminderMgr() = default;

void TMsgReminderMgr::EnsureSubscribed() {}
void TMsgReminderMgr::PushReminder(TRttiObject*, const TClassInfo&, const TQMsg&) {}
void TMsgReminderMgr::PopReminder(TRttiObject*, const TClassInfo&, bool) {}
void TMsgReminderMgr::RemoveReminders(TRttiObject*, const TClassInfo&, int) {}
void TMsgReminderMgr::RemoveFileReminders(TRttiObject*, const QString&) {}
void TMsgReminderMgr::RemoveAllOf(TRttiObject*, const TClassInfo*) {}
bool TMsgReminderMgr::HasReminder(TRttiObject*, const TClassInfo*) const { return false; }
TMsgReminder* TMsgReminderMgr::FirstReminder() const { return nullptr; }
TMsgReminder* TMsgReminderMgr::FirstReminderOf(TRttiObject*) const { return nullptr; }

// The local static is built on the first call, so callers don't depend on the order in which
// global objects are initialised.
TMsgReminderMgr& MsgReminderMgr() {
  static TMsgReminderMgr manager;
  return manager;
}

void RegisterReminderWindows(TGuiServices&) {}

}  // namespace quarv
