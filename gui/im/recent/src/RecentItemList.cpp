/*
 * Keeps the conversation items in display order and finds, filters and sorts them. The list owns
 * the items through smart pointers, so the raw pointers it hands out survive inserts and sorts,
 * which move only the owners, and end when RemoveDest erases the item. Filtering does not change
 * the list: rows are counted and picked by testing items in list order, so a sort changes which
 * item a row number means.
 */
#include "quarv/RecentItemList.h"

#include <QCollator>
#include <algorithm>

#include "quarv/User.h"

namespace quarv {

namespace {

// Newer first: -1 when a is newer.
int CompareNewer(const TRecentItem& a, const TRecentItem& b) {
  if (a.DateTime == b.DateTime) return 0;
  return a.DateTime > b.DateTime ? -1 : 1;
}

int CompareKind(const TRecentItem& a, const TRecentItem& b) {
  return static_cast<int>(a.Kind()) - static_cast<int>(b.Kind());
}

// 0 for users who are neither offline nor hidden, 1 otherwise.
int OfflineRank(const TRecentItem& item) {
  // Partners that are not users rank 1, like offline users. SortByStatus compares kinds first, so
  // this cannot mix them.
  const TUser* user = item.User();
  return user != nullptr && IsOnlineStatus(user->IMStatus()) ? 0 : 1;
}

}  // namespace

TRecentItem* TRecentItemList::GetItem(int index) const {
  return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

int TRecentItemList::IndexOfDest(const TDrawObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (m_items[static_cast<size_t>(i)]->DestObject == object) return i;
  return -1;
}

int TRecentItemList::IndexOfUserID(int64_t userId) const {
  for (int i = 0; i < Count(); ++i) {
    const TUser* user = m_items[static_cast<size_t>(i)]->User();
    if (user != nullptr && user->GetUserID() == userId) return i;
  }
  return -1;
}

TUser* TRecentItemList::FindUser(int64_t userId) const {
  const int index = IndexOfUserID(userId);
  return index >= 0 ? GetItem(index)->User() : nullptr;
}

TRecentItem* TRecentItemList::Insert(int index, TDrawObject* object) {
  auto item = std::make_unique<TRecentItem>();
  item->DestObject = object;
  TRecentItem* raw = item.get();
  // An index out of range is pulled to the nearest end: with 3 items, 10 appends and -1 inserts at
  // the front. A partner already in the list is not looked for.
  m_items.insert(m_items.begin() + std::clamp(index, 0, Count()), std::move(item));
  return raw;
}

bool TRecentItemList::RemoveDest(const TDrawObject* object) {
  const int index = IndexOfDest(object);
  if (index < 0) return false;
  m_items.erase(m_items.begin() + index);
  return true;
}

int TRecentItemList::GetFilteredCount(TContactFilterSet filter, const QString& keyword,
                                      TRecentViewType viewType) const {
  return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [&](const auto& item) {
    return item->MatchFilter(filter, keyword, viewType);
  }));
}

TRecentItem* TRecentItemList::GetFilteredItem(int n, TContactFilterSet filter, TRecentViewType viewType,
                                              const QString& keyword) const {
  if (n < 0) return nullptr;
  for (const auto& item : m_items) {
    if (!item->MatchFilter(filter, keyword, viewType)) continue;
    // n counts the matches still to skip. For n = 1 the first match lowers it to 0 and the second
    // is returned.
    if (n-- == 0) return item.get();
  }
  return nullptr;
}

void TRecentItemList::Sort(TRecentSortType sortType) {
  // A failing comparison (a partner gone bad) leaves the order as it was.
  try {
    if (sortType == rstOnlineStatus)
      SortByStatus();
    else
      SortByDateTime();
  } catch (const std::exception&) {
  }
}

void TRecentItemList::SortByDateTime() {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseSensitive);
  std::stable_sort(m_items.begin(), m_items.end(), [&](const auto& a, const auto& b) {
    // Name and kind decide only between equal times; full ties keep their order because the sort
    // is stable.
    if (int c = CompareNewer(*a, *b)) return c < 0;
    if (int c = collator.compare(a->GetRecentName(), b->GetRecentName())) return c < 0;
    return CompareKind(*a, *b) < 0;
  });
}

void TRecentItemList::SortByStatus() {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseSensitive);
  std::stable_sort(m_items.begin(), m_items.end(), [&](const auto& a, const auto& b) {
    if (int c = CompareKind(*a, *b)) return c < 0;
    // An online user with DateTime 100 comes before an offline one with 200, as status is compared
    // before time.
    if (int c = OfflineRank(*a) - OfflineRank(*b)) return c < 0;
    if (int c = CompareNewer(*a, *b)) return c < 0;
    return collator.compare(a->GetRecentName(), b->GetRecentName()) < 0;
  });
}

}  // namespace quarv
