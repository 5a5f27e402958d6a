#pragma once

// A cabinet folder's entries, in the order they were added; the owning
// list of a folder, or a temporary list of checked entries that owns none.
//
// GUI thread only.

#include <memory>

#include "quarv/FileCabItem.h"
#include "quarv/FileCabTypes.h"

namespace quarv {

class TFileCabFile;
class TFileCabFolder;

class TFileCabItemList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // Never loaded from XML: the tree grows from content reports.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;

  TFileCabItem* GetItem(int index) const {
    return static_cast<TFileCabItem*>(TQuarvObjectList::GetItem(index));
  }

  // Checks the item alone; null unchecks all.
  void CheckOnly(const TFileCabItem* item);
  int CheckedCount() const;
  // The target owns nothing and gets the checked entries in list order.
  void GetCheckedItems(TFileCabItemList& target) const;

  // Files only; the ids compared exactly.
  int IndexOfFile(const QString& fileId) const;
  TFileCabFile* FindFile(const QString& fileId) const;
  // Out of the list without being freed, handed to the caller by an owning
  // list; null when not in it (or the list owns nothing).
  std::unique_ptr<TFileCabItem> Extract(TFileCabItem* item);
  // Folders only.
  int IndexOfFolder(int64_t folderId) const;
  TFileCabFolder* FindFolder(int64_t folderId) const;
  // Folders only, without regard to case.
  int IndexOfFolderByName(const QString& name) const;

  // Folders before files; names in the user's locale order; the whole
  // order reversed when descending. Stable.
  void Sort(TFileCabSortKey key, bool descending);
};

// The sort order of two entries (negative, zero, positive); the user key
// compares display names of the registry's users.
int CompareFileCabItems(const TFileCabItem& a, const TFileCabItem& b, TFileCabSortKey key, bool descending);

}  // namespace quarv
