#pragma once

// A raised hand: the shipped picture "Hand.bmp" (magenta transparent) in
// the rectangle its sender chose, recoloured to the hand's colour where the
// picture is RGB(239, 24, 33). Colour 0, as made, keeps the picture's own
// colours. The list draws hands above every other object at a constant
// screen size. A missing picture draws nothing.
//
// GUI thread only.

#include <QImage>

#include "quarv/GdipTypes.h"
#include "quarv/PictureMeta.h"

namespace quarv {

class THandMeta : public TPictureMeta {
  QUARV_RTTI_CLASS()

 public:
  // The picture's own red, which takes the hand's colour.
  static constexpr TGPColor kHandRed = 0xFFEF1821u;
  // The picture's transparent colour.
  static constexpr TGPColor kHandTransparent = 0xFFFF00FFu;

  THandMeta();

  TColor Color() const { return m_color; }
  // Recolours the picture from its shipped form, so a second colour
  // replaces the first.
  void SetColor(TColor value);
  int64_t UserID = 0;

  // Keeps its screen size at the zoom (above 0): width and height divided
  // by it, its top edge and its right edge where they are.
  QRectF ScreenSizeRect(double zoom) const;

 private:
  TColor m_color = 0;
  QImage m_shipped;
};

}  // namespace quarv
