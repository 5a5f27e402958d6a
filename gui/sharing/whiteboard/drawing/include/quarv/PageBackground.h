#pragma once

// The background picture of a whiteboard page (a converted document's page
// image): a 32-bit ARGB bitmap read with QImageReader, turned by its EXIF
// orientation. A picture that would need more memory than Qt's image
// allocation limit is not read.

#include "quarv/QuarvBitmap.h"

namespace quarv {

class TPageBackground : public TQuarvBitmap {
  QUARV_RTTI_CLASS()

 public:
  // Raises EQuarvError when the file cannot be read; the bitmap is then empty.
  void LoadFromFile(const QString& fileName) override;
};

}  // namespace quarv
