#pragma once

// The value types the drawing objects share: colours, the enumerations
// whose names saved XML keeps (bteSolid, HatchStyleHorizontal,
// DashStyleSolid, lcdRound ...), the line cap numbers and the window-system
// font with its colour.
//
// Colours: TGPColor is 0xAARRGGBB (QRgb's layout); TColor is 0x00BBGGRR or
// a system colour (0xFF0000nn, resolved through the application palette).

#include <QFont>
#include <cstdint>

#include "quarv/QuarvRtti.h"

namespace quarv {

using TGPColor = uint32_t;
using TColor = int32_t;

constexpr TColor kSystemColorFlag = static_cast<TColor>(0xFF000000u);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMenuText = kSystemColorFlag | 7;
constexpr TColor clWindowText = kSystemColorFlag | 8;

QUARV_ENUM(TQuarvBrushTypeEnum, bteSolid, bteHatch)

QUARV_ENUM(TGPHatchStyle, HatchStyleHorizontal, HatchStyleVertical, HatchStyleForwardDiagonal,
           HatchStyleBackwardDiagonal, HatchStyleCross, HatchStyleDiagonalCross, HatchStyle05Percent,
           HatchStyle10Percent, HatchStyle20Percent, HatchStyle25Percent, HatchStyle30Percent,
           HatchStyle40Percent, HatchStyle50Percent, HatchStyle60Percent, HatchStyle70Percent,
           HatchStyle75Percent, HatchStyle80Percent, HatchStyle90Percent, HatchStyleLightDownwardDiagonal,
           HatchStyleLightUpwardDiagonal, HatchStyleDarkDownwardDiagonal, HatchStyleDarkUpwardDiagonal,
           HatchStyleWideDownwardDiagonal, HatchStyleWideUpwardDiagonal, HatchStyleLightVertical,
           HatchStyleLightHorizontal, HatchStyleNarrowVertical, HatchStyleNarrowHorizontal,
           HatchStyleDarkVertical, HatchStyleDarkHorizontal, HatchStyleDashedDownwardDiagonal,
           HatchStyleDashedUpwardDiagonal, HatchStyleDashedHorizontal, HatchStyleDashedVertical,
           HatchStyleSmallConfetti, HatchStyleLargeConfetti, HatchStyleZigZag, HatchStyleWave,
           HatchStyleDiagonalBrick, HatchStyleHorizontalBrick, HatchStyleWeave, HatchStylePlaid,
           HatchStyleDivot, HatchStyleDottedGrid, HatchStyleDottedDiamond, HatchStyleShingle,
           HatchStyleTrellis, HatchStyleSphere, HatchStyleSmallGrid, HatchStyleSmallCheckerBoard,
           HatchStyleLargeCheckerBoard, HatchStyleOutlinedDiamond, HatchStyleSolidDiamond)

QUARV_ENUM(TGPPenAlignment, PenAlignmentCenter, PenAlignmentInset)
QUARV_ENUM(TGPDashStyle, DashStyleSolid, DashStyleDash, DashStyleDot, DashStyleDashDot, DashStyleDashDotDot)
QUARV_ENUM(TGPLineCapD, lcdNone, lcdSquare, lcdRound, lcdTriangle, lcdSquareAnchor, lcdRoundAnchor,
           lcdDiamondAnchor, lcdArrowAnchor)
QUARV_ENUM(TGPLineJoin, LineJoinMiter, LineJoinBevel, LineJoinRound, LineJoinMiterClipped)
QUARV_ENUM(TGPStringAlignment, StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar)
QUARV_ENUM(TGPStringTrimming, StringTrimmingNone, StringTrimmingCharacter, StringTrimmingWord,
           StringTrimmingEllipsisCharacter, StringTrimmingEllipsisWord, StringTrimmingEllipsisPath)
QUARV_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;

// The drawing library's line cap numbers, as stored by older payloads.
enum TGPLineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14
};
TGPLineCap GPLineCapOf(TGPLineCapD cap);

// Drawing library string format flags that the text drawing honours.
constexpr int StringFormatFlagsDirectionRightToLeft = 0x0001;
constexpr int StringFormatFlagsNoWrap = 0x1000;
constexpr int StringFormatFlagsLineLimit = 0x2000;
constexpr int StringFormatFlagsNoClip = 0x4000;

// Interpolation quality passed to SetSize: 2 is high quality.
constexpr int kQualityHigh = 2;

// A window-system font with its colour (the control library's font).
struct TVclFont {
  QFont Font;
  TColor Color = clWindowText;
};

}  // namespace quarv
