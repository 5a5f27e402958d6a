/*
 * Holds one picture and moves it between files, streams, XML, the clipboard and typed graphics,
 * draws it whole or as a stretchable frame, and edits its pixels in place. Loading from a file or
 * stream tries Qt's reader first and the project's graphic loader second. LockBits opens raw
 * access to the rows and bars the methods that would replace the picture until UnlockBits. Drawing
 * keeps two caches, a premultiplied copy and the result of a test for a one-coloured centre, which
 * are renewed when the picture's key changes and dropped on unlock.
 */
#include "quarv/QuarvBitmap.h"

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
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "GdipHelpers.h"
#include "Logging.h"
#include "quarv/QuarvConvert.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvSystem.h"

using namespace quarv::gdip;

namespace quarv {

const TClassInfo& TQuarvBitmap::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TQuarvBitmap>(QStringLiteral("TQuarvBitmap"), &TQuarvPersistent::StaticClassInfo())
          .Build();
  return info;
}

// Called before the picture is replaced or released: a pointer handed out by LockBits would
// otherwise be left pointing at freed pixels.
void TQuarvBitmap::CheckUnlocked() const { QuarvAssert(!m_locked, QStringLiteral("TQuarvBitmap is locked")); }

void TQuarvBitmap::LoadFromFile(const QString& fileName) {
  CheckUnlocked();
  QImageReader reader(fileName);
  // The orientation is applied by hand further down; with Qt's own transform switched on, a photo
  // would be turned twice.
  reader.setAutoTransform(false);
  QImage image;
  if (reader.read(&image) && !image.isNull()) {
    image = ToArgb(image);
    bool jpeg = false;
    try {
      // This test opens the file again. If that fails, the picture already decoded is kept, just
      // without an orientation.
      jpeg = TQuarvPicfn::IsJpegFile(fileName);
    } catch (const EFOpenError&) {
      jpeg = false;
    }
    if (jpeg) TQuarvGpfn::ApplyExifOrientation(image, TQuarvGpfn::ReadExifOrientation(fileName));
    m_image = image;
    return;
  }
  // Reached when Qt's reader could not decode the file. If this loader returns nothing as well,
  // the exception below leaves the old picture in place.
  if (std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicFile(fileName)) {
    Assign(graphic.get());
    return;
  }
  throw EQuarvError(QStringLiteral("TQuarvBitmap.LoadFromFile Error."));
}

void TQuarvBitmap::LoadFromStream(QIODevice& stream) {
  CheckUnlocked();
  const qint64 start = stream.pos();
  QImageReader reader(&stream);
  reader.setAutoTransform(false);
  QImage image;
  if (reader.read(&image) && !image.isNull()) {
    // No EXIF turn follows here, unlike in LoadFromFile: the picture keeps the orientation in
    // which its pixels are stored.
    m_image = ToArgb(image);
    return;
  }
  // The failed attempt may have consumed bytes, so the second loader has to start again from the
  // original position.
  stream.seek(start);
  if (std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicStream(stream, QString())) {
    Assign(graphic.get());
    return;
  }
  throw EQuarvError(QStringLiteral("TQuarvBitmap.LoadFromFile Error."));
}

// Writes PNG whatever format the picture came from, which keeps alpha. An empty bitmap ends in the
// EFCreateError that TGraphic throws for an empty picture.
void TQuarvBitmap::SaveToStream(QIODevice& stream) const {
  TGraphic png(TGraphicKind::Png);
  AssignToPng(png);
  png.SaveToStream(stream);
}

void TQuarvBitmap::SaveToFile(const QString& fileName) {
  // Only the part after the last dot decides: photo.old.png is judged by "png". Kinds without a
  // case below are stored as a plain bitmap.
  const TGraphicKind kind = TQuarvPicfn::KindOfExt(QFileInfo(fileName).suffix());
  TGraphic graphic(TGraphicKind::Bitmap);
  switch (kind) {
    case TGraphicKind::Jpeg:
      graphic = TGraphic(TGraphicKind::Jpeg);
      graphic.SetImage(m_image);
      break;
    case TGraphicKind::Metafile:
      // Thrown before SaveGraphicFile is reached, so no attempt is made to write the file.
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

void TQuarvBitmap::SaveToXmlNode(TXmlNode* node) const {
  TQuarvPersistent::SaveToXmlNode(node);
  // An empty bitmap writes neither Format nor Data, and LoadFromXmlNode reads their absence as
  // empty.
  if (IsEmpty()) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  SaveToStream(buffer);
  node->GetOrAddAttribute(QStringLiteral("Format"))->SetValue(QStringLiteral("PNG"));
  // Hex text takes two characters per byte, so a PNG of 10 KB adds 20 KB to the document.
  node->GetOrAddChild(QStringLiteral("Data"))->SetValue(BytesToHex(png));
}

void TQuarvBitmap::LoadFromXmlNode(const TXmlNode* node) {
  TQuarvPersistent::LoadFromXmlNode(node);
  // Cleared first, so each early return below leaves an empty bitmap and not the previous picture.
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
    image = ImageFromBytes(bytes, nullptr);
  } else if (format.compare(QLatin1String("BMP"), Qt::CaseInsensitive) == 0) {
    image = ImageFromBytes(bytes, "BMP");
  } else if (format.compare(QLatin1String("JPG"), Qt::CaseInsensitive) == 0) {
    image = ImageFromBytes(bytes, "JPG");
  } else {
    // An unknown format name gives an empty bitmap without a log entry, unlike data that fails to
    // decode.
    return;
  }
  // Data from outside: an undecodable picture loads empty, logged once.
  if (image.isNull()) {
    qCWarning(lcPersist) << "undecodable" << format << "bitmap data of" << bytes.size() << "bytes ignored";
    return;
  }
  m_image = ToArgb(image);
}

// Null clears, another bitmap is copied, and a source of a different class is left to the base
// class.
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

// A PNG's image is taken over directly, while other kinds are painted onto a fresh ARGB picture.
// Null clears the bitmap.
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

void TQuarvBitmap::AssignTo(TRttiObject* dest) const {
  if (auto* bitmap = dynamic_cast<TQuarvBitmap*>(dest)) {
    bitmap->CopyFrom(*this);
    return;
  }
  TQuarvPersistent::AssignTo(dest);
}

// The target's kind decides the form and is not changed. Kinds other than these three raise
// EConvertError.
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

void TQuarvBitmap::CopyFrom(const TQuarvBitmap& source) {
  CheckUnlocked();
  // QImage copies share their pixels until one is written to through QImage. Writes through a
  // pointer from LockBits bypass that separation and would show up in the copy, so a locked source
  // is refused too.
  source.CheckUnlocked();
  if (&source == this) return;
  m_image = source.m_image;
}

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
  image.fill(0);
  QPainter painter(&image);
  // Source mode copies colour and alpha as they are instead of blending them with the background.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, graphic->Image());
  painter.end();
  m_image = image;
}

void TQuarvBitmap::AssignToPng(TGraphic& png) const { png.SetImage(IsEmpty() ? QImage() : m_image); }

void TQuarvBitmap::AssignToBitmap(TGraphic& bitmap) const {
  CheckUnlocked();
  bitmap.SetImage(m_image);
}

// The icon has the requested size even if this bitmap is empty; it is then fully transparent. A
// width or height below 1 gives an empty icon.
void TQuarvBitmap::AssignToIcon(TGraphic& icon, int width, int height) const {
  if (width < 1 || height < 1) {
    icon.SetImage(QImage());
    return;
  }
  QImage image(width, height, QImage::Format_ARGB32);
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
  // The result is in hundredths of a millimetre: 96 pixels at 96 dpi are one inch and give 2540.
  // The vertical resolution serves for both directions.
  auto toMM = [dpi](int pixels) { return static_cast<int>(std::lround(pixels / dpi * 25.4 * 100)); };
  metafile.SetMMSize(QSize(toMM(GetWidth()), toMM(GetHeight())));
  metafile.SetImage(m_image);
}

void TQuarvBitmap::AssignToGif(TGraphic& gif) const { gif.SetImage(m_image); }

void TQuarvBitmap::SetSize(int width, int height, int quality, bool keepContent) {
  // This comes before the lock check, so asking for the size a locked bitmap already has is
  // accepted.
  if (keepContent && width == GetWidth() && height == GetHeight()) return;
  CheckUnlocked();
  if (width < 1 || height < 1) {
    m_image = QImage();
    return;
  }
  if (keepContent && !m_image.isNull()) {
    // The values 1 and 5 select fast, unsmoothed scaling; other values smooth.
    const Qt::TransformationMode mode =
        quality == 1 || quality == 5 ? Qt::FastTransformation : Qt::SmoothTransformation;
    m_image = ToArgb(m_image.scaled(width, height, Qt::IgnoreAspectRatio, mode));
    return;
  }
  // Without content to keep, the result is a fully transparent picture of the new size.
  QImage image(width, height, QImage::Format_ARGB32);
  // QImage comes back null if the memory cannot be had; the bitmap is then empty.
  if (!image.isNull()) image.fill(0);
  m_image = image;
}

void TQuarvBitmap::Clear() {
  CheckUnlocked();
  m_image = QImage();
}

// While locked, the size noted by LockBits is reported, which is the one GetScanLine checks and
// computes with.
int TQuarvBitmap::GetWidth() const { return m_locked ? m_lockedWidth : m_image.width(); }
int TQuarvBitmap::GetHeight() const { return m_locked ? m_lockedHeight : m_image.height(); }

void TQuarvBitmap::RotateFlip(int quarterTurns, bool flipHorizontal) {
  CheckUnlocked();
  if (m_image.isNull()) return;
  // Brings any count of turns, negative ones included, into 0 to 3: -1 becomes 3 and 5 becomes 1.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  if (turns != 0) m_image = ToArgb(m_image.transformed(QTransform().rotate(90.0 * turns)));
  // The flip follows the turn; in the opposite order a quarter turn would give a different
  // picture.
  if (flipHorizontal) m_image = m_image.mirrored(true, false);
}

// Returns the picture in the form QPainter draws fastest, converting once and not at each draw.
// The reference points at a member, so it is for immediate use only.
const QImage& TQuarvBitmap::Shown() const {
  // Skin and interface pictures; a photo is drawn as it is rather than kept twice.
  constexpr qsizetype kMaxShownPixels = 1024 * 1024;
  // The cached copy has no lock of its own, so only the GUI thread uses it. A locked bitmap is
  // drawn from its source because writes through raw pointers do not change the cache key.
  if (m_locked || m_image.format() != QImage::Format_ARGB32 ||
      static_cast<qsizetype>(m_image.width()) * m_image.height() > kMaxShownPixels || !qApp ||
      QThread::currentThread() != qApp->thread()) {
    return m_image;
  }
  // The key changes whenever the picture is written to or replaced.
  if (m_shownKey != m_image.cacheKey() || m_shown.isNull()) {
    m_shown = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_shownKey = m_image.cacheKey();
  }
  return m_shown;
}

void TQuarvBitmap::Draw(QPainter& painter, const QPointF& at) const {
  if (!IsEmpty()) painter.drawImage(at, Shown());
}

// Corners keep their size, edges stretch in one direction and the centre in both. With borders of
// 32 and 17 on a rectangle 200 wide, the middle column is 151 wide. Pieces without width or height
// are skipped, so in a rectangle smaller than its borders the corners overlap.
void TQuarvBitmap::DrawNineGrid(QPainter& painter, const QRectF& rect, int left, int top, int right,
                                int bottom) const {
  if (IsEmpty()) return;
  const QImage& shown = Shown();
  const double W = m_image.width();
  const double H = m_image.height();
  const double x = rect.x();
  const double y = rect.y();
  const double w = rect.width();
  const double h = rect.height();
  auto part = [&](double dx, double dy, double dw, double dh, double sx, double sy, double sw, double sh) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    painter.drawImage(QRectF(dx, dy, dw, dh), shown, QRectF(sx, sy, sw, sh));
  };
  part(x, y, left, top, 0, 0, left, top);
  part(x + left, y, w - left - right, top, left, 0, W - left - right, top);
  part(x + w - right, y, right, top, W - right, 0, right, top);
  part(x + w - right, y + top, right, h - top - bottom, W - right, top, right, H - top - bottom);
  part(x + w - right, y + h - bottom, right, bottom, W - right, H - bottom, right, bottom);
  part(x + left, y + h - bottom, w - left - right, bottom, left, H - bottom, W - left - right, bottom);
  part(x, y + h - bottom, left, bottom, 0, H - bottom, left, bottom);
  part(x, y + top, left, h - top - bottom, 0, top, left, H - top - bottom);
  // A balloon or frame is mostly its centre: one colour is filled, far
  // cheaper than stretching it.
  const TSolidCentre& centre = SolidCentre(left, top, right, bottom);
  // Filling equals stretching only because the centre is a single opaque colour. Otherwise the
  // centre is drawn like the other parts.
  if (centre.solid && w - left - right > 0 && h - top - bottom > 0) {
    painter.fillRect(QRectF(x + left, y + top, w - left - right, h - top - bottom), QColor(centre.colour));
    return;
  }
  part(x + left, y + top, w - left - right, h - top - bottom, left, top, W - left - right, H - top - bottom);
}

// Remembers the answer for one picture and one set of borders, so repeated drawing does not scan
// the pixels again. Alternating between different borders makes it scan each time.
const TQuarvBitmap::TSolidCentre& TQuarvBitmap::SolidCentre(int left, int top, int right, int bottom) const {
  if (m_centre.key == m_image.cacheKey() && m_centre.left == left && m_centre.top == top &&
      m_centre.right == right && m_centre.bottom == bottom)
    return m_centre;
  // The answer "not solid" is stored before testing, so the early returns below are remembered as
  // well.
  m_centre = TSolidCentre{m_image.cacheKey(), left, top, right, bottom, false, 0};
  const int x1 = m_image.width() - right;
  const int y1 = m_image.height() - bottom;
  // Also keeps the pixel reads in range: negative borders, or borders that leave no centre, end
  // here.
  if (m_locked || left < 0 || top < 0 || x1 <= left || y1 <= top) return m_centre;
  const QRgb first = m_image.pixel(left, top);
  // A translucent centre has to be drawn as a picture: QColor made from a QRgb ignores its alpha,
  // so a fill would come out opaque.
  if (qAlpha(first) != 255) return m_centre;
  for (int row = top; row < y1; ++row)
    for (int column = left; column < x1; ++column)
      if (m_image.pixel(column, row) != first) return m_centre;
  m_centre.solid = true;
  m_centre.colour = first;
  return m_centre;
}

// Returns the first pixel, or null without locking if the bitmap is empty. Locks are not counted:
// a second call returns the pointer again, and a single UnlockBits ends them all.
uchar* TQuarvBitmap::LockBits() {
  if (m_image.isNull()) return nullptr;
  if (!m_locked) {
    m_locked = true;
    m_lockedWidth = m_image.width();
    m_lockedHeight = m_image.height();
  }
  // bits() separates the pixels from any copy that shares them, so writing here does not alter
  // other images.
  return m_image.bits();
}

void TQuarvBitmap::UnlockBits() {
  // Written through the rows since: made again at the next draw.
  m_shown = QImage();
  m_shownKey = 0;
  m_centre = TSolidCentre();
  m_locked = false;
  m_lockedWidth = 0;
  m_lockedHeight = 0;
}

// Valid only between LockBits and UnlockBits. The pointer covers one row, as many pixels as the
// locked width.
QRgb* TQuarvBitmap::GetScanLine(int row) {
  QuarvAssert(m_locked, QStringLiteral("TQuarvBitmap.GetScanLine: the bitmap is not locked"));
  // Once per row painted: the message is made only for a bad row.
  if (row < 0 || row >= m_lockedHeight)
    QuarvAssert(false, QStringLiteral("TQuarvBitmap.GetScanLine: row %1").arg(row));
  // At four bytes per pixel the rows follow each other without padding: in a picture 100 wide, row
  // 2 starts at byte 800.
  return reinterpret_cast<QRgb*>(m_image.bits() + static_cast<qsizetype>(row) * m_lockedWidth * 4);
}

namespace {

// Locks around a pixel loop; a bitmap the caller had locked stays locked.
template <class F>
void ForEachPixel(TQuarvBitmap& bitmap, F f) {
  if (bitmap.IsEmpty()) return;
  // Noted before locking, because LockBits itself does not tell whether the lock was already
  // there.
  const bool wasLocked = bitmap.IsLocked();
  bitmap.LockBits();
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    QRgb* row = bitmap.GetScanLine(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) row[x] = f(row[x]);
  }
  // If the caller holds the lock, the cached drawing copies are dropped at the caller's own
  // UnlockBits instead.
  if (!wasLocked) bitmap.UnlockBits();
}

}  // namespace

// Uses the usual brightness weights, adds delta and limits the result to 0 to 255: red 100, green
// 200, blue 100 gives 159, and 199 with a delta of 40. Alpha is kept.
void TQuarvBitmap::MakeGray(int delta) {
  ForEachPixel(*this, [delta](QRgb p) {
    const int v = std::clamp(
        static_cast<int>(std::lround(0.3 * qRed(p) + 0.59 * qGreen(p) + 0.11 * qBlue(p))) + delta, 0, 255);
    return qRgba(v, v, v, qAlpha(p));
  });
}

// Compares and replaces colour only, and alpha stays: going from FF00FF to 00FF00, the pixel
// 0x80FF00FF becomes 0x8000FF00.
void TQuarvBitmap::ReplaceColor(TGPColor from, TGPColor to) {
  ForEachPixel(*this, [from, to](QRgb p) {
    return (p & 0xFFFFFFu) == (from & 0xFFFFFFu) ? (p & 0xFF000000u) | (to & 0xFFFFFFu) : p;
  });
}

// Sets alpha to 0 but leaves the colour bits: 0xFFFF00FF becomes 0x00FF00FF, so
// FindTransparentColor can still report the colour.
void TQuarvBitmap::SetTransparentColor(TGPColor color) {
  ForEachPixel(*this, [color](QRgb p) { return (p & 0xFFFFFFu) == (color & 0xFFFFFFu) ? p & 0xFFFFFFu : p; });
}

// Returns the first fully transparent pixel, row by row from the top, including the colour bits
// stored in it. On false the argument is left unchanged.
bool TQuarvBitmap::FindTransparentColor(TGPColor& color) const {
  for (int y = 0; y < m_image.height(); ++y) {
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

}  // namespace quarv
