#include "quarv/RequestListBox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "quarv/RequestMsgsFram.h"

namespace quarv {

TRequestListBox::TRequestListBox(QWidget* parent, TRequestMsgsFrame* page)
    : TBaseDrawListBox(parent), m_page(page) {
  setObjectName(QStringLiteral("lvHistories"));
  SetDefaulRowHeight(TRequestMsgsFrame::kRowHeight);
  SetColor(Qt::white);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
}

QString TRequestListBox::RowText(int row) const { return m_page->RowText(row); }

void TRequestListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  TBaseDrawListBox::DoBeforePaintRows(g, clientRect);
  m_page->BeforePaintRows();
}

void TRequestListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  m_page->PaintRow(g, row, rowRect, row == ItemIndex(), row == m_hotRow);
}

void TRequestListBox::DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) {
  TBaseDrawListBox::DoAfterPaintRows(g, clientRect, fromRow, toRow);
  m_page->AfterPaintRows();
  m_page->PaintEmpty(g, clientRect);
}

void TRequestListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) {
  TBaseDrawListBox::DoCurrentRowChanged(row, modifiers);
  viewport()->update();
}

void TRequestListBox::SetHotRow(int row) {
  if (row == m_hotRow) return;
  m_hotRow = row;
  viewport()->update();
}

void TRequestListBox::DoMouseLeave() { SetHotRow(-1); }

void TRequestListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  SetHotRow(RowAtPos(pos.x(), pos.y()));
}

void TRequestListBox::mousePressEvent(QMouseEvent* event) {
  TBaseDrawListBox::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  // A press below the last row clears the selection.
  if (RowAtPos(pos.x(), pos.y()) < 0 && ItemIndex() >= 0) SetItemIndex(-1);
}

// The scroll area hands the viewport's menu event on in viewport coordinates.
void TRequestListBox::contextMenuEvent(QContextMenuEvent* event) { PopupMenuAt(event->pos()); }

void TRequestListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Menu) {
    const QRect rect = ItemIndex() >= 0 ? GetRowRect(ItemIndex()) : QRect();
    PopupMenuAt(rect.isEmpty() ? QPoint(ClientWidth() / 2, 4) : rect.center());
    return;
  }
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    m_page->DeleteSelected();
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

}  // namespace quarv
