/*
 * Shows the faces of a list in a fixed grid and reports the picked one through SelectFace. The
 * form's eventFilter serves two child widgets: dgFaces, the painted grid, and imgCurrFace, a label
 * laid over the current cell. Mouse moves and arrow keys both end in GridMouseMove, which sets
 * m_row and m_col; ShowCurrent then brings the label into line with them. A click on the label or
 * Enter leads to ChooseCurrent, which closes the popup and then emits the face.
 */
#include "quarv/FacePopupFrm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include "quarv/ChatEventGuard.h"
#include "quarv/Face.h"
#include "quarv/FaceList.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/SkinHooks.h"

namespace quarv {

namespace {

// The frame of the current cell: blue, two pixels wide, inside the cell's edges.
const QColor kCurrentFaceFrame(0, 0, 255);
// PaintGrid strokes this frame just inside the cell's edge, and the label starts
// kCurrentFaceMargin inside it. A frame wider than that margin would run under the label.
constexpr int kCurrentFaceFrameWidth = 2;
// The face shown over the current cell keeps this margin inside it.
constexpr int kCurrentFaceMargin = 2;

}  // namespace

TFacePopupForm::TFacePopupForm(QWidget* owner) : TBasePopupForm(owner) {
  setObjectName(QStringLiteral("FacePopupForm"));
  setWindowTitle(QStringLiteral("表情"));
  setFixedSize(kClientWidth, kClientHeight);
  skinseam::Attach(this, QStringLiteral("FACEPOPUP"));

  dgFaces = new QWidget(this);
  dgFaces->setObjectName(QStringLiteral("dgFaces"));
  dgFaces->setGeometry(0, 0, kClientWidth, kClientHeight);
  dgFaces->setMouseTracking(true);
  // Qt does not clear the background of an opaque widget, so PaintGrid has to cover the whole
  // rectangle itself.
  dgFaces->setAttribute(Qt::WA_OpaquePaintEvent);
  dgFaces->installEventFilter(this);

  imgCurrFace = new QLabel(dgFaces);
  imgCurrFace->setObjectName(QStringLiteral("imgCurrFace"));
  imgCurrFace->setAlignment(Qt::AlignCenter);
  imgCurrFace->setMouseTracking(true);
  imgCurrFace->setAttribute(Qt::WA_TranslucentBackground);
  imgCurrFace->hide();
  // The label lies over the current cell and receives the mouse there instead of the grid, so its
  // events need the filter too.
  imgCurrFace->installEventFilter(this);

  if (Faces().GetCount() > 0) GridMouseMove(QPoint(4, 4));
}

TFacePopupForm::~TFacePopupForm() = default;

void TFacePopupForm::Translate() {
  ResFacesName.SetText(QStringLiteral("表情"));
  TBasePopupForm::Translate();
  dgFaces->setAccessibleName(ResFacesName.Text());
  // Face names are translated with the face list; show the current one again.
  ShowCurrent();
}

// The pointer is kept, so the list has to outlive its use here; null selects the shared
// FaceList(). Passing the pointer already held returns at once and keeps the current cell.
void TFacePopupForm::SetFaceList(TFaceList* faces) {
  if (faces == m_faces) return;
  m_faces = faces;
  m_row = 0;
  m_col = 0;
  // With an empty list GridMouseMove is not called below, so without this the label would go on
  // showing a face of the former list.
  imgCurrFace->hide();
  if (Faces().GetCount() > 0) GridMouseMove(QPoint(4, 4));
  dgFaces->update();
}

TFaceList& TFacePopupForm::Faces() const { return m_faces != nullptr ? *m_faces : FaceList(); }

// Null when the current cell lies past the end of the list, which is possible because the mouse
// and the arrow keys can reach empty cells.
TFace* TFacePopupForm::CurrentFace() const {
  const int cell = CurrentCell();
  return cell < Faces().GetCount() ? Faces().GetItem(cell) : nullptr;
}

// Cells are numbered row by row from 0, with a line after each cell and none before the first.
// Cell kColCount + 2 is thus row 1, column 2.
QRect TFacePopupForm::CellRect(int cell) const {
  const int row = cell / kColCount;
  const int col = cell % kColCount;
  return QRect(col * (kCellSize + kLineWidth), row * (kCellSize + kLineWidth), kCellSize, kCellSize);
}

// Goes through the cell's centre point so that keyboard and mouse share one path.
void TFacePopupForm::MoveToCell(int cell) {
  if (cell < 0 || cell >= kColCount * kRowCount) return;
  GridMouseMove(CellRect(cell).center());
}

void TFacePopupForm::GridMouseMove(const QPoint& at) {
  const int col = at.x() / (kCellSize + kLineWidth);
  const int row = at.y() / (kCellSize + kLineWidth);
  // The signs are tested on the point itself because integer division rounds towards zero: x = -1
  // would give column 0. A point on the line right of or below a cell counts as that cell.
  if (at.x() < 0 || at.y() < 0 || col >= kColCount || row >= kRowCount) return;
  m_row = row;
  m_col = col;
  ShowCurrent();
  dgFaces->update();
}

void TFacePopupForm::ShowCurrent() {
  TFace* face = CurrentFace();
  if (face == nullptr || face->Picture() == nullptr) {
    imgCurrFace->hide();
    imgCurrFace->setToolTip(QString());
    imgCurrFace->setAccessibleName(QString());
    // A hint already on screen belongs to the cell just left.
    QToolTip::hideText();
    return;
  }
  imgCurrFace->setPixmap(QPixmap::fromImage(face->GetBitmap()));
  imgCurrFace->setGeometry(
      CellRect(CurrentCell())
          .adjusted(kCurrentFaceMargin, kCurrentFaceMargin, -kCurrentFaceMargin, -kCurrentFaceMargin));
  const QString hint = face->Caption + QLatin1Char(' ') + face->ShortCut;
  imgCurrFace->setToolTip(hint);
  imgCurrFace->setAccessibleName(hint);
  imgCurrFace->show();
}

void TFacePopupForm::ChooseCurrent() {
  TFace* face = CurrentFace();
  // On an empty cell nothing is emitted and the popup stays open.
  if (face == nullptr || face->Picture() == nullptr) return;
  // Closed before the window inserts the face.
  ClosePopup();
  Q_EMIT SelectFace(face);
}

void TFacePopupForm::PaintGrid() {
  QPainter painter(dgFaces);
  // The lines between the cells in the skin's colour.
  painter.fillRect(dgFaces->rect(), palette().color(QPalette::Window));
  const int count = Faces().GetCount();
  for (int cell = 0; cell < kColCount * kRowCount; ++cell) {
    const QRect rect = CellRect(cell);
    painter.fillRect(rect, Qt::white);
    if (cell >= count) continue;
    // The current face is left out here because the label draws it. An empty current cell never
    // gets this far, so it has no frame.
    if (cell == CurrentCell()) {
      // The face itself shows above the frame (imgCurrFace).
      QPen pen(kCurrentFaceFrame, kCurrentFaceFrameWidth);
      pen.setJoinStyle(Qt::MiterJoin);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      // The pen is centred on its path, so a path one pixel inside the edge covers pixels 0 to 2
      // of the cell and nothing outside it.
      painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
      continue;
    }
    const QImage& bitmap = Faces().GetItem(cell)->GetBitmap();
    if (bitmap.isNull()) continue;
    painter.drawImage(rect.left() + (rect.width() - bitmap.width()) / 2,
                      rect.top() + (rect.height() - bitmap.height()) / 2, bitmap);
  }
}

// A return inside the lambda leaves only the lambda, so the result travels in handled. Mouse moves
// leave it false and still reach the base class.
bool TFacePopupForm::eventFilter(QObject* watched, QEvent* event) {
  bool handled = false;
  const bool ran = chatguard::RunGuarded(this, event->type(), [&] {
    if (watched == dgFaces) {
      if (event->type() == QEvent::Paint) {
        PaintGrid();
        handled = true;
        return;
      }
      if (event->type() == QEvent::MouseMove) {
        GridMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        return;
      }
    }
    if (watched == imgCurrFace) {
      if (event->type() == QEvent::MouseMove) {
        QToolTip::showText(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(),
                           imgCurrFace->toolTip(), imgCurrFace);
        return;
      }
      if (event->type() == QEvent::MouseButtonRelease &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ChooseCurrent();
        handled = true;
        return;
      }
    }
    if (Shown() && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      int cell = CurrentCell();
      switch (key->key()) {
        case Qt::Key_Left:
          // The column is tested, not the cell number: from cell kColCount, at the start of row 1,
          // a plain decrement would jump to the end of row 0. At an edge the key is still consumed
          // but the cell stays.
          if (m_col > 0) --cell;
          break;
        case Qt::Key_Right:
          if (m_col + 1 < kColCount) ++cell;
          break;
        case Qt::Key_Up:
          if (m_row > 0) cell -= kColCount;
          break;
        case Qt::Key_Down:
          if (m_row + 1 < kRowCount) cell += kColCount;
          break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          ChooseCurrent();
          handled = true;
          return;
        default:
          return;
      }
      MoveToCell(cell);
      handled = true;
    }
  });
  // When the guarded handler did not run to its end, the event stops here as well.
  if (!ran || handled) return true;
  return TBasePopupForm::eventFilter(watched, event);
}

// One shared form, made at the first call. It has no owner, so aboutToQuit schedules its deletion;
// the QPointer turns null once it is gone, and a later call would make a new one.
TFacePopupForm& FacePopupForm() {
  static QPointer<TFacePopupForm> form;
  if (form == nullptr) {
    form = CreateForm<TFacePopupForm>(nullptr);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
  }
  return *form;
}

QUARV_REGISTER_FORM_CLASS(TFacePopupForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TFacePopupForm>(owner); });

}  // namespace quarv
