#pragma once

// The caption banner laid over a video: a line of text, fixed or scrolling,
// exchanged with the video module as a TFadexVideoTextParam.
//
// GUI thread only.

#include "quarv/GdipTypes.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

class TFadexVideoTextParam;

QUARV_ENUM(TVideoTextAlign, vtaLeft, vtaCenter, vtaRight)
QUARV_ENUM(TVideoTextDirection, vtdHorz, vtdVert)
QUARV_ENUM(TVideoTextSpeed, vtdSlow, vtdNormal, vtdFast)

class TVideoTextParam : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TVideoTextAlign Align = vtaLeft;
  bool BgClear = false;
  TColor BgColor = 0;
  TVideoTextDirection Direction = vtdHorz;
  bool Enabled = false;
  bool GotIt = false;
  double PercentH = 0;
  double PercentY = 0;
  bool Roll = false;
  TVideoTextSpeed Speed = vtdSlow;
  QString Text;

  // The caption's font (the height in pixels) and its character set; not
  // part of the object XML.
  TVclFont Font;
  int FontCharset = 0;
  void SetFont(const TVclFont& font) { Font = font; }

  // The generic copy, then the font.
  void Assign(const TRttiObject* source) override;
  // Outside ordinals out of range give the first value and a colour that is
  // not hexadecimal leaves the colour as it was (both with a warning).
  void AssignFromFadexVideoTextParam(const TFadexVideoTextParam& payload);
  void AssignToFadexVideoTextParam(TFadexVideoTextParam& payload) const;
};

}  // namespace quarv
