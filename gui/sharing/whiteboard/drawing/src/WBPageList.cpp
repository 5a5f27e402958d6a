/*
 * Keeps the pages of a whiteboard in an object list, hooks each added page to a size query, and
 * finds pages by a scan from the front, so the first of two equal ids wins.
 */
#include "quarv/WBPageList.h"

namespace quarv {

const TClassInfo& TWBPageList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TWBPageList>(QStringLiteral("TWBPageList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TWBPageList::CreateItem(const QString&) const { return New<TWBPage>(); }

int TWBPageList::Add(std::unique_ptr<TWBPage> page, QObject* canvas, TQueryPageSameSize querySameSize) {
  page->OnQueryPageSameSize.Set(canvas, std::move(querySameSize));
  // The unique_ptr is empty after release(), so the handler has to be set before this line.
  return TQuarvObjectList::Add(page.release());
}

int TWBPageList::IndexOfID(int pageId) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->PageID == pageId) return i;
  }
  return -1;
}

TWBPage* TWBPageList::FindByID(int pageId) const {
  const int index = IndexOfID(pageId);
  return index >= 0 ? GetItem(index) : nullptr;
}

}  // namespace quarv
