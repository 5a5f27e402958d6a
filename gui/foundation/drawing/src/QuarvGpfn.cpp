/*
 * Stateless drawing helpers: colour conversion, rectangle fitting, rounded paths, image loading
 * with orientation, and text output. Colours come in two layouts, TGPColor with alpha on top and
 * red above blue, and TColor with red in the lowest byte, and the conversions here go between
 * them. System colours are resolved against the application palette on the way. DrawString joins a
 * font, its brush and a string format into one painter call.
 */
#include "quarv/QuarvGpfn.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QScreen>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "GdipHelpers.h"
#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/QuarvFont.h"
#include "quarv/QuarvStringFormat.h"
#include "quarv/QuarvSystem.h"

using namespace quarv::gdip;

namespace quarv {

// ---- TQuarvGpfn ----

TGPColor TQuarvGpfn::MakeColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  // The bytes are widened before shifting because a uint8_t would be promoted to int, where 0xFF
  // << 24 does not fit. Bytes 0x80, 0x11, 0x22, 0x33 give 0x80112233.
  return (static_cast<TGPColor>(a) << 24) | (static_cast<TGPColor>(r) << 16) |
         (static_cast<TGPColor>(g) << 8) | b;
}

// TColor stores red lowest, so the bytes are picked from the bottom up: alpha 0xFF with colour
// 0x0000FF (red) gives 0xFFFF0000.
TGPColor TQuarvGpfn::MakeAlphaColor(uint8_t alpha, TColor color) {
  const TColor rgb = ColorToRGB(color);
  return MakeColor(alpha, static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                   static_cast<uint8_t>((rgb >> 16) & 0xFF));
}

TColor TQuarvGpfn::ARGBToColor(TGPColor color) { return RgbToColor(color); }

TColor TQuarvGpfn::ColorToRGB(TColor color) {
  // A top byte of 0xFF marks a system colour whose index is in the low byte, so 0xFF00000F is
  // index 15. Other values are plain colours and lose their top byte: 0x02FF0000 becomes 0xFF0000.
  if ((static_cast<uint32_t>(color) & 0xFF000000u) != 0xFF000000u) return color & 0x00FFFFFF;
  const int index = color & 0xFF;
  if (!qGuiApp) {
    // Without an application: the classic scheme's text and face colours.
    switch (index) {
      case 5:
      case 14:
      case 20:
        return clWhite;
      case 15:
      case 4:
      case 30:
        return 0xF0F0F0;
      default:
        return clBlack;
    }
  }
  // The palette is fetched on each call, so a changed application palette takes effect without a
  // reset here.
  const QPalette palette = QGuiApplication::palette();
  auto role = [&](QPalette::ColorRole r, QPalette::ColorGroup g = QPalette::Active) {
    return RgbToColor(palette.color(g, r).rgb());
  };
  switch (index) {
    case 0:   // scroll bar
    case 10:  // active border
    case 11:  // inactive border
    case 15:  // button face
      return role(QPalette::Button);
    case 1:   // desktop
    case 4:   // menu
    case 30:  // menu bar
      return role(QPalette::Window);
    case 2:   // active caption
    case 13:  // highlight
    case 27:  // gradient active caption
    case 29:  // menu highlight
      return role(QPalette::Highlight);
    case 3:   // inactive caption
    case 12:  // application workspace
    case 16:  // button shadow
    case 28:  // gradient inactive caption
      return role(QPalette::Dark);
    case 5:  // window
      return role(QPalette::Base);
    case 6:   // window frame
    case 21:  // 3D dark shadow
      return role(QPalette::Shadow);
    case 7:  // menu text
      return role(QPalette::WindowText);
    case 8:  // window text
      return role(QPalette::Text);
    case 9:   // caption text
    case 14:  // highlight text
      return role(QPalette::HighlightedText);
    case 17:  // grey text
      return role(QPalette::Text, QPalette::Disabled);
    case 18:  // button text
      return role(QPalette::ButtonText);
    case 19:  // inactive caption text
      return role(QPalette::WindowText, QPalette::Disabled);
    case 20:  // button highlight
      return role(QPalette::Light);
    case 22:  // 3D light
      return role(QPalette::Midlight);
    case 23:  // info text
      return role(QPalette::ToolTipText);
    case 24:  // info background
      return role(QPalette::ToolTipBase);
    case 26:  // hot light
      return role(QPalette::Link);
    default:
      return clBlack;
  }
}

// All four edges count as inside, unlike a half-open test: a point on the border shared by two
// adjacent rectangles is in both.
bool TQuarvGpfn::PtInRect(const QPointF& point, const QRectF& rect) {
  return point.x() >= rect.x() && point.x() <= rect.x() + rect.width() && point.y() >= rect.y() &&
         point.y() <= rect.y() + rect.height();
}

// Keeps the aspect ratio and also enlarges small sources. A 200x100 source in a 100x100 target at
// the origin has scale min(0.5, 1) = 0.5, giving 100x50 at (0, 25). An empty side on either
// rectangle gives an empty result and avoids dividing by zero.
QRectF TQuarvGpfn::CenterFitRect(const QRectF& source, const QRectF& target) {
  if (source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0) {
    return QRectF(0, 0, 0, 0);
  }
  const double scale = std::min(target.width() / source.width(), target.height() / source.height());
  const double w = source.width() * scale;
  const double h = source.height() * scale;
  return QRectF(target.x() + (target.width() - w) / 2, target.y() + (target.height() - h) / 2, w, h);
}

// Earlier content of the path is discarded. The radius is not limited here: beyond half the
// shorter side, the corner arcs overlap.
void TQuarvGpfn::MakeRoundRectPath(QPainterPath& path, const QRectF& rect, double radius) {
  path = QPainterPath();
  if (radius <= 0) {
    path.addRect(rect);
    return;
  }
  const double d = radius * 2;
  // Qt counts angles counter-clockwise: each arc is the clockwise quarter
  // from 180, 270, 0 and 90 degrees of the y-down plane.
  const QRectF topLeft(rect.x(), rect.y(), d, d);
  // Moving to the start of the arc first keeps a line from the origin out of the path. Each later
  // arcTo draws the straight side up to its own start, and closeSubpath adds the last side.
  path.arcMoveTo(topLeft, 180);
  path.arcTo(topLeft, 180, -90);
  path.arcTo(QRectF(rect.right() - d, rect.y(), d, d), 90, -90);
  path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 0, -90);
  path.arcTo(QRectF(rect.x(), rect.bottom() - d, d, d), 270, -90);
  path.closeSubpath();
}

// Handles the pure rotations, clockwise by 180, 90 and 270 degrees for 3, 6 and 8. Mirrored
// orientations (2, 4, 5, 7) leave the image as it is. The 90 and 270 degree turns swap width and
// height.
void TQuarvGpfn::ApplyExifOrientation(QImage& image, int orientation) {
  if (image.isNull()) return;
  switch (orientation) {
    case 3:
      image = ToArgb(image.transformed(QTransform().rotate(180)));
      break;
    case 6:
      image = ToArgb(image.transformed(QTransform().rotate(90)));
      break;
    case 8:
      image = ToArgb(image.transformed(QTransform().rotate(270)));
      break;
    default:
      break;
  }
}

// Asks the reader for the stored transformation without decoding pixels and maps it back to the
// EXIF numbers 1 to 8. An image that has none, or cannot be read, gives 1.
int TQuarvGpfn::ReadExifOrientation(const QString& fileName) {
  QImageReader reader(fileName);
  reader.setAutoTransform(false);
  switch (reader.transformation()) {
    case QImageIOHandler::TransformationMirror:
      return 2;
    case QImageIOHandler::TransformationRotate180:
      return 3;
    case QImageIOHandler::TransformationFlip:
      return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
      return 5;
    case QImageIOHandler::TransformationRotate90:
      return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
      return 7;
    case QImageIOHandler::TransformationRotate270:
      return 8;
    default:
      return 1;
  }
}

// On failure the caller's bitmap stays untouched. QImageReader does not rotate by default, so the
// pixels arrive as stored and turning them is a separate step with ApplyExifOrientation.
bool TQuarvGpfn::LoadBitmapFile(QImage& bitmap, const QString& fileName) {
  const bool isBmp = QFileInfo(fileName).suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0;
  QImageReader reader(fileName, isBmp ? QByteArrayLiteral("bmp") : QByteArray());
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  bitmap = ToArgb(image);
  return true;
}

void TQuarvGpfn::DrawString(QPainter& painter, const QString& text, const TQuarvFont& font,
                            const QRectF& rect, const TQuarvStringFormat* format) {
  static const TQuarvStringFormat kDefaultFormat;
  // A null format means the shared default one. Its static object is built on the first call.
  const TGPStringFormat& f = (format ? format : &kDefaultFormat)->GetGPStringFormat();
  painter.save();
  painter.setFont(font.GetGPFont());
  painter.setPen(QPen(font.GetBrush(), 0));
  // Intersecting keeps a clip the caller has already set; replacing it would let text paint
  // outside that area.
  if (f.Clip) painter.setClipRect(rect, Qt::IntersectClip);
  if (f.RightToLeft) painter.setLayoutDirection(Qt::RightToLeft);
  if (f.Elide != Qt::ElideNone) {
    // Measured after setFont, so the shortened text matches the font it is drawn with. Elided text
    // is one line, and Wrap has no effect on it.
    const QFontMetricsF metrics(painter.font());
    const QString shown = metrics.elidedText(text, f.Elide, rect.width());
    painter.drawText(rect, f.Alignment.toInt() | Qt::TextSingleLine, shown);
  } else {
    painter.drawText(rect, f.Alignment.toInt() | (f.Wrap ? Qt::TextWordWrap : 0), text);
  }
  painter.restore();
}

}  // namespace quarv
