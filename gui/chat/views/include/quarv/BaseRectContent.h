#pragma once

// TBaseRectContent: a piece with a place in the balloon's flow: x and y
// relative to the content origin, its size, and the index of the balloon's
// link it belongs to (-1 for none).
//
// GUI thread only.

#include <QRectF>

#include "quarv/BaseContent.h"

namespace quarv {

class TBaseRectContent : public TBaseContent {
 public:
  using TBaseContent::TBaseContent;
  QRectF Rect() const { return QRectF(X, Y, Width, Height); }

  int LinkIndex = -1;
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
};

}  // namespace quarv
