/*
 * Keeps cabinet objects that are looked up by the pair of cabinet type and destination object id,
 * using a linear search.
 */
#include "quarv/FileCabObjectList.h"

namespace quarv {

const TClassInfo& TFileCabObjectList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFileCabObjectList>(QStringLiteral("TFileCabObjectList"),
                                                                       &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TFileCabObjectList::CreateItem(const QString&) const {
  return std::make_unique<TFileCabObject>();
}

// Both values must match; the first match wins, and -1 means none.
int TFileCabObjectList::IndexOf(int fileCabType, int64_t destObjectId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->FileCabType == fileCabType && GetItem(i)->DestObjectID == destObjectId) return i;
  return -1;
}

TFileCabObject* TFileCabObjectList::Find(int fileCabType, int64_t destObjectId) const {
  const int index = IndexOf(fileCabType, destObjectId);
  return index < 0 ? nullptr : GetItem(index);
}

TFileCabObject* TFileCabObjectList::FindOrAdd(int fileCabType, const QString& xml, int64_t destObjectId) {
  TFileCabObject* object = Find(fileCabType, destObjectId);
  if (object == nullptr) {
    // The key is set right after adding, so the next Find with the same pair returns this entry
    // instead of adding a second one.
    object = Add(std::make_unique<TFileCabObject>());
    object->FileCabType = fileCabType;
    object->DestObjectID = destObjectId;
  }
  // If the XML can't be parsed, the entry is still returned, with its key and earlier figures.
  object->LoadFromXml(xml);
  return object;
}

}  // namespace quarv
