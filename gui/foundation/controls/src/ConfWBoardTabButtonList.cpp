/*
 * Owns an ordered list of buttons through guarded pointers, so an entry turns null when its button
 * is destroyed elsewhere, and the searches step over such entries.
 */
#include "quarv/ConfWBoardTabButtonList.h"

namespace quarv {

TConfWBoardTabButtonList::~TConfWBoardTabButtonList() {
  for (const QPointer<TConfWBoardTabButton>& item : m_items) delete item.data();
}

TConfWBoardTabButton* TConfWBoardTabButtonList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_items[static_cast<size_t>(index)].data();
}

void TConfWBoardTabButtonList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  delete m_items[static_cast<size_t>(index)].data();
  // Later buttons move down one place, so indexes taken before the call go stale.
  m_items.erase(m_items.begin() + index);
}

int TConfWBoardTabButtonList::IndexOfId(const QString& id) const {
  for (int i = 0; i < Count(); ++i) {
    if (GetItem(i) && GetItem(i)->Id() == id) return i;
  }
  return -1;
}

TConfWBoardTabButton* TConfWBoardTabButtonList::FindById(const QString& id) const {
  const int index = IndexOfId(id);
  return index >= 0 ? GetItem(index) : nullptr;
}

int TConfWBoardTabButtonList::MaxNumber() const {
  // An empty list, or one with only negative numbers, gives 0.
  int result = 0;
  for (int i = 0; i < Count(); ++i) {
    if (GetItem(i)) result = std::max(result, GetItem(i)->Number());
  }
  return result;
}

}  // namespace quarv
