#pragma once

// A graphic: one decoded picture of a known kind (JPEG, PNG, bitmap, GIF,
// metafile, icon) that reads and writes its own file format; the decoders
// are Qt's image plugins. Metafiles have no decoder on Linux: reading one
// always fails. A graphic belongs to one thread at a time.

#include <QImage>
#include <QSize>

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

}  // namespace quarv
