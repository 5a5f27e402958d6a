/*
 * Looks thumbnails up by file name or page ID with a linear scan, and tells whether some still
 * wait for a picture. The index functions give -1 and the find functions null when nothing
 * matches.
 */
#include "quarv/PageThumbList.h"

namespace quarv {

const TClassInfo& TPageThumbList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TPageThumbList>(QStringLiteral("TPageThumbList"),
                                                                   &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TPageThumbList::CreateItem(const QString&) const { return New<TPageThumb>(); }

int TPageThumbList::IndexOfFileName(const QString& fileName) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->FileName() == fileName) return i;
  return -1;
}

int TPageThumbList::IndexOfPageID(int pageId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->PageID == pageId) return i;
  return -1;
}

TPageThumb* TPageThumbList::FindByFileName(const QString& fileName) const {
  const int index = IndexOfFileName(fileName);
  return index < 0 ? nullptr : GetItem(index);
}

TPageThumb* TPageThumbList::FindByPageID(int pageId) const {
  const int index = IndexOfPageID(pageId);
  return index < 0 ? nullptr : GetItem(index);
}

bool TPageThumbList::HasPending() const {
  // Goes by the made flag alone: a thumbnail whose file name was emptied counts as pending, while
  // one made with a null picture does not.
  for (int i = 0; i < GetCount(); ++i)
    if (!GetItem(i)->IsMade()) return true;
  return false;
}

}  // namespace quarv
