/*
 * Keeps a numbered row of pictures of one logical size and hands them out as images, icons or
 * direct drawing. Pictures enter through Add, which fits them to the list's size at their own
 * pixel ratio and puts the background colour behind them; LoadStrip cuts a strip into such calls.
 * An icon looks its picture up again whenever it is painted, so it follows a reload, and falls
 * back to the picture it was made with once the list is gone.
 */
#include "quarv/ImageList.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "Logging.h"
#include "ScaledIconEngine.h"
#include "quarv/QuarvBitmap.h"

namespace quarv {

namespace {

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(0);
  return image;
}

// The added 40 lightens the grey, so disabled pictures look pale: black becomes 40 and white stays
// at 255. Alpha is kept.
QImage Grayed(const QImage& image) {
  TQuarvBitmap bitmap;
  bitmap.LoadFromGPImage(image);
  bitmap.MakeGray(40);
  return bitmap.GetGPImage();
}

}  // namespace

// Returns the position of the new picture. A null image is stored as a transparent one, so the
// positions after it do not shift.
int TImageList::Add(const QImage& image) {
  QImage picture = image.isNull() ? Blank(m_width, m_height) : image.convertToFormat(QImage::Format_ARGB32);
  // Pictures for dense screens keep their ratio: their logical size counts.
  const qreal ratio = picture.devicePixelRatio();
  // In a list of 18 x 18, a picture with ratio 2 must have 36 x 36 pixels; another size is
  // stretched to that without regard to its proportions.
  const QSize pixels(std::lround(m_width * ratio), std::lround(m_height * ratio));
  if (picture.size() != pixels) {
    picture = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32);
    picture.setDevicePixelRatio(ratio);
  }
  if (m_bkColor.isValid()) {
    QImage backed(pixels, QImage::Format_ARGB32);
    // The ratio has to be set before painting: both images then measure the same in logical units,
    // and drawing at 0,0 covers the whole background.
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
  // Out of range gives a null image, which GetIcon turns into a null icon and Draw into no
  // drawing.
  if (index < 0 || index >= Count()) return QImage();
  return m_images[static_cast<size_t>(index)];
}

namespace {

// A picture of an image list, read from the list when it is painted.
class TListIconEngine : public TScaledIconEngine {
 public:
  TListIconEngine(std::weak_ptr<const TImageList*> list, int index, const QImage& made)
      : m_list(std::move(list)), m_index(index), m_made(made) {}

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    QImage image = m_made;
    // While the list lives, its current picture wins, even if that is null because the list has
    // become shorter; the stored picture serves only after the list is gone.
    if (const auto list = m_list.lock()) image = (*list)->GetImage(m_index);
    if (image.isNull()) return QPixmap();
    const qreal ratio = scale > 0 ? scale : 1.0;
    const QSize pixels(std::lround(size.width() * ratio), std::lround(size.height() * ratio));
    // Proportions are kept, so the pixmap can be smaller than asked: 18 x 18 into 32 x 16 gives 16
    // x 16.
    if (image.size() != pixels) image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    if (mode == QIcon::Disabled) image = Grayed(image);
    return QPixmap::fromImage(image);
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QImage image = m_made;
    if (const auto list = m_list.lock()) image = (*list)->GetImage(m_index);
    // Works in logical size: 36 x 36 pixels at ratio 2 count as 18 x 18. The result is then fitted
    // into the requested size, enlarging if needed.
    const QSize logical = (QSizeF(image.size()) / std::max<qreal>(1.0, image.devicePixelRatio())).toSize();
    return logical.scaled(size, Qt::KeepAspectRatio).boundedTo(size);
  }
  QString key() const override { return QStringLiteral("palvo-image-list"); }
  QIconEngine* clone() const override { return new TListIconEngine(m_list, m_index, m_made); }

 private:
  // Watches an object that holds the list's address; when it has expired, the list must no longer
  // be touched.
  std::weak_ptr<const TImageList*> m_list;
  int m_index;
  QImage m_made;
};

}  // namespace

QIcon TImageList::GetIcon(int index) const {
  const QImage image = GetImage(index);
  return image.isNull() ? QIcon() : QIcon(new TListIconEngine(m_alive, index, image));
}

void TImageList::Draw(QPainter& painter, const QPointF& at, int index, bool enabled) const {
  const QImage image = GetImage(index);
  if (image.isNull()) return;
  painter.drawImage(at, enabled ? image : Grayed(image));
}

// Expects the pictures side by side in one row: 6 pictures of 18 x 18 need exactly 108 x 18
// pixels. The list is cleared only after these checks, so on false it keeps its contents.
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
