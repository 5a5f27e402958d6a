/*
 * Paints search results in grid cells and turns mouse and keyboard input into the act and view
 * operations of the derived grid. The rectangle methods build on one another, from cell to content
 * to bar to pictures, and painting, hint and click use the same ones, so what is drawn is also
 * what responds. The mouse state is kept in m_mousePos and m_mouseInside; PictureCell weighs it
 * against the focus to choose the cell that shows pictures. Results are found by cell index
 * through ObjectAt, which gives null for an empty cell.
 */
#include "quarv/BaseSearchGrid.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "quarv/DrawObject.h"
#include "quarv/IconsForm.h"
#include "quarv/SearchDrawOptions.h"

namespace quarv {

// Names of this file alone (the library is compiled in batches).
namespace findgrid {

// The pictures of the bar in pilSearchUsers: view at rest, with the mouse
// in the bar, with the mouse on it; act likewise.
constexpr int kViewPicture = 0;
constexpr int kActPicture = 3;
constexpr int kInBarStep = 1;
constexpr int kOnPictureStep = 2;

// The size of these pictures sets the height of the bar and the areas that take clicks, so another
// picture size moves both together.
const TImageList& BarPictures() { return IconsForm().pilSearchUsers; }

}  // namespace findgrid

const QColor TBaseSearchGrid::kBarColor(240, 240, 240);
const QColor TBaseSearchGrid::kHotBarColor(64, 157, 218);
const QColor TBaseSearchGrid::kBorderColor(217, 217, 217);

TBaseSearchGrid::TBaseSearchGrid(QWidget* parent)
    : TSimpleDrawGrid(parent), m_options(std::make_unique<TSearchDrawOptions>(this)) {
  // Both Tab and a click bring the focus here; the arrow keys and the marked cell depend on it.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

TBaseSearchGrid::~TBaseSearchGrid() = default;

// The rows and columns should already fit the new list. A current cell beyond the last result goes
// back to the first, and the hint is worked out anew since another object may now lie under a
// mouse that hasn't moved.
void TBaseSearchGrid::SetObjects(const QList<TDrawObject*>& objects) {
  m_objects = objects.mid(0, kMaxObjects);
  if (CellIndex(Row(), Col()) >= m_objects.size()) {
    SetRow(0);
    SetCol(0);
  }
  UpdateHint();
  update();
}

void TBaseSearchGrid::RemoveObject(TDrawObject* object) {
  // Runs backwards so that a removal doesn't shift entries still to be looked at. Later results
  // move up to fill the gap, while the rows and columns stay as they are.
  for (qsizetype i = m_objects.size() - 1; i >= 0; --i) {
    if (m_objects[i] == object) m_objects.removeAt(i);
  }
  UpdateHint();
  update();
}

QStringList TBaseSearchGrid::RowTexts() const {
  QStringList texts;
  for (TDrawObject* object : m_objects) texts << ObjectText(object);
  return texts;
}

// Also checks the number of cells, since list and grid can differ for a moment: with nine old
// objects and a grid just cut to one column of three rows, index 3 and above give null.
TDrawObject* TBaseSearchGrid::ObjectAt(int index) const {
  return index >= 0 && index < m_objects.size() && index < RowCount() * ColCount() ? m_objects[index]
                                                                                   : nullptr;
}

QRect TBaseSearchGrid::CellContentRect(int index) const {
  const QRect cell = GetCellRect(index);
  // An empty cell rectangle is returned as it is; insetting it would turn its edges inside out.
  return cell.isEmpty() ? cell : cell.adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
}

QRect TBaseSearchGrid::BarRect(int index) const {
  const QRect inner = CellContentRect(index);
  const int height = findgrid::BarPictures().Height() + 2 * kPictureMargin;
  // QRect's bottom is the last pixel inside, hence the + 1. With content from 4 to 103 and
  // pictures 16 high, the bar is 20 high and covers 84 to 103.
  return QRect(inner.left(), inner.bottom() + 1 - height, inner.width(), height);
}

QRect TBaseSearchGrid::ActPictureRect(int index) const {
  const QRect bar = BarRect(index);
  const int w = findgrid::BarPictures().Width();
  const int h = findgrid::BarPictures().Height();
  // For a bar from 4 to 103 and pictures 16 wide, the left edge is 104 - 2 - 16 = 86, which leaves
  // pixels 102 and 103 as the margin.
  return QRect(bar.right() + 1 - kPictureMargin - w, bar.bottom() + 1 - kPictureMargin - h, w, h);
}

// Keeps its place left of the act picture even where the act doesn't apply, so view stands at the
// same spot in each cell.
QRect TBaseSearchGrid::ViewPictureRect(int index) const {
  return ActPictureRect(index).translated(-(findgrid::BarPictures().Width() + kPictureMargin), 0);
}

// The mouse goes before the keyboard: while it is inside the grid but on no cell, no pictures
// show, even if the grid has the focus.
int TBaseSearchGrid::PictureCell() const {
  if (m_mouseInside) {
    int row = 0;
    int col = 0;
    return CellAtPos(m_mousePos.x(), m_mousePos.y(), row, col) ? CellIndex(row, col) : -1;
  }
  return hasFocus() ? CellIndex(Row(), Col()) : -1;
}

void TBaseSearchGrid::DrawCell(QPainter& canvas, int cellIndex) {
  TDrawObject* object = ObjectAt(cellIndex);
  if (object == nullptr) return;
  const QRect inner = CellContentRect(cellIndex);
  const QRect bar = BarRect(cellIndex);
  PaintObject(canvas, object, QRect(inner.left(), inner.top(), inner.width(), bar.top() - inner.top()));

  // After the mouse has left, a point outside the grid stands in for its last position, so no bar
  // stays lit.
  const QPoint mouse = m_mouseInside ? m_mousePos : QPoint(-1, -1);
  canvas.fillRect(bar, bar.contains(mouse) ? kHotBarColor : kBarColor);
  if (cellIndex == PictureCell()) {
    // With the mouse on the act picture, act draws 3 + 2 = 5 and view 0 + 1 = 1. In a cell that is
    // hot through the focus alone, they draw 3 and 0.
    const auto pictureIndex = [&](int base, const QRect& picture) {
      if (picture.contains(mouse)) return base + findgrid::kOnPictureStep;
      return bar.contains(mouse) ? base + findgrid::kInBarStep : base;
    };
    if (CanAct(object)) {
      const QRect act = ActPictureRect(cellIndex);
      findgrid::BarPictures().Draw(canvas, act.topLeft(), pictureIndex(findgrid::kActPicture, act));
    }
    const QRect view = ViewPictureRect(cellIndex);
    findgrid::BarPictures().Draw(canvas, view.topLeft(), pictureIndex(findgrid::kViewPicture, view));
  }
  canvas.setPen(kBorderColor);
  canvas.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel beyond the rectangle's width and height, hence the -1;
  // the focus line below lies one pixel further in.
  canvas.drawRect(inner.adjusted(0, 0, -1, -1));
  if (hasFocus() && cellIndex == CellIndex(Row(), Col())) {
    canvas.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    canvas.drawRect(inner.adjusted(1, 1, -2, -2));
  }
}

void TBaseSearchGrid::paintEvent(QPaintEvent* event) {
  TSimpleDrawGrid::paintEvent(event);
  if (!m_objects.isEmpty() || !m_options->ShowNoResult) return;
  QPainter painter(this);
  painter.setFont(m_options->Font().GetGPFont());
  painter.setPen(m_options->Font().GetBrush().color());
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, NoResultText());
}

void TBaseSearchGrid::mouseMoveEvent(QMouseEvent* event) {
  TSimpleDrawGrid::mouseMoveEvent(event);
  m_mousePos = event->position().toPoint();
  m_mouseInside = true;
  UpdateHint();
  // Repaints the whole grid, because a move can change both the cell it leaves and the one it
  // enters.
  update();
}

// Tests the pictures in the same order as a click, so the hand cursor and hint announce what a
// release would do.
void TBaseSearchGrid::UpdateHint() {
  QString hint;
  int row = 0;
  int col = 0;
  if (m_mouseInside && CellAtPos(m_mousePos.x(), m_mousePos.y(), row, col)) {
    const int index = CellIndex(row, col);
    if (TDrawObject* object = ObjectAt(index)) {
      if (CanAct(object) && ActPictureRect(index).contains(m_mousePos))
        hint = ActHint();
      else if (ViewPictureRect(index).contains(m_mousePos))
        hint = ViewHint();
    }
  }
  // Clearing the tool tip text doesn't close a tip already on screen, so it is hidden here.
  if (hint.isEmpty() && !toolTip().isEmpty()) QToolTip::hideText();
  setToolTip(hint);
  setCursor(hint.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Takes the position from the release itself; where the button went down doesn't matter.
void TBaseSearchGrid::mouseReleaseEvent(QMouseEvent* event) {
  TSimpleDrawGrid::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  int row = 0;
  int col = 0;
  if (!CellAtPos(at.x(), at.y(), row, col)) return;
  const int index = CellIndex(row, col);
  TDrawObject* object = ObjectAt(index);
  if (object == nullptr) return;
  if (CanAct(object) && ActPictureRect(index).contains(at))
    DoAct(object);
  else if (ViewPictureRect(index).contains(at))
    DoView(object);
}

void TBaseSearchGrid::leaveEvent(QEvent* event) {
  TSimpleDrawGrid::leaveEvent(event);
  // m_mousePos keeps its last value, so code that reads it has to look at this flag first.
  m_mouseInside = false;
  UpdateHint();
  update();
}

// Left and Right run on across row ends: with three columns, Left from cell 3 goes to cell 2 in
// the row above. With five results in two columns, Down from cell 3 would give 5, which holds no
// result, so the current cell stays.
void TBaseSearchGrid::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(m_objects.size());
  const int current = CellIndex(Row(), Col());
  int target = current;
  switch (event->key()) {
    case Qt::Key_Left:
      target = current - 1;
      break;
    case Qt::Key_Right:
      target = current + 1;
      break;
    case Qt::Key_Up:
      target = current - ColCount();
      break;
    case Qt::Key_Down:
      target = current + ColCount();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (TDrawObject* object = ObjectAt(current)) {
        if (event->modifiers() & Qt::ControlModifier) {
          if (CanAct(object)) DoAct(object);
        } else {
          DoView(object);
        }
        return;
      }
      // With no result to open, Enter is left to the parent widget.
      event->ignore();
      return;
    default:
      TSimpleDrawGrid::keyPressEvent(event);
      return;
  }
  // Cells are numbered across the rows; only cells with a result are reached.
  if (target >= 0 && target < count && ColCount() > 0) {
    SetRow(target / ColCount());
    SetCol(target % ColCount());
    update();
  }
}

void TBaseSearchGrid::focusInEvent(QFocusEvent* event) {
  TSimpleDrawGrid::focusInEvent(event);
  // The dotted line and the pictures of the current cell depend on the focus, so gaining or losing
  // it needs a repaint.
  update();
}

void TBaseSearchGrid::focusOutEvent(QFocusEvent* event) {
  TSimpleDrawGrid::focusOutEvent(event);
  update();
}

}  // namespace quarv
