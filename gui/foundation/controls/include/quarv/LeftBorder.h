#pragma once

// A 1-pixel border docked left.

#include "quarv/BorderPaintBox.h"

namespace quarv {

class TLeftBorder : public TBorderPaintBox {
 public:
  explicit TLeftBorder(QWidget* parent = nullptr);
};

}  // namespace quarv
