#pragma once

// TMixerVideoTemplate: the grid of one mixer layout (the layout number the
// mixer requests carry) and its cells, and the preview drawing that the
// mixer selection dialog shows.
//
// GUI thread only.

#include <QRect>
#include <memory>

#include "quarv/MixerVideoCellList.h"

class QPainter;

namespace quarv {

class TMixerVideoTemplate : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TMixerVideoTemplate();
  ~TMixerVideoTemplate() override;

  int32_t MixerLayout = 0;
  int32_t RowCount = 0;
  int32_t ColCount = 0;
  TMixerVideoCellList& CellList() const { return *m_cellList; }

  void AddCell(int32_t position, int32_t left, int32_t top, int32_t width, int32_t height);
  // Drops the cells without an area or reaching outside the grid; answers
  // how many went.
  int DropCellsOutsideGrid();
  // The preview into rect with the painter's pen, brush and font: each cell's
  // outline (neighbouring cells share one line) and its number centred.
  // Nothing for an empty grid.
  void Draw(QPainter& painter, const QRect& rect) const;

 private:
  std::unique_ptr<TMixerVideoCellList> m_cellList;
};

}  // namespace quarv
