#pragma once

// The pages of one canvas, in the order the whiteboard module reported
// them; owns them.
//
// GUI thread only.

#include "quarv/WBPage.h"

namespace quarv {

// The canvas's answer to a page: whether every page takes one size, and which.
using TQueryPageSameSize = std::function<void(TWBPage* sender, bool& needSameSize, int& width, int& height)>;

class TWBPageList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // A page of id -1 and the default blank size.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;

  // Appends the page; it asks the canvas for the common page size while
  // the canvas lives.
  int Add(std::unique_ptr<TWBPage> page, QObject* canvas, TQueryPageSameSize querySameSize);
  TWBPage* GetItem(int index) const { return static_cast<TWBPage*>(TQuarvObjectList::GetItem(index)); }
  // -1 when absent.
  int IndexOfID(int pageId) const;
  TWBPage* FindByID(int pageId) const;
};

}  // namespace quarv
