#pragma once

// TConfSelectMixerVideoForm: the modal dialog in which the chair picks a
// mixer template (its preview in a grid of four columns), the mixed
// picture's size and its frame rate before a mixed video is created. The
// arrow keys move the selection (never onto an empty grid cell), Enter or a
// double click confirms, Esc cancels. It closes as cancelled when the
// conference window goes or when my mixer right is withdrawn.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"
#include "quarv/QuarvRtti.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace quarv {

class TUIConfMainFormDestroyedMsg;
class TUIIMUserBaseInfoChangedMsg;

QUARV_ENUM(TMixerVideoSizeFormat, mvsf320x240, mvsf704x576, mvsf1024x768, mvsf1280x720, mvsf1920x1080)

class TConfSelectMixerVideoForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The grid's columns and its cells' size at creation.
  static constexpr int kColumns = 4;
  static constexpr int kDefaultColWidth = 120;
  static constexpr int kRowHeight = 90;
  // A frame rate that is not a number.
  static constexpr int kDefaultFrameRate = 15;
  static constexpr int kMinFrameRate = 15;
  static constexpr int kMaxFrameRate = 25;

  explicit TConfSelectMixerVideoForm(QWidget* owner = nullptr);
  ~TConfSelectMixerVideoForm() override;

  // Modal; on OK the chosen layout, picture size and frame rate, and true.
  // Otherwise nothing is written.
  static bool Execute(QWidget* owner, int& layout, int& width, int& height, int& frameRate);

  void Translate() override;
  // The choice as Execute answers it; false when the selection holds no
  // template (an empty list).
  bool Result(int& layout, int& width, int& height, int& frameRate) const;
  bool CanApply() override;

  int SelectedRow() const { return m_selRow; }
  int SelectedCol() const { return m_selCol; }
  int HotRow() const { return m_hotRow; }
  int HotCol() const { return m_hotCol; }
  // Paints one grid cell (the selection, the hover, the template).
  void DrawCell(QPainter& painter, const QRect& rect, int row, int col) const;

  QTableWidget* grdMixers = nullptr;
  TMvsPanel* pnlOptions = nullptr;
  QLabel* lblSizeFormat = nullptr;
  QComboBox* cbxSizeFormat = nullptr;
  QLabel* lblFrameRate = nullptr;
  QComboBox* cbxFrameRate = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void DoShow() override;

 private:
  bool IsTemplateCell(int row, int col) const;
  // Every column gets a quarter of the grid's client width.
  void FitColumns();
  void SetHot(int row, int col);
  void MoveSelection(int rows, int cols);
  void UpdateOk();
  void OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  int m_selRow = 0;
  int m_selCol = 0;
  int m_hotRow = -1;
  int m_hotCol = -1;
};

}  // namespace quarv
