#pragma once

// A grey border line docked to a side of its parent, plain or fading out at
// both ends (Shadow).
//
// GUI thread only.

#include <QRgb>

#include "quarv/AlignedWidget.h"

namespace quarv {

// A grey border line, plain or fading out at both ends (Shadow).
class TBorderPaintBox : public TAlignedWidget {
 public:
  static constexpr QRgb kGray = 0xFF808080u;
  explicit TBorderPaintBox(QWidget* parent = nullptr);
  bool Shadow() const { return m_shadow; }
  void SetShadow(bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_shadow = false;
};

}  // namespace quarv
