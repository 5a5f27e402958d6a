/*
 * Browser-style history: m_items holds the visited folders and ItemIndex the current one. Back and
 * Forward fill both outputs before they check that the target is still in the tree. If it is gone
 * they drop it, stay on the current folder and return false, so a caller can still name it.
 */
#include "quarv/FolderReUndoList.h"

#include <algorithm>

#include "quarv/FileCabFolder.h"

namespace quarv {

void TFolderReUndoList::Add(const QString& name, int64_t folderId) {
  // A new visit discards the entries ahead; at position 1 of four, entries 2 and 3 go.
  m_items.erase(m_items.begin() + (ItemIndex + 1), m_items.end());
  m_items.push_back({folderId, name});
  ItemIndex = Count() - 1;
}

bool TFolderReUndoList::Exists(int64_t folderId) const {
  return RootFolder == nullptr || folderId == RootFolder->FolderID ||
         RootFolder->FindFolder(folderId) != nullptr;
}

bool TFolderReUndoList::Back(int64_t& folderId, QString& name) {
  Q_ASSERT(CanBack());
  if (!CanBack()) return false;
  const int target = ItemIndex - 1;
  folderId = m_items[static_cast<size_t>(target)].FolderID;
  name = m_items[static_cast<size_t>(target)].Name;
  if (!Exists(folderId)) {
    m_items.erase(m_items.begin() + target);
    // The dropped entry sat before the current one, which has moved down by one.
    --ItemIndex;
    RemoveAdjacentDuplicates();
    return false;
  }
  ItemIndex = target;
  return true;
}

bool TFolderReUndoList::Forward(int64_t& folderId, QString& name) {
  Q_ASSERT(CanForward());
  if (!CanForward()) return false;
  const int target = ItemIndex + 1;
  folderId = m_items[static_cast<size_t>(target)].FolderID;
  name = m_items[static_cast<size_t>(target)].Name;
  if (!Exists(folderId)) {
    m_items.erase(m_items.begin() + target);
    RemoveAdjacentDuplicates();
    return false;
  }
  ItemIndex = target;
  return true;
}

void TFolderReUndoList::RemoveAdjacentDuplicates() {
  // Walks backwards so that an erase leaves the unvisited indexes valid; {1, 1} at position 1
  // becomes {1} at 0.
  for (int i = Count() - 1; i >= 1; --i) {
    if (m_items[static_cast<size_t>(i)].FolderID != m_items[static_cast<size_t>(i - 1)].FolderID) continue;
    m_items.erase(m_items.begin() + i);
    // The position keeps the folder it was on.
    if (ItemIndex >= i) --ItemIndex;
  }
  ItemIndex = std::clamp(ItemIndex, 0, std::max(0, Count() - 1));
}

}  // namespace quarv
