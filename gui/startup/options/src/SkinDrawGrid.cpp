/*
 * Shows the skins as a grid of preview pictures that mouse and keyboard can pick from. LoadSkins
 * fills the list and sizes the grid, and DrawCell then paints from that list. A cell index is also
 * the index into the list, so cells past the last skin are empty and cannot be chosen. The grid
 * applies nothing itself: it emits SkinChosen and SelectionMoved, and its owner acts on them and
 * sets CurrentName.
 */
#include "quarv/SkinDrawGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "quarv/PalvoConsts.h"

namespace quarv {

TSkinDrawGrid::TSkinDrawGrid(QWidget* parent) : TSimpleDrawGrid(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The window shows through: the skin in force paints it.
  SetColor(Qt::transparent);
  SetColCount(kColumns);
  SetRowCount(kMinRows);
  setFixedSize(kColumns * kCellWidth, kMinRows * kCellHeight);
}

void TSkinDrawGrid::LoadSkins() {
  m_skins.LoadSkins();
  // Rounds up so that a partly filled last row still counts: with three columns, 7 skins would
  // give (7 + 2) / 3 = 3 rows. The widget is resized with it, because a surrounding scroll area
  // scrolls by the widget's size.
  const int rows = std::max(kMinRows, (m_skins.Count() + kColumns - 1) / kColumns);
  SetRowCount(rows);
  setFixedSize(kColumns * kCellWidth, rows * kCellHeight);
  update();
}

// Returns nullptr when the selected cell holds no skin.
TSkinPath* TSkinDrawGrid::SelectedSkin() const { return m_skins.GetItem(SelectedIndex()); }

void TSkinDrawGrid::SelectIndex(int index) {
  // The bound is the number of cells, not of skins. An index outside it leaves the selection as it
  // is.
  if (index < 0 || index >= RowCount() * ColCount()) return;
  SetRow(index / ColCount());
  SetCol(index % ColCount());
}

void TSkinDrawGrid::DrawCell(QPainter& canvas, int cellIndex) {
  const TSkinPath* skin = m_skins.GetItem(cellIndex);
  if (skin == nullptr) return;
  const QRect cell = GetCellRect(cellIndex).adjusted(kCellMargin, kCellMargin, -kCellMargin, -kCellMargin);
  if (!skin->Graphic.isNull()) canvas.drawImage(cell, skin->Graphic);
  const QColor accent = palette().color(QPalette::Highlight);
  // Ignores case, as IndexOfPathName does, so the marked cell and the looked-up one agree.
  if (skin->PathName.compare(CurrentName, Qt::CaseInsensitive) == 0) {
    // "Current" on a pill of the accent, in the middle: it reads on any preview.
    QFont bold = font();
    bold.setBold(true);
    canvas.setFont(bold);
    const QFontMetrics metrics(bold);
    const int width = metrics.horizontalAdvance(AppStr().Current) + 2 * kPillPadding;
    const int height = metrics.height() + kPillPadding;
    const QRectF pill(cell.center().x() - width / 2.0, cell.center().y() - height / 2.0, width, height);
    // Keeps the antialiasing and the accent brush from reaching the drawing that follows.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(accent);
    canvas.drawRoundedRect(pill, height / 2.0, height / 2.0);
    canvas.restore();
    canvas.setPen(palette().color(QPalette::HighlightedText));
    canvas.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, AppStr().Current);
  }
  if (cellIndex == SelectedIndex()) {
    canvas.setPen(QPen(accent, 2));
    canvas.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the line, so moving the line in by 1 keeps the whole frame
    // inside the cell.
    canvas.drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
  }
}

void TSkinDrawGrid::mousePressEvent(QMouseEvent* event) {
  TSimpleDrawGrid::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  int row = 0;
  int col = 0;
  const QPoint at = event->position().toPoint();
  if (!CellAtPos(at.x(), at.y(), row, col)) return;
  const int index = CellIndex(row, col);
  if (m_skins.GetItem(index) != nullptr) Q_EMIT SkinChosen(index);
}

void TSkinDrawGrid::keyPressEvent(QKeyEvent* event) {
  // Left and right step through the list, so they also cross row ends. With three columns and 7
  // skins, Down from index 5 gives 8, which holds no skin, and the selection stays.
  int index = SelectedIndex();
  switch (event->key()) {
    case Qt::Key_Left:
      index -= 1;
      break;
    case Qt::Key_Right:
      index += 1;
      break;
    case Qt::Key_Up:
      index -= ColCount();
      break;
    case Qt::Key_Down:
      index += ColCount();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (SelectedSkin() != nullptr) Q_EMIT SkinChosen(SelectedIndex());
      event->accept();
      return;
    default:
      TSimpleDrawGrid::keyPressEvent(event);
      return;
  }
  // The selection moves over cells that hold a skin only.
  if (m_skins.GetItem(index) != nullptr) {
    SelectIndex(index);
    Q_EMIT SelectionMoved(GetCellRect(index));
  }
  // Accepted even when nothing moved, so that an arrow at the edge does not go on to scroll the
  // parent.
  event->accept();
}

}  // namespace quarv
