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
#include <memory>
#include <vector>

class QPainter;

namespace quarv {

class TImageList {
 public:
  TImageList(int width, int height) : m_width(width), m_height(height) {}
  virtual ~TImageList() = default;
  // A copy is a list of its own: its icons follow it, not the original.
  TImageList(const TImageList& other)
      : m_width(other.m_width),
        m_height(other.m_height),
        m_bkColor(other.m_bkColor),
        m_images(other.m_images) {}
  TImageList& operator=(const TImageList& other) {
    m_width = other.m_width;
    m_height = other.m_height;
    m_bkColor = other.m_bkColor;
    m_images = other.m_images;
    return *this;
  }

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
  // The picture of the index as the list holds it when the icon is painted:
  // a list drawn again (the shared lists in a new skin's colours) shows in
  // open windows at their next paint; after the list is gone, the picture
  // it held when the icon was made. Null for an index out of range.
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
  // Tells the icons whether the list still lives.
  std::shared_ptr<const TImageList*> m_alive = std::make_shared<const TImageList*>(this);
};

}  // namespace quarv
