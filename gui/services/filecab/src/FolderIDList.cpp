/*
 * Looks entries up by folder ID with a linear scan, giving -1 or null for an unknown ID, or
 * appending a new entry on request.
 */
#include "quarv/FolderIDList.h"

namespace quarv {

int TFolderIDList::IndexOf(int64_t folderId) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->FolderID == folderId) return i;
  return -1;
}

TFolderID* TFolderIDList::Find(int64_t folderId) const {
  const int index = IndexOf(folderId);
  return index < 0 ? nullptr : GetItem(index);
}

TFolderID* TFolderIDList::GetOrAdd(int64_t folderId) {
  if (TFolderID* found = Find(folderId)) return found;
  // The list owns the entry, and the returned pointer stays valid while the list grows.
  m_items.push_back(std::make_unique<TFolderID>(TFolderID{folderId}));
  return m_items.back().get();
}

}  // namespace quarv
