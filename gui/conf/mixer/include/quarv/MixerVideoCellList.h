#pragma once

// TMixerVideoCellList: the cells of one mixer template, in cell order; every
// element of a templates file's "CellList" is read as a cell, whatever its
// name.
//
// GUI thread only.

#include "quarv/MixerVideoCell.h"

namespace quarv {

class TMixerVideoCellList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TMixerVideoCell* GetItem(int index) const;
};

}  // namespace quarv
