/*
 * Turns a file, raw bytes or a held graphic into a picture with its extension, and back into a
 * graphic. FromFile checks the file and passes its bytes to FromBytes, which lets Qt tell the
 * format, checks the announced size before decoding and keeps the bytes only of an animation. A
 * failed step yields a null picture.
 */
#include "quarv/ChatPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "quarv/Graphic.h"

namespace quarv {

namespace {

// The table of these rows is searched by reader name when decoding and by extension when a graphic
// is made.
struct TPictureFormat {
  const char* reader;
  const char* extension;
  TGraphicKind kind;
};

// The formats read, by the name Qt's reader gives the bytes' format.
constexpr TPictureFormat kPictureFormats[] = {
    {"png", ".png", TGraphicKind::Png},    {"jpeg", ".jpg", TGraphicKind::Jpeg},
    {"jpg", ".jpg", TGraphicKind::Jpeg},   {"gif", ".gif", TGraphicKind::Gif},
    {"bmp", ".bmp", TGraphicKind::Bitmap}, {"ico", ".ico", TGraphicKind::Icon},
};

const TPictureFormat* PictureFormatOf(const QByteArray& readerFormat) {
  for (const TPictureFormat& format : kPictureFormats) {
    if (readerFormat == format.reader) return &format;
  }
  return nullptr;
}

// An extension outside the table gives Png, in line with the default in FromGraphic.
TGraphicKind KindOfExtension(const QString& extension) {
  for (const TPictureFormat& format : kPictureFormats) {
    if (extension == QLatin1String(format.extension)) return format.kind;
  }
  return TGraphicKind::Png;
}

}  // namespace

TChatPicture TChatPicture::FromFile(const QString& fileName) {
  if (fileName.isEmpty()) return {};
  QFile file(fileName);
  const QFileInfo info(fileName);
  if (!info.isFile() || info.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly)) return {};
  // The read is capped too, in case the file has grown since its size was checked.
  return FromBytes(file.read(kMaxFileBytes));
}

TChatPicture TChatPicture::FromBytes(const QByteArray& bytes) {
  TChatPicture picture;
  if (bytes.isEmpty() || bytes.size() > kMaxFileBytes) return picture;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // An orientation stored in the picture's metadata is not applied, so the sides are those of the
  // stored pixels.
  reader.setAutoTransform(false);
  const TPictureFormat* format = PictureFormatOf(reader.format());
  if (format == nullptr) return picture;
  const QSize announced = reader.size();
  // A picture of 10000 by 5000 passes the side limit but has 50000000 pixels, more than the
  // 40000000 allowed.
  if (announced.isValid() && (announced.width() > kMaxSide || announced.height() > kMaxSide ||
                              static_cast<qint64>(announced.width()) * announced.height() > kMaxPixels))
    return picture;
  const bool animated = reader.supportsAnimation() && reader.imageCount() > 1;
  QImage image;
  // A reader that announces no size gets past the check above, so the sides are tested again on
  // the decoded image.
  if (!reader.read(&image) || image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide)
    return picture;
  picture.m_image = image.convertToFormat(QImage::Format_ARGB32);
  picture.m_extension = QString::fromLatin1(format->extension);
  if (animated) picture.m_animation = bytes;
  return picture;
}

TChatPicture TChatPicture::FromGraphic(const TGraphic& graphic) {
  TChatPicture picture;
  if (graphic.IsEmpty()) return picture;
  picture.m_image = graphic.Image();
  switch (graphic.Kind()) {
    case TGraphicKind::Jpeg:
      picture.m_extension = QStringLiteral(".jpg");
      break;
    case TGraphicKind::Gif:
      picture.m_extension = QStringLiteral(".gif");
      break;
    case TGraphicKind::Bitmap:
      picture.m_extension = QStringLiteral(".bmp");
      break;
    case TGraphicKind::Icon:
      picture.m_extension = QStringLiteral(".ico");
      break;
    default:
      picture.m_extension = QStringLiteral(".png");
      break;
  }
  return picture;
}

std::unique_ptr<TGraphic> TChatPicture::ToGraphic() const {
  if (IsNull()) return nullptr;
  auto graphic = std::make_unique<TGraphic>(KindOfExtension(m_extension));
  graphic->SetImage(m_image);
  return graphic;
}

}  // namespace quarv
