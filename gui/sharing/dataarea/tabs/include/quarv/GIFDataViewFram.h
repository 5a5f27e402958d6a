#pragma once

// TGIFDataViewFrame: a shared GIF picture in the document area, centred in
// the view and scaled down, keeping its proportions, when it is larger.
// The picture arrives as the document's one page picture; the picture
// counts as page 1.
//
// GUI thread only.

#include <QImage>

#include "quarv/BaseDataViewFrame.h"

class QLabel;

namespace quarv {

class TWBoardPageBackgroundMsg;

class TGIFDataViewFrame : public TBaseDataViewFrame {
  Q_OBJECT

 public:
  TGIFDataViewFrame(QObject* owner, const QString& wBoardId);
  ~TGIFDataViewFrame() override;

  int GetCurrPageID() const override { return 1; }
  const QImage& Picture() const { return m_picture; }

  QLabel* imgView = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnPageBackground(TWBoardPageBackgroundMsg& msg);
  void ShowPicture();

  QImage m_picture;
};

}  // namespace quarv
