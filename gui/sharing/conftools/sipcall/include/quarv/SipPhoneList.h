#pragma once

// The phones of one call-out window, in the order added, owned; found by
// number.
//
// GUI thread only.

#include <QString>
#include <memory>
#include <vector>

#include "quarv/SipPhone.h"

namespace quarv {

class TSipPhoneList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TSipPhone* Item(int index) const { return m_items.at(static_cast<std::size_t>(index)).get(); }
  TSipPhone* Add(std::unique_ptr<TSipPhone> phone);
  void Delete(int index);
  void Remove(const TSipPhone* phone);
  void Clear() { m_items.clear(); }
  int IndexOfPhoneNumber(const QString& number) const;
  TSipPhone* FindByPhoneNumber(const QString& number) const;
  int IndexOf(const TSipPhone* phone) const;
  // Some phone is in the calling state.
  bool IsAnyCalling() const;

 private:
  std::vector<std::unique_ptr<TSipPhone>> m_items;
};

}  // namespace quarv
