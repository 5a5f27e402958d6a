/*
 * Divides its area into equal cells numbered row by row and leaves their drawing to a signal
 * handler. Painting and hit testing share one rectangle calculation, so a cell reacts where it is
 * drawn. Moving the pointer tracks a hot cell, and a press selects the current row and column.
 */
#include "quarv/SimpleDrawGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace quarv {

TSimpleDrawGrid::TSimpleDrawGrid(QWidget* parent) : TQuarvCustomControl(parent) { setMouseTracking(true); }

void TSimpleDrawGrid::SetCol(int value) {
  // The lower bound is applied last, so a grid without columns gives 0 and not -1.
  value = std::max(0, std::min(value, m_colCount - 1));
  if (value == m_col) return;
  m_col = value;
  update();
}

void TSimpleDrawGrid::SetRow(int value) {
  value = std::max(0, std::min(value, m_rowCount - 1));
  if (value == m_row) return;
  m_row = value;
  update();
}

void TSimpleDrawGrid::SetColCount(int value) {
  value = std::max(0, value);
  if (value == m_colCount) return;
  m_colCount = value;
  update();
}

void TSimpleDrawGrid::SetRowCount(int value) {
  value = std::max(0, value);
  if (value == m_rowCount) return;
  m_rowCount = value;
  update();
}

void TSimpleDrawGrid::SetColor(const QColor& value) {
  if (value == m_color) return;
  m_color = value;
  update();
}

QRect TSimpleDrawGrid::GetCellRect(int index) const {
  if (m_colCount <= 0 || m_rowCount <= 0) return QRect();
  // Whole division leaves spare pixels at the right and bottom. At width 100 with 3 columns, cells
  // are 33 wide, cell 4 is row 1, column 1 at x = 33, and x = 99 belongs to no cell.
  const int w = width() / m_colCount;
  const int h = height() / m_rowCount;
  const int row = index / m_colCount;
  const int col = index % m_colCount;
  return QRect(col * w, row * h, w, h);
}

// On false, row and col keep the caller's values.
bool TSimpleDrawGrid::CellAtPos(int x, int y, int& row, int& col) const {
  for (int i = 0; i < m_rowCount * m_colCount; ++i) {
    if (GetCellRect(i).contains(x, y)) {
      row = i / m_colCount;
      col = i % m_colCount;
      return true;
    }
  }
  return false;
}

void TSimpleDrawGrid::DrawCell(QPainter& canvas, int cellIndex) { Q_EMIT CellDraw(canvas, cellIndex); }

void TSimpleDrawGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Color());
  for (int i = 0; i < m_rowCount * m_colCount; ++i) {
    // Saving around each cell keeps a handler's pen, clip or transform from reaching the next one.
    painter.save();
    DrawCell(painter, i);
    painter.restore();
  }
}

void TSimpleDrawGrid::mouseMoveEvent(QMouseEvent* event) {
  TQuarvCustomControl::mouseMoveEvent(event);
  int row = 0;
  int col = 0;
  const QPoint at = event->position().toPoint();
  if (!CellAtPos(at.x(), at.y(), row, col)) return;
  // Movement inside the same cell causes no repaint.
  if (row == m_hotRow && col == m_hotCol) return;
  m_hotRow = row;
  m_hotCol = col;
  update();
}

void TSimpleDrawGrid::mousePressEvent(QMouseEvent* event) {
  TQuarvCustomControl::mousePressEvent(event);
  int row = 0;
  int col = 0;
  const QPoint at = event->position().toPoint();
  if (!CellAtPos(at.x(), at.y(), row, col)) return;
  SetRow(row);
  SetCol(col);
}

void TSimpleDrawGrid::leaveEvent(QEvent* event) {
  TQuarvCustomControl::leaveEvent(event);
  // No cell has index -1, so entering any cell again counts as a change.
  m_hotRow = -1;
  m_hotCol = -1;
  update();
}

}  // namespace quarv
