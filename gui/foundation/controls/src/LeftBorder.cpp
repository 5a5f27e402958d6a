/*
 * Makes a border box one pixel wide, aligned left.
 */
#include "quarv/LeftBorder.h"

namespace quarv {

TLeftBorder::TLeftBorder(QWidget* parent) : TBorderPaintBox(parent) {
  resize(1, height());
  SetAlign(TControlAlign::alLeft);
}

}  // namespace quarv
