/*
 * Makes a cell for any element name when a template's cells are read, and hands items back typed
 * as cells.
 */
#include "quarv/MixerVideoCellList.h"

namespace quarv {

const TClassInfo& TMixerVideoCellList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TMixerVideoCellList>(QStringLiteral("TMixerVideoCellList"),
                                                                        &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TMixerVideoCellList::CreateItem(const QString&) const {
  return New<TMixerVideoCell>();
}

// The cast is unchecked, so only TMixerVideoCell objects may ever be added.
TMixerVideoCell* TMixerVideoCellList::GetItem(int index) const {
  return static_cast<TMixerVideoCell*>(TQuarvObjectList::GetItem(index));
}

}  // namespace quarv
