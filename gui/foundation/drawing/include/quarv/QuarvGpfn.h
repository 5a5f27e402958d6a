#pragma once

// Colour, rectangle, path and picture helpers of the drawing code.

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "quarv/GdipTypes.h"

class QPainter;

namespace quarv {

class TQuarvFont;
class TQuarvStringFormat;

class TQuarvGpfn {
 public:
  static TGPColor MakeColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
  static TGPColor MakeAlphaColor(uint8_t alpha, TColor color);
  static TGPColor ColorToARGB(TColor color) { return MakeAlphaColor(255, color); }
  static TColor ARGBToColor(TGPColor color);
  static uint8_t GetAlpha(TGPColor color) { return static_cast<uint8_t>(color >> 24); }
  // A system colour resolved to its RGB value (0x00BBGGRR).
  static TColor ColorToRGB(TColor color);
  static QPoint MakePoint(int x, int y) { return QPoint(x, y); }
  static QPointF MakePointF(double x, double y) { return QPointF(x, y); }
  static QRectF MakeRectF(double x, double y, double width, double height) {
    return QRectF(x, y, width, height);
  }
  // All four edges included.
  static bool PtInRect(const QPointF& point, const QRectF& rect);
  // The source's size scaled to fit the target keeping its aspect ratio,
  // centred in it; all zero when either has a side of 0.
  static QRectF CenterFitRect(const QRectF& source, const QRectF& target);
  // Four arcs of diameter 2 x radius from the top-left corner clockwise,
  // closed.
  static void MakeRoundRectPath(QPainterPath& path, const QRectF& rect, double radius);
  // EXIF orientation 3 turns 180 degrees, 6 a quarter clockwise, 8 three
  // quarters; any other value leaves the picture.
  static void ApplyExifOrientation(QImage& image, int orientation);
  // The EXIF orientation (1 to 8) of a picture file; 1 when it has none.
  static int ReadExifOrientation(const QString& fileName);
  // ".bmp" read directly, any other picture decoded; false when unreadable.
  static bool LoadBitmapFile(QImage& bitmap, const QString& fileName);
  // Text in a rectangle with the font's face and brush and the format's
  // alignment, wrapping and trimming (format may be null).
  static void DrawString(QPainter& painter, const QString& text, const TQuarvFont& font, const QRectF& rect,
                         const TQuarvStringFormat* format);
};

}  // namespace quarv
