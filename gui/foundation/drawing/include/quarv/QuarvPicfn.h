#pragma once

// Loading and saving picture files without caring about their format. A
// graphic is one decoded picture of a known kind (JPEG, PNG, bitmap, GIF,
// metafile, icon) that reads and writes its own file format; the decoders
// are Qt's image plugins. Metafiles have no decoder on Linux: reading one
// always fails, so a load falls through to the next kind.
//
// Picture names and extensions that come from outside (chat, peers, the
// command line) are accepted only as plain names with an allow-listed
// extension (PlainPictureName, KindOfExt).
//
// Stateless helpers; a graphic belongs to one thread at a time.

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

#include "quarv/QuarvErrors.h"

class QIODevice;

namespace quarv {

// None stands for a graphic class outside the six kinds.
enum class TGraphicKind { None, Jpeg, Png, Bitmap, Gif, Metafile, Icon };

// Bytes that are not a picture of the kind that tried to read them.
class EInvalidGraphic : public EQuarvError {
 public:
  using EQuarvError::EQuarvError;
};

class TGraphic {
 public:
  explicit TGraphic(TGraphicKind kind) : m_kind(kind) {}

  TGraphicKind Kind() const { return m_kind; }
  // Metafiles only: enhanced (".emf") or the older form (".wmf").
  bool Enhanced() const { return m_enhanced; }
  void SetEnhanced(bool value) { m_enhanced = value; }
  // Metafiles only: the size in 0.01 mm.
  QSize MMSize() const { return m_mmSize; }
  void SetMMSize(const QSize& size) { m_mmSize = size; }

  // The pixels (ARGB32 once decoded); a null image while empty.
  const QImage& Image() const { return m_image; }
  void SetImage(const QImage& image) { m_image = image; }
  bool IsEmpty() const { return m_image.isNull(); }
  int Width() const { return m_image.width(); }
  int Height() const { return m_image.height(); }

  // Reads this kind from the stream's current position. Raises
  // EInvalidGraphic when the bytes are not of this kind.
  void LoadFromStream(QIODevice& stream);
  // Writes this kind's own format; raises EFCreateError when it cannot
  // (an empty graphic, a metafile, a failing device).
  void SaveToStream(QIODevice& stream) const;

 private:
  TGraphicKind m_kind;
  bool m_enhanced = true;
  QSize m_mmSize;
  QImage m_image;
};

// A holder of one graphic (the control library's picture).
class TPicture {
 public:
  const TGraphic* Graphic() const { return m_graphic.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { m_graphic = std::move(graphic); }
  // A copy of the graphic; null empties the picture.
  void Assign(const TGraphic* graphic);

 private:
  std::unique_ptr<TGraphic> m_graphic;
};

class TQuarvPicfn {
 public:
  // Null when the file does not exist or nothing can read it.
  static std::unique_ptr<TGraphic> LoadGraphicFile(const QString& fileName);
  // The kind named by the extension first (when it is one of the six), then
  // JPEG, PNG, GIF, bitmap, metafile and icon; each try starts at the
  // stream's position of the call. Null when every kind fails.
  static std::unique_ptr<TGraphic> LoadGraphicStream(QIODevice& stream, const QString& extension);
  // False when nothing could be loaded; the picture is then left alone.
  static bool LoadPictureFile(TPicture& picture, const QString& fileName);
  // Creates the folder; writes atomically. Errors propagate.
  static void SaveGraphicFile(const TGraphic& graphic, const QString& fileName);
  // Null for a graphic outside the six kinds.
  static std::unique_ptr<TGraphic> CloneGraphic(const TGraphic* graphic);
  // ".jpg", ".png", ".bmp", ".gif", ".emf" or ".wmf", ".ico"; empty otherwise.
  static QString GetGraphicExt(const TGraphic* graphic);
  // True when the file starts with FF D8; raises EFOpenError when the file
  // cannot be opened.
  static bool IsJpegFile(const QString& fileName);

  // The allow-list: the kind of an extension given with or without its dot,
  // compared without regard to case; None for any other extension.
  static TGraphicKind KindOfExt(const QString& extension);
  static bool IsPictureExt(const QString& extension) { return KindOfExt(extension) != TGraphicKind::None; }
  // The name itself when it is a plain file name (no folder part, no control
  // character, not hidden) with an allow-listed extension; empty otherwise.
  static QString PlainPictureName(const QString& outsideName);
};

}  // namespace quarv
