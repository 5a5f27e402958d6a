#include "quarv/ImageList.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "Logging.h"
#include "quarv/QuarvBitmap.h"

namespace quarv {

namespace {

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(0);
  return image;
}

QImage Grayed(const QImage& image) {
  TQuarvBitmap bitmap;
  bitmap.LoadFromGPImage(image);
  bitmap.MakeGray(40);
  return bitmap.GetGPImage();
}

}  // namespace

int TImageList::Add(const QImage& image) {
  QImage picture = image.isNull() ? Blank(m_width, m_height) : image.convertToFormat(QImage::Format_ARGB32);
  // Pictures for dense screens keep their ratio: their logical size counts.
  const qreal ratio = picture.devicePixelRatio();
  const QSize pixels(std::lround(m_width * ratio), std::lround(m_height * ratio));
  if (picture.size() != pixels) {
    picture = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32);
    picture.setDevicePixelRatio(ratio);
  }
  if (m_bkColor.isValid()) {
    QImage backed(pixels, QImage::Format_ARGB32);
    backed.setDevicePixelRatio(ratio);
    backed.fill(m_bkColor);
    QPainter p(&backed);
    p.drawImage(0, 0, picture);
    p.end();
    picture = backed;
  }
  m_images.push_back(picture);
  return Count() - 1;
}

QImage TImageList::GetImage(int index) const {
  if (index < 0 || index >= Count()) return QImage();
  return m_images[static_cast<size_t>(index)];
}

QIcon TImageList::GetIcon(int index) const {
  const QImage image = GetImage(index);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void TImageList::Draw(QPainter& painter, const QPointF& at, int index, bool enabled) const {
  const QImage image = GetImage(index);
  if (image.isNull()) return;
  painter.drawImage(at, enabled ? image : Grayed(image));
}

bool TImageList::LoadStrip(const QString& fileName, int count) {
  if (count <= 0) return false;
  QImage strip;
  if (!strip.load(fileName)) return false;
  if (strip.width() != count * m_width || strip.height() != m_height) {
    qCWarning(lcSys) << "image strip of the wrong size ignored:" << fileName << strip.size();
    return false;
  }
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  Clear();
  for (int i = 0; i < count; ++i) Add(strip.copy(i * m_width, 0, m_width, m_height));
  return true;
}

}  // namespace quarv
