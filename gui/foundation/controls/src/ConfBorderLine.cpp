/*
 * Paints its whole area in one colour; SetBorderAlign makes it 1 pixel thick across the docked
 * side.
 */
#include "quarv/ConfBorderLine.h"

#include <QPainter>

namespace quarv {

TConfBorderLine::TConfBorderLine(QWidget* parent) : TAlignedWidget(parent) {}

void TConfBorderLine::SetBorderAlign(TControlAlign align) {
  switch (align) {
    case TControlAlign::alTop:
    case TControlAlign::alBottom:
      resize(width(), 1);
      break;
    case TControlAlign::alLeft:
    case TControlAlign::alRight:
      resize(1, height());
      break;
    // Other alignments are passed on with size and visibility left as they are.
    default:
      SetAlign(align);
      return;
  }
  SetAlign(align);
  setVisible(true);
}

void TConfBorderLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kLineColor));
}

}  // namespace quarv
