#pragma once

// TConfWBoardFrame: the conference window's whiteboard area, one tab per
// whiteboard of the conference, each a TWBCanvasDataViewFrame without a
// page bar. A tab comes only with the whiteboard module's announcement
// (TWBoardBlankCreatedMsg for this conference), once per whiteboard id; the
// presenter's "new" button only asks for the next whiteboard. The
// conference's count of whiteboard views follows the tabs.
//
// GUI thread only.

#include "quarv/BaseConfDataOpFram.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TWBDataRecall;
class TWBoardBlankCreatedMsg;

class TConfWBoardFrame : public TBaseConfDataOpFrame {
  Q_OBJECT

 public:
  explicit TConfWBoardFrame(QWidget* owner = nullptr);
  ~TConfWBoardFrame() override;

  void Translate() override;
  QUARV_PUBLISHED_TEXT(ResWBoardCaptionFmt, QStringLiteral("白板 %d"));

  void NewDataView() override;
  void DataViewRemoved(const QString& wBoardId) override;
  void PresenterChanged() override { SendCurrentPage(); }
  void AddWBoard(const QString& wBoardId, int number, bool activate);
  // The current view's page to everybody.
  void SendCurrentPage();

  // The data area's tool recall: the settings' whiteboard recall.
  static TWBDataRecall* QueryWBDataRecall();
  // Sends the active view's page (the document area shares it).
  static void SendCurrentPageOf(const TBaseConfDataOpFrame& area);

 private:
  void OnBlankCreated(TWBoardBlankCreatedMsg& msg);
};

}  // namespace quarv
