#pragma once

// The owner-drawn list box: a custom-painted scroll area that holds no
// items, only a row count. It asks for each row's height, paints the visible
// rows through events or overridden hooks and runs its own vertical scroll
// bar (one line = 20 pixels). Descendants map row indexes to their items.
//
// Coordinates are those of the viewport (the client area). GUI thread only.

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPainter>
#include <functional>

#include "quarv/BaseFrm.h"

namespace quarv {

// A control's border: bsNone or bsSingle of the form border styles.
using TBorderStyle = TFormBorderStyle;

// Requests of the vertical scroll bar.
enum TScrollRequest { SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK, SB_TOP, SB_BOTTOM };

// A Unicode custom control with a wide hint; the base of the owner-drawn
// list and tree.
class TWideCustomControl : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TWideCustomControl(QWidget* parent = nullptr);

  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }

  TBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TBorderStyle style);
  QColor Color() const { return m_color; }
  void SetColor(const QColor& color);

  int ClientWidth() const { return viewport()->width(); }
  int ClientHeight() const { return viewport()->height(); }

  static constexpr int kLineSize = 20;
  // One wheel notch in angle-delta units.
  static constexpr int kWheelNotch = 120;

  // Runs a scroll-bar request; the position is clamped to the range.
  void VScroll(TScrollRequest request, int trackPos = 0);
  int ScrollPos() const;
  bool ScrollBarShown() const { return m_scrollBarShown; }
  // Shows the bar with range 0..total and the page, or hides it.
  void UpdateScrollBar(int totalHeight);
  // Recomputes the scroll range; also runs after a button press was handled.
  virtual void Resize() = 0;

  std::function<void(QObject* sender)> OnClick;
  std::function<void(QObject* sender)> OnDblClick;
  std::function<void(QObject* sender, QMouseEvent* event)> OnMouseDown;
  std::function<void(QObject* sender, QMouseEvent* event)> OnMouseMove;
  std::function<void(QObject* sender, QMouseEvent* event)> OnMouseUp;

 protected:
  virtual void DoMouseEnter() {}
  virtual void DoMouseLeave() {}

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

  bool m_mouseInside = false;

 private:
  TBorderStyle m_borderStyle = bsNone;
  QColor m_color{Qt::white};
  bool m_scrollBarShown = false;
  int m_wheelAccumulated = 0;
  bool m_pressedInside = false;
};

class TBaseDrawListBox : public TWideCustomControl {
  Q_OBJECT

 public:
  using TPaintRowEvent = std::function<void(QObject* sender, QPainter& g, int ARow, const QRect& ARowRect)>;
  using TBeforePaintRowsEvent = std::function<void(QObject* sender, QPainter& g, const QRect& AClientRect)>;
  using TAfterPaintRowsEvent =
      std::function<void(QObject* sender, QPainter& g, const QRect& AClientRect, int AFromRow, int AToRow)>;
  using TQueryRowHeightEvent = std::function<void(QObject* sender, int ARow, int& ARowHeight)>;
  using TQueryPopupMenuEvent = std::function<void(QObject* sender, int X, int Y, QMenu*& APopupMenu)>;

  explicit TBaseDrawListBox(QWidget* parent = nullptr);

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
  // Pops a menu up modally; tests replace it.
  using TPopupRunner = std::function<void(QMenu* menu, const QPoint& globalPos)>;
  static void SetPopupRunner(TPopupRunner runner);

  TPaintRowEvent OnPaintRow;
  TBeforePaintRowsEvent OnBeforePaintRows;
  TAfterPaintRowsEvent OnAfterPaintRows;
  TQueryRowHeightEvent OnQueryRowHeight;
  TQueryPopupMenuEvent OnQueryPopupMenu;

 protected:
  virtual void DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow);
  virtual void DoBeforePaintRows(QPainter& g, const QRect& clientRect);
  virtual void DoPaintRow(QPainter& g, int row, const QRect& rowRect);
  virtual QMenu* DoQueryPopupMenu(int X, int Y);
  virtual int GetRowHeight(int row);
  // Asks for a menu at the point and pops it up.
  void PopupMenuAt(const QPoint& pos);

  void paintEvent(QPaintEvent* event) override;

 private:
  int m_defaultRowHeight = 20;
  int m_rowCount = 0;
};

}  // namespace quarv
