#pragma once

// The pending reminders in the order of arrival; owns them.
//
// GUI thread only.

#include <memory>
#include <vector>

#include "quarv/MsgReminder.h"

namespace quarv {

class TMsgReminderList {
 public:
  TMsgReminder* Add(std::unique_ptr<TMsgReminder> reminder);
  int Count() const { return static_cast<int>(m_items.size()); }
  TMsgReminder* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
  // Removes the taken reminders; how many went.
  int RemoveTaken();
  void Clear() { m_items.clear(); }

 private:
  std::vector<std::unique_ptr<TMsgReminder>> m_items;
};

}  // namespace quarv
