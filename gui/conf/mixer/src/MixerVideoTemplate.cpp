/*
 * Holds one layout's grid and cells, and draws them as a numbered preview. Cells come from AddCell
 * or through the registered CellList field; cells read from a file should pass
 * DropCellsOutsideGrid before Draw, which does not check them itself.
 */
#include "quarv/MixerVideoTemplate.h"

#include <QPainter>

namespace quarv {

const TClassInfo& TMixerVideoTemplate::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TMixerVideoTemplate>(QStringLiteral("TMixerVideoTemplate"),
                                                                        &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("MixerLayout"), &TMixerVideoTemplate::MixerLayout)
                                     .Field(QStringLiteral("RowCount"), &TMixerVideoTemplate::RowCount)
                                     .Field(QStringLiteral("ColCount"), &TMixerVideoTemplate::ColCount)
                                     .Field(QStringLiteral("CellList"), &TMixerVideoTemplate::m_cellList)
                                     .Build();
  return info;
}

// The list exists from construction on, because CellList() and AddCell use it without a null test.
TMixerVideoTemplate::TMixerVideoTemplate() : m_cellList(New<TMixerVideoCellList>()) {}

TMixerVideoTemplate::~TMixerVideoTemplate() = default;

void TMixerVideoTemplate::AddCell(int32_t position, int32_t left, int32_t top, int32_t width,
                                  int32_t height) {
  auto cell = New<TMixerVideoCell>();
  cell->Position = position;
  cell->Left = left;
  cell->Top = top;
  cell->Width = width;
  cell->Height = height;
  m_cellList->Add(std::move(cell));
}

int TMixerVideoTemplate::DropCellsOutsideGrid() {
  int dropped = 0;
  // Runs backwards so that a deletion does not shift the cells still to be checked.
  for (int i = m_cellList->GetCount() - 1; i >= 0; --i) {
    if (m_cellList->GetItem(i)->FitsGrid(RowCount, ColCount)) continue;
    m_cellList->Delete(i);
    ++dropped;
  }
  return dropped;
}

void TMixerVideoTemplate::Draw(QPainter& painter, const QRect& rect) const {
  // Also guards the two divisions below against a zero count.
  if (ColCount <= 0 || RowCount <= 0) return;
  // Whole-pixel units keep the cells equal; a rest stays empty at the right and bottom. 100 pixels
  // in 3 columns give 33 each and leave 1.
  const int unitWidth = rect.width() / ColCount;
  const int unitHeight = rect.height() / RowCount;
  for (int i = 0; i < m_cellList->GetCount(); ++i) {
    const TMixerVideoCell* cell = m_cellList->GetItem(i);
    const int left = rect.left() + unitWidth * cell->Left;
    const int top = rect.top() + unitHeight * cell->Top;
    const int right = left + unitWidth * cell->Width;
    const int bottom = top + unitHeight * cell->Height;
    // One pixel up and left of the cell, through its last column and row:
    // the right edge of one cell is the left edge of the next.
    painter.drawRect(QRect(left - 1, top - 1, right - left, bottom - top));
    // A QRect built from two points includes both, hence the 1 taken off right and bottom.
    painter.drawText(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                     Qt::AlignCenter | Qt::TextSingleLine, QString::number(cell->Position));
  }
}

}  // namespace quarv
