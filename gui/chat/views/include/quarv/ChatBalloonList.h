#pragma once

// TChatBalloonList: the balloon view's rows, owned, in row order.
//
// GUI thread only.

#include <memory>
#include <vector>

#include "quarv/BaseChatBalloon.h"

namespace quarv {

class TChatBalloonList {
 public:
  TBaseChatBalloon* Add(std::unique_ptr<TBaseChatBalloon> balloon) {
    m_items.push_back(std::move(balloon));
    return m_items.back().get();
  }
  int Count() const { return static_cast<int>(m_items.size()); }
  // Null for an index out of range.
  TBaseChatBalloon* Get(int index) const {
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
  }
  // -1 when the balloon is not (or no longer) in the list.
  int IndexOf(const TBaseChatBalloon* balloon) const {
    for (int i = Count() - 1; i >= 0; --i) {
      if (m_items[static_cast<size_t>(i)].get() == balloon) return i;
    }
    return -1;
  }
  void Delete(int index) {
    if (index >= 0 && index < Count()) m_items.erase(m_items.begin() + index);
  }
  void Clear() { m_items.clear(); }

 private:
  std::vector<std::unique_ptr<TBaseChatBalloon>> m_items;
};

}  // namespace quarv
