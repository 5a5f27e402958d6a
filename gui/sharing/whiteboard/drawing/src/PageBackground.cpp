/*
 * Loads a page picture from a file and turns it upright. The old picture is cleared first, so when
 * the file cannot be read the call throws and the background is left empty.
 */
#include "quarv/PageBackground.h"

#include <QImageReader>

namespace quarv {

const TClassInfo& TPageBackground::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TPageBackground>(QStringLiteral("TPageBackground"), &TQuarvBitmap::StaticClassInfo())
          .Build();
  return info;
}

void TPageBackground::LoadFromFile(const QString& fileName) {
  Clear();
  QImageReader reader(fileName);
  // JPEG pages of phone cameras carry their turn in EXIF.
  reader.setAutoTransform(true);
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    throw EQuarvError(
        QStringLiteral("TPageBackground.LoadFromFile: %1: %2").arg(fileName, reader.errorString()));
  }
  LoadFromGPImage(image);
}

}  // namespace quarv
