#pragma once

// A cabinet view's back and forward history. A step to a folder that has
// left the tree meanwhile fails: the entry is dropped, the position stays
// on the folder shown, and the caller tells the user the folder's name.
//
// GUI thread only.

#include <QString>
#include <cstdint>
#include <vector>

namespace quarv {

class TFileCabFolder;

struct TFolderReUndo {
  int64_t FolderID = 0;
  // The folder's name when it was visited.
  QString Name;
};

class TFolderReUndoList {
 public:
  explicit TFolderReUndoList(TFileCabFolder* rootFolder) : RootFolder(rootFolder) {}

  // Drops the entries after the position, appends, and moves to the new one.
  void Add(const QString& name, int64_t folderId);
  bool CanBack() const { return ItemIndex > 0; }
  bool CanForward() const { return ItemIndex < Count() - 1; }
  // True when the step was made; either way the target's id and name.
  bool Back(int64_t& folderId, QString& name);
  bool Forward(int64_t& folderId, QString& name);
  // Merges neighbours that name the same folder; keeps the position in range.
  void RemoveAdjacentDuplicates();

  int Count() const { return static_cast<int>(m_items.size()); }
  const TFolderReUndo& GetItem(int index) const { return m_items[static_cast<size_t>(index)]; }

  int ItemIndex = -1;
  // Not owned.
  TFileCabFolder* RootFolder;

 private:
  bool Exists(int64_t folderId) const;

  std::vector<TFolderReUndo> m_items;
};

}  // namespace quarv
