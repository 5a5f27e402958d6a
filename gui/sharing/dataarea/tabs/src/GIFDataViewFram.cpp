/*
 * Shows one picture in a label and fits it again after a resize. OnPageBackground keeps the
 * picture in full size, and ShowPicture scales a copy of it, so repeated resizing does not add up
 * losses.
 */
#include "quarv/GIFDataViewFram.h"

#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

#include "quarv/SkinHooks.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TGIFDataViewFrame::TGIFDataViewFrame(QObject* owner, const QString& wBoardId)
    : TBaseDataViewFrame(owner, wBoardId) {
  pnlFrameClient->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlFrameClient, QStringLiteral("WHITEPANEL"));
  auto* fill = new QVBoxLayout(pnlFrameClient);
  fill->setContentsMargins(0, 0, 0, 0);
  imgView = new QLabel(pnlFrameClient);
  imgView->setObjectName(QStringLiteral("imgView"));
  imgView->setAlignment(Qt::AlignCenter);
  // A label showing a pixmap otherwise takes the pixmap's size as its minimum, and the view could
  // not shrink below the picture.
  imgView->setMinimumSize(1, 1);
  fill->addWidget(imgView);
  WindowCtx().Bus().AddListener<TWBoardPageBackgroundMsg>(this, &TGIFDataViewFrame::OnPageBackground);
}

TGIFDataViewFrame::~TGIFDataViewFrame() { WindowCtx().Bus().RemoveListener(this); }

void TGIFDataViewFrame::OnPageBackground(TWBoardPageBackgroundMsg& msg) {
  if (msg.WBoardID != WBoardID()) return;
  // The download's result is not looked at: an unreadable file shows nothing.
  QImageReader reader(msg.FileName);
  // A failed read gives a null image, which replaces the earlier picture and makes ShowPicture
  // clear the label.
  m_picture = reader.read();
  ShowPicture();
}

void TGIFDataViewFrame::ShowPicture() {
  if (m_picture.isNull()) {
    imgView->clear();
    return;
  }
  const QSize room = imgView->size();
  QImage shown = m_picture;
  // A 2000 x 1000 picture in an 800 x 450 label becomes 800 x 400; one that fits both ways keeps
  // its own size.
  if (m_picture.width() > room.width() || m_picture.height() > room.height())
    shown = m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  imgView->setPixmap(QPixmap::fromImage(shown));
}

void TGIFDataViewFrame::resizeEvent(QResizeEvent* event) {
  TBaseDataViewFrame::resizeEvent(event);
  ShowPicture();
}

}  // namespace quarv
