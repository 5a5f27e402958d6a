#pragma once

// TConfDocShareFrame: the conference window's document area, one tab per
// document shared through the whiteboard module (TWBoardDocShareCreatedMsg
// of type 1 for this conference), once per whiteboard id: a GIF gets a
// TGIFDataViewFrame, a presentation a view frame with the live viewer,
// anything else a view frame with page pictures. The presenter's "new"
// button opens the document chooser. The conference's count of document
// views follows the tabs.
//
// GUI thread only.

#include "quarv/BaseConfDataOpFram.h"

namespace quarv {

class TWBoardDocShareCreatedMsg;

class TConfDocShareFrame : public TBaseConfDataOpFrame {
  Q_OBJECT

 public:
  explicit TConfDocShareFrame(QWidget* owner = nullptr);
  ~TConfDocShareFrame() override;

  void Translate() override;
  void NewDataView() override;
  void DataViewRemoved(const QString& wBoardId) override;
  void PresenterChanged() override;
  bool IsDocumentArea() const override { return true; }
  void AddDocShare(const QString& wBoardId, const QString& fileName, bool activate);

 private:
  void OnDocShareCreated(TWBoardDocShareCreatedMsg& msg);
};

}  // namespace quarv
