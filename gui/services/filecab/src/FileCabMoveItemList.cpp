/*
 * Turns a cabinet item, folder or file, into a move record carrying its class name and its id as
 * text.
 */
#include "quarv/FileCabMoveItemList.h"

#include "quarv/FileCabFile.h"
#include "quarv/FileCabFolder.h"

namespace quarv {

TFileCabMoveItem* TFileCabMoveItemList::Add(TFileCabItem* item) {
  auto entry = std::make_unique<TFileCabMoveItem>();
  entry->Item = item;
  entry->ItemClassName = item->ClassName();
  entry->ItemID = item->IsFolder() ? QString::number(static_cast<TFileCabFolder*>(item)->FolderID)
                                   : static_cast<TFileCabFile*>(item)->FileID;
  m_items.push_back(std::move(entry));
  // The list owns the record; callers only borrow the pointer.
  return m_items.back().get();
}

}  // namespace quarv
