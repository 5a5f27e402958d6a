#pragma once

// The entries of one move: what the move requests name and what their
// answers find again.
//
// GUI thread only.

#include <QString>
#include <memory>
#include <vector>

namespace quarv {

class TFileCabItem;

struct TFileCabMoveItem {
  // "TFileCabFile" or "TFileCabFolder".
  QString ItemClassName;
  // A file's id, or a folder's id in decimal.
  QString ItemID;
  // Not owned.
  TFileCabItem* Item = nullptr;
};

class TFileCabMoveItemList {
 public:
  // The entry's class name and id are taken from it.
  TFileCabMoveItem* Add(TFileCabItem* item);
  int Count() const { return static_cast<int>(m_items.size()); }
  TFileCabMoveItem* GetItem(int index) const { return m_items[static_cast<size_t>(index)].get(); }
  void Clear() { m_items.clear(); }

 private:
  std::vector<std::unique_ptr<TFileCabMoveItem>> m_items;
};

}  // namespace quarv
