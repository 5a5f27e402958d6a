#pragma once

// TPageThumbList: the thumbnails of a document's pages, in page order,
// owning them. Lookups answer null or -1 when nothing matches.
//
// GUI thread only.

#include "quarv/PageThumb.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TPageThumbList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;

  TPageThumb* GetItem(int index) const { return static_cast<TPageThumb*>(TQuarvObjectList::GetItem(index)); }
  int IndexOfFileName(const QString& fileName) const;
  int IndexOfPageID(int pageId) const;
  TPageThumb* FindByFileName(const QString& fileName) const;
  TPageThumb* FindByPageID(int pageId) const;
  // Some thumbnail is not made yet.
  bool HasPending() const;
};

}  // namespace quarv
