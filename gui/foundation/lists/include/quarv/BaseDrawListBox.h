#pragma once

// The owner-drawn list box: a custom-painted scroll area that holds no
// items, only a row count. It asks for each row's height, paints the visible
// rows through signals or overridden hooks and runs its own vertical scroll
// bar. Descendants map row indexes to their items.
//
// Keyboard: the list has a current row (ItemIndex, -1 for none), drawn with
// a focus rectangle while the list has the focus. Up and Down move to the
// next row that has a height, Page Up and Page Down by the client height,
// Home and End to the first and last row; letters search the rows' texts
// (RowText) ahead; Enter activates the current row. A descendant reacts to
// a move in DoCurrentRowChanged (the user lists select there). Screen
// readers see the list and its rows (RowText) through QAccessible.
//
// The list keeps where its last paint put each row's avatar and action
// buttons (RowHits), emptied at the start of every paint; hit tests read
// them there, never from the rows' objects.
//
// Coordinates are those of the viewport (the client area). GUI thread only.

#include <QMenu>
#include <QPainter>
#include <QStringList>

#include "quarv/Hook.h"
#include "quarv/RowHits.h"
#include "quarv/WideCustomControl.h"

class QKeyEvent;

namespace quarv {

class TTypeAhead;

class TBaseDrawListBox : public TWideCustomControl {
  Q_OBJECT

 public:
  explicit TBaseDrawListBox(QWidget* parent = nullptr);
  ~TBaseDrawListBox() override;

  int DefaulRowHeight() const { return m_defaultRowHeight; }
  void SetDefaulRowHeight(int value) { m_defaultRowHeight = value; }
  int RowCount() const { return m_rowCount; }
  void SetRowCount(int value);

  int GetTotalHeight();
  int RowAtPos(int X, int Y);
  // x 2, the scrolled top, client width - 4, the row's height; the empty
  // rectangle for a row out of range.
  QRect GetRowRect(int row);
  // Stops when the row lies wholly inside or the position no longer moves.
  void ScrollIntoView(int row);
  void ScrollToTop();
  void ScrollToBottom();
  void Resize() override;

  // The current row; setting it scrolls it into view and repaints (no
  // DoCurrentRowChanged: that answers the user's moves).
  int ItemIndex() const { return m_itemIndex; }
  void SetItemIndex(int row);
  // A row's text for type-ahead and screen readers; empty by default.
  virtual QString RowText(int row) const;
  // RowText of every row, in order (the test probe reads the lists so).
  QStringList RowTexts() const;
  // The rows' hit rectangles as the last paint left them.
  const TRowHitMap& RowHits() const { return m_rowHits; }
  // Where the action button of the last press that hit one was drawn
  // (a menu such a button opens drops down below it).
  QRect PressedButtonRect() const { return m_pressedButton; }

  // Hooks that answer: the height of a row, the menu for a point.
  THook<void(int row, int& height)> OnQueryRowHeight;
  THook<void(int x, int y, QMenu*& menu)> OnQueryPopupMenu;

 Q_SIGNALS:
  void PaintRow(QPainter& g, int row, const QRect& rowRect);
  void BeforePaintRows(QPainter& g, const QRect& clientRect);
  void AfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow);
  void CurrentRowChanged(int row);
  // Enter on the current row.
  void RowActivated(int row);

 protected:
  virtual void DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow);
  virtual void DoBeforePaintRows(QPainter& g, const QRect& clientRect);
  virtual void DoPaintRow(QPainter& g, int row, const QRect& rowRect);
  virtual QMenu* DoQueryPopupMenu(int X, int Y);
  virtual int GetRowHeight(int row);
  // The user moved the current row with the keyboard (modifiers as held).
  virtual void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers);
  // Asks for a menu at the point and pops it up.
  void PopupMenuAt(const QPoint& pos);
  // Moves the current row as the keys do: scrolls, repaints, tells.
  void MoveCurrentRow(int row, Qt::KeyboardModifiers modifiers);
  // What a row's painter returned for the object the row shows.
  void StoreRowHits(const TDrawObject* row, const TRowHits& hits) { m_rowHits.Store(row, hits); }
  void SetPressedButtonRect(const QRect& rect) { m_pressedButton = rect; }
  // Where rows lie in the content (scroll position 0): a row's top (the
  // total height for RowCount), and the row whose span holds the offset
  // (-1 when none). Both walk the rows' heights; a descendant that keeps
  // its heights cached answers from running sums instead, so that painting
  // and hit tests of a long list cost no walk.
  virtual int RowTop(int row);
  virtual int RowAtOffset(int y);

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The menu key (and Shift+F10) opens the current row's menu; a mouse's
  // menu comes from the button release of each list.
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Sets the current row, scrolls it into view and repaints; false when it
  // was the current row already.
  bool ChangeItemIndex(int row);
  // CurrentRowChanged, and the row to screen readers.
  void TellCurrentRow(int row);
  // The row a key leads to from the current one; -1 when the key is no move.
  int RowForKey(int key);
  // The menu of the current row, dropped at the row; nothing without one.
  void PopupCurrentRowMenu();

  int m_defaultRowHeight = 20;
  int m_rowCount = 0;
  int m_itemIndex = -1;
  TTypeAhead* m_typeAhead;
  TRowHitMap m_rowHits;
  QRect m_pressedButton;
};

}  // namespace quarv
