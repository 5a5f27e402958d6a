#pragma once

// A picture a chat control shows: decoded by its content, whatever its name
// or extension says, kept with the extension of the format it really has
// and, for an animated GIF, with the bytes its animation plays from. Only
// the formats of the program's picture kinds are read (PNG, JPEG, GIF,
// bitmap, icon); anything else, an unreadable file and a picture beyond the
// bounds below are no picture.
//
// GUI thread only (the decoders are Qt's image plugins).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

namespace quarv {

class TGraphic;

class TChatPicture {
 public:
  // Received pictures come from other clients: a file larger than this is
  // not read at all, and a picture whose header announces a side beyond
  // kMaxSide or more than kMaxPixels is not decoded (a small file can
  // announce a picture of gigabytes).
  static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
  static constexpr int kMaxSide = 16384;
  static constexpr qint64 kMaxPixels = 40LL * 1000 * 1000;

  TChatPicture() = default;
  // A null picture for a missing, too large or unreadable file.
  static TChatPicture FromFile(const QString& fileName);
  static TChatPicture FromBytes(const QByteArray& bytes);
  // A picture the program holds already (never animated).
  static TChatPicture FromGraphic(const TGraphic& graphic);

  bool IsNull() const { return m_image.isNull(); }
  const QImage& Image() const { return m_image; }
  QSize Size() const { return m_image.size(); }
  // ".png", ".jpg", ".gif", ".bmp" or ".ico": the format the bytes are in.
  QString Extension() const { return m_extension; }
  bool Animated() const { return !m_animation.isEmpty(); }
  // The bytes of an animated GIF; empty for any other picture.
  const QByteArray& AnimationBytes() const { return m_animation; }
  // A graphic of the decoded format holding the first frame; null for a null picture.
  std::unique_ptr<TGraphic> ToGraphic() const;

 private:
  QImage m_image;
  QString m_extension;
  QByteArray m_animation;
};

}  // namespace quarv
