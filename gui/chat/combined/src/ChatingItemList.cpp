#include "quarv/ChatingItemList.h"

#include <algorithm>

namespace quarv {

TChatingItem* TChatingItemList::Item(int index) const {
  return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

int TChatingItemList::IndexOf(const TDrawObject* partner) const {
  for (int i = 0; i < Count(); ++i)
    if (m_items[static_cast<std::size_t>(i)]->Partner() == partner) return i;
  return -1;
}

TChatingItem* TChatingItemList::Find(const TDrawObject* partner) const { return Item(IndexOf(partner)); }

TChatingItem* TChatingItemList::FindOrAdd(TDrawObject* partner) {
  if (TChatingItem* item = Find(partner)) return item;
  m_items.push_back(std::make_unique<TChatingItem>(partner));
  return m_items.back().get();
}

void TChatingItemList::Remove(const TDrawObject* partner) {
  std::erase_if(m_items,
                [partner](const std::unique_ptr<TChatingItem>& item) { return item->Partner() == partner; });
}

}  // namespace quarv
