/*
 * Describes a template cell to the object reader by its five named fields and checks that its
 * rectangle lies within a grid.
 */
#include "quarv/MixerVideoCell.h"

namespace quarv {

const TClassInfo& TMixerVideoCell::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TMixerVideoCell>(QStringLiteral("TMixerVideoCell"),
                                                                    &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("Position"), &TMixerVideoCell::Position)
                                     .Field(QStringLiteral("Left"), &TMixerVideoCell::Left)
                                     .Field(QStringLiteral("Top"), &TMixerVideoCell::Top)
                                     .Field(QStringLiteral("Width"), &TMixerVideoCell::Width)
                                     .Field(QStringLiteral("Height"), &TMixerVideoCell::Height)
                                     .Build();
  return info;
}

// The right and bottom edges are exclusive, so a cell may end on the grid's border: in 3 columns,
// Left 1 with Width 2 ends at 3 and fits, while Left 2 with Width 2 ends at 4 and does not.
bool TMixerVideoCell::FitsGrid(int32_t rowCount, int32_t colCount) const {
  // In 64 bits: a file may hold any 32-bit numbers.
  const int64_t right = int64_t{Left} + Width;
  const int64_t bottom = int64_t{Top} + Height;
  return Width > 0 && Height > 0 && Left >= 0 && Top >= 0 && right <= colCount && bottom <= rowCount;
}

}  // namespace quarv
