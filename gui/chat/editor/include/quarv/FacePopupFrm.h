#pragma once

// TFacePopupForm: the drop-down grid of built-in emoticons under a chat
// window's emoticon button. The pointer or the arrow keys move the current
// face (framed, shown over its cell with its name and shortcut as hint); a
// click on it or Enter chooses it: the pop-up closes first, then
// SelectFace hands the face to the window, which inserts it into its
// editor. Escape, a press elsewhere or leaving the program closes it
// unchosen. Cell i (row r, column c) shows face c + 10 r of the face list:
// at most 50 faces are reachable.
//
// One form serves the program (FacePopupForm()); the current face stays
// where it was between two openings.
//
// GUI thread only.

#include "quarv/BasePopupFrm.h"
#include "quarv/PublishedText.h"

class QLabel;

namespace quarv {

class TFace;
class TFaceList;

class TFacePopupForm : public TBasePopupForm {
  Q_OBJECT

 public:
  static constexpr int kColCount = 10;
  static constexpr int kRowCount = 5;
  static constexpr int kCellSize = 40;
  // Grid lines between the cells.
  static constexpr int kLineWidth = 1;
  static constexpr int kClientWidth = kColCount * (kCellSize + kLineWidth) - kLineWidth;   // 409
  static constexpr int kClientHeight = kRowCount * (kCellSize + kLineWidth) - kLineWidth;  // 204

  explicit TFacePopupForm(QWidget* owner = nullptr);
  ~TFacePopupForm() override;

  void Translate() override;

  // The faces shown: the program's face list unless a list is given (null
  // goes back to it). Another list makes its first face current.
  void SetFaceList(TFaceList* faces);
  TFaceList& Faces() const;

  int CurrentCell() const { return m_row * kColCount + m_col; }
  // The face of the current cell; null when the cell holds none.
  TFace* CurrentFace() const;
  QRect CellRect(int cell) const;
  // Makes the cell current, as the pointer moving over it does.
  void MoveToCell(int cell);
  // Chooses the current face, as a click on it does; nothing without one.
  void ChooseCurrent();

  QWidget* dgFaces = nullptr;
  QLabel* imgCurrFace = nullptr;

  QUARV_PUBLISHED_TEXT(ResFacesName, QStringLiteral("表情"));

 Q_SIGNALS:
  void SelectFace(TFace* face);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintGrid();
  void GridMouseMove(const QPoint& at);
  void ShowCurrent();

  TFaceList* m_faces = nullptr;
  int m_row = 0;
  int m_col = 0;
};

// The program's one picker, made on first use and freed with the application.
TFacePopupForm& FacePopupForm();

}  // namespace quarv
