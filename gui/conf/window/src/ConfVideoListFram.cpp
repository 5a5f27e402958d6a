/*
 * Provides the panel under which the list's video cells sit, filling the frame without margins. It
 * counts the calls for an adjustment and turns a repaint message into an update of that panel.
 */
#include "quarv/ConfVideoListFram.h"

#include <QVBoxLayout>

#include "quarv/WindowMessage.h"

namespace quarv {

TConfVideoListFrame::TConfVideoListFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfVideoListFrame"));
  pnlVideos = new TMvsPanel(pnlFrameClient);
  pnlVideos->setObjectName(QStringLiteral("pnlVideos"));
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlVideos);
}

TConfVideoListFrame::~TConfVideoListFrame() = default;

void TConfVideoListFrame::DoAdjustVideoPosition() { ++m_adjustCount; }

// Other window messages, like ordinary events, go on to the base class.
bool TConfVideoListFrame::event(QEvent* event) {
  if (TWindowMessageEvent* message = TWindowMessageEvent::From(event)) {
    if (message->Message() == kWmRepaintList) {
      pnlVideos->update();
      return true;
    }
  }
  return TBaseConfMainFrame::event(event);
}

}  // namespace quarv
