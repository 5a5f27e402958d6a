#pragma once

// TBaseDataViewFrame: one view of a conference data area, a whiteboard or a
// shared document, named by its whiteboard id. The base reports page 0 and
// sub-index 0; the whiteboard and document views override them.
//
// GUI thread only.

#include <QString>
#include <functional>

#include "quarv/BaseConfMainFram.h"

namespace quarv {

class TImageList;

class TBaseDataViewFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  TBaseDataViewFrame(QWidget* owner, const QString& wBoardId);
  ~TBaseDataViewFrame() override;

  QString WBoardID() const { return m_wBoardId; }
  virtual int CurrentSubIndex() const { return 0; }
  virtual int CurrentPageID() const { return 0; }
  // The view is about to be shown by a page activation (a canvas applies
  // the drawing rights and refreshes its page actions there).
  virtual void BeforeShowPage() {}

 private:
  QString m_wBoardId;
};

// Makes a view with (owner panel, whiteboard id) as the owner and parent.
using TDataViewFrameClass = std::function<TBaseDataViewFrame*(QWidget* owner, const QString& wBoardId)>;

// What a data area hands AddDataView for one new view.
struct TDataViewFrameCreateStruct {
  TDataViewFrameClass ViewClass;
  QString WBoardID;
  QString FileName;
  QString Caption;
  bool IsDoc = false;
  // The tab's icon (borrowed); none when null.
  const TImageList* Images = nullptr;
  int ImageIndex = -1;
  // The whiteboard's number for whiteboards.
  int Tag = 0;
};

}  // namespace quarv
