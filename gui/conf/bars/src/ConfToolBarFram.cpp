#include "quarv/ConfToolBarFram.h"

namespace quarv {

TConfToolBarFrame::TConfToolBarFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfToolBarFrame"));
}

TConfToolBarFrame::~TConfToolBarFrame() = default;

}  // namespace quarv
