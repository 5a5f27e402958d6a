/*
 * Carries a GDI+ style drawing model on Qt: an ARGB bitmap, a brush, a pen, a font, a text format
 * and lists of points, fonts and bitmaps, with helpers for colours, rectangles, paths and text.
 * Incoming pictures are converted to, or painted onto, 32-bit ARGB images, so pixel code can treat
 * a row as an array of words; such access runs from LockBits through GetScanLine to UnlockBits.
 * Brush, pen, font and text format hold plain property values beside a cached Qt object, which a
 * const getter rebuilds on first use after a change. The menu font, the installed font names and
 * the default font name are worked out once per process, so the application object has to exist
 * before they are first asked for.
 */
#include "quarv/QuarvGDIPUtils.h"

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

#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/QuarvSystem.h"

namespace quarv {

namespace {

// An anchor cap is this many pen widths across ...
constexpr double kAnchorScale = 2.0;
// ... and never smaller than this, so thin pens still show it.
constexpr double kMinAnchorSize = 4.0;
// The fraction of a path's length that gives the direction at its ends.
constexpr double kTangentStep = 0.001;
// Screen density assumed without a screen (metafile sizes).
constexpr double kDefaultDpi = 96.0;

// One 8 x 8 pattern per hatch style, top row first, leftmost pixel in the
// high bit: a set bit takes the fore colour.
constexpr std::array<std::array<uint8_t, 8>, 53> kHatchPatterns = {{
    {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // Horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // Vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // ForwardDiagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // BackwardDiagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // Cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // DiagonalCross
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // 05Percent
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // 10Percent
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 20Percent
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},  // 25Percent
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},  // 30Percent
    {0xAA, 0x55, 0xAA, 0x51, 0xAA, 0x55, 0xAA, 0x15},  // 40Percent
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 50Percent
    {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55},  // 60Percent
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},  // 70Percent
    {0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB},  // 75Percent
    {0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF},  // 80Percent
    {0xF7, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF},  // 90Percent
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // LightDownwardDiagonal
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // LightUpwardDiagonal
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},  // DarkDownwardDiagonal
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},  // DarkUpwardDiagonal
    {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83},  // WideDownwardDiagonal
    {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1},  // WideUpwardDiagonal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // LightVertical
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // LightHorizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},  // NarrowVertical
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},  // NarrowHorizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},  // DarkVertical
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // DarkHorizontal
    {0x88, 0x44, 0x22, 0x11, 0x00, 0x00, 0x00, 0x00},  // DashedDownwardDiagonal
    {0x11, 0x22, 0x44, 0x88, 0x00, 0x00, 0x00, 0x00},  // DashedUpwardDiagonal
    {0xF0, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00},  // DashedHorizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08},  // DashedVertical
    {0x80, 0x04, 0x20, 0x02, 0x40, 0x08, 0x01, 0x10},  // SmallConfetti
    {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D},  // LargeConfetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18},  // ZigZag
    {0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03},  // Wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81},  // DiagonalBrick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // HorizontalBrick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51},  // Weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0},  // Plaid
    {0x00, 0x10, 0x08, 0x10, 0x00, 0x01, 0x80, 0x01},  // Divot
    {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00},  // DottedGrid
    {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00},  // DottedDiamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01},  // Shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99},  // Trellis
    {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8},  // Sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // SmallGrid
    {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99},  // SmallCheckerBoard
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // LargeCheckerBoard
    {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01},  // OutlinedDiamond
    {0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00},  // SolidDiamond
}};

// Goes through fromRgba because the QColor constructor that takes a QRgb drops the alpha byte:
// 0x80FF0000 has to stay a half-transparent red.
QColor ArgbColor(TGPColor color) { return QColor::fromRgba(color); }

// An image every pixel loop can address as rows of ARGB words.
QImage ToArgb(const QImage& image) {
  if (image.isNull()) return QImage();
  // An ARGB32 image is returned as a cheap shared copy. Premultiplied and palette images are
  // converted, since the pixel code below reads straight colour values next to an independent
  // alpha byte.
  return image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// A zero vector has no direction, so (1, 0) stands in for it. Two coincident points therefore
// still give a usable cap direction, and there is no division by zero.
QPointF Unit(const QPointF& v) {
  const double length = std::hypot(v.x(), v.y());
  return length > 0 ? v / length : QPointF(1, 0);
}

// Covers the caps Qt can draw itself. Other values map to a flat end here and are painted as
// filled shapes by TQuarvPen::DrawCap.
Qt::PenCapStyle QtCapOf(TGPLineCapD cap) {
  switch (cap) {
    case lcdSquare:
      return Qt::SquareCap;
    case lcdRound:
      return Qt::RoundCap;
    default:
      return Qt::FlatCap;
  }
}

// Defined by exclusion: a cap value added to the enum counts as a drawn shape until it is listed
// here, and DrawCap then needs a case for it.
bool IsAnchorOrTriangle(TGPLineCapD cap) { return cap != lcdNone && cap != lcdSquare && cap != lcdRound; }

// A null format lets Qt recognise the data by its content. Failure comes back as a null image,
// which the caller has to test for.
QImage ImageFromBytes(const QByteArray& bytes, const char* format) {
  QImage image;
  if (!image.loadFromData(bytes, format)) return QImage();
  return image;
}

// TColor keeps red in the low byte and blue in the third, the reverse of QRgb, and the alpha is
// dropped: 0xFF112233 becomes 0x332211.
TColor RgbToColor(QRgb rgb) {
  return static_cast<TColor>((qBlue(rgb) << 16) | (qGreen(rgb) << 8) | qRed(rgb));
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can report a cap missing
// here. The return after it catches values outside the enum.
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

// ---- TQuarvBitmap ----

const TClassInfo& TQuarvBitmap::StaticClassInfo() {
  // A function-local static is built on the first call and then shared, so its address can serve
  // as the identity of the class. No property is registered here; the pixels are stored by
  // SaveToXmlNode instead.
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvBitmap>(QStringLiteral("TQuarvBitmap"), &TQuarvPersistent::StaticClassInfo())
          .Build();
  return info;
}

// Guards the operations that replace m_image. Doing so during a lock would leave the pointers
// handed out by LockBits and GetScanLine aimed at a freed or outdated buffer.
void TQuarvBitmap::CheckUnlocked() const { QuarvAssert(!m_locked, QStringLiteral("TQuarvBitmap is locked")); }

// Tries Qt's own decoders first and turns to the TQuarvPicfn loader only for what they cannot
// read. m_image is replaced after decoding and rotation have finished, so a failed Qt read leaves
// the previous picture in place.
void TQuarvBitmap::LoadFromFile(const QString& fileName) {
  CheckUnlocked();
  QImageReader reader(fileName);
  // Qt's automatic rotation is off because the orientation is applied by hand further down; with
  // both active, a rotated photo would be turned twice.
  reader.setAutoTransform(false);
  QImage image;
  if (reader.read(&image) && !image.isNull()) {
    image = ToArgb(image);
    bool jpeg = false;
    // The picture is already decoded at this point, so failing to open the file for the JPEG test
    // just means that no orientation is applied.
    try {
      jpeg = TQuarvPicfn::IsJpegFile(fileName);
    } catch (const EFOpenError&) {
      jpeg = false;
    }
    if (jpeg) TQuarvGpfn::ApplyExifOrientation(image, TQuarvGpfn::ReadExifOrientation(fileName));
    m_image = image;
    return;
  }
  if (std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicFile(fileName)) {
    Assign(graphic.get());
    return;
  }
  throw EQuarvError(QStringLiteral("TQuarvBitmap.LoadFromFile Error."));
}

void TQuarvBitmap::LoadFromStream(QIODevice& stream) {
  CheckUnlocked();
  // Remembered because a failed decoding attempt may have consumed bytes. The fallback loader has
  // to start at the same place, which need not be the beginning of the stream.
  const qint64 start = stream.pos();
  QImageReader reader(&stream);
  // Keeps the pixels as they are stored. The orientation helper works from a file name, so a
  // picture read from a stream is not turned here.
  reader.setAutoTransform(false);
  QImage image;
  if (reader.read(&image) && !image.isNull()) {
    m_image = ToArgb(image);
    return;
  }
  stream.seek(start);
  if (std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicStream(stream, QString())) {
    Assign(graphic.get());
    return;
  }
  throw EQuarvError(QStringLiteral("TQuarvBitmap.LoadFromFile Error."));
}

// Writes PNG whatever format the picture was loaded from, which keeps the alpha channel without
// loss. SaveToXmlNode relies on this when it labels its data as PNG.
void TQuarvBitmap::SaveToStream(QIODevice& stream) const {
  TGraphic png(TGraphicKind::Png);
  AssignToPng(png);
  png.SaveToStream(stream);
}

// The file suffix alone chooses the kind of graphic. The local graphic begins as a Bitmap and is
// replaced in the branches that need another kind, so the default branch can fill it directly.
void TQuarvBitmap::SaveToFile(const QString& fileName) {
  const TGraphicKind kind = TQuarvPicfn::KindOfExt(QFileInfo(fileName).suffix());
  TGraphic graphic(TGraphicKind::Bitmap);
  switch (kind) {
    case TGraphicKind::Jpeg:
      graphic = TGraphic(TGraphicKind::Jpeg);
      graphic.SetImage(m_image);
      break;
    case TGraphicKind::Metafile:
      // Thrown before SaveGraphicFile is reached, so this method does not touch an existing file
      // of that name.
      throw EFCreateError(QStringLiteral("Metafiles cannot be written on this system: \"%1\"").arg(fileName));
    case TGraphicKind::Png:
      graphic = TGraphic(TGraphicKind::Png);
      AssignToPng(graphic);
      break;
    case TGraphicKind::Gif:
      graphic = TGraphic(TGraphicKind::Gif);
      AssignToGif(graphic);
      break;
    default:
      AssignToBitmap(graphic);
  }
  TQuarvPicfn::SaveGraphicFile(graphic, fileName);
}

// An empty bitmap adds neither the Format attribute nor the Data child, and LoadFromXmlNode reads
// their absence as an empty bitmap, so the state survives a round trip.
void TQuarvBitmap::SaveToXmlNode(TXmlNode* node) const {
  TQuarvPersistent::SaveToXmlNode(node);
  if (IsEmpty()) return;
  QByteArray png;
  QBuffer buffer(&png);
  // The buffer has to be open before the PNG is written to it; a QBuffer that is closed accepts no
  // data.
  buffer.open(QIODevice::WriteOnly);
  SaveToStream(buffer);
  node->GetOrAddAttribute(QStringLiteral("Format"))->SetValue(QStringLiteral("PNG"));
  node->GetOrAddChild(QStringLiteral("Data"))->SetValue(BytesToHex(png));
}

void TQuarvBitmap::LoadFromXmlNode(const TXmlNode* node) {
  TQuarvPersistent::LoadFromXmlNode(node);
  // Cleared before anything is examined, so each early return below leaves an empty bitmap and not
  // the previous picture.
  Clear();
  if (!node) return;
  const TXmlAttribute* formatAttr = node->FindAttribute(QStringLiteral("Format"));
  const TXmlNode* dataNode = node->FindChild(QStringLiteral("Data"));
  if (!formatAttr || !dataNode) return;
  const QString format = formatAttr->GetValue().trimmed();
  const QString hex = dataNode->GetValue().trimmed();
  if (format.isEmpty() || hex.isEmpty()) return;
  const QByteArray bytes = HexToBytes(hex);
  QImage image;
  if (format.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0) {
    // No format is forced for data labelled PNG, so Qt goes by the content. The BMP and JPG
    // branches name their decoder.
    image = ImageFromBytes(bytes, nullptr);
  } else if (format.compare(QLatin1String("BMP"), Qt::CaseInsensitive) == 0) {
    image = ImageFromBytes(bytes, "BMP");
  } else if (format.compare(QLatin1String("JPG"), Qt::CaseInsensitive) == 0) {
    image = ImageFromBytes(bytes, "JPG");
  } else {
    // An unknown format name leaves the bitmap empty without a log entry; the warning below is for
    // data in a known format that fails to decode.
    return;
  }
  // Data from outside: an undecodable picture loads empty, logged once.
  if (image.isNull()) {
    qCWarning(lcPersist) << "undecodable" << format << "bitmap data of" << bytes.size() << "bytes ignored";
    return;
  }
  m_image = ToArgb(image);
}

// Null clears the bitmap and another TQuarvBitmap is copied through CopyFrom. A source of a
// different class is passed on to the base class.
void TQuarvBitmap::Assign(const TRttiObject* source) {
  CheckUnlocked();
  if (!source) {
    Clear();
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TQuarvBitmap*>(source)) {
    CopyFrom(*bitmap);
    return;
  }
  TQuarvPersistent::Assign(source);
}

// A PNG takes the direct route, where its decoded image is adopted as it is. The other kinds are
// painted onto a fresh ARGB canvas by AssignGraphic.
void TQuarvBitmap::Assign(const TGraphic* graphic) {
  CheckUnlocked();
  if (!graphic) {
    Clear();
  } else if (graphic->Kind() == TGraphicKind::Png) {
    AssignPng(graphic);
  } else {
    AssignGraphic(graphic);
  }
}

void TQuarvBitmap::Assign(const TPicture* picture) {
  CheckUnlocked();
  if (!picture || !picture->Graphic()) {
    Clear();
    return;
  }
  AssignGraphic(picture->Graphic());
}

// The mirror image of Assign: a TQuarvBitmap target receives the pixels through its own CopyFrom,
// which also checks the locks on both sides.
void TQuarvBitmap::AssignTo(TRttiObject* dest) const {
  if (auto* bitmap = dynamic_cast<TQuarvBitmap*>(dest)) {
    bitmap->CopyFrom(*this);
    return;
  }
  TQuarvPersistent::AssignTo(dest);
}

// The target keeps its kind, and that kind decides how it is filled. Kinds outside these three
// raise EConvertError, so the icon, metafile and GIF conversions have to be called by their own
// methods.
void TQuarvBitmap::AssignToGraphic(TGraphic& target) const {
  switch (target.Kind()) {
    case TGraphicKind::Bitmap:
      AssignToBitmap(target);
      return;
    case TGraphicKind::Png:
      AssignToPng(target);
      return;
    case TGraphicKind::Jpeg:
      target.SetImage(m_image);
      return;
    default:
      throw EConvertError(QStringLiteral("Cannot assign a TQuarvBitmap to a %1 picture")
                              .arg(TQuarvPicfn::GetGraphicExt(&target)));
  }
}

// PNG is chosen so that the alpha channel survives. Ownership of the new graphic moves to the
// picture.
void TQuarvBitmap::AssignToPicture(TPicture& picture) const {
  auto png = std::make_unique<TGraphic>(TGraphicKind::Png);
  AssignToPng(*png);
  picture.SetGraphic(std::move(png));
}

void TQuarvBitmap::AssignToClipboard() const {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(m_image);
}

void TQuarvBitmap::LoadFromGPImage(const QImage& image) {
  CheckUnlocked();
  m_image = ToArgb(image);
}

// Both sides must be unlocked. The assignment shares one pixel buffer between the two images, and
// a raw pointer still held from a lock on the source would then write into the copy as well.
void TQuarvBitmap::CopyFrom(const TQuarvBitmap& source) {
  CheckUnlocked();
  source.CheckUnlocked();
  if (&source == this) return;
  // QImage shares its data until one side is written, so this costs no pixel copy. The bits() call
  // in LockBits separates the two when needed.
  m_image = source.m_image;
}

// Null, empty and zero-sized sources all clear the bitmap. The lock check comes from Clear or
// LoadFromGPImage, whichever is called.
void TQuarvBitmap::AssignPng(const TGraphic* png) {
  if (!png || png->IsEmpty() || png->Width() == 0 || png->Height() == 0) {
    Clear();
    return;
  }
  LoadFromGPImage(png->Image());
}

void TQuarvBitmap::AssignGraphic(const TGraphic* graphic) {
  CheckUnlocked();
  if (!graphic || graphic->IsEmpty()) {
    Clear();
    return;
  }
  // A GIF's transparent colour already arrives as alpha 0 from its decoder.
  QImage image(graphic->Width(), graphic->Height(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels. Filling with 0 makes them fully transparent, which
  // matters where the graphic's image does not cover the whole canvas.
  image.fill(0);
  QPainter painter(&image);
  // Source mode copies colour and alpha as they are. The default mode would blend translucent
  // pixels with the canvas.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, graphic->Image());
  // Ended before the image is assigned: QImage makes a full copy of an image that still has an
  // active painter, where a finished one is simply shared.
  painter.end();
  m_image = image;
}

// Makes no lock check, unlike AssignToBitmap, so SaveToStream can be called on a locked bitmap
// without tripping an assertion.
void TQuarvBitmap::AssignToPng(TGraphic& png) const { png.SetImage(IsEmpty() ? QImage() : m_image); }

void TQuarvBitmap::AssignToBitmap(TGraphic& bitmap) const {
  CheckUnlocked();
  bitmap.SetImage(m_image);
}

// Fits the picture into the icon with its proportions kept. A 64 x 32 bitmap in a 32 x 32 icon is
// scaled by 0.5 to 32 x 16 and placed 8 pixels from the top. A width or height below 1 gives the
// icon an empty image.
void TQuarvBitmap::AssignToIcon(TGraphic& icon, int width, int height) const {
  if (width < 1 || height < 1) {
    icon.SetImage(QImage());
    return;
  }
  QImage image(width, height, QImage::Format_ARGB32);
  // The strips beside the fitted picture stay transparent, and an empty bitmap gives a fully
  // transparent icon of the requested size.
  image.fill(0);
  if (!IsEmpty()) {
    const QRectF target = TQuarvGpfn::CenterFitRect(QRectF(GetBoundsRect()), QRectF(0, 0, width, height));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
  }
  icon.SetImage(image);
}

void TQuarvBitmap::AssignToMetafile(TGraphic& metafile) const {
  double dpi = kDefaultDpi;
  if (qGuiApp && QGuiApplication::primaryScreen())
    dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  // Converts pixels to hundredths of a millimetre: at 96 dpi, 96 pixels are one inch, so 96 / 96 *
  // 25.4 * 100 gives 2540. The one density serves both width and height.
  auto toMM = [dpi](int pixels) { return static_cast<int>(std::lround(pixels / dpi * 25.4 * 100)); };
  metafile.SetMMSize(QSize(toMM(GetWidth()), toMM(GetHeight())));
  metafile.SetImage(m_image);
}

void TQuarvBitmap::AssignToGif(TGraphic& gif) const { gif.SetImage(m_image); }

// With keepContent the old picture is stretched to the new size, ignoring its proportions. Without
// it the result is a blank transparent image, even when the size stays the same.
void TQuarvBitmap::SetSize(int width, int height, int quality, bool keepContent) {
  // This test comes before the lock check, so asking a locked bitmap for the size it already has
  // is allowed when the content is kept.
  if (keepContent && width == GetWidth() && height == GetHeight()) return;
  CheckUnlocked();
  if (width < 1 || height < 1) {
    m_image = QImage();
    return;
  }
  if (keepContent && !m_image.isNull()) {
    // Quality 1 and 5 select the fast transformation without interpolation; other values give
    // smooth scaling. The value has no effect when the content is not kept.
    const Qt::TransformationMode mode =
        quality == 1 || quality == 5 ? Qt::FastTransformation : Qt::SmoothTransformation;
    // Scaling may return another pixel format, so the result is brought back to ARGB32 before it
    // is stored.
    m_image = ToArgb(m_image.scaled(width, height, Qt::IgnoreAspectRatio, mode));
    return;
  }
  QImage image(width, height, QImage::Format_ARGB32);
  // QImage is null when its buffer cannot be allocated. The bitmap is then left empty rather than
  // filled.
  if (!image.isNull()) image.fill(0);
  m_image = image;
}

void TQuarvBitmap::Clear() {
  CheckUnlocked();
  m_image = QImage();
}

// During a lock the size comes from the values captured by LockBits, the same ones GetScanLine
// uses for its row check and offset, so loop bounds and row addresses agree.
int TQuarvBitmap::GetWidth() const { return m_locked ? m_lockedWidth : m_image.width(); }
int TQuarvBitmap::GetHeight() const { return m_locked ? m_lockedHeight : m_image.height(); }

// The rotation is clockwise and comes before the flip. The order counts: swapping the two steps
// gives a different picture for one or three quarter turns.
void TQuarvBitmap::RotateFlip(int quarterTurns, bool flipHorizontal) {
  CheckUnlocked();
  if (m_image.isNull()) return;
  // In C++ the remainder keeps the sign of the dividend, hence the added 4: -1 becomes 3, a turn
  // of 270 degrees, and 5 becomes 1.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  if (turns != 0) m_image = ToArgb(m_image.transformed(QTransform().rotate(90.0 * turns)));
  if (flipHorizontal) m_image = m_image.mirrored(true, false);
}

void TQuarvBitmap::Draw(QPainter& painter, const QPointF& at) const {
  if (!IsEmpty()) painter.drawImage(at, m_image);
}

// Draws the four corners at their own size, stretches the edges along one axis and the centre
// along both. With a 30 x 30 image and margins of 10 drawn into 100 x 50, the top edge grows from
// 10 to 80 wide, and the centre from 10 x 10 to 80 x 30.
void TQuarvBitmap::DrawNineGrid(QPainter& painter, const QRectF& rect, int left, int top, int right,
                                int bottom) const {
  if (IsEmpty()) return;
  const double W = m_image.width();
  const double H = m_image.height();
  const double x = rect.x();
  const double y = rect.y();
  const double w = rect.width();
  const double h = rect.height();
  auto part = [&](double dx, double dy, double dw, double dh, double sx, double sy, double sw, double sh) {
    // A zero margin, or margins that use up the whole rectangle or image, give parts with zero or
    // negative size. These are skipped, because QPainter treats such source sizes specially and
    // would not draw nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    painter.drawImage(QRectF(dx, dy, dw, dh), m_image, QRectF(sx, sy, sw, sh));
  };
  part(x, y, left, top, 0, 0, left, top);
  part(x + left, y, w - left - right, top, left, 0, W - left - right, top);
  part(x + w - right, y, right, top, W - right, 0, right, top);
  part(x + w - right, y + top, right, h - top - bottom, W - right, top, right, H - top - bottom);
  part(x + w - right, y + h - bottom, right, bottom, W - right, H - bottom, right, bottom);
  part(x + left, y + h - bottom, w - left - right, bottom, left, H - bottom, W - left - right, bottom);
  part(x, y + h - bottom, left, bottom, 0, H - bottom, left, bottom);
  part(x, y + top, left, h - top - bottom, 0, top, left, H - top - bottom);
  part(x + left, y + top, w - left - right, h - top - bottom, left, top, W - left - right, H - top - bottom);
}

// Returns null for an empty bitmap and does not lock it. Locks are not counted: a second call
// gives access to the same pixels, and a single UnlockBits ends them all.
uchar* TQuarvBitmap::LockBits() {
  if (m_image.isNull()) return nullptr;
  if (!m_locked) {
    m_locked = true;
    m_lockedWidth = m_image.width();
    m_lockedHeight = m_image.height();
  }
  // The non-const bits() gives this image its own buffer if it was shared, so writes do not show
  // up in bitmaps that were copied from it earlier.
  return m_image.bits();
}

void TQuarvBitmap::UnlockBits() {
  m_locked = false;
  m_lockedWidth = 0;
  m_lockedHeight = 0;
}

// Needs a lock and a row inside the captured height. ARGB32 rows take four bytes per pixel and
// QImage aligns rows to four bytes, so there is no padding and the offset is row * width * 4: row
// 3 of a bitmap 10 pixels wide starts at byte 120.
QRgb* TQuarvBitmap::GetScanLine(int row) {
  QuarvAssert(m_locked, QStringLiteral("TQuarvBitmap.GetScanLine: the bitmap is not locked"));
  QuarvAssert(row >= 0 && row < m_lockedHeight, QStringLiteral("TQuarvBitmap.GetScanLine: row %1").arg(row));
  return reinterpret_cast<QRgb*>(m_image.bits() + static_cast<qsizetype>(row) * m_lockedWidth * 4);
}

namespace {

// Locks around a pixel loop; a bitmap the caller had locked stays locked.
template <class F>
void ForEachPixel(TQuarvBitmap& bitmap, F f) {
  // LockBits does not lock an empty bitmap, and GetScanLine asserts that there is a lock, so an
  // empty bitmap has to leave here.
  if (bitmap.IsEmpty()) return;
  const bool wasLocked = bitmap.IsLocked();
  bitmap.LockBits();
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    QRgb* row = bitmap.GetScanLine(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) row[x] = f(row[x]);
  }
  if (!wasLocked) bitmap.UnlockBits();
}

}  // namespace

// Weights the channels by perceived brightness, then shifts by delta. Red 200, green 100, blue 0
// gives 60 + 59 = 119; a delta of 20 makes it 139, and one of 150 reaches 269 and is clamped to
// 255. Alpha is kept.
void TQuarvBitmap::MakeGray(int delta) {
  ForEachPixel(*this, [delta](QRgb p) {
    const int v = std::clamp(
        static_cast<int>(std::lround(0.3 * qRed(p) + 0.59 * qGreen(p) + 0.11 * qBlue(p))) + delta, 0, 255);
    return qRgba(v, v, v, qAlpha(p));
  });
}

// Compares the colour without its alpha and keeps the alpha of the pixel. Replacing green by blue
// turns 0x8000FF00 into 0x800000FF, so soft edges stay soft; the alpha bytes of both arguments are
// ignored.
void TQuarvBitmap::ReplaceColor(TGPColor from, TGPColor to) {
  ForEachPixel(*this, [from, to](QRgb p) {
    return (p & 0xFFFFFFu) == (from & 0xFFFFFFu) ? (p & 0xFF000000u) | (to & 0xFFFFFFu) : p;
  });
}

// Clears the alpha but leaves the colour bits in place: 0xFFFF00FF becomes 0x00FF00FF.
// FindTransparentColor can therefore still report which colour was made transparent.
void TQuarvBitmap::SetTransparentColor(TGPColor color) {
  ForEachPixel(*this, [color](QRgb p) { return (p & 0xFFFFFFu) == (color & 0xFFFFFFu) ? p & 0xFFFFFFu : p; });
}

// Scans from the top row down and from left to right, stopping at the first pixel with alpha 0.
// The colour is returned with that zero alpha, and the argument is left untouched when nothing is
// found.
bool TQuarvBitmap::FindTransparentColor(TGPColor& color) const {
  for (int y = 0; y < m_image.height(); ++y) {
    // constScanLine does not detach, so searching a shared image costs no copy, and the method
    // needs no lock.
    const QRgb* row = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
    for (int x = 0; x < m_image.width(); ++x) {
      if (qAlpha(row[x]) == 0) {
        color = row[x];
        return true;
      }
    }
  }
  return false;
}

// ---- TQuarvBrush ----

const TClassInfo& TQuarvBrush::StaticClassInfo() {
  // The properties are registered with their setters, so a value written through the type
  // information also marks the cached brush as outdated and notifies the owner.
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvBrush>(QStringLiteral("TQuarvBrush"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("BrushType"), &TQuarvBrush::BrushType, &TQuarvBrush::SetBrushType)
          .Prop(QStringLiteral("SolidColor"), &TQuarvBrush::SolidColor, &TQuarvBrush::SetSolidColor)
          .Prop(QStringLiteral("HatchStyle"), &TQuarvBrush::HatchStyle, &TQuarvBrush::SetHatchStyle)
          .Prop(QStringLiteral("HatchForeColor"), &TQuarvBrush::HatchForeColor,
                &TQuarvBrush::SetHatchForeColor)
          .Prop(QStringLiteral("HatchBackColor"), &TQuarvBrush::HatchBackColor,
                &TQuarvBrush::SetHatchBackColor)
          .Build();
  return info;
}

// The flag is set before OnChange runs, so a handler that repaints at once gets a rebuilt brush
// from GetGPBrush.
void TQuarvBrush::Changed() {
  m_dirty = true;
  if (OnChange) OnChange(this);
}

// Like the other brush setters, this returns early on an equal value, which avoids a rebuild and
// keeps handlers from being called for nothing.
void TQuarvBrush::SetBrushType(TQuarvBrushTypeEnum value) {
  if (m_brushType == value) return;
  m_brushType = value;
  Changed();
}

void TQuarvBrush::SetSolidColor(TGPColor value) {
  if (m_solidColor == value) return;
  m_solidColor = value;
  Changed();
}

void TQuarvBrush::SetHatchStyle(TGPHatchStyle value) {
  if (m_hatchStyle == value) return;
  m_hatchStyle = value;
  Changed();
}

void TQuarvBrush::SetHatchForeColor(TGPColor value) {
  if (m_hatchForeColor == value) return;
  m_hatchForeColor = value;
  Changed();
}

void TQuarvBrush::SetHatchBackColor(TGPColor value) {
  if (m_hatchBackColor == value) return;
  m_hatchBackColor = value;
  Changed();
}

// Builds the Qt brush on demand and caches it. A hatch becomes an 8 x 8 texture that Qt repeats
// over the area; other brush types give the solid colour. The returned reference points at the
// cache, so its content changes with the next rebuild.
const QBrush& TQuarvBrush::GetGPBrush() const {
  if (m_dirty) {
    m_brush = m_brushType == bteHatch ? QBrush(HatchTexture(m_hatchStyle, m_hatchForeColor, m_hatchBackColor))
                                      : QBrush(ArgbColor(m_solidColor));
    m_dirty = false;
  }
  return m_brush;
}

QImage HatchTexture(TGPHatchStyle style, TGPColor foreColor, TGPColor backColor) {
  // The cast turns a negative style into a huge number, so this one comparison catches values on
  // both sides of the table. They fall back to the first pattern.
  const size_t index = static_cast<size_t>(style) < kHatchPatterns.size() ? static_cast<size_t>(style) : 0;
  const auto& rows = kHatchPatterns[index];
  QImage image(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Shifting by 7 - x reads the high bit first. A row of 0x88, binary 10001000, takes the fore
    // colour at x = 0 and x = 4 and the back colour elsewhere. Since all 64 pixels are written,
    // the image needs no fill.
    for (int x = 0; x < 8; ++x)
      row[x] = (rows[static_cast<size_t>(y)] >> (7 - x)) & 1 ? foreColor : backColor;
  }
  return image;
}

// ---- TQuarvPen ----

const TClassInfo& TQuarvPen::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvPen>(QStringLiteral("TQuarvPen"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Align"), &TQuarvPen::Align, &TQuarvPen::SetAlign)
          .Prop(QStringLiteral("Color"), &TQuarvPen::Color, &TQuarvPen::SetColor)
          .Prop(QStringLiteral("DashStyle"), &TQuarvPen::DashStyle, &TQuarvPen::SetDashStyle)
          .Prop(QStringLiteral("EndCap"), &TQuarvPen::EndCap, &TQuarvPen::SetEndCap)
          .Prop(QStringLiteral("LineJoin"), &TQuarvPen::LineJoin, &TQuarvPen::SetLineJoin)
          .Prop(QStringLiteral("StartCap"), &TQuarvPen::StartCap, &TQuarvPen::SetStartCap)
          .Prop(QStringLiteral("Width"), &TQuarvPen::Width, &TQuarvPen::SetWidth)
          .Build();
  return info;
}

// A width of 0 makes a cosmetic pen in Qt, drawn one pixel wide at any scale.
QPen TQuarvPen::NewGPPen() const { return QPen(ArgbColor(m_color), static_cast<qreal>(m_width)); }

// A QPen has one cap style for both ends. Different caps, or a shape Qt does not offer, have to be
// painted separately: round at both ends is left to Qt, while round at one end and none at the
// other is not.
bool TQuarvPen::NeedsDrawnCaps() const {
  return m_startCap != m_endCap || IsAnchorOrTriangle(m_startCap) || IsAnchorOrTriangle(m_endCap);
}

const QPen& TQuarvPen::GetGPPen() const {
  if (m_dirty) {
    QPen pen = NewGPPen();
    // A dash style outside these cases keeps the solid line that a new QPen starts with.
    switch (m_dashStyle) {
      case DashStyleSolid:
        pen.setStyle(Qt::SolidLine);
        break;
      case DashStyleDash:
        pen.setStyle(Qt::DashLine);
        break;
      case DashStyleDot:
        pen.setStyle(Qt::DotLine);
        break;
      case DashStyleDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
      case DashStyleDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    }
    switch (m_lineJoin) {
      case LineJoinMiter:
        // Falls back to a bevel beyond the miter limit, as the plain miter did.
        pen.setJoinStyle(Qt::SvgMiterJoin);
        break;
      case LineJoinBevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
      case LineJoinRound:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
      case LineJoinMiterClipped:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    }
    // When DrawCap paints the ends, Qt must leave them flat; otherwise its own cap would stick out
    // from under the painted shape.
    pen.setCapStyle(NeedsDrawnCaps() ? Qt::FlatCap : QtCapOf(m_startCap));
    m_pen = pen;
    m_dirty = false;
  }
  return m_pen;
}

// Paints one cap as a filled shape at the given end. The direction has to point outwards, away
// from the line, and the caller sets the fill brush and switches the outline off beforehand.
void TQuarvPen::DrawCap(QPainter& painter, TGPLineCapD cap, const QPointF& end,
                        const QPointF& direction) const {
  // Lines thinner than 1 are treated as 1 wide, so a cosmetic pen of width 0 still gets caps of
  // visible size.
  const double w = std::max(static_cast<double>(m_width), 1.0);
  const QPointF d = Unit(direction);
  // The unit normal of d. The polygons below are built from d along the line and n across it, so
  // they turn with the line without a painter transform.
  const QPointF n(-d.y(), d.x());
  // A pen width of 3 gives an anchor of 6, while a width of 1 gives 2 and is raised to the minimum
  // of 4.
  const double s = std::max(w * kAnchorScale, kMinAnchorSize);
  switch (cap) {
    case lcdNone:
      return;
    // Extends the line by half its width. For w = 4, an end at (10, 0) and a direction of (1, 0),
    // the rectangle runs from x = 10 to 12 and from y = -2 to 2.
    case lcdSquare:
      painter.drawPolygon(QPolygonF{end + n * w / 2, end + n * w / 2 + d * w / 2, end - n * w / 2 + d * w / 2,
                                    end - n * w / 2});
      return;
    // A full circle centred on the end; its inner half lies over the line and the outer half forms
    // the cap.
    case lcdRound:
      painter.drawEllipse(end, w / 2, w / 2);
      return;
    case lcdTriangle:
      painter.drawPolygon(QPolygonF{end + n * w / 2, end + d * w / 2, end - n * w / 2});
      return;
    // Anchors are centred on the end point, so they reach half their size past it.
    case lcdSquareAnchor:
      painter.drawPolygon(QPolygonF{end + (n + d) * s / 2, end + (n - d) * s / 2, end - (n + d) * s / 2,
                                    end - (n - d) * s / 2});
      return;
    case lcdRoundAnchor:
      painter.drawEllipse(end, s / 2, s / 2);
      return;
    case lcdDiamondAnchor:
      painter.drawPolygon(QPolygonF{end + d * s / 2, end + n * s / 2, end - d * s / 2, end - n * s / 2});
      return;
    // The tip lies exactly on the end point, and the head reaches s back along the line and is s
    // wide at its base.
    case lcdArrowAnchor:
      painter.drawPolygon(QPolygonF{end, end - d * s + n * s / 2, end - d * s - n * s / 2});
      return;
  }
}

// Fewer than two points draw nothing. If Qt's own caps suffice, one polyline does the work;
// otherwise the line is drawn with flat ends and the caps are painted over it.
void TQuarvPen::DrawLines(QPainter& painter, const QVector<QPointF>& points) const {
  if (points.size() < 2) return;
  painter.save();
  painter.setPen(GetGPPen());
  painter.setBrush(Qt::NoBrush);
  if (!NeedsDrawnCaps()) {
    painter.drawPolyline(points.constData(), static_cast<int>(points.size()));
    painter.restore();
    return;
  }
  // Subtracting the neighbouring point makes the direction point outwards, as DrawCap expects: a
  // line from (0, 0) to (10, 0) has the start direction (-1, 0) and the end direction (1, 0).
  const QPointF startDir = Unit(points[0] - points[1]);
  const QPointF endDir = Unit(points.last() - points[points.size() - 2]);
  // Must be the same formula as in DrawCap, since the line is shortened to suit the arrow head
  // drawn there.
  const double s = std::max(std::max(static_cast<double>(m_width), 1.0) * kAnchorScale, kMinAnchorSize);
  // A copy is shortened because the caps still need the original end points.
  QVector<QPointF> line = points;
  // The line stops inside an arrow head so that it does not show at its tip.
  if (m_startCap == lcdArrowAnchor) line[0] -= startDir * s / 2;
  // Half the head length is enough: with a width of 3 the head is 6 long, and 3 behind the tip it
  // is 3 wide, just the width of the line.
  if (m_endCap == lcdArrowAnchor) line.last() -= endDir * s / 2;
  painter.drawPolyline(line.constData(), static_cast<int>(line.size()));
  // The caps are filled shapes; an active pen would outline them and make them larger by half a
  // pen width on each side.
  painter.setPen(Qt::NoPen);
  painter.setBrush(ArgbColor(m_color));
  DrawCap(painter, m_startCap, points[0], startDir);
  DrawCap(painter, m_endCap, points.last(), endDir);
  painter.restore();
}

void TQuarvPen::DrawLine(QPainter& painter, const QPointF& from, const QPointF& to) const {
  DrawLines(painter, QVector<QPointF>{from, to});
}

// Strokes the whole path once and adds caps at its two ends when Qt cannot draw them itself.
void TQuarvPen::DrawPath(QPainter& painter, const QPainterPath& path) const {
  if (path.isEmpty()) return;
  painter.save();
  painter.setPen(GetGPPen());
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  const QPointF first = path.pointAtPercent(0);
  const QPointF last = path.pointAtPercent(1);
  // A path that ends where it began has no free ends, so it gets no caps. The length test rules
  // out paths without any extent, which have no direction.
  if (NeedsDrawnCaps() && first != last && path.length() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ArgbColor(m_color));
    // The direction at an end comes from a point 0.1 percent of the length further in, which
    // approximates the tangent of a curve. Subtracting it from the end point makes the vector
    // point outwards.
    DrawCap(painter, m_startCap, first, first - path.pointAtPercent(kTangentStep));
    DrawCap(painter, m_endCap, last, last - path.pointAtPercent(1 - kTangentStep));
  }
  painter.restore();
}

// Qt centres a stroke on the outline. Moving the rectangle in by half the width keeps the whole
// stroke inside: with a width of 4, a 100 x 50 rectangle at (0, 0) becomes 96 x 46 at (2, 2).
QRectF TQuarvPen::InsetFor(const QRectF& rect) const {
  if (m_align != PenAlignmentInset) return rect;
  const double half = m_width / 2.0;
  return rect.adjusted(half, half, -half, -half);
}

void TQuarvPen::DrawRectangle(QPainter& painter, const QRectF& rect) const {
  painter.save();
  painter.setPen(GetGPPen());
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(InsetFor(rect));
  painter.restore();
}

void TQuarvPen::DrawEllipse(QPainter& painter, const QRectF& rect) const {
  painter.save();
  painter.setPen(GetGPPen());
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(InsetFor(rect));
  painter.restore();
}

// ---- TQuarvFont ----

const TClassInfo& TQuarvFont::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvFont>(QStringLiteral("TQuarvFont"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Alpha"), &TQuarvFont::Alpha, &TQuarvFont::SetAlpha)
          .Prop(QStringLiteral("Color"), &TQuarvFont::Color, &TQuarvFont::SetColor)
          .Prop(QStringLiteral("Name"), &TQuarvFont::Name, &TQuarvFont::SetName)
          .Prop(QStringLiteral("Size"), &TQuarvFont::Size, &TQuarvFont::SetSize)
          .Prop(QStringLiteral("Style"), &TQuarvFont::Style, &TQuarvFont::SetStyle)
          .Build();
  return info;
}

namespace {

// Qt reports a point size of -1 for a font that was set in pixels, hence the second test: 12
// pixels give 12 * 72 / 96 = 9 points. A font with neither size gets 9 points as well.
double PointSizeOf(const QFont& font) {
  if (font.pointSizeF() > 0) return font.pointSizeF();
  // A pixel-sized font, at the screen density the sizes were designed for.
  if (font.pixelSize() > 0) return font.pixelSize() * 72.0 / kDefaultDpi;
  return 9.0;
}

TFontStyles StylesOf(const QFont& font) {
  TFontStyles styles;
  if (font.bold()) styles.Include(fsBold);
  if (font.italic()) styles.Include(fsItalic);
  if (font.underline()) styles.Include(fsUnderline);
  if (font.strikeOut()) styles.Include(fsStrikeOut);
  return styles;
}

}  // namespace

// A new font starts out as the menu font. The members are set directly, so no change notification
// is sent during construction.
TQuarvFont::TQuarvFont() {
  const TVclFont& menu = GetMenuFont();
  m_size = static_cast<float>(PointSizeOf(menu.Font));
  m_name = menu.Font.family();
  m_style = StylesOf(menu.Font);
  m_color = menu.Color;
}

// Font and brush have separate flags, so a change of colour or alpha does not rebuild the QFont,
// and a new size does not rebuild the brush. Both are set before OnChange, as a handler may draw
// immediately.
void TQuarvFont::Changed(bool fontChanged, bool brushChanged) {
  if (fontChanged) m_fontDirty = true;
  if (brushChanged) m_brushDirty = true;
  if (OnChange) OnChange(this);
}

void TQuarvFont::SetAlpha(uint8_t value) {
  if (m_alpha == value) return;
  m_alpha = value;
  Changed(false, true);
}

void TQuarvFont::SetColor(TColor value) {
  if (m_color == value) return;
  m_color = value;
  Changed(false, true);
}

void TQuarvFont::SetName(const QString& value) {
  if (m_name == value) return;
  m_name = value;
  Changed(true, false);
}

void TQuarvFont::SetSize(float value) {
  // The sign is dropped before the comparison, so setting -12 on a font of size 12 changes nothing
  // and sends no notification.
  value = std::fabs(value);
  if (m_size == value) return;
  m_size = value;
  Changed(true, false);
}

void TQuarvFont::SetStyle(TFontStyles value) {
  if (m_style == value) return;
  m_style = value;
  Changed(true, false);
}

// Works on a copy and hands it to SetStyle, so including a style that is already set does not
// count as a change.
void TQuarvFont::SetStyleFlag(TFontStyle style, bool include) {
  TFontStyles styles = m_style;
  if (include) {
    styles.Include(style);
  } else {
    styles.Exclude(style);
  }
  SetStyle(styles);
}

// Goes through the setters, so OnChange can fire up to four times, once for each value that
// differs. The alpha of this font is kept, as it is not read from the source.
void TQuarvFont::Assign(const TVclFont& font) {
  SetSize(static_cast<float>(PointSizeOf(font.Font)));
  SetName(font.Font.family());
  SetStyle(StylesOf(font.Font));
  SetColor(font.Color);
}

void TQuarvFont::AssignTo(TVclFont& font) const {
  // The target gets whole points: 8.25 becomes 8. A size that rounds to 0 leaves the target's own
  // size alone, since Qt rejects point sizes of 0 or less. The alpha is not passed on.
  const int points = static_cast<int>(std::lround(m_size));
  if (points > 0) font.Font.setPointSize(points);
  font.Font.setFamily(m_name);
  font.Font.setBold(m_style.Contains(fsBold));
  font.Font.setItalic(m_style.Contains(fsItalic));
  font.Font.setUnderline(m_style.Contains(fsUnderline));
  font.Font.setStrikeOut(m_style.Contains(fsStrikeOut));
  font.Color = m_color;
}

// Rebuilds the QFont after a change of name, size or style. An empty name or one that is not
// installed is replaced by the default font in the result only; m_name keeps the requested name,
// so it is still the one read back or stored.
const QFont& TQuarvFont::GetGPFont() const {
  if (m_fontDirty) {
    const QStringList& installed = GetInstalledFontNames();
    const bool known = !m_name.isEmpty() && installed.contains(m_name, Qt::CaseInsensitive);
    QFont font(known ? m_name : GetDefaultFontName());
    // setPointSizeF requires a positive value. With a size of 0 the QFont keeps its default size.
    if (m_size > 0) font.setPointSizeF(static_cast<qreal>(m_size));
    font.setBold(m_style.Contains(fsBold));
    font.setItalic(m_style.Contains(fsItalic));
    font.setUnderline(m_style.Contains(fsUnderline));
    font.setStrikeOut(m_style.Contains(fsStrikeOut));
    m_font = font;
    m_fontDirty = false;
  }
  return m_font;
}

const QBrush& TQuarvFont::GetBrush() const {
  if (m_brushDirty) {
    // A system colour is resolved to RGB at this moment, and the brush then stays as it is until
    // the alpha or the colour is changed.
    m_brush = QBrush(ArgbColor(TQuarvGpfn::MakeAlphaColor(m_alpha, m_color)));
    m_brushDirty = false;
  }
  return m_brush;
}

bool IsFontBold(const TQuarvFont& font) { return font.Style().Contains(fsBold); }

// ---- TQuarvStringFormat ----

const TClassInfo& TQuarvStringFormat::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvStringFormat>(QStringLiteral("TQuarvStringFormat"),
                                            &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Flags"), &TQuarvStringFormat::Flags, &TQuarvStringFormat::SetFlags)
          .Prop(QStringLiteral("HorzAlign"), &TQuarvStringFormat::HorzAlign,
                &TQuarvStringFormat::SetHorzAlign)
          .Prop(QStringLiteral("Trimming"), &TQuarvStringFormat::Trimming, &TQuarvStringFormat::SetTrimming)
          .Prop(QStringLiteral("VertAlign"), &TQuarvStringFormat::VertAlign,
                &TQuarvStringFormat::SetVertAlign)
          .Build();
  return info;
}

// Translates the GDI+ style flags and alignments into Qt terms once, and keeps the result until a
// setting changes.
const TGPStringFormat& TQuarvStringFormat::GetGPStringFormat() const {
  if (m_dirty) {
    TGPStringFormat f;
    f.RightToLeft = (m_flags & StringFormatFlagsDirectionRightToLeft) != 0;
    Qt::Alignment horz = Qt::AlignLeft;
    if (m_horzAlign == StringAlignmentCenter) horz = Qt::AlignHCenter;
    if (m_horzAlign == StringAlignmentFar) horz = Qt::AlignRight;
    if (f.RightToLeft && m_horzAlign != StringAlignmentCenter) {
      horz = m_horzAlign == StringAlignmentNear ? Qt::AlignRight : Qt::AlignLeft;
    }
    Qt::Alignment vert = Qt::AlignTop;
    if (m_vertAlign == StringAlignmentCenter) vert = Qt::AlignVCenter;
    if (m_vertAlign == StringAlignmentFar) vert = Qt::AlignBottom;
    f.Alignment = horz | vert;
    // Both trailing ellipsis kinds are cut at the right end. The path kind shortens the middle, so
    // the start and the end of a path stay readable. Other trimming values do not shorten the
    // text.
    switch (m_trimming) {
      case StringTrimmingEllipsisCharacter:
      case StringTrimmingEllipsisWord:
        f.Elide = Qt::ElideRight;
        break;
      case StringTrimmingEllipsisPath:
        f.Elide = Qt::ElideMiddle;
        break;
      default:
        f.Elide = Qt::ElideNone;
    }
    // The flags state what is switched off, while the cached format states what is on, so both
    // tests are inverted: without any flag, text wraps and is clipped.
    f.Wrap = (m_flags & StringFormatFlagsNoWrap) == 0;
    f.Clip = (m_flags & StringFormatFlagsNoClip) == 0;
    m_format = f;
    m_dirty = false;
  }
  return m_format;
}

// ---- points ----

const TClassInfo& TQuarvPointF::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvPointF>(QStringLiteral("TQuarvPointF"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("X"), &TQuarvPointF::X, &TQuarvPointF::SetX)
          .Prop(QStringLiteral("Y"), &TQuarvPointF::Y, &TQuarvPointF::SetY)
          .Build();
  return info;
}

const TClassInfo& TQuarvPointFList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TQuarvPointFList>(QStringLiteral("TQuarvPointFList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TQuarvPointFList::CreateItem(const QString&) const {
  return std::make_unique<TQuarvPointF>();
}

// Writes the points as one flat list in the node's own value, x before y, and does not create
// child nodes. The points (1, 2) and (3, 4) are stored as the numbers 1, 2, 3, 4.
void TQuarvPointFList::SaveToXmlNode(TXmlNode* node) const {
  QuarvAssert(node != nullptr, QStringLiteral("SaveToXmlNode: no element"));
  QStringList numbers;
  numbers.reserve(GetCount() * 2);
  for (int i = 0; i < GetCount(); ++i) {
    numbers.append(FloatToText(GetItem(i)->X()));
    numbers.append(FloatToText(GetItem(i)->Y()));
  }
  node->SetValue(numbers.join(QLatin1Char(' ')));
}

void TQuarvPointFList::LoadFromXmlNode(const TXmlNode* node) {
  // The list is emptied first, so a null node or an empty value leads to an empty list and not to
  // the old points.
  Clear();
  if (!node) return;
  const QString text = node->GetValue().trimmed();
  if (text.isEmpty()) return;
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  const qsizetype bar = text.indexOf(QLatin1Char('|'));
  QChar separator = QLatin1Char(' ');
  // Accepts a space or a bar between the numbers, and whichever appears first splits the whole
  // text. In "1|2| 3|4" that is the bar, and the space left before the 3 is removed by the
  // trimming below.
  if (bar >= 0 && (space < 0 || bar < space)) separator = QLatin1Char('|');
  const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
  // All numbers are parsed before a point is added, so a bad value raises the error with the list
  // still empty and not half filled.
  std::vector<float> values;
  values.reserve(static_cast<size_t>(parts.size()));
  for (const QString& part : parts) {
    double value = 0;
    if (!TryTextToFloat(part.trimmed(), value)) {
      throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(part));
    }
    values.push_back(static_cast<float>(value));
  }
  // Takes the values in pairs and drops an unpaired last one: five numbers give two points.
  // Testing i + 1 against the size avoids size() - 1, which would wrap around for an empty vector.
  for (size_t i = 0; i + 1 < values.size(); i += 2) AddPoint(values[i], values[i + 1]);
}

void TQuarvPointFList::AddPoint(float x, float y) { Add(std::make_unique<TQuarvPointF>(x, y)); }

// The smallest rectangle around the points: (3, 8) and (1, 2) give x 1, y 2, width 2, height 6. A
// single point gives a rectangle without extent, and an empty list gives zeros.
QRectF TQuarvPointFList::GetBounds() const {
  if (GetCount() == 0) return QRectF(0, 0, 0, 0);
  double left = GetItem(0)->X();
  double top = GetItem(0)->Y();
  double right = left;
  double bottom = top;
  for (int i = 1; i < GetCount(); ++i) {
    left = std::min<double>(left, GetItem(i)->X());
    right = std::max<double>(right, GetItem(i)->X());
    top = std::min<double>(top, GetItem(i)->Y());
    bottom = std::max<double>(bottom, GetItem(i)->Y());
  }
  return QRectF(left, top, right - left, bottom - top);
}

QVector<QPointF> TQuarvPointFList::GetPointArray() const {
  QVector<QPointF> points;
  points.reserve(GetCount());
  for (int i = 0; i < GetCount(); ++i) points.append(GetItem(i)->ToPointF());
  return points;
}

void AppendPointCopies(TQuarvPointFList& target, const TQuarvPointFList& source) {
  // Counted first: the source may be the target itself.
  const int count = source.GetCount();
  // Appending a list of three points to itself gives six. Coordinates are looked up by index at
  // each step and passed by value, so they do not depend on the storage that grows meanwhile.
  for (int i = 0; i < count; ++i) target.AddPoint(source.GetItem(i)->X(), source.GetItem(i)->Y());
}

const TClassInfo& TQuarvFontList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TQuarvFontList>(QStringLiteral("TQuarvFontList"),
                                                                   &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TQuarvFontList::CreateItem(const QString&) const { return New<TQuarvFont>(); }

const TClassInfo& TQuarvBitmapList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TQuarvBitmapList>(QStringLiteral("TQuarvBitmapList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TQuarvBitmapList::CreateItem(const QString&) const { return New<TQuarvBitmap>(); }

// ---- shared objects ----

const TStockBrushes& StockBrushes() {
  static const TStockBrushes brushes;
  return brushes;
}

// Evaluated once and kept for the rest of the process. A first call before the application object
// exists would fix a plain default font for good.
const TVclFont& GetMenuFont() {
  static const TVclFont font = [] {
    TVclFont f;
    // The menu class font exists only with a widgets application. A plain GUI application falls
    // back to its general font.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      f.Font = QApplication::font("QMenu");
    } else if (qGuiApp) {
      f.Font = QGuiApplication::font();
    }
    // The family actually used, not an alias such as "Sans Serif".
    if (qGuiApp) f.Font.setFamily(QFontInfo(f.Font).family());
    f.Color = clMenuText;
    return f;
  }();
  return font;
}

// The list is read once, so fonts installed or registered later do not appear in it. A first call
// without an application would leave it empty for the whole run, and with it the name check in
// GetGPFont.
const QStringList& GetInstalledFontNames() {
  static const QStringList names = qGuiApp ? QFontDatabase::families() : QStringList();
  return names;
}

QString GetDefaultFontName() {
  static const QString name = [] {
    const QStringList& installed = GetInstalledFontNames();
    // Takes the first candidate that is installed, beginning with the menu font, and ends with the
    // first installed family if none of them is.
    for (const QString& candidate :
         {GetMenuFont().Font.family(), QStringLiteral("Tahoma"), QStringLiteral("Arial")}) {
      if (!candidate.isEmpty() && installed.contains(candidate, Qt::CaseInsensitive)) return candidate;
    }
    // Asserted before first(), which must not be called on an empty list.
    QuarvAssert(!installed.isEmpty(), QStringLiteral("No font is installed"));
    return installed.first();
  }();
  return name;
}

// ---- TQuarvGpfn ----

TGPColor TQuarvGpfn::MakeColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  // The bytes are widened to TGPColor before the shift. Left as they are, they would be promoted
  // to int, and an alpha of 128 or more shifted by 24 would not fit.
  return (static_cast<TGPColor>(a) << 24) | (static_cast<TGPColor>(r) << 16) |
         (static_cast<TGPColor>(g) << 8) | b;
}

// Resolves a system colour first, then reverses the byte order: alpha 0x80 with the TColor
// 0x332211 gives 0x80112233.
TGPColor TQuarvGpfn::MakeAlphaColor(uint8_t alpha, TColor color) {
  const TColor rgb = ColorToRGB(color);
  return MakeColor(alpha, static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                   static_cast<uint8_t>((rgb >> 16) & 0xFF));
}

TColor TQuarvGpfn::ARGBToColor(TGPColor color) { return RgbToColor(color); }

TColor TQuarvGpfn::ColorToRGB(TColor color) {
  // A top byte of 0xFF marks a system colour, whose index is in the low byte: 0xFF00000F is index
  // 15, the button face. Other values already hold a colour, and just their top byte is cleared.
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
  // The palette is fetched on each call, so the result follows a change of theme; callers that
  // cache a resolved colour do not.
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
    // Indexes without a case of their own, such as 25, give black.
    default:
      return clBlack;
  }
}

// All four edges count as inside, so (10, 10) is in a 10 x 10 rectangle at the origin, and a point
// on a shared border belongs to both neighbours. A rectangle of negative size contains nothing.
bool TQuarvGpfn::PtInRect(const QPointF& point, const QRectF& rect) {
  return point.x() >= rect.x() && point.x() <= rect.x() + rect.width() && point.y() >= rect.y() &&
         point.y() <= rect.y() + rect.height();
}

// Scales by the smaller of the two ratios, up as well as down, and centres the result. A 200 x 100
// source in a 100 x 100 target gives 100 x 50 at y = 25.
QRectF TQuarvGpfn::CenterFitRect(const QRectF& source, const QRectF& target) {
  // Empty sizes return a zero rectangle, which also keeps the divisions below from dividing by
  // zero.
  if (source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0) {
    return QRectF(0, 0, 0, 0);
  }
  const double scale = std::min(target.width() / source.width(), target.height() / source.height());
  const double w = source.width() * scale;
  const double h = source.height() * scale;
  return QRectF(target.x() + (target.width() - w) / 2, target.y() + (target.height() - h) / 2, w, h);
}

// Replaces whatever the path held before. A radius of 0 or less gives a plain rectangle.
void TQuarvGpfn::MakeRoundRectPath(QPainterPath& path, const QRectF& rect, double radius) {
  path = QPainterPath();
  if (radius <= 0) {
    path.addRect(rect);
    return;
  }
  // arcTo takes the box of the full ellipse, so its sides are twice the radius. It also joins the
  // current point to the start of the arc with a straight line, which draws three sides;
  // closeSubpath adds the fourth.
  const double d = radius * 2;
  // Qt counts angles counter-clockwise: each arc is the clockwise quarter
  // from 180, 270, 0 and 90 degrees of the y-down plane.
  const QRectF topLeft(rect.x(), rect.y(), d, d);
  path.arcMoveTo(topLeft, 180);
  path.arcTo(topLeft, 180, -90);
  path.arcTo(QRectF(rect.right() - d, rect.y(), d, d), 90, -90);
  path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 0, -90);
  path.arcTo(QRectF(rect.x(), rect.bottom() - d, d, d), 270, -90);
  path.closeSubpath();
}

// Turns the image clockwise by the angle belonging to the values 3, 6 and 8; a quarter turn swaps
// width and height. Other values leave the image as it is.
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

// Qt reports the orientation as a transformation, which is mapped back to the EXIF numbers 1 to 8.
// A file that has no orientation or cannot be read yields 1, meaning upright.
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

// Returns false without touching the output image when reading fails. The suffix bmp names the
// decoder explicitly, while an empty format leaves the choice to Qt.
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
  // Stands in when no format is passed. Being static, it builds its Qt values once and reuses them
  // in later calls.
  static const TQuarvStringFormat kDefaultFormat;
  const TGPStringFormat& f = (format ? format : &kDefaultFormat)->GetGPStringFormat();
  painter.save();
  painter.setFont(font.GetGPFont());
  // The text is drawn with a pen that carries the font's brush, so the alpha of the font takes
  // effect.
  painter.setPen(QPen(font.GetBrush(), 0));
  // Intersecting keeps a clip region the caller had already set; the restore at the end removes
  // this addition again.
  if (f.Clip) painter.setClipRect(rect, Qt::IntersectClip);
  if (f.RightToLeft) painter.setLayoutDirection(Qt::RightToLeft);
  if (f.Elide != Qt::ElideNone) {
    const QFontMetricsF metrics(painter.font());
    const QString shown = metrics.elidedText(text, f.Elide, rect.width());
    // The text was shortened to fit the width of a single line, so wrapping does not apply here,
    // even if the format allows it.
    painter.drawText(rect, f.Alignment.toInt() | Qt::TextSingleLine, shown);
  } else {
    painter.drawText(rect, f.Alignment.toInt() | (f.Wrap ? Qt::TextWordWrap : 0), text);
  }
  painter.restore();
}

}  // namespace quarv
