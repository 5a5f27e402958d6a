/*
 * Decodes a picture from a stream and encodes it back, in the one format its kind stands for.
 * Loading runs Qt's reader and keeps the result as 32-bit ARGB. Saving builds the whole encoded
 * picture in memory, GIF through the project's own encoder and other writable kinds through Qt,
 * and then sends the bytes to the stream. Failures surface as exceptions: EInvalidGraphic from
 * loading, EFCreateError from saving.
 */
#include "quarv/Graphic.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "GifWriter.h"

namespace quarv {

namespace {

// JPEG quality of the control library's JPEG image.
constexpr int kJpegQuality = 90;

// An empty result marks a kind without a Qt format; LoadFromStream uses it to refuse the kind
// before it touches the stream.
QByteArray ReaderFormat(TGraphicKind kind) {
  switch (kind) {
    case TGraphicKind::Jpeg:
      return QByteArrayLiteral("jpeg");
    case TGraphicKind::Png:
      return QByteArrayLiteral("png");
    case TGraphicKind::Bitmap:
      return QByteArrayLiteral("bmp");
    case TGraphicKind::Gif:
      return QByteArrayLiteral("gif");
    case TGraphicKind::Icon:
      return QByteArrayLiteral("ico");
    default:
      return QByteArray();
  }
}

}  // namespace

void TGraphic::LoadFromStream(QIODevice& stream) {
  const QByteArray format = ReaderFormat(m_kind);
  if (format.isEmpty()) {
    // Metafiles and unknown kinds: nothing on this system decodes them.
    throw EInvalidGraphic(QStringLiteral("No decoder for this picture kind"));
  }
  QImageReader reader(&stream, format);
  // Only this kind's decoder: no guessing from the content.
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  // EXIF orientation is applied by the bitmap loader, not here.
  reader.setAutoTransform(false);
  QImage image;
  // The member is assigned only after a successful read, so a failed load keeps the previous
  // picture, though the stream may have advanced.
  if (!reader.read(&image) || image.isNull()) {
    throw EInvalidGraphic(
        QStringLiteral("Invalid %1 picture: %2").arg(QString::fromLatin1(format), reader.errorString()));
  }
  m_image = image.convertToFormat(QImage::Format_ARGB32);
}

void TGraphic::SaveToStream(QIODevice& stream) const {
  if (m_image.isNull()) throw EFCreateError(QStringLiteral("Cannot save an empty picture"));
  // With the bytes collected here first, an encoder failure throws before anything reaches the
  // target stream.
  QByteArray bytes;
  switch (m_kind) {
    case TGraphicKind::Gif:
      bytes = gif::Encode(m_image);
      if (bytes.isEmpty()) throw EFCreateError(QStringLiteral("Cannot encode the picture as GIF"));
      break;
    case TGraphicKind::Metafile:
    case TGraphicKind::None:
      throw EFCreateError(QStringLiteral("Metafiles cannot be written on this system"));
    default: {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, ReaderFormat(m_kind));
      QImage image = m_image;
      if (m_kind == TGraphicKind::Jpeg) {
        writer.setQuality(kJpegQuality);
        // JPEG has no alpha: the colour stays, the alpha goes.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
          QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
          // ARGB32 is not premultiplied, so raising alpha leaves the colour alone: 0x00336699
          // becomes 0xFF336699.
          for (int x = 0; x < image.width(); ++x) row[x] |= 0xFF000000u;
        }
        image = image.convertToFormat(QImage::Format_RGB32);
      }
      if (!writer.write(image)) {
        throw EFCreateError(QStringLiteral("Cannot encode the picture: %1").arg(writer.errorString()));
      }
    }
  }
  // A short write is a failure too; part of the picture may then already be in the stream.
  if (stream.write(bytes) != bytes.size()) {
    throw EFCreateError(QStringLiteral("Cannot write the picture: %1").arg(stream.errorString()));
  }
}

}  // namespace quarv
