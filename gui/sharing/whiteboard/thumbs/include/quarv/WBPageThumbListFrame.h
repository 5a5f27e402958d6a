#pragma once

// TWBPageThumbListFrame: the thumbnail column beside a shared document's
// page: a title bar ("缩略图") with a close button over the thumbnail list.
// It follows its whiteboard's page list, added pages, page activations and
// downloaded page pictures on the GUI bus itself; a page whose picture
// failed shows the error picture and offers "download again" in its menu.
// The view frame that holds it reacts to OnCloseBtnClick and OnPageClick
// (and reads GetHotPageID there).
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFram.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace quarv {

class TMvsPanel;
class TWBPageThumbListBox;
class TWBoardPageActivedMsg;
class TWBoardPageAddedMsg;
class TWBoardPageBackgroundMsg;
class TWBoardPageListMsg;

class TWBPageThumbListFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kTitleHeight = 26;
  // Shown for a page whose picture could not be downloaded.
  static inline const QString kPageErrorThumb = QStringLiteral("DocShare/PageErrorThumb.png");

  TWBPageThumbListFrame(QWidget* owner, const QString& wBoardId);
  ~TWBPageThumbListFrame() override;

  QString WBoardID() const { return m_wBoardId; }
  int GetHotPageID() const;
  TWBPageThumbListBox* ListBox() const { return m_listBox; }

  TMvsPanel* pnlTitle = nullptr;
  QLabel* lblTitle = nullptr;
  QToolButton* btnClose = nullptr;
  QMenu* ppThumb = nullptr;
  QAction* acDownloadAgain = nullptr;

 Q_SIGNALS:
  void OnCloseBtnClick();
  void OnPageClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void btnCloseClick();
  void acDownloadAgainExecute();
  void QueryPopupMenu(int x, int y, QMenu*& menu);
  void OnPageList(TWBoardPageListMsg& msg);
  void OnPageAdded(TWBoardPageAddedMsg& msg);
  void OnPageActived(TWBoardPageActivedMsg& msg);
  void OnPageBackground(TWBoardPageBackgroundMsg& msg);

  QString m_wBoardId;
  TWBPageThumbListBox* m_listBox = nullptr;
};

}  // namespace quarv
