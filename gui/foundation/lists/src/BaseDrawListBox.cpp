/*
 * Turns row heights and a scroll position into a painted, scrollable list with one current row.
 * Positions are not cached: they are summed from GetRowHeight on each request, so hit testing,
 * scrolling and painting agree as long as the heights stay stable. Keys and type-ahead move the
 * current row through MoveCurrentRow, which lets the descendant select before the signal goes out,
 * while mouse presses set it directly. Painting visits only rows from the top edge down and leaves
 * their drawing to DoPaintRow.
 */
#include "quarv/BaseDrawListBox.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "DrawAccessible.h"
#include "quarv/GuiServices.h"
#include "quarv/TypeAhead.h"

namespace quarv {

TBaseDrawListBox::TBaseDrawListBox(QWidget* parent)
    : TWideCustomControl(parent), m_typeAhead(new TTypeAhead(this)) {
  InstallListAccessibility();
}

TBaseDrawListBox::~TBaseDrawListBox() = default;

// An equal count returns early, so a change of heights alone needs its own Resize call. Shrinking
// pulls the current row along without a signal: with row 4 current, a count of 3 makes it 2 and a
// count of 0 makes it -1.
void TBaseDrawListBox::SetRowCount(int value) {
  if (value == m_rowCount) return;
  m_rowCount = value;
  if (m_itemIndex >= m_rowCount) m_itemIndex = m_rowCount - 1;
  Resize();
}

// The hook receives the default height and may overwrite it; a height of 0 hides the row from
// painting, keys and type-ahead.
int TBaseDrawListBox::GetRowHeight(int row) {
  int height = m_defaultRowHeight;
  if (OnQueryRowHeight) OnQueryRowHeight(row, height);
  return height;
}

int TBaseDrawListBox::GetTotalHeight() { return RowTop(m_rowCount); }

int TBaseDrawListBox::RowAtPos(int X, int Y) {
  if (X < 0 || X >= ClientWidth()) return -1;
  return RowAtOffset(Y + ScrollPos());
}

int TBaseDrawListBox::RowTop(int row) {
  int y = 0;
  for (int i = 0; i < row && i < m_rowCount; ++i) y += GetRowHeight(i);
  return y;
}

// With two rows of 30 pixels, offset 29 gives row 0, 30 gives row 1 and 60 gives -1. A row of
// height 0 is never hit, since no offset lies below its bottom edge but not above its top.
int TBaseDrawListBox::RowAtOffset(int y) {
  if (y < 0) return -1;
  int top = 0;
  for (int i = 0; i < m_rowCount; ++i) {
    const int h = GetRowHeight(i);
    if (y < top + h) return i;
    top += h;
  }
  return -1;
}

QRect TBaseDrawListBox::GetRowRect(int row) {
  if (row < 0 || row >= m_rowCount) return QRect(0, 0, 0, 0);
  return QRect(2, RowTop(row) - ScrollPos(), ClientWidth() - 4, GetRowHeight(row));
}

// The range is refreshed first, because the scroll requests are clamped to it. The search then
// starts at the top and goes down in 20-pixel lines: a 30-pixel row at 130 in a client 100 high
// fits after three lines, at 70 to 100.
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

QString TBaseDrawListBox::RowText(int) const { return QString(); }

QStringList TBaseDrawListBox::RowTexts() const {
  QStringList texts;
  for (int row = 0; row < m_rowCount; ++row) texts << RowText(row);
  return texts;
}

// An invalid row clears the current one. DoCurrentRowChanged is not called here, so a descendant's
// selection does not follow as it does for keys.
void TBaseDrawListBox::SetItemIndex(int row) {
  if (row < -1 || row >= m_rowCount) row = -1;
  if (ChangeItemIndex(row)) TellCurrentRow(row);
}

bool TBaseDrawListBox::ChangeItemIndex(int row) {
  if (row == m_itemIndex) return false;
  m_itemIndex = row;
  if (row >= 0) ScrollIntoView(row);
  viewport()->update();
  return true;
}

void TBaseDrawListBox::TellCurrentRow(int row) {
  Q_EMIT CurrentRowChanged(row);
  if (row >= 0 && QAccessible::isActive() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
  }
}

// The descendant is told even if the row was already current, so the modifiers still reach it; the
// signal goes out only for a real move.
void TBaseDrawListBox::MoveCurrentRow(int row, Qt::KeyboardModifiers modifiers) {
  if (row < 0 || row >= m_rowCount) return;
  const bool moved = ChangeItemIndex(row);
  // The descendant selects first: whoever hears of the move sees the
  // selection that goes with it (buttons that follow the selection).
  DoCurrentRowChanged(row, modifiers);
  if (moved) TellCurrentRow(row);
}

void TBaseDrawListBox::DoCurrentRowChanged(int, Qt::KeyboardModifiers) {}

int TBaseDrawListBox::RowForKey(int key) {
  // Rows without height are never painted: the keys pass over them.
  auto shown = [this](int row) { return GetRowHeight(row) > 0; };
  // The start row itself is excluded, so -1 and m_rowCount serve as starts just outside the list
  // that let the first and last rows be found.
  auto step = [&](int from, int direction) {
    for (int row = from + direction; row >= 0 && row < m_rowCount; row += direction)
      if (shown(row)) return row;
    return -1;
  };
  const int current = m_itemIndex;
  switch (key) {
    case Qt::Key_Up:
      return current < 0 ? step(m_rowCount, -1) : step(current, -1);
    case Qt::Key_Down:
      return step(current, 1);
    case Qt::Key_Home:
      return step(-1, 1);
    case Qt::Key_End:
      return step(m_rowCount, -1);
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The row that lies one client height further, or the last one on the way.
      const int direction = key == Qt::Key_PageDown ? 1 : -1;
      // With 30-pixel rows and a client 100 high, Page Down from row 0 accepts the tops 30, 60 and
      // 90, stops at 120 and returns row 3.
      const int page = std::max(1, ClientHeight());
      int row = current < 0 ? step(direction > 0 ? -1 : m_rowCount, direction) : current;
      if (row < 0) return -1;
      const int from = RowTop(row);
      for (int next = step(row, direction); next >= 0; next = step(next, direction)) {
        if (std::abs(RowTop(next) - from) > page) break;
        row = next;
      }
      return row;
    }
    default:
      return -1;
  }
}

void TBaseDrawListBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_itemIndex >= 0) {
    Q_EMIT RowActivated(m_itemIndex);
    return;
  }
  if (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    PopupCurrentRowMenu();
    return;
  }
  const int row = RowForKey(key);
  if (row >= 0) {
    MoveCurrentRow(row, event->modifiers());
    return;
  }
  const QString typed = event->text();
  const bool letter = !typed.isEmpty() && typed.at(0).isPrint() && !typed.at(0).isSpace() &&
                      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (letter) {
    // Hidden rows answer an empty text, which the search never matches.
    const int found = m_typeAhead->Search(typed, m_itemIndex, m_rowCount, [this](int r) {
      return GetRowHeight(r) > 0 ? RowText(r) : QString();
    });
    // Shift held for a capital letter must not reach the descendant as a selection modifier.
    if (found >= 0) MoveCurrentRow(found, Qt::NoModifier);
    return;
  }
  TWideCustomControl::keyPressEvent(event);
}

void TBaseDrawListBox::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() != QContextMenuEvent::Keyboard) {
    TWideCustomControl::contextMenuEvent(event);
    return;
  }
  event->accept();
  PopupCurrentRowMenu();
}

// The row is scrolled into view before its rectangle is taken, since that depends on the scroll
// position. The menu opens at most 20 pixels into the row, at its middle height.
void TBaseDrawListBox::PopupCurrentRowMenu() {
  if (m_itemIndex < 0 || m_itemIndex >= m_rowCount) return;
  ScrollIntoView(m_itemIndex);
  const QRect row = GetRowRect(m_itemIndex);
  if (row.isEmpty()) return;
  PopupMenuAt(QPoint(row.left() + std::min(row.width() / 2, kLineSize), row.center().y()));
}

// Unlike a keyboard move, a press emits the signal even for the row that is already current, and
// neither scrolls nor calls DoCurrentRowChanged.
void TBaseDrawListBox::mousePressEvent(QMouseEvent* event) {
  TWideCustomControl::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  const int row = RowAtPos(pos.x(), pos.y());
  if (row >= 0) {
    m_itemIndex = row;
    viewport()->update();
    Q_EMIT CurrentRowChanged(row);
  }
}

void TBaseDrawListBox::focusInEvent(QFocusEvent* event) {
  TWideCustomControl::focusInEvent(event);
  viewport()->update();
}

void TBaseDrawListBox::focusOutEvent(QFocusEvent* event) {
  TWideCustomControl::focusOutEvent(event);
  viewport()->update();
}

void TBaseDrawListBox::DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) {
  Q_EMIT AfterPaintRows(g, clientRect, fromRow, toRow);
}

void TBaseDrawListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  Q_EMIT BeforePaintRows(g, clientRect);
}

void TBaseDrawListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  Q_EMIT PaintRow(g, row, rowRect);
}

QMenu* TBaseDrawListBox::DoQueryPopupMenu(int X, int Y) {
  QMenu* menu = nullptr;
  if (OnQueryPopupMenu) OnQueryPopupMenu(X, Y, menu);
  return menu;
}

// The hook supplies the menu through its reference parameter; if it stays null, nothing opens. A
// runner in the services object takes precedence over Qt's own exec.
void TBaseDrawListBox::PopupMenuAt(const QPoint& pos) {
  QMenu* menu = DoQueryPopupMenu(pos.x(), pos.y());
  if (!menu) return;
  const QPoint global = viewport()->mapToGlobal(pos);
  if (const auto& run = GuiServices().RunPopupMenu) {
    run(menu, global);
  } else {
    menu->exec(global);
  }
}

void TBaseDrawListBox::paintEvent(QPaintEvent*) {
  // Rectangles of the previous paint must go first, or clicks could hit buttons of rows no longer
  // drawn.
  m_rowHits.Clear();
  QPainter g(viewport());
  const QRect client(0, 0, ClientWidth(), ClientHeight());
  g.fillRect(client, Color());
  DoBeforePaintRows(g, client);
  int first = -1;
  int last = -1;
  // From the row at the top edge: the rows above it are never visited.
  const int top = RowAtOffset(ScrollPos());
  // A row cut by the top edge starts above it: scrolled by 40 with 30-pixel rows, row 1 is painted
  // at -10.
  int y = top < 0 ? 0 : RowTop(top) - ScrollPos();
  for (int i = top < 0 ? m_rowCount : top; i < m_rowCount; ++i) {
    const int h = GetRowHeight(i);
    if (y > client.height()) break;
    if (h > 0 && client.width() > 0) {
      DoPaintRow(g, i, QRect(0, y, client.width(), h));
      if (first < 0) first = i;
      last = i;
    }
    y += h;
  }
  // Both row numbers are still -1 when no row was painted.
  DoAfterPaintRows(g, client, first, last);
  if (m_itemIndex >= 0) DrawFocusRect(g, GetRowRect(m_itemIndex));
}

}  // namespace quarv
