/*
 * Keeps the hot object, the hint and the cursor of a list box in step with the mouse, and decides
 * which mouse and key events open a menu. m_buttonHot carries the state between events:
 * ShowRowHint sets it from the button index, DropHotObject clears it, and a double click reads it.
 * Painting and the remaining keys go on to the base class.
 */
#include "quarv/IMObjectListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "quarv/BaseDrawOptions.h"
#include "quarv/PalvoConsts.h"

namespace quarv {

TIMObjectListBox::TIMObjectListBox(QWidget* parent) : TBaseDrawListBox(parent) {
  SetColor(Qt::white);
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
}

// The out value counts only when ActionButtonAt returns true, so callers can test the result with
// >= 0.
int TIMObjectListBox::ActionButtonUnder(int row, const QPoint& pos) const {
  int button = -1;
  return ActionButtonAt(row, pos, button) ? button : -1;
}

// Leaves hint and cursor alone and repaints nothing; DoMouseLeave asks for the repaint itself.
void TIMObjectListBox::DropHotObject() {
  RowOptions().SetHotObject(nullptr);
  m_buttonHot = false;
}

void TIMObjectListBox::ClearHotRow() {
  RowOptions().SetHotObject(nullptr);
  ShowRowHint(QString(), -1);
}

void TIMObjectListBox::ShowRowHint(const QString& hint, int button) {
  m_buttonHot = button >= 0;
  if (m_buttonHot) {
    ChangeHint(ImStr().GetDestObjectButtonHint(button));
    viewport()->setCursor(Qt::PointingHandCursor);
  } else {
    ChangeHint(hint);
    viewport()->unsetCursor();
  }
  viewport()->update();
}

void TIMObjectListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, Qt::white);
  TBaseDrawListBox::DoBeforePaintRows(g, clientRect);
}

void TIMObjectListBox::DoMouseLeave() {
  DropHotObject();
  m_mousePos = QPoint(-1, -1);
  viewport()->update();
}

void TIMObjectListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (HasNoItems()) return;
  ArmMenu();
  // TBaseDrawListBox's own handler is bypassed on purpose of this call; over a hot button the
  // double click stops here.
  if (!m_buttonHot) TWideCustomControl::mouseDoubleClickEvent(event);
}

void TIMObjectListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (!m_mousePressed) return;
  m_mousePressed = false;
  if (event->button() != Qt::RightButton) return;
  const QPoint pos = event->position().toPoint();
  // A button's own press already acted: no menu over it.
  if (ActionButtonUnder(RowAtPos(pos.x(), pos.y()), pos) >= 0) return;
  PopupReleaseMenuAt(pos);
}

void TIMObjectListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Menu) {
    // Without a current row, or with an empty row rectangle, the menu opens at NoRowMenuPoint.
    const QRect rect = ItemIndex() >= 0 ? GetRowRect(ItemIndex()) : QRect();
    PopupMenuAt(rect.isEmpty() ? NoRowMenuPoint() : rect.center());
    return;
  }
  TBaseDrawOptions& options = RowOptions();
  if (event->key() == Qt::Key_A && event->modifiers() == Qt::ShiftModifier && options.CanMultiSelect()) {
    for (int row = 0; row < RowCount(); ++row)
      if (TDrawObject* object = RowSelectable(row)) options.Select(object);
    viewport()->update();
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

}  // namespace quarv
