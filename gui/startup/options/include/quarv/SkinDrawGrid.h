#pragma once

// The skin manager's grid: four previews a row, as many rows as the
// installed skins need (at least two); the current skin is marked and the
// selected cell framed. The arrow keys move the selection and Enter or
// Space chooses it, as a click does.
//
// GUI thread only.

#include "quarv/SimpleDrawGrid.h"
#include "quarv/SkinPathList.h"

namespace quarv {

class TSkinDrawGrid : public TSimpleDrawGrid {
  Q_OBJECT

 public:
  static constexpr int kColumns = 4;
  static constexpr int kMinRows = 2;
  static constexpr int kCellWidth = 142;
  static constexpr int kCellHeight = 145;
  static constexpr int kCellMargin = 4;
  // Around the text of the "current" mark.
  static constexpr int kPillPadding = 6;

  explicit TSkinDrawGrid(QWidget* parent = nullptr);

  // Reloads the list and fits the rows to it.
  void LoadSkins();
  TSkinPathList& Skins() { return m_skins; }
  // The skin of the selected cell; null when the cell holds none.
  TSkinPath* SelectedSkin() const;
  void SelectIndex(int index);
  int SelectedIndex() const { return CellIndex(Row(), Col()); }
  // The name marked as current.
  QString CurrentName;

 Q_SIGNALS:
  // A cell with a skin was chosen (click, Enter or Space).
  void SkinChosen(int index);
  // The keyboard moved the selection to this cell.
  void SelectionMoved(const QRect& cell);

 protected:
  void DrawCell(QPainter& canvas, int cellIndex) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TSkinPathList m_skins;
};

}  // namespace quarv
