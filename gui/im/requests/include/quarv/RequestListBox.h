#pragma once

// The list of a request page: rows 60 pixels high, painted by the page,
// with a hot row (under the mouse) and the current row as the selection.
// Before every paint the page clears its items' drawn flags and after it
// hides the buttons of the items the paint did not reach, so the embedded
// buttons follow scrolling. The menu key and a right click ask the page for
// its menu. The probe and screen readers read the rows' texts.
//
// GUI thread only.

#include "quarv/BaseDrawListBox.h"

namespace quarv {

class TRequestMsgsFrame;

class TRequestListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  TRequestListBox(QWidget* parent, TRequestMsgsFrame* page);

  int HotRow() const { return m_hotRow; }
  QString RowText(int row) const override;

 protected:
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void DoMouseLeave() override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetHotRow(int row);

  TRequestMsgsFrame* m_page;
  int m_hotRow = -1;
};

}  // namespace quarv
