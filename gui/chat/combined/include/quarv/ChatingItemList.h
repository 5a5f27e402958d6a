#pragma once

// TChatingItemList: the combined chat window's conversations in order, one
// item per partner; the list owns the items, not their partners.
//
// GUI thread only.

#include <memory>
#include <vector>

#include "quarv/ChatingItem.h"

namespace quarv {

class TChatingItemList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  // Null out of range.
  TChatingItem* Item(int index) const;
  // -1 when the partner is not listed.
  int IndexOf(const TDrawObject* partner) const;
  TChatingItem* Find(const TDrawObject* partner) const;
  // The partner's item, appended when it is new.
  TChatingItem* FindOrAdd(TDrawObject* partner);
  void Remove(const TDrawObject* partner);
  void Clear() { m_items.clear(); }

 private:
  std::vector<std::unique_ptr<TChatingItem>> m_items;
};

}  // namespace quarv
