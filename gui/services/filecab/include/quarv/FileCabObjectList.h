#pragma once

// The cabinets a window knows, one per kind and owner.
//
// GUI thread only.

#include "quarv/FileCabObject.h"

namespace quarv {

class TFileCabObjectList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFileCabObject* GetItem(int index) const {
    return static_cast<TFileCabObject*>(TQuarvObjectList::GetItem(index));
  }

  int IndexOf(int fileCabType, int64_t destObjectId) const;
  TFileCabObject* Find(int fileCabType, int64_t destObjectId) const;
  // The object of that kind and owner, appended when missing, with the
  // payload loaded into it.
  TFileCabObject* FindOrAdd(int fileCabType, const QString& xml, int64_t destObjectId);
};

}  // namespace quarv
