#pragma once

// TMixerVideoCell: one cell of a mixer template, in grid squares. Its
// Position is the cell number that the mixer's add and remove requests name
// (1 upwards); Left and Top are the column and row of its top-left square
// (from 0), Width and Height how many columns and rows it spans.
//
// Plain value; GUI thread only.

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TMixerVideoCell : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int32_t Position = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  // Whether the cell has an area and lies wholly inside a grid of that size.
  bool FitsGrid(int32_t rowCount, int32_t colCount) const;
};

}  // namespace quarv
