/*
 * Owns reminders until they are marked Taken and swept out.
 */
#include "quarv/MsgReminderList.h"

#include <algorithm>

namespace quarv {

// The returned pointer survives growth of the list, and ends when RemoveTaken drops its reminder.
TMsgReminder* TMsgReminderList::Add(std::unique_ptr<TMsgReminder> reminder) {
  m_items.push_back(std::move(reminder));
  return m_items.back().get();
}

int TMsgReminderList::RemoveTaken() {
  const auto before = m_items.size();
  std::erase_if(m_items, [](const std::unique_ptr<TMsgReminder>& r) { return r->Taken; });
  return static_cast<int>(before - m_items.size());
}

}  // namespace quarv
