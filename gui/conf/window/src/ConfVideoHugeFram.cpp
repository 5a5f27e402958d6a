/*
 * Provides the panel that holds the huge video. The layout fills the frame with pnlClient without
 * margins, so a cell given that panel's rectangle covers the whole area.
 */
#include "quarv/ConfVideoHugeFram.h"

#include <QVBoxLayout>

namespace quarv {

TConfVideoHugeFrame::TConfVideoHugeFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfVideoHugeFrame"));
  pnlClient = new TMvsPanel(pnlFrameClient);
  pnlClient->setObjectName(QStringLiteral("pnlClient"));
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlClient);
}

TConfVideoHugeFrame::~TConfVideoHugeFrame() = default;

}  // namespace quarv
