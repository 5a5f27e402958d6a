#pragma once

// An owner-drawn grid of equal cells with a current and a hot cell.
//
// GUI thread only.

#include <QColor>
#include <QPainter>
#include <QRect>

#include "quarv/QuarvCustomControl.h"

namespace quarv {

// An owner-drawn grid of equal cells with a current and a hot cell.
class TSimpleDrawGrid : public TQuarvCustomControl {
  Q_OBJECT

 public:
  explicit TSimpleDrawGrid(QWidget* parent = nullptr);

  int Col() const { return m_col; }
  void SetCol(int value);
  int Row() const { return m_row; }
  void SetRow(int value);
  int ColCount() const { return m_colCount; }
  void SetColCount(int value);
  int RowCount() const { return m_rowCount; }
  void SetRowCount(int value);
  // The ground the cells are drawn on: the skin's for the grid (its style
  // sheet's background) until a colour is set.
  QColor Color() const { return m_color.isValid() ? m_color : palette().color(QPalette::Window); }
  void SetColor(const QColor& value);
  int HotRow() const { return m_hotRow; }
  int HotCol() const { return m_hotCol; }

  int CellIndex(int row, int col) const { return col + row * m_colCount; }
  // Empty when either count is not positive.
  QRect GetCellRect(int index) const;
  // Left and top edges inclusive; false when no cell holds the point.
  bool CellAtPos(int x, int y, int& row, int& col) const;
  int GetHotIndex() const { return CellIndex(m_hotRow, m_hotCol); }

 Q_SIGNALS:
  // Paints one cell on the grid (connect directly).
  void CellDraw(QPainter& canvas, int cellIndex);

 protected:
  // Emits CellDraw.
  virtual void DrawCell(QPainter& canvas, int cellIndex);
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int m_col = 0;
  int m_row = 0;
  int m_colCount = 0;
  int m_rowCount = 0;
  int m_hotRow = 0;
  int m_hotCol = 0;
  QColor m_color;
};

}  // namespace quarv
