#pragma once

// TCamCtrlPositionForm: the dialog that names one of a camera's six preset
// positions. Its list holds "1" to "6", a named position as "<n> <name>";
// choosing a line shows that position's name.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace quarv {

class TFadexCamCtrlPositionList;

class TCamCtrlPositionForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The longest name a camera stores.
  static constexpr int kMaxNameLength = 30;

  explicit TCamCtrlPositionForm(QWidget* owner = nullptr);

  // Modal; true on OK with the chosen number (1 to 6) and the name.
  static bool Execute(QWidget* owner, const TFadexCamCtrlPositionList& positions, int& number, QString& name);

  void Translate() override;
  // Fills the list from the positions and selects the first line.
  void Setup(const TFadexCamCtrlPositionList& positions);

  QLabel* lblNum;
  QComboBox* cbxNumList;
  QLabel* lblName;
  QLineEdit* edtName;

 private:
  void cbxNumListChange();

  const TFadexCamCtrlPositionList* m_positions = nullptr;
};

}  // namespace quarv
