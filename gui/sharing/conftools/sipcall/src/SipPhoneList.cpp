/*
 * Owns the phones of a call list in the order they were added and finds them by number or by
 * address.
 */
#include "quarv/SipPhoneList.h"

#include <algorithm>

namespace quarv {

// Does not look for a number already listed; IndexOfPhoneNumber does that. The returned pointer is
// valid until the phone is removed.
TSipPhone* TSipPhoneList::Add(std::unique_ptr<TSipPhone> phone) {
  m_items.push_back(std::move(phone));
  return m_items.back().get();
}

// The index must lie within 0 to Count() - 1.
void TSipPhoneList::Delete(int index) { m_items.erase(m_items.begin() + index); }

void TSipPhoneList::Remove(const TSipPhone* phone) {
  if (const int index = IndexOf(phone); index >= 0) Delete(index);
}

int TSipPhoneList::IndexOfPhoneNumber(const QString& number) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->PhoneNumber() == number) return i;
  return -1;
}

TSipPhone* TSipPhoneList::FindByPhoneNumber(const QString& number) const {
  const int index = IndexOfPhoneNumber(number);
  return index >= 0 ? Item(index) : nullptr;
}

int TSipPhoneList::IndexOf(const TSipPhone* phone) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i) == phone) return i;
  return -1;
}

bool TSipPhoneList::IsAnyCalling() const {
  return std::any_of(m_items.begin(), m_items.end(), [](const auto& p) { return p->Status == cscsCalling; });
}

}  // namespace quarv
