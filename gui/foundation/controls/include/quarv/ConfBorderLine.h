#pragma once

// A 1-pixel light grey line docked to one side of its parent.
//
// GUI thread only.

#include <QRgb>

#include "quarv/AlignedWidget.h"

namespace quarv {

class TConfBorderLine : public TAlignedWidget {
 public:
  static constexpr QRgb kLineColor = 0xFFD5D5D5u;
  explicit TConfBorderLine(QWidget* parent = nullptr);
  // Top, bottom, left or right: 1 pixel thick there, and visible.
  void SetBorderAlign(TControlAlign align);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quarv
