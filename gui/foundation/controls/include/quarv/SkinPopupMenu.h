#pragma once

// Every popup menu of the forms: its pictures are the menu image list.
//
// GUI thread only.

#include <QMenu>

namespace quarv {
class TImageList;
}

namespace quarv {

class TSkinPopupMenu : public QMenu {
  Q_OBJECT

 public:
  explicit TSkinPopupMenu(QWidget* parent = nullptr);
  const TImageList* Images() const { return m_images; }
  // Hides a tool tip, lets the menus take the skin, then pops up.
  void Popup(int x, int y);

 private:
  const TImageList* m_images;
};

}  // namespace quarv
