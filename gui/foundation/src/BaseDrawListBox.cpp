/*
 * Draws a scrollable list that stores no row data, only a count: heights, painting and popup menus
 * come from callbacks. TWideCustomControl handles the scroll bar, mouse and wheel, and
 * TBaseDrawListBox adds the rows. Resize sums the row heights and hands the total to
 * UpdateScrollBar; painting, hit testing and GetRowRect then lay rows out downwards from minus
 * ScrollPos. The height callback is asked again on each pass, so it must be quick and give steady
 * answers.
 */
#include "quarv/BaseDrawListBox.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace quarv {

// ---- TWideCustomControl ----

TWideCustomControl::TWideCustomControl(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
}

void TWideCustomControl::SetBorderStyle(TBorderStyle style) {
  if (m_borderStyle == style) return;
  m_borderStyle = style;
  setFrameShape(style == bsSingle ? QFrame::Box : QFrame::NoFrame);
  setLineWidth(1);
  Resize();
}

void TWideCustomControl::SetColor(const QColor& color) {
  m_color = color;
  viewport()->update();
}

int TWideCustomControl::ScrollPos() const { return m_scrollBarShown ? verticalScrollBar()->value() : 0; }

// Shows the bar only when the content is taller than the page, with the range ending where the
// last page begins: total 250 and page 100 give 0 to 150.
void TWideCustomControl::UpdateScrollBar(int totalHeight) {
  const int page = contentsRect().height();
  QScrollBar* bar = verticalScrollBar();
  if (page < totalHeight) {
    if (!m_scrollBarShown) {
      // Set before the policy, because the policy change can resize the viewport and lead back
      // here through resizeEvent.
      m_scrollBarShown = true;
      setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    bar->setPageStep(page);
    bar->setSingleStep(kLineSize);
    bar->setRange(0, totalHeight - page);
  } else {
    if (m_scrollBarShown) {
      m_scrollBarShown = false;
      setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    bar->setRange(0, 0);
  }
  viewport()->update();
}

void TWideCustomControl::VScroll(TScrollRequest request, int trackPos) {
  QScrollBar* bar = verticalScrollBar();
  int pos = bar->value();
  switch (request) {
    case SB_LINEUP: pos -= kLineSize; break;
    case SB_LINEDOWN: pos += kLineSize; break;
    case SB_PAGEUP: pos -= bar->pageStep(); break;
    case SB_PAGEDOWN: pos += bar->pageStep(); break;
    case SB_TOP: pos = bar->minimum(); break;
    case SB_BOTTOM: pos = bar->maximum(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = trackPos; break;
  }
  bar->setValue(pos);  // clamps to the range
  viewport()->update();
}

// Resize runs after the callback, which may have changed the height of the content.
void TWideCustomControl::mousePressEvent(QMouseEvent* event) {
  m_pressedInside = true;
  if (OnMouseDown) OnMouseDown(this, event);
  setFocus(Qt::MouseFocusReason);
  Resize();
}

// m_pressedInside is not set here, so the release that ends a double click raises no second
// OnClick.
void TWideCustomControl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(this, event);
  if (OnDblClick) OnDblClick(this);
  Resize();
}

void TWideCustomControl::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event);
  const bool click = m_pressedInside && event->button() == Qt::LeftButton &&
                     viewport()->rect().contains(event->position().toPoint());
  m_pressedInside = false;
  if (click && OnClick) OnClick(this);
}

void TWideCustomControl::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(this, event);
}

void TWideCustomControl::wheelEvent(QWheelEvent* event) {
  // High-resolution wheels send fractions of a notch: one line once a whole
  // notch has gathered, and never more than one line per message.
  const int delta = event->angleDelta().y();
  event->accept();
  if (delta == 0) return;
  // Turning the other way drops what has gathered.
  if ((delta > 0) != (m_wheelAccumulated > 0)) m_wheelAccumulated = 0;
  m_wheelAccumulated += delta;
  // The surplus is dropped as well: one message of two notches moves one line.
  if (m_wheelAccumulated >= kWheelNotch) {
    m_wheelAccumulated = 0;
    VScroll(SB_LINEUP);
  } else if (m_wheelAccumulated <= -kWheelNotch) {
    m_wheelAccumulated = 0;
    VScroll(SB_LINEDOWN);
  }
}

void TWideCustomControl::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Resize();
}

void TWideCustomControl::scrollContentsBy(int, int) { viewport()->update(); }

bool TWideCustomControl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Enter) {
    m_mouseInside = true;
    DoMouseEnter();
  } else if (event->type() == QEvent::Leave) {
    m_mouseInside = false;
    DoMouseLeave();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// ---- TBaseDrawListBox ----

namespace {
TBaseDrawListBox::TPopupRunner& PopupRunner() {
  static TBaseDrawListBox::TPopupRunner runner;
  return runner;
}
}  // namespace

TBaseDrawListBox::TBaseDrawListBox(QWidget* parent) : TWideCustomControl(parent) {}

// One runner serves all list boxes; when set, it replaces the blocking menu->exec call.
void TBaseDrawListBox::SetPopupRunner(TPopupRunner runner) { PopupRunner() = std::move(runner); }

void TBaseDrawListBox::SetRowCount(int value) {
  if (value == m_rowCount) return;
  m_rowCount = value;
  Resize();
}

int TBaseDrawListBox::GetRowHeight(int row) {
  int height = m_defaultRowHeight;
  if (OnQueryRowHeight) OnQueryRowHeight(this, row, height);
  return height;
}

int TBaseDrawListBox::GetTotalHeight() {
  int total = 0;
  for (int i = 0; i < m_rowCount; ++i) total += GetRowHeight(i);
  return total;
}

// Each row covers its top edge but not its bottom edge. With heights 20 and 30 scrolled by 10, row
// 0 spans -10 to 9 and row 1 spans 10 to 39, so Y = 10 gives row 1. Returns -1 outside the rows.
int TBaseDrawListBox::RowAtPos(int X, int Y) {
  int y = -ScrollPos();
  const int width = ClientWidth();
  for (int i = 0; i < m_rowCount; ++i) {
    const int h = GetRowHeight(i);
    if (X >= 0 && X < width && Y >= y && Y < y + h) return i;
    y += h;
  }
  return -1;
}

// Inset by 2 pixels on each side, unlike the full-width rectangle given to DoPaintRow. An invalid
// row gives an empty rectangle.
QRect TBaseDrawListBox::GetRowRect(int row) {
  if (row < 0 || row >= m_rowCount) return QRect(0, 0, 0, 0);
  int y = -ScrollPos();
  for (int i = 0; i < row; ++i) y += GetRowHeight(i);
  return QRect(2, y, ClientWidth() - 4, GetRowHeight(row));
}

// Leaves the view alone if the row already fits; otherwise restarts at the top and steps down line
// by line until it does. An invalid row has an empty rectangle at 0, which counts as inside, so
// nothing moves.
void TBaseDrawListBox::ScrollIntoView(int row) {
  Resize();
  auto inside = [this, row] {
    const QRect r = GetRowRect(row);
    return r.top() >= 0 && r.top() + r.height() <= ClientHeight();
  };
  if (inside()) return;
  VScroll(SB_TOP);
  while (!inside()) {
    // A row taller than the control never fits: stop where the bar stops.
    const int before = ScrollPos();
    VScroll(SB_LINEDOWN);
    if (ScrollPos() == before) break;
  }
}

void TBaseDrawListBox::ScrollToTop() {
  Resize();
  if (ScrollBarShown()) VScroll(SB_TOP);
  viewport()->update();
}

void TBaseDrawListBox::ScrollToBottom() {
  Resize();
  if (ScrollBarShown()) VScroll(SB_BOTTOM);
  viewport()->update();
}

void TBaseDrawListBox::Resize() { UpdateScrollBar(GetTotalHeight()); }

void TBaseDrawListBox::DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) {
  if (OnAfterPaintRows) OnAfterPaintRows(this, g, clientRect, fromRow, toRow);
}

void TBaseDrawListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  if (OnBeforePaintRows) OnBeforePaintRows(this, g, clientRect);
}

void TBaseDrawListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  if (OnPaintRow) OnPaintRow(this, g, row, rowRect);
}

QMenu* TBaseDrawListBox::DoQueryPopupMenu(int X, int Y) {
  QMenu* menu = nullptr;
  if (OnQueryPopupMenu) OnQueryPopupMenu(this, X, Y, menu);
  return menu;
}

void TBaseDrawListBox::PopupMenuAt(const QPoint& pos) {
  QMenu* menu = DoQueryPopupMenu(pos.x(), pos.y());
  if (!menu) return;
  const QPoint global = viewport()->mapToGlobal(pos);
  if (PopupRunner())
    PopupRunner()(menu, global);
  else
    menu->exec(global);
}

// Rows above the view are skipped and the first one below it ends the loop. The tests are
// inclusive: with rows of 20 scrolled by 20, row 0 ends exactly at 0 and is still painted and
// reported as first. Both indexes stay -1 if no row is painted.
void TBaseDrawListBox::paintEvent(QPaintEvent*) {
  QPainter g(viewport());
  const QRect client(0, 0, ClientWidth(), ClientHeight());
  g.fillRect(client, Color());
  DoBeforePaintRows(g, client);
  int first = -1;
  int last = -1;
  int y = -ScrollPos();
  for (int i = 0; i < m_rowCount; ++i) {
    const int h = GetRowHeight(i);
    if (y + h < 0) {
      y += h;
      continue;
    }
    if (y > client.height()) break;
    if (h > 0 && client.width() > 0) {
      DoPaintRow(g, i, QRect(0, y, client.width(), h));
      if (first < 0) first = i;
      last = i;
    }
    y += h;
  }
  DoAfterPaintRows(g, client, first, last);
}

}  // namespace quarv
