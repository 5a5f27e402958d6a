#pragma once

// The recent conversations in list order, owned, at most one per partner:
// look-ups, the view filter with its keyword, and the two sort orders.
// Tests use it without widgets.
//
// GUI thread only.

#include <memory>
#include <vector>

#include "quarv/RecentItem.h"

namespace quarv {

class TRecentItemList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TRecentItem* GetItem(int index) const;
  int IndexOfDest(const TDrawObject* object) const;
  int IndexOfUserID(int64_t userId) const;
  TUser* FindUser(int64_t userId) const;
  // A new item for the object at the index (clamped to the list).
  TRecentItem* Insert(int index, TDrawObject* object);
  // Frees the first item of the object; false when there is none.
  bool RemoveDest(const TDrawObject* object);
  void Clear() { m_items.clear(); }

  int GetFilteredCount(TContactFilterSet filter, const QString& keyword, TRecentViewType viewType) const;
  // The n-th item that passes, in list order; null past the end.
  TRecentItem* GetFilteredItem(int n, TContactFilterSet filter, TRecentViewType viewType,
                               const QString& keyword) const;

  void Sort(TRecentSortType sortType);
  // Newest first; equal times by name, then by kind.
  void SortByDateTime();
  // By kind; users online before offline; newest first; then by name.
  void SortByStatus();

 private:
  std::vector<std::unique_ptr<TRecentItem>> m_items;
};

}  // namespace quarv
