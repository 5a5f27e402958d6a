#pragma once

// The base of the main window's owner-drawn lists (friends, recent
// conversations, crowds and discussions, conferences): rows of objects on
// a white ground whose hot row may show the object's action buttons. It
// keeps the mouse and menu-key handling they share:
// - a right release asks for the menu at the pointer, unless it is over an
//   action button, and only after a press the list took (ArmMenu);
// - the menu key asks for the menu at the current row's centre, or at
//   NoRowMenuPoint while no row is current;
// - Shift+A selects every row's object while multi-select is on;
// - the second press of a double click selects nothing more; over an
//   action button it is no double click of the list;
// - leaving the list clears the hot row, its buttons and the pointer.
// A descendant says which object a row shows, where its buttons are and
// which draw options hold the hot row and the selection.
//
// GUI thread only.

#include <QPoint>

#include "quarv/BaseDrawListBox.h"

namespace quarv {

class TBaseDrawOptions;
class TDrawObject;

class TIMObjectListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  explicit TIMObjectListBox(QWidget* parent = nullptr);

  // The pointer is on an action button of the hot row.
  bool ButtonHot() const { return m_buttonHot; }

 protected:
  // The draw options that keep the hot object and the selection.
  virtual TBaseDrawOptions& RowOptions() const = 0;
  // The object a row selects; null out of range and for rows that select
  // nothing.
  virtual TDrawObject* RowSelectable(int row) const = 0;
  // The action button (a TDestObjectButton) of a row's object under a
  // client point, from the rectangles of the last paint; false for none.
  virtual bool ActionButtonAt(int row, const QPoint& pos, int& button) const = 0;
  // ActionButtonAt's button, or -1 for none.
  int ActionButtonUnder(int row, const QPoint& pos) const;
  // The list has nothing to show at all: a press moves the main window.
  virtual bool HasNoItems() const { return RowCount() == 0; }
  // Where the menu key asks for the menu while no row is current.
  virtual QPoint NoRowMenuPoint() { return QPoint(ClientWidth() / 2, 4); }
  // Pops up the menu a right release asked for.
  virtual void PopupReleaseMenuAt(const QPoint& pos) { PopupMenuAt(pos); }

  // The press was the list's own: the matching right release may ask for
  // the menu.
  void ArmMenu() { m_mousePressed = true; }
  // The pointer as of the last move; (-1, -1) outside the list.
  QPoint MousePos() const { return m_mousePos; }
  void SetMousePos(const QPoint& pos) { m_mousePos = pos; }
  // No hot object, so no button hot.
  void DropHotObject();
  // The pointer left the rows: no hot object, hint or hand cursor; repaint.
  void ClearHotRow();
  // The hint and cursor of the hot row: over an action button (button >= 0)
  // the button's hint and the hand cursor, else the given hint; repaint.
  void ShowRowHint(const QString& hint, int button);

  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoMouseLeave() override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPoint m_mousePos{-1, -1};
  bool m_buttonHot = false;
  bool m_mousePressed = false;
};

}  // namespace quarv
