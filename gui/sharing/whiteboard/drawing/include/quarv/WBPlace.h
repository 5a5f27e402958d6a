#pragma once

// The presenter's view of a page: the part of it that shows, the scroll
// positions and the zoom. It travels to the other members as its XML text
// (root "TWBPlace", the ten properties as attributes, no children).

#include <QByteArray>
#include <memory>

#include "quarv/QuarvPersistent.h"

namespace quarv {

QUARV_ENUM(TZoomModeEnum, zmeAutoFitWidth, zmeAutoFitSize, zmeCustom)

class TWBPlace : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // Page pixels, except the scroll positions (percent of the scroll range,
  // 0 without a range) and the zoom (1: one page pixel a screen pixel).
  int Height = 0;
  int HorzScrollPercent = 0;
  int Left = 0;
  int PageID = 0;
  int Top = 0;
  int VertScrollPercent = 0;
  QString WBoardID;
  int Width = 0;
  TZoomModeEnum ZoomMode = zmeAutoFitWidth;
  double ZoomValue = 1;

  // A place text received from another member, or null when it does not
  // parse or its zoom is not a finite number above 0 (a view could not
  // show it).
  static std::unique_ptr<TWBPlace> Read(const QByteArray& text);
};

}  // namespace quarv
