#pragma once

// The folder ids a folder picker's tree nodes stand for, one object per id.
//
// GUI thread only.

#include <cstdint>
#include <memory>
#include <vector>

namespace quarv {

struct TFolderID {
  int64_t FolderID = 0;
};

class TFolderIDList {
 public:
  int IndexOf(int64_t folderId) const;
  TFolderID* Find(int64_t folderId) const;
  // The existing object of the id, or a new one appended.
  TFolderID* GetOrAdd(int64_t folderId);
  TFolderID* GetItem(int index) const { return m_items[static_cast<size_t>(index)].get(); }
  int Count() const { return static_cast<int>(m_items.size()); }

 private:
  std::vector<std::unique_ptr<TFolderID>> m_items;
};

}  // namespace quarv
