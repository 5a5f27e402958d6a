/*
 * Holds node pointers and, if it owns them, deletes them on removal, on clearing and at its own
 * end.
 */
#include "quarv/DrawNodeList.h"

#include "quarv/DrawNode.h"

namespace quarv {

TDrawNodeList::~TDrawNodeList() { Clear(); }

void TDrawNodeList::Remove(TDrawNode* node) {
  if (m_items.removeOne(node) && m_ownsNodes) delete node;
}

void TDrawNodeList::Clear() {
  QList<TDrawNode*> items;
  // Emptied before the deletes, so node destructors never find dying nodes in it.
  items.swap(m_items);
  if (m_ownsNodes) qDeleteAll(items);
}

int TRefDrawNodeList::IndexOfData(const TDrawObject* data) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Data == data) return i;
  return -1;
}

}  // namespace quarv
