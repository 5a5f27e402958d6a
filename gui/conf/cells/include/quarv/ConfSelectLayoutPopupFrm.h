#pragma once

// TConfSelectLayoutPopupForm: the drop-down of the conference toolbar's
// change-layout action. One column of the six main layouts, each a small
// picture of the layout with its name; the mouse or the keyboard (Up and
// Down wrap around, Enter or Space choose) picks one, which becomes the
// conference layout. The picker closes when the right to change the layout
// leaves me (the chair role gone while the conference is synchronised by
// hand).
//
// The picker never takes the focus (TBasePopupForm): its keys come through
// the pop-up's filter of the application's events while it shows.
//
// GUI thread only.

#include <QStringList>

#include "quarv/BasePopupFrm.h"

namespace quarv {

class TConfChairChangedMsg;
class TUIConfBaseInfoSyncModeReportMsg;

class TConfSelectLayoutPopupForm : public TBasePopupForm {
  Q_OBJECT

 public:
  static constexpr int kRowCount = 6;
  // The picture's place in a row: the row shrunk by these.
  static constexpr int kPictureSideInset = 16;
  static constexpr int kPictureTopInset = 8;
  static constexpr int kPictureBottomInset = 28;
  static constexpr int kNameSideInset = 8;
  // The pictures' own size.
  static constexpr int kPictureWidth = 152;
  static constexpr int kPictureHeight = 83;

  explicit TConfSelectLayoutPopupForm(QWidget* owner = nullptr);
  ~TConfSelectLayoutPopupForm() override;

  void Translate() override;
  void Popup(int x, int y, QObject* source, QScreen* monitor) override;
  // Applies the highlighted row; nothing without one.
  void SelectLayout();

  int HotRow() const { return m_hotRow; }
  int HotCol() const { return m_hotCol; }
  const QStringList& LayoutNames() const { return m_layoutNames; }
  // A row's rectangle in the grid.
  QRect RowRect(int row) const;
  // The picture of a layout, drawn for the project.
  static QImage LayoutPicture(int layout);

  QWidget* grdLayouts = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintGrid(QPainter& painter);
  void MoveHot(int rows, int cols);
  void OnChairChanged(TConfChairChangedMsg& msg);
  void OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg);
  void CloseWithoutRight(int64_t confId);

  QStringList m_layoutNames;
  int m_hotRow = -1;
  int m_hotCol = 0;
  bool m_pressed = false;
};

}  // namespace quarv
