#pragma once

// One folder of a cabinet view's breadcrumb path. A folder with sub-folders
// gets a drop-down part listing them by name; the arrow part (or Alt+Down)
// opens that list, the rest of the button opens the folder itself.
//
// GUI thread only.

#include <QToolButton>

namespace quarv {

class TFileCabFolder;

class TFolderCrumbBtn : public QToolButton {
  Q_OBJECT

 public:
  // Room beside the caption: a plain crumb, one with the drop-down part.
  static constexpr int kPlainPadding = 24;
  static constexpr int kDropDownPadding = 48;
  // The drop-down part at the right.
  static constexpr int kArrowWidth = 16;

  TFolderCrumbBtn(QWidget* parent, TFileCabFolder* folder);

  TFileCabFolder* Folder() const { return m_folder; }
  QMenu* DropDownMenu() const { return m_dropDownMenu; }
  // The width the caption and the parts need.
  int CrumbWidth() const { return m_crumbWidth; }
  QRect ArrowRect() const;
  void ShowDropDown();

 Q_SIGNALS:
  // The button's own folder, or one picked from the drop-down list.
  void FolderClick(TFolderCrumbBtn* button, TFileCabFolder* folder);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TFileCabFolder* m_folder;
  QMenu* m_dropDownMenu = nullptr;
  int m_crumbWidth = 0;
};

}  // namespace quarv
