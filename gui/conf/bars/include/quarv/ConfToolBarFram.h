#pragma once

// TConfToolBarFrame: The bar down the left of the conference window; its buttons come with the toolbar's own
// work.
//
// GUI thread only.

#include "quarv/BaseConfMainFram.h"

namespace quarv {

class TConfToolBarFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  explicit TConfToolBarFrame(QWidget* owner = nullptr);
  ~TConfToolBarFrame() override;
};

}  // namespace quarv
