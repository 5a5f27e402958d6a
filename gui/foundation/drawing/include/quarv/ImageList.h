#pragma once

// Pictures of one size, addressed by index (the image lists the forms
// share, Qt icons for buttons and menus).
//
// GUI thread only.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPointF>
#include <QString>
#include <vector>

class QPainter;

namespace quarv {

class TImageList {
 public:
  TImageList(int width, int height) : m_width(width), m_height(height) {}
  virtual ~TImageList() = default;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Count() const { return static_cast<int>(m_images.size()); }
  QColor BkColor() const { return m_bkColor; }
  // Transparent pixels of later pictures show this colour.
  void SetBkColor(const QColor& color) { m_bkColor = color; }

  // A picture of another size is scaled to the list's size.
  int Add(const QImage& image);
  void Clear() { m_images.clear(); }
  // A null picture for an index out of range.
  QImage GetImage(int index) const;
  QIcon GetIcon(int index) const;
  void Draw(QPainter& painter, const QPointF& at, int index, bool enabled = true) const;
  // Replaces every picture by the frames of a strip that is exactly
  // count x Width by Height pixels; false (list unchanged) otherwise.
  bool LoadStrip(const QString& fileName, int count);

 private:
  int m_width;
  int m_height;
  QColor m_bkColor;
  std::vector<QImage> m_images;
};

}  // namespace quarv
