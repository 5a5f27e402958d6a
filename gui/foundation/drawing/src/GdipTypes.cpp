/*
 * Translates a TGPLineCapD into the matching TGPLineCap; a value outside the listed cases leaves
 * the switch and becomes LineCapFlat, the same result as lcdNone.
 */
#include "quarv/GdipTypes.h"

namespace quarv {

TGPLineCap GPLineCapOf(TGPLineCapD cap) {
  switch (cap) {
    case lcdNone:
      return LineCapFlat;
    case lcdSquare:
      return LineCapSquare;
    case lcdRound:
      return LineCapRound;
    case lcdTriangle:
      return LineCapTriangle;
    case lcdSquareAnchor:
      return LineCapSquareAnchor;
    case lcdRoundAnchor:
      return LineCapRoundAnchor;
    case lcdDiamondAnchor:
      return LineCapDiamondAnchor;
    case lcdArrowAnchor:
      return LineCapArrowAnchor;
  }
  return LineCapFlat;
}

}  // namespace quarv
